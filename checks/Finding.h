#pragma once

#include "Vector3.h"

#include <array>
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

// A change of two control points of one entity that mends a finding (every fix moves a point and
// the handle next to it). It applies only while the entity still has the points it was found with
// (before), so that a fix never lands on a changed level. Kept in place, since most findings have one.
struct FindingFix {
    static constexpr int kPoints = 2;

    std::uint64_t entity = 0;
    bool available = false;
    std::array<int, kPoints> indices{};
    std::array<Vector3, kPoints> before{};
    std::array<Vector3, kPoints> after{};

    bool Available() const { return available; }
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
// entities (digit runs compared as numbers, so Road9 comes before Road10), then by place, by
// message and by the entities' keys.
bool FindingBefore(const Finding& a, const Finding& b);
// Negative, zero or positive as name a comes before, with or after b; runs of digits compare by value.
int CompareNames(std::string_view a, std::string_view b);

// A length or angle as messages give it: at most two decimals, no trailing zeros ("0.4", "12", "0.35").
std::string FormatAmount(double value);
