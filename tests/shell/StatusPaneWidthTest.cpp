#include "StatusPaneWidth.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusPaneWidth, GrowsAtOnceAndShrinksOnlyForAMuchShorterText) {
    const struct {
        int current;
        int needed;
        int width;
    } cases[] = {
        {100, 40, 100},  // never under the least width
        {100, 100, 100}, //
        {100, 131, 131}, // a longer text: wide enough at once
        {150, 120, 150}, // a little shorter: the bar stays still
        {150, 101, 150}, // two thirds of the pane still used
        {180, 110, 110}, // much shorter: narrower again
        {300, 40, 100},  // but not under the least width
        {137, 70, 100},  //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatusPaneWidth::Next(c.current, c.needed), c.width) << c.current << " " << c.needed;
    }
}

} // namespace
