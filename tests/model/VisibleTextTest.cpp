#include "VisibleText.h"

#include <gtest/gtest.h>

TEST(VisibleText, ControlsAndBidiControlsBecomeEscapesAndTheRestIsKept) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"brick.bmp", "brick.bmp"},
        {"\x1b]0;owned\x07title\x1b[2J", "\\x1b]0;owned\\x07title\\x1b[2J"},
        {"a\rb\nc\td", "a\\x0db\\x0ac\\x09d"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        // A right-to-left override would show this as "exe.png".
        {"\u202egnp.exe", "\\u202egnp.exe"},
        {"\u2066x\u2069\u200e\u200f\u061c", "\\u2066x\\u2069\\u200e\\u200f\\u061c"},
        // C1 controls as code points and as lone bytes; other bytes that are not UTF-8 stay.
        {"\u0085\u009b[1m", "\\u0085\\u009b[1m"},
        {"\x9b\x31m \xff\xe9", "\\x9b1m \xff\xe9"},
        {"caf\u00e9 \u4e2d \U0001f332 \u00a0", "caf\u00e9 \u4e2d \U0001f332 \u00a0"},
        // A sequence cut short or over long is bytes, not the control it would spell.
        {"\xe2\x80", "\xe2\\x80"},
        {"\xc0\x9b", "\xc0\\x9b"},
        {"\xe2\x80\xae", "\\u202e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VisibleText(c.text), c.shown) << c.text;
    }
}
