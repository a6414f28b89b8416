#include "NameNumberIndex.h"

#include "Entity.h"

#include <climits>

void NameNumberIndex::Add(const Entity& entity) {
    const std::string name = entity.GetName();
    std::string_view prefix;
    int n = 0;
    if (ParseName(name, prefix, n)) {
        auto it = names.find(prefix);
        if (it == names.end()) {
            it = names.emplace(std::string(prefix), UsageIndex()).first;
        }
        it->second.Add(n);
    }
    numbers.Add(entity.GetNumber());
}

void NameNumberIndex::AddFirstNames(std::string_view prefix, int count) {
    auto it = names.find(prefix);
    if (it == names.end()) {
        it = names.emplace(std::string(prefix), UsageIndex()).first;
    }
    it->second.AddFirst(count);
}

void NameNumberIndex::Remove(const Entity& entity) {
    const std::string name = entity.GetName();
    std::string_view prefix;
    int n = 0;
    if (ParseName(name, prefix, n)) {
        auto it = names.find(prefix);
        if (it != names.end()) {
            it->second.Remove(n);
            // Dropping empty indexes keeps the map to prefixes in use; NextName gives 1 for an
            // absent one.
            if (it->second.Size() == 0) {
                names.erase(it);
            }
        }
    }
    numbers.Remove(entity.GetNumber());
}

void NameNumberIndex::Clear() {
    names.clear();
    numbers.Clear();
}

std::string NameNumberIndex::NextName(std::string_view className) const {
    auto it = names.find(className);
    return FormatName(className, it == names.end() ? 1 : it->second.LeastFree());
}

std::string NameNumberIndex::FormatName(std::string_view prefix, int n) {
    std::string name(prefix);
    if (n >= 0 && n < 10) {
        name += '0';
    }
    name += std::to_string(n);
    return name;
}

bool NameNumberIndex::ParseName(std::string_view name, std::string_view& prefix, int& n) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') {
        --start;
    }
    const std::string_view digits = name.substr(start);
    // Only what FormatName would produce passes: "Wall07" and "Wall100" do, "Wall7" and "Wall007"
    // do not, nor does a name of digits alone.
    if (start == 0 || digits.size() < 2 || (digits.size() > 2 && digits[0] == '0')) {
        return false;
    }
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long run of digits cannot overflow value.
        if (value > INT_MAX) {
            return false;
        }
    }
    if (value < 1) {
        return false;
    }
    // The prefix is a view into name and is valid only as long as the caller's text.
    prefix = name.substr(0, start);
    n = static_cast<int>(value);
    return true;
}
