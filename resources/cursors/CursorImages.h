#pragma once

// The program's own cursors: an XPM file in this folder and its hot spot, as written in the file's header.
struct CursorImage {
    const char* fileName;
    int hotX;
    int hotY;
};

// Cursor 152: a nearly closed circular arrow; the hot spot is the tip of its head.
inline constexpr CursorImage kRotateCursorImage{"rotate.xpm", 26, 13};
// Cursor 153: a frame with a small square and a diagonal arrow; the hot spot is the frame's corner.
inline constexpr CursorImage kScaleCursorImage{"scale.xpm", 0, 0};
// Cursor 160: a thin cross with an open centre; the hot spot is the centre.
inline constexpr CursorImage kDefaultCursorImage{"default.xpm", 15, 15};
