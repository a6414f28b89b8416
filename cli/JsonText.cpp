/*
 * Writes strings, numbers and points as JSON straight to a stream. Strings are walked one
 * character at a time, and a strict UTF-8 check decides whether bytes are copied or escaped, so
 * the output stays valid UTF-8 whatever the input holds.
 */
#include "JsonText.h"

#include <charconv>
#include <cmath>
#include <ostream>

namespace {

// The length of the UTF-8 sequence that starts text, or 0 when it does not start with a valid one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    // Leads 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms,
    // and those above 0xF4 lie beyond Unicode, so they all give 0.
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
        return 0;
    }
    return length;
}

} // namespace

void WriteJsonString(std::ostream& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out << '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        const std::size_t length = c >= 0x80 ? Utf8SequenceLength(text) : 1;
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (c < 0x20 || c == 0x7f || length == 0) {
            out << "\\u00" << hex[c >> 4] << hex[c & 15];
        } else {
            out.write(text.data(), static_cast<std::streamsize>(length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
    }
    out << '"';
}

void WriteJsonNumber(std::ostream& out, double value) {
    if (std::isnan(value)) {
        out << "\"NaN\"";
    } else if (std::isinf(value)) {
        out << (value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
    } else {
        // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.write(buffer, result.ptr - buffer);
    }
}

void WriteJsonPoint(std::ostream& out, const Vector3& p) {
    out << '[';
    WriteJsonNumber(out, p.x);
    out << ", ";
    WriteJsonNumber(out, p.y);
    out << ']';
}
