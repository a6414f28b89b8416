#include "LevelChecker.h"
#include "ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Roads, trees, signs and buildings packed closely enough to give gaps, kinks, folds and overlaps,
// plus a few far away that are outliers.
CheckedEntity RandomEntity(std::mt19937& random, std::uint64_t key) {
    std::uniform_real_distribution<double> place(0.0, 600.0);
    std::uniform_real_distribution<double> offset(-60.0, 60.0);
    std::uniform_int_distribution<int> kind(0, 9);
    CheckedEntity e;
    e.key = key;
    const int k = kind(random);
    const double x = k == 9 ? 40000.0 + place(random) * 50.0 : place(random);
    const double y = place(random);
    int points = 2;
    if (k < 5) {
        e.shape = EntityShape::Road;
        e.name = "Road" + std::to_string(key);
        points = 4 + 3 * (k % 2);
        e.width = k == 4 ? 0.0 : 20.0;
    } else if (k < 7) {
        e.shape = EntityShape::Tree;
        e.name = "Tree" + std::to_string(key);
    } else if (k < 8) {
        e.shape = EntityShape::Sign;
        e.name = "Sign" + std::to_string(key);
    } else {
        e.shape = EntityShape::Building;
        e.name = "Building" + std::to_string(key);
    }
    // Snapped to a coarse grid, so that road ends often meet or nearly meet.
    for (int i = 0; i < points; ++i) {
        e.points.push_back(Vector3(std::round((x + offset(random)) / 3.0) * 3.0,
                                   std::round((y + offset(random)) / 3.0) * 3.0, 0.0));
    }
    return e;
}

std::vector<std::string> Described(const std::vector<Finding>& findings) {
    std::vector<std::string> text;
    for (const Finding& f : findings) {
        text.push_back(std::string(CheckName(f.check)) + ": " + f.message);
    }
    return text;
}

// A level large enough for Reset to share out among the pool's threads, full of ties: few names,
// stars of road ends on shared points, buildings stacked on one another with trees and signs inside,
// and whole entities repeated on the same place.
std::vector<CheckedEntity> TiedLevel() {
    std::vector<CheckedEntity> level;
    const auto add = [&](EntityShape shape, const char* name, std::vector<Vector3> points) {
        CheckedEntity e;
        e.key = level.size();
        e.shape = shape;
        e.name = name;
        e.points = std::move(points);
        e.width = shape == EntityShape::Road ? 20.0 : 0.0;
        level.push_back(std::move(e));
    };
    for (int block = 0; block < 6000; ++block) {
        const double x = (block % 80) * 150.0;
        const double y = (block / 80) * 150.0;
        // Two roads of one name meet at a right angle, a third stops just short of both.
        add(EntityShape::Road, "Road",
            {Vector3(x, y, 0), Vector3(x + 13, y, 0), Vector3(x + 27, y, 0), Vector3(x + 40, y, 0)});
        add(EntityShape::Road, "Road",
            {Vector3(x, y + 40, 0), Vector3(x, y + 27, 0), Vector3(x, y + 13, 0), Vector3(x, y, 0)});
        add(EntityShape::Road, "Street",
            {Vector3(x + 1, y + 1, 0), Vector3(x + 1, y - 12, 0), Vector3(x + 1, y - 26, 0),
             Vector3(x + 1, y - 40, 0)});
        for (int copy = 0; copy < 2; ++copy) {
            add(EntityShape::Building, "Block", {Vector3(x + 50, y + 50, 0), Vector3(x + 90, y + 90, 0)});
            add(EntityShape::Tree, "Oak", {Vector3(x + 70, y + 70, 0), Vector3(x + 75, y + 70, 0)});
        }
        add(EntityShape::Sign, "Stop", {Vector3(x + 60, y + 60, 0), Vector3(x + 60, y + 60, 0)});
    }
    return level;
}

// Everything the check command prints of each finding, its numbers to the bit.
std::vector<std::string> Printed(const LevelChecker& checker) {
    std::vector<std::string> text;
    const auto number = [](double v) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " %a", v);
        return std::string(buffer);
    };
    checker.VisitFindingsByKey([&](const Finding& f) {
        std::string line = std::string(CheckName(f.check)) + ": " + f.message;
        for (std::size_t i = 0; i < f.entities.size(); ++i) {
            line += " " + std::to_string(f.entities[i]) + "=" + f.names[i];
        }
        line += number(f.place.x) + number(f.place.y) + (f.fix.Available() ? " fix" : "");
        for (const Vector3& p : f.fix.after) {
            line += number(p.x) + number(p.y);
        }
        text.push_back(line);
    });
    return text;
}

