#include "LevelChecker.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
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
