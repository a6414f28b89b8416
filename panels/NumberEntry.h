#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a number field's text asks for: a value to set, or an operation on each entity's own value.
struct NumberEntry {
    enum class Kind { Set, Add, Multiply, Divide };
    Kind kind = Kind::Set;
    double operand = 0.0;

    // The value own becomes; it may be infinite or not a number (1e308 * 10), which the caller
    // refuses.
    double ApplyTo(double own) const;
};

// A field's text read as an entry, or why it cannot be.
struct NumberEntryResult {
    std::optional<NumberEntry> entry;
    std::string error;
};

// Reads a number ("12.5", "-4", "1e3"), "=" and an expression ("=3*25", "=-(2+1)/4"), or "+", "*"
// or "/" and an expression, which apply to each entity's own value ("+-4", "*2", "/4"). Expressions
// use + - * / and parentheses; blanks are ignored. The decimal point is always ".", whatever the
// locale.
NumberEntryResult ParseNumberEntry(std::string_view text);

// The shortest text that reads back as exactly value ("12.5", "0.1", "1e+300").
std::string FormatNumber(double value);
