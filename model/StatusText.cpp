/*
 * Formats status texts in one pass, each turn of the loop taking a piece off the front of the
 * pattern and appending its output until nothing is left.
 */
#include "StatusText.h"

#include <charconv>
#include <cmath>

std::string FormatStatus(std::string_view pattern, std::initializer_list<double> values) {
    constexpr std::string_view integer = "%i";
    std::string out;
    auto value = values.begin();
    // A double's fixed form has at most 309 digits before the point, so the buffer always suffices.
    char buffer[400];
    while (!pattern.empty()) {
        // The size test comes first, so that pattern[2] and pattern[3] exist when they are read.
        const bool isFixed = pattern.size() >= 4 && pattern.starts_with("%.") && pattern[2] >= '0' &&
                             pattern[2] <= '9' && pattern[3] == 'f';
        const bool isInteger = pattern.starts_with(integer);
        if (pattern.starts_with("%%")) {
            out += '%';
            pattern.remove_prefix(2);
        } else if ((isFixed || isInteger) && value != values.end()) {
            // With 2.75, "%.1f" gives one decimal, while "%i" cuts towards zero and gives 2.
            const auto result = isFixed ? std::to_chars(buffer, buffer + sizeof buffer, *value,
                                                        std::chars_format::fixed, pattern[2] - '0')
                                        : std::to_chars(buffer, buffer + sizeof buffer,
                                                        static_cast<long long>(std::trunc(*value)));
            // to_chars writes no terminating zero, so result.ptr marks the end.
            out.append(buffer, result.ptr);
            pattern.remove_prefix(isFixed ? 4 : integer.size());
            ++value;
        } else {
            out += pattern.front();
            pattern.remove_prefix(1);
        }
    }
    return out;
}
