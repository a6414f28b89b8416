#pragma once

// The cursors a tool can ask for: the system arrow, four-way move, north-south and west-east resize,
// and the program's own rotate, scale and default (cross) cursors.
enum class CursorShape : int { Arrow, SizeAll, SizeNS, SizeWE, Rotate, Scale, Cross };
