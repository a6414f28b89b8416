#include "LevelText.h"

#include <bit>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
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

namespace {

// round(fraction * 10^6), ties to even, on the exact value of fraction (0 < fraction < 1).
std::uint64_t ExactMicros(double fraction) {
    const auto bits = std::bit_cast<std::uint64_t>(fraction);
    const int biased = static_cast<int>(bits >> 52);
    // fraction = m / 2^shift; below 2^-75 it is far under half a millionth and rounds to 0.
    const std::uint64_t m = (bits & ((std::uint64_t(1) << 52) - 1)) | (biased ? std::uint64_t(1) << 52 : 0);
    const int shift = 1075 - (biased ? biased : 1);
    if (shift >= 128) {
        return 0;
    }
    using U128 = unsigned __int128;
    const U128 scaled = static_cast<U128>(m) * 1000000u;
    std::uint64_t micros = static_cast<std::uint64_t>(scaled >> shift);
    const U128 remainder = scaled & ((U128(1) << shift) - 1);
    const U128 half = U128(1) << (shift - 1);
    if (remainder > half || (remainder == half && (micros & 1))) {
        ++micros;
    }
    return micros;
}

// "%f" for finite values below 2^53 in magnitude, exactly as printf rounds them (to nearest, ties
// to even, on the exact binary value), without the general conversion's cost: the integer part
// is exact in 64 bits and the fraction is scaled by 10^6.
void AppendSmallDecimal(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    std::uint64_t whole = static_cast<std::uint64_t>(magnitude);
    const double fraction = magnitude - static_cast<double>(whole);
    std::uint64_t micros = 0;
    if (fraction != 0.0) {
        // The product in double precision is off by at most 2^-53 * 10^6; it decides the rounding
        // unless it lies that close to a tie, and then the exact product does.
        const double scaled = fraction * 1e6;
        const double below = std::floor(scaled);
        const double above = scaled - below;
        if (std::fabs(above - 0.5) > 1e-9) {
            micros = static_cast<std::uint64_t>(below) + (above > 0.5 ? 1 : 0);
        } else {
            micros = ExactMicros(fraction);
        }
        if (micros == 1000000) {
            micros = 0;
            ++whole;
        }
    }
    char buffer[32];
    char* p = buffer;
    if (std::signbit(value)) {
        *p++ = '-';
    }
    p = std::to_chars(p, buffer + sizeof buffer, whole).ptr;
    *p++ = '.';
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + micros % 10);
        micros /= 10;
    }
    out.append(buffer, p + 6);
}

} // namespace

void AppendDecimal(std::string& out, double value) {
    if (std::fabs(value) < 9007199254740992.0) {
        AppendSmallDecimal(out, value);
        return;
    }
    // Up to 309 integer digits for the largest doubles; inf and nan as printf writes them.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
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
    // A component read from v is v times a rounded 1/255, so its product with 255 may land a few units
    // in the last place below v (33 gives 32.99999999999999); the margin absorbs that for every int.
    constexpr double kReadMargin = 1e-6;
    return static_cast<int>(scaled < 0.0 ? scaled - kReadMargin : scaled + kReadMargin);
}
