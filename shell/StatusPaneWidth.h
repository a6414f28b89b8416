#pragma once

// How wide a status bar pane that shows a changing text (the pointer position, the entity under
// it, the grid step) is: never under its least width, at once as wide as a longer text needs, and
// narrower again only when the text has become much shorter, so that the bar does not jump with
// every movement of the pointer.
class StatusPaneWidth {
public:
    static constexpr int kLeastWidth = 100;

    // The width for a text that needs `needed` pixels, in a pane that is `current` pixels wide now.
    static int Next(int current, int needed);
};
