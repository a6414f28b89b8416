#pragma once

#include "Vector3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Severity : int { Info = 0, Warning = 1, Error = 2 };

// The checks, in the order their findings are listed after severity.
enum class CheckKind : int {
    RoadGap,
    RoadKink,
    RoadFold,
    RoadWidth,
    Degenerate,
    PolygonSelfCrossing,
    MissingTexture,
    Outlier,
    Overlap,
};

// "road-gap", "road-kink", ...
const char* CheckName(CheckKind check);
Severity CheckSeverity(CheckKind check);
// "error", "warning", "info".
const char* SeverityName(Severity severity);
// False, leaving severity alone, for any other word.
bool ParseSeverity(std::string_view word, Severity& severity);

// A change of one entity's control points that mends a finding. It applies only while the entity
// still has the points it was found with (before), so that a fix never lands on a changed level.
struct FindingFix {
    std::uint64_t entity = 0;
    std::vector<int> indices;
    std::vector<Vector3> before;
    std::vector<Vector3> after;

    bool Available() const { return !indices.empty(); }
};

// One thing a check found: the entities it names (by the key they were checked under, the one the
// message speaks of first), their names, the place to show, and a fix where one is obvious.
struct Finding {
    CheckKind check = CheckKind::Degenerate;
    std::string message;
    std::vector<std::uint64_t> entities;
    std::vector<std::string> names;
    Vector3 place;
    FindingFix fix;

    Severity GetSeverity() const { return CheckSeverity(check); }
};

// Errors first, then warnings, then infos; within a severity by check, then by the names of the
// entities (digit runs compared as numbers, so Road9 comes before Road10), then by place.
bool FindingBefore(const Finding& a, const Finding& b);

// A length or angle as messages give it: at most two decimals, no trailing zeros ("0.4", "12", "0.35").
std::string FormatAmount(double value);
