#pragma once

#include <string>
#include <string_view>

// Text from a file or a file name made fit to show in a message or on a terminal: every control
// character (C0, DEL, C1, as a code point or as a lone byte that is not UTF-8) becomes "\xNN" and
// every Unicode bidirectional control "\uNNNN", so that nothing shown can move the cursor, ring,
// change the terminal's state or reorder the text around it. Everything else is kept as it is.
std::string VisibleText(std::string_view text);
