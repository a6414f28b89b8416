#pragma once

#include <string>
#include <string_view>
#include <vector>

// The words and numbers of level-file text.

// Calls f(word) for each maximal run of characters other than delimiter, in order. Only the
// delimiter separates: a line split at the space keeps tabs and carriage returns inside its words.
template <class F> void ForEachWord(std::string_view text, char delimiter, F&& f) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] == delimiter) {
            ++i;
        }
        if (i == n) {
            break;
        }
        std::size_t end = text.find(delimiter, i);
        if (end == std::string_view::npos) {
            end = n;
        }
        f(text.substr(i, end - i));
        i = end;
    }
}

std::vector<std::string_view> SplitWords(std::string_view text, char delimiter);

// The last word of text split at delimiter, or an empty view when there is none.
std::string_view LastWord(std::string_view text, char delimiter);

// True for the characters that trailing-space trimming removes: space, \t, \n, \v, \f, \r.
constexpr bool IsLineSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// text without its trailing white space.
std::string_view TrimTrailingSpace(std::string_view text);
// True when text holds nothing but white space.
bool IsBlank(std::string_view text);

// The integer value of a word as atoi reads it: leading white space, an optional sign, decimal digits,
// stopping at the first other character; 0 without digits. Values beyond int saturate.
int ReadInteger(std::string_view word);
// The decimal value of a word as atof reads it in the C locale: the longest leading number (fraction,
// exponent, hexadecimal, inf and nan forms included); 0.0 without one.
double ReadDecimal(std::string_view word);

// printf "%i" and "%f" in the C locale, appended to out.
void AppendInteger(std::string& out, int value);
void AppendDecimal(std::string& out, double value);

// A colour component as the integer the file stores (c * 255 truncated toward zero after a margin of
// 1e-6 away from zero, so that every integer read is written back unchanged; saturating at the ends of
// int, NaN as 0) and back (v times the double nearest 1/255).
constexpr double kColourFactor = 0.00392156862745098;
int ColourToInteger(double component);
constexpr double IntegerToColour(int value) {
    return value * kColourFactor;
}
