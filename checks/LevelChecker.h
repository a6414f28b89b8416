#pragma once

#include "CheckedEntity.h"
#include "Finding.h"
#include "SpatialGrid.h"
#include "StoredFinding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The checks of a whole level, kept up to date as it changes. Reset checks a level afresh; Update
// re-checks only the entities that changed and their neighbours, found through spatial grids
// (never by looking at every pair): the entities' extents, the roads' ends and joints, and, for
// outliers, the entities' centres on cells of the outlier distance. The median spacing that the
// outlier distance comes from is measured at Reset. Of each entity it keeps only what the checks
// between entities read (its extent, name and, for a road, its points) and its findings in the
// compact form of StoredFinding, worded only when listed.
class LevelChecker {
public:
    explicit LevelChecker(CheckSettings settings = {});
    ~LevelChecker();
    LevelChecker(const LevelChecker&) = delete;
    LevelChecker& operator=(const LevelChecker&) = delete;

    const CheckSettings& Settings() const { return settings; }

    // Checks these entities afresh, forgetting every other. Keys must differ.
    void Reset(std::vector<CheckedEntity> entities);
    // changed holds the new state of every entity added or changed since, removed the keys of those
    // that left the level (unknown keys are ignored).
    void Update(std::vector<CheckedEntity> changed, const std::vector<std::uint64_t>& removed);

    std::size_t EntityCount() const { return index.size(); }
    // How many findings there are of each severity.
    std::size_t Count(Severity severity) const { return counts[static_cast<int>(severity)]; }
    // The first limit findings in the order of FindingBefore.
    std::vector<Finding> Findings(std::size_t limit = static_cast<std::size_t>(-1)) const;
    // Every finding, errors first, then by check, then by the key of the first entity named (list
    // positions give the drawing order): for keys that are positions, without copying the findings.
    void VisitFindingsByKey(const std::function<void(const Finding&)>& visit) const;
    // The distance beyond which an entity with no other near it is an outlier.
    double OutlierDistance() const { return outlierDistance; }

private:
    struct Record;
    // A finding of the record id: its stored finding number, or kOutlier for its outlier finding.
    struct Ref {
        std::uint32_t id;
        std::uint32_t finding;
    };
    static constexpr std::uint32_t kOutlier = ~std::uint32_t{0};

    // Records entity, checked alone, under id.
    void Fill(std::uint32_t id, CheckedEntity entity);
    std::uint32_t Add(CheckedEntity entity);
    void Index(std::uint32_t id);
    void Unindex(std::uint32_t id);
    void Recheck(std::uint32_t id);
    // The findings of the record between it and others, found afresh without counting them.
    void Find(std::uint32_t id);
    void CheckRoadEnds(std::uint32_t id, std::vector<StoredFinding>& out) const;
    void CheckInsideBuilding(std::uint32_t id, std::vector<StoredFinding>& out) const;
    bool IsOutlier(std::uint32_t id) const;
    void SetOutlier(std::uint32_t id, bool outlier);
    void RecheckOutliersNear(const Vector3& centre);
    void Neighbours(const BoundingBox& box, std::vector<std::uint32_t>& out);
    void Count(const std::vector<StoredFinding>& findings, int sign);
    std::vector<Ref> AllFindings() const;
    CheckKind CheckOf(const Ref& ref) const;
    // The finding, worded.
    Finding Make(const Ref& ref) const;
    // FindingBefore for findings not yet worded: only ties are worded, for their messages.
    bool Before(const Ref& a, const Ref& b) const;
    // Whether the keys of a's entities come before b's, as the lists of them compare.
    bool KeysBefore(const Ref& a, const Ref& b) const;
    void MeasureSpacing();

    CheckSettings settings;
    std::vector<Record> records;
    std::vector<std::uint32_t> freeIds;
    std::unordered_map<std::uint64_t, std::uint32_t> index;
    SpatialGrid extents;
    // The buildings alone, which trees and signs look for.
    SpatialGrid buildings;
    SpatialGrid roadPoints; // values: id << 32 | point index
    SpatialGrid centres;
    double outlierDistance = 10000.0;
    std::size_t counts[3] = {0, 0, 0};
};

// Every finding of the entities, in the order of FindingBefore (a one-off LevelChecker).
std::vector<Finding> CheckLevel(std::vector<CheckedEntity> entities, const CheckSettings& settings = {});
