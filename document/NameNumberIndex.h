#pragma once

#include "UsageIndex.h"

#include <map>
#include <string>
#include <string_view>

class Entity;

// The automatic names and the numbers in use in one document, so that the first free name of a
// kind ("%s%02i" of the class name and the least free n) and the least free number are found
// without looking at every entity. A name counts as the n-th name of a prefix when it is that
// prefix followed by exactly the digits "%02i" makes of n; class names end in a letter, so the
// prefix of a generated name is the part before its trailing digits.
class NameNumberIndex {
public:
    void Add(const Entity& entity);
    // Adds what count entities named as AddFirst names them hold: prefix with 1 .. count.
    void AddFirstNames(std::string_view prefix, int count);
    // Adds the numbers 1 .. count.
    void AddFirstNumbers(int count) { numbers.AddFirst(count); }
    void Remove(const Entity& entity);
    void Clear();

    std::string NextName(std::string_view className) const;
    int NextNumber() const { return numbers.LeastFree(); }

    // "%s%02i" of prefix and n.
    static std::string FormatName(std::string_view prefix, int n);
    // The prefix and n of a name FormatName can make with n >= 1, or false.
    static bool ParseName(std::string_view name, std::string_view& prefix, int& n);

private:
    std::map<std::string, UsageIndex, std::less<>> names;
    UsageIndex numbers;
};