TEST(LevelCheckerUpdate, ThreadsAndTheirOrderLeaveTheFindingsAlike) {
    const std::vector<CheckedEntity> level = TiedLevel();
    // Pool threads held up while the level is checked make its parts run on other threads and in
    // another order; with all of them held, this thread checks the whole level in order.
    ThreadPool& pool = ThreadPool::Shared();
    std::vector<std::string> expected;
    std::vector<Finding> firstExpected;
    for (const std::size_t held : {std::size_t(0), std::size_t(1), pool.Size() / 2, pool.Size() - 1}) {
        std::atomic<bool> checked{false};
        std::vector<ThreadPool::Job> holds;
        for (std::size_t h = 0; h < held; ++h) {
            holds.push_back(pool.Start([&checked] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (!checked.load() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }));
        }
        // The holds are taken before the check starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(held > 0 ? 20 : 0));
        LevelChecker checker;
        checker.Reset(level);
        checked.store(true);
        for (ThreadPool::Job& hold : holds) {
            hold.Wait();
        }
        const std::vector<std::string> printed = Printed(checker);
        const std::vector<Finding> first = checker.Findings();
        if (expected.empty()) {
            expected = printed;
            firstExpected = first;
            ASSERT_GT(expected.size(), 20000u);
            continue;
        }
        ASSERT_EQ(printed, expected) << held << " threads held";
        ASSERT_EQ(first.size(), firstExpected.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            ASSERT_EQ(first[i].entities, firstExpected[i].entities) << i << ", " << held << " threads held";
            ASSERT_EQ(first[i].message, firstExpected[i].message) << i << ", " << held << " threads held";
        }
    }
}

TEST(LevelCheckerUpdate, FindingsAlikeInAllTheySayGoByTheirEntitiesKeys) {
    std::vector<CheckedEntity> level = TiedLevel();
    level.resize(9 * 20);
    LevelChecker fresh;
    fresh.Reset(level);
    // Entities recorded the other way round, as edits can leave them.
    LevelChecker edited;
    edited.Update({level.rbegin(), level.rend()}, {});
    const std::vector<Finding> expected = fresh.Findings();
    const std::vector<Finding> found = edited.Findings();
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        ASSERT_EQ(found[i].entities, expected[i].entities) << i << ": " << found[i].message;
        ASSERT_TRUE(i == 0 || !FindingBefore(found[i], found[i - 1])) << i;
    }
    // Of the two roads that stop short of the same street at the same place, the first listed first.
    const auto gap = std::find_if(found.begin(), found.end(),
                                  [](const Finding& f) { return f.check == CheckKind::RoadGap; });
    ASSERT_NE(gap, found.end());
    EXPECT_EQ(gap->entities, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(std::next(gap)->entities, (std::vector<std::uint64_t>{1, 2}));
}

TEST(LevelCheckerUpdate, ChangesGiveWhatAFreshCheckGives) {
    std::mt19937 random(7);
    std::map<std::uint64_t, CheckedEntity> level;
    std::uint64_t next = 1;
    for (; next <= 400; ++next) {
        level[next] = RandomEntity(random, next);
    }
    const CheckSettings settings{6.0, 20.0};
    LevelChecker checker(settings);
    std::vector<CheckedEntity> all;
    for (const auto& [key, e] : level) {
        all.push_back(e);
    }
    checker.Reset(all);
    ASSERT_GT(checker.Findings().size(), 20u);
    for (int round = 0; round < 60; ++round) {
        std::vector<CheckedEntity> changed;
        std::vector<std::uint64_t> removed;
        for (int i = 0; i < 3; ++i) {
            auto at = level.begin();
            std::advance(at, std::uniform_int_distribution<std::size_t>(0, level.size() - 1)(random));
            switch (round % 4) {
            case 0: // a point moved onto another road's end or elsewhere
                at->second.points.front() = level.begin()->second.points.back();
                changed.push_back(at->second);
                break;
            case 1:
                removed.push_back(at->first);
                level.erase(at);
                break;
            case 2:
                level[next] = RandomEntity(random, next);
                changed.push_back(level[next++]);
                break;
            default: // renamed, which can change which of two names a finding
                at->second.name = "A" + at->second.name;
                changed.push_back(at->second);
                break;
            }
        }
        // An entity both changed and removed in one round is only removed.
        std::erase_if(changed, [&](const CheckedEntity& e) { return !level.count(e.key); });
        checker.Update(changed, removed);
        LevelChecker fresh(settings);
        std::vector<CheckedEntity> now;
        for (const auto& [key, e] : level) {
            now.push_back(e);
        }
        fresh.Reset(now);
        // The outlier distance, measured at Reset only, is the least one in both: the spacing is small.
        ASSERT_EQ(Described(checker.Findings()), Described(fresh.Findings())) << "round " << round;
        for (const Severity s : {Severity::Error, Severity::Warning, Severity::Info}) {
            ASSERT_EQ(checker.Count(s), fresh.Count(s)) << "round " << round;
        }
    }
}

} // namespace
