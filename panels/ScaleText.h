#pragma once

#include <optional>
#include <string>
#include <string_view>

// The texture scale as the bar's box shows it: up to 15 significant digits, whatever the locale
// (1.0 as 1, 0.75 as 0.75).
std::string FormatScale(double scale);
// The number in text, blanks around it allowed; nothing when text is not one finite decimal number.
std::optional<double> ParseScale(std::string_view text);
