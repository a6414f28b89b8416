#pragma once

// The key-state bits that come with a mouse event: the buttons and modifier keys held at the time.
// Tools read KeyShift; Edit Curve reads KeyAlt too, which also turns snapping to entities off.
using KeyFlags = unsigned;

enum KeyFlag : KeyFlags {
    KeyNone = 0,
    KeyLeftButton = 0x1,
    KeyRightButton = 0x2,
    KeyShift = 0x4,
    KeyControl = 0x8,
    KeyMiddleButton = 0x10,
    KeyAlt = 0x20
};
