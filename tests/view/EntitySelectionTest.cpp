#include "EntitySelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<int> Selected(const std::vector<bool>& model) {
    std::vector<int> positions;
    for (int i = 0; i < static_cast<int>(model.size()); ++i) {
        if (model[static_cast<std::size_t>(i)]) {
            positions.push_back(i);
        }
    }
    return positions;
}

// Every operation against a plain list of flags, across word boundaries: the bits must shift with
// the list exactly as its entities do.
TEST(EntitySelection, FollowsTheListAsAPlainListOfFlagsWould) {
    std::mt19937 random(23);
    EntitySelection selection;
    std::vector<bool> model;
    for (int step = 0; step < 20000; ++step) {
        const int size = static_cast<int>(model.size());
        const auto any = [&](int n) {
            return std::uniform_int_distribution<int>(0, std::max(n - 1, 0))(random);
        };
        switch (any(11)) {
        case 0:
        case 1: {
            const int at = any(size + 1);
            selection.Inserted(at);
            model.insert(model.begin() + at, false);
            break;
        }
        case 2:
            if (size > 0) {
                const int at = any(size);
                selection.Removed(at);
                model.erase(model.begin() + at);
            }
            break;
        case 3:
            if (size > 0) {
                const int from = any(size);
                const int to = any(size);
                selection.Moved(from, to);
                const bool bit = model[static_cast<std::size_t>(from)];
                model.erase(model.begin() + from);
                model.insert(model.begin() + to, bit);
            }
            break;
        case 4:
        case 5:
            if (size > 0) {
                const int at = any(size);
                EXPECT_EQ(selection.Add(at), !model[static_cast<std::size_t>(at)]);
                model[static_cast<std::size_t>(at)] = true;
            }
            break;
        case 6:
            if (size > 0) {
                const int at = any(size);
                EXPECT_EQ(selection.Remove(at), model[static_cast<std::size_t>(at)]);
                model[static_cast<std::size_t>(at)] = false;
            }
            break;
        case 7:
            if (any(50) == 0) {
                selection.Invert();
                model.flip();
            } else if (any(50) == 0) {
                selection.Clear();
                model.assign(model.size(), false);
            }
            break;
        case 8:
            if (any(20) == 0) {
                const int newSize = any(size + 10);
                selection.Resize(newSize);
                model.resize(static_cast<std::size_t>(newSize), false);
            }
            break;
        case 9:
            if (size > 0) {
                // A scattered few gone at once.
                std::vector<int> gone;
                for (int at = any(4); at < size; at += 1 + any(90)) {
                    gone.push_back(at);
                }
                selection.Removed(gone);
                for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
                    model.erase(model.begin() + *it);
                }
            }
            break;
        case 10: {
            // A scattered few put in at once (their places as the list stands afterwards).
            std::vector<int> added;
            for (int at = any(4); added.size() < 6 && at < size + static_cast<int>(added.size()) + 1;
                 at += 1 + any(90)) {
                added.push_back(at);
            }
            selection.Inserted(added);
            for (const int at : added) {
                model.insert(model.begin() + at, false);
            }
            break;
        }
        }
        ASSERT_EQ(selection.Size(), static_cast<int>(model.size())) << "step " << step;
        const std::vector<int> expected = Selected(model);
        ASSERT_EQ(selection.Count(), static_cast<int>(expected.size())) << "step " << step;
        if (step % 16 == 0 || selection.Size() < 200) {
            ASSERT_EQ(selection.Positions(), expected) << "step " << step;
            EXPECT_EQ(selection.First(), expected.empty() ? -1 : expected.front());
            EXPECT_EQ(selection.Last(), expected.empty() ? -1 : expected.back());
        }
    }
}

TEST(EntitySelection, AllNoneAndPositionsOutsideTheList) {
    EntitySelection selection;
    selection.Resize(130);
    selection.AddAll();
    EXPECT_EQ(selection.Count(), 130);
    EXPECT_EQ(selection.Last(), 129);
    EXPECT_FALSE(selection.Contains(130));
    EXPECT_FALSE(selection.Add(130));
    EXPECT_FALSE(selection.Add(-1));
    EXPECT_FALSE(selection.Remove(-1));
    selection.Removed(200);
    selection.Inserted(-1);
    EXPECT_EQ(selection.Size(), 130);
    selection.Invert();
    EXPECT_TRUE(selection.Empty());
    selection.Resize(0);
    selection.AddAll();
    EXPECT_EQ(selection.Count(), 0);
    EXPECT_EQ(selection.First(), -1);
}

} // namespace
