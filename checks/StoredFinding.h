#pragma once

#include "Finding.h"
#include "Vector3.h"

#include <cstdint>

// A finding as the checker keeps it while it stands: which check and which wording of its message,
// the numbers and the indexes the message and the fix are made from, and the checker's record of
// the second entity it names. The Finding itself, with its message, names and fix, is made again
// from this and the entities' records only when it is listed, so that a level with hundreds of
// thousands of findings keeps a few dozen bytes for each.
struct StoredFinding {
    static constexpr std::uint32_t kNoOther = ~std::uint32_t{0};

    // The ways an entity is degenerate.
    enum Wording : std::uint8_t {
        kPlain,
        kFewerThanFourPoints,
        kZeroLengthSegment,
        kPointCount,
        kPointsCoincide,
        kFewerThanThreeDistinct,
    };

    Vector3 place;
    // The amounts the message gives (a width, a radius and half width, an angle, a distance).
    double amount = 0.0;
    double secondAmount = 0.0;
    // The record of the other entity named, kNoOther for a finding of one entity alone.
    std::uint32_t other = kNoOther;
    // A point or segment number the message gives, or the road end a pair finding starts from.
    std::int32_t index = 0;
    // The other entity's point that a road end meets or misses.
    std::int32_t otherIndex = 0;
    CheckKind check = CheckKind::Degenerate;
    Wording wording = kPlain;

    Severity GetSeverity() const { return CheckSeverity(check); }
};
