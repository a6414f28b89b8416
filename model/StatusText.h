#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// printf-like formatting of status-bar texts, for "%.Nf" (N one digit), "%i" and "%%" only, but always
// with '.' as the decimal point: a status text must not change with the process locale. Each
// conversion takes the next value; a conversion without a value left, and any other character,
// is copied as it stands.
std::string FormatStatus(std::string_view pattern, std::initializer_list<double> values);
