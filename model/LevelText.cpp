#include "LevelText.h"

#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

std::vector<std::string_view> SplitWords(std::string_view text, char delimiter) {
    std::vector<std::string_view> words;
    ForEachWord(text, delimiter, [&](std::string_view w) { words.push_back(w); });
    return words;
}

std::string_view LastWord(std::string_view text, char delimiter) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == delimiter) {
        --end;
    }
    if (end == 0) {
        return {};
    }
    const std::size_t space = text.rfind(delimiter, end - 1);
    const std::size_t begin = space == std::string_view::npos ? 0 : space + 1;
    return text.substr(begin, end - begin);
}

std::string_view TrimTrailingSpace(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsLineSpace(text[end - 1])) {
        --end;
    }
    return text.substr(0, end);
}

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (!IsLineSpace(c)) {
            return false;
        }
    }
    return true;
}

namespace {

// The leading white space that strtol and strtod skip.
std::size_t SkipLeadingSpace(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size() && IsLineSpace(word[i])) {
        ++i;
    }
    return i;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// strtod in the C locale, whatever locale the process has chosen.
double StrtodC(const std::string& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text.c_str(), nullptr, c);
}

} // namespace

int ReadInteger(std::string_view word) {
    std::size_t i = SkipLeadingSpace(word);
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < word.size() && IsDigit(word[i]); ++i) {
        if (magnitude < limit) {
            magnitude = magnitude * 10 + (word[i] - '0');
        }
    }
    if (magnitude > limit) {
        magnitude = limit;
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

double ReadDecimal(std::string_view word) {
    std::size_t i = SkipLeadingSpace(word);
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) {
        negative = word[i] == '-';
        ++i;
    }
    const std::string_view rest = word.substr(i);
    // Plain decimal numbers take the fast path; hexadecimal, inf and nan forms and values beyond the
    // range of double are rare and go through strtod itself.
    if (!rest.empty() && (IsDigit(rest[0]) || rest[0] == '.') &&
        !(rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))) {
        double value = 0.0;
        const auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (ec == std::errc()) {
            return negative ? -value : value;
        }
        if (ec == std::errc::invalid_argument) {
            return 0.0;
        }
    } else if (rest.empty() ||
               !(rest[0] == '0' || rest[0] == 'i' || rest[0] == 'I' || rest[0] == 'n' || rest[0] == 'N')) {
        return 0.0;
    }
    return StrtodC(std::string(word));
}

void AppendInteger(std::string& out, int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendDecimal(std::string& out, double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec == std::errc()) {
        out.append(buffer, result.ptr);
        return;
    }
    // Up to 309 integer digits for the largest doubles.
    char large[400];
    result = std::to_chars(large, large + sizeof large, value, std::chars_format::fixed, 6);
    out.append(large, result.ptr);
}

int ColourToInteger(double component) {
    const double scaled = component * 255.0;
    if (std::isnan(scaled)) {
        return 0;
    }
    if (scaled >= 2147483647.0) {
        return INT_MAX;
    }
    if (scaled <= -2147483648.0) {
        return INT_MIN;
    }
    return static_cast<int>(scaled);
}
