/*
 * Walks the bytes once from left to right, copying what is harmless to display and spelling out
 * the rest. Utf8Sequence decides whether a byte of 0x80 or more starts a well-formed sequence; its
 * length tells VisibleText how far to step, and its code point whether to copy or escape.
 */
#include "VisibleText.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence at text[i] and its code point, or 0 when none starts there.
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The smallest code point that needs this many bytes. It exposes overlong forms: e0 80 80
    // decodes to 0, below 0x800, and is refused.
    char32_t minimum = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
        minimum = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
        minimum = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = i + 1; k < i + length; ++k) {
        if ((byte(k) & 0xc0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: c2 85 starts as 2 and becomes 2 << 6 | 5 = 0x85.
        code = code << 6 | (byte(k) & 0x3f);
    }
    // Surrogates and values past 0x10ffff are not characters in UTF-8, even when the bytes have
    // the right shape.
    if (code < minimum || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return 0;
    }
    return length;
}

bool IsBidiControl(char32_t code) {
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

} // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x20 || lead == 0x7f) {
            AppendEscape(out, "\\x%02x", lead);
            ++i;
            continue;
        }
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, i, code);
        if (length == 0) {
            // A lone byte of 0x80 to 0x9f is a control character to a terminal reading bytes.
            if (lead <= 0x9f) {
                AppendEscape(out, "\\x%02x", lead);
            } else {
                out += text[i];
            }
            ++i;
        } else if (code <= 0x9f || IsBidiControl(code)) {
            AppendEscape(out, "\\u%04x", static_cast<unsigned>(code));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}
