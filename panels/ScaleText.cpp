/*
 * Writes a scale as text and reads one back through to_chars and from_chars, which do not depend
 * on the locale.
 */
#include "ScaleText.h"

#include <charconv>
#include <cmath>

std::string FormatScale(double scale) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, scale, std::chars_format::general, 15);
    // to_chars adds no terminating zero, so the length comes from ptr.
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseScale(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    // The sign is taken off here because from_chars does not accept a plus.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits or a point must follow: from_chars alone would also take "inf", "nan" and a second sign.
    if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9'))) {
        return std::nullopt;
    }
    double value = 0.0;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Rejects leftovers, as in "1.5x", and values out of range, as in "1e999".
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}
