#include "RenderCache.h"

#include "CdocMain.h"
#include "DetailLevel.h"
#include "DrawnColour.h"
#include "Entity.h"
#include "ParallelChunks.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// Below this many entities a query simply checks every one.
constexpr int kIndexThreshold = 512;
// An entity that would cover more cells than this is checked on every query instead.
constexpr long long kMaxCellsPerEntity = 64;
// Building geometry is shared among threads when there is this much of it for each, in runs of
// kBuildRun entities.
constexpr std::size_t kBuildsPerThread = 2048;
constexpr std::size_t kMaxBuildThreads = 8;
constexpr std::size_t kBuildRun = 256;
// A query shares the entities it looks at among threads when there are this many for each.
constexpr std::size_t kQueriesPerThread = 32768;
// Reaches are taken, and the index's entities placed in cells, on several threads when there are
// this many for each.
constexpr std::size_t kReachesPerThread = 32768;

// Edges that only touch count as overlapping, so a box without width or height, such as that of a
// straight vertical line, can still meet an area.
bool Overlaps(const BoundingBox& a, const BoundingBox& b) {
    return a.left <= b.right && b.left <= a.right && a.bottom <= b.top && b.bottom <= a.top;
}

} // namespace

void RenderCache::Update(const CdocMain& document) {
    const auto& list = document.Entities();
    bool sameList = list.size() == entities.size();
    for (std::size_t i = 0; sameList && i < list.size(); ++i) {
        sameList = list[i].get() == entities[i];
    }
    if (sameList && seenRevision == Entity::AnyRevision()) {
        return;
    }
    ++changes;
    if (!sameList) {
        std::unordered_map<const Entity*, std::size_t> previous;
        previous.reserve(entities.size());
        for (std::size_t i = 0; i < entities.size(); ++i) {
            previous.emplace(entities[i], i);
        }
        std::vector<std::unique_ptr<EntityGeometry>> movedGeometry(list.size());
        std::vector<GeometryReach> movedReaches(list.size());
        std::vector<std::uint32_t> movedColours(list.size(), 0u);
        std::vector<std::uint64_t> movedRevisions(list.size(), ~std::uint64_t{0});
        for (std::size_t i = 0; i < list.size(); ++i) {
            const auto found = previous.find(list[i].get());
            if (found != previous.end()) {
                movedGeometry[i] = std::move(geometry[found->second]);
                movedReaches[i] = reaches[found->second];
                movedColours[i] = colours[found->second];
                movedRevisions[i] = reachRevisions[found->second];
            }
        }
        geometry = std::move(movedGeometry);
        reaches = std::move(movedReaches);
        colours = std::move(movedColours);
        reachRevisions = std::move(movedRevisions);
        entities.clear();
        entities.reserve(list.size());
        for (const auto& e : list) {
            entities.push_back(e.get());
        }
        indexValid = false;
    }
    // Each entity's reach is its own: they are taken on several threads, each chunk telling whether
    // one of its entities moves the index.
    const std::size_t count = entities.size();
    const std::size_t chunks = ChunkCount(count, kReachesPerThread, kMaxBuildThreads);
    std::vector<char> moved(chunks, 0);
    const float widest = widestHalfLine;
    ForEachChunk(chunks, count, [&](std::size_t chunk, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const Entity& entity = *entities[i];
            if (reachRevisions[i] == entity.Revision()) {
                continue;
            }
            const GeometryReach now = ReachOf(entity);
            const GeometryReach& before = reaches[i];
            if (before.draws != now.draws || before.bounded != now.bounded ||
                before.bounds.left != now.bounds.left || before.bounds.right != now.bounds.right ||
                before.bounds.bottom != now.bounds.bottom || before.bounds.top != now.bounds.top ||
                now.halfWidth > widest) {
                moved[chunk] = 1;
            }
            reaches[i] = now;
            colours[i] = PackedColour(entity.GetColour());
            reachRevisions[i] = entity.Revision();
        }
    });
    if (std::find(moved.begin(), moved.end(), 1) != moved.end()) {
        indexValid = false;
    }
    seenRevision = Entity::AnyRevision();
}

void RenderCache::Build(const std::vector<std::uint32_t>& positions, const DrawnView& view) {
    // Entities of one kind lie together in some levels: handing out small runs keeps the threads equally
    // busy.
    const std::size_t count = positions.size();
    ForEachRun(ChunkCount(count, kBuildsPerThread, kMaxBuildThreads), count, kBuildRun,
               [&](std::size_t, std::size_t first, std::size_t last) {
                   for (std::size_t k = first; k < last; ++k) {
                       std::unique_ptr<EntityGeometry>& g = geometry[positions[k]];
                       if (!g) {
                           g = std::make_unique<EntityGeometry>();
                       }
                       BuildEntityGeometry(*entities[positions[k]], *g, view);
                   }
               });
}

void RenderCache::BuildIndex() {
    indexValid = true;
    everywhere.clear();
    cellStart.clear();
    cellItems.clear();
    columns = rows = 0;
    widestHalfLine = 0.0f;
    stamps.assign(entities.size(), 0);
    stamp = 0;
    const auto count = static_cast<int>(reaches.size());
    // Every pass over the entities shares them out in consecutive chunks, whose results are joined
    // in order: the index is the same for any number of threads.
    const std::size_t chunks = ChunkCount(reaches.size(), kReachesPerThread, kMaxBuildThreads);
    struct Extent {
        BoundingBox box;
        bool any = false;
        float widest = 0.0f;
    };
    std::vector<Extent> extents(chunks);
    ForEachChunk(chunks, reaches.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
        Extent& e = extents[chunk];
        for (std::size_t i = first; i < last; ++i) {
            const GeometryReach& r = reaches[i];
            if (!r.draws) {
                continue;
            }
            e.widest = std::max(e.widest, r.halfWidth);
            if (r.bounded) {
                if (!e.any) {
                    e.box = r.bounds;
                    e.any = true;
                } else {
                    e.box.Include(r.bounds);
                }
            }
        }
    });
    BoundingBox extent;
    bool any = false;
    for (const Extent& e : extents) {
        widestHalfLine = std::max(widestHalfLine, e.widest);
        if (e.any) {
            if (!any) {
                extent = e.box;
                any = true;
            } else {
                extent.Include(e.box);
            }
        }
    }
    if (count < kIndexThreshold || !any) {
        for (int i = 0; i < count; ++i) {
            if (reaches[i].draws) {
                everywhere.push_back(static_cast<std::uint32_t>(i));
            }
        }
        return;
    }
    const double size = std::max(extent.right - extent.left, extent.top - extent.bottom);
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(count))), 1, 2048);
    cellSize = size > 0.0 && std::isfinite(size) ? size / side : 1.0;
    gridLeft = extent.left;
    gridBottom = extent.bottom;
    columns = std::max(1, static_cast<int>(std::ceil((extent.right - extent.left) / cellSize)));
    rows = std::max(1, static_cast<int>(std::ceil((extent.top - extent.bottom) / cellSize)));
    columns = std::min(columns, 2048);
    rows = std::min(rows, 2048);

    struct Span {
        int c0, c1, r0, r1;
    };
    std::vector<Span> spans(reaches.size(), Span{0, -1, 0, -1});
    const auto cellOf = [&](double v, double origin, int cells) {
        return std::clamp(static_cast<int>(std::floor((v - origin) / cellSize)), 0, cells - 1);
    };
    std::vector<std::vector<std::uint32_t>> everywhereOf(chunks);
    ForEachChunk(chunks, reaches.size(), [&](std::size_t chunk, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const GeometryReach& r = reaches[i];
            if (!r.draws) {
                continue;
            }
            if (!r.bounded) {
                everywhereOf[chunk].push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            Span s{cellOf(r.bounds.left, gridLeft, columns), cellOf(r.bounds.right, gridLeft, columns),
                   cellOf(r.bounds.bottom, gridBottom, rows), cellOf(r.bounds.top, gridBottom, rows)};
            if (static_cast<long long>(s.c1 - s.c0 + 1) * (s.r1 - s.r0 + 1) > kMaxCellsPerEntity) {
                everywhereOf[chunk].push_back(static_cast<std::uint32_t>(i));
                continue;
            }
            spans[i] = s;
        }
    });
    for (const std::vector<std::uint32_t>& part : everywhereOf) {
        everywhere.insert(everywhere.end(), part.begin(), part.end());
    }
    // The cells are counted and filled in bands of rows, one a thread: each band looks at every
    // entity in order but writes only its own cells, which so list their entities in order.
    const std::size_t bands = std::min<std::size_t>(chunks, static_cast<std::size_t>(rows));
    const auto bandRows = [&](std::size_t band, int& first, int& last) {
        first = static_cast<int>(static_cast<std::size_t>(rows) * band / bands);
        last = static_cast<int>(static_cast<std::size_t>(rows) * (band + 1) / bands) - 1;
    };
    cellStart.assign(static_cast<std::size_t>(columns) * rows + 1, 0);
    ForEachChunk(bands, bands, [&](std::size_t, std::size_t band, std::size_t) {
        int first, last;
        bandRows(band, first, last);
        for (const Span& s : spans) {
            for (int r = std::max(s.r0, first); r <= std::min(s.r1, last); ++r) {
                for (int c = s.c0; c <= s.c1; ++c) {
                    ++cellStart[static_cast<std::size_t>(r) * columns + c + 1];
                }
            }
        }
    });
    for (std::size_t c = 1; c < cellStart.size(); ++c) {
        cellStart[c] += cellStart[c - 1];
    }
    cellItems.resize(cellStart.back());
    ForEachChunk(bands, bands, [&](std::size_t, std::size_t band, std::size_t) {
        int first, last;
        bandRows(band, first, last);
        const std::size_t from = static_cast<std::size_t>(first) * columns;
        const std::size_t to = static_cast<std::size_t>(last + 1) * columns;
        std::vector<std::uint32_t> fill(cellStart.begin() + static_cast<std::ptrdiff_t>(from),
                                        cellStart.begin() + static_cast<std::ptrdiff_t>(to));
        for (int i = 0; i < count; ++i) {
            const Span& s = spans[i];
            for (int r = std::max(s.r0, first); r <= std::min(s.r1, last); ++r) {
                for (int c = s.c0; c <= s.c1; ++c) {
                    cellItems[fill[static_cast<std::size_t>(r) * columns + c - from]++] =
                        static_cast<std::uint32_t>(i);
                }
            }
        }
    });
}

void RenderCache::Query(const BoundingBox& area, const DetailScale& scale, DrawList& list,
                        const DrawnView& view) {
    list.Clear();
    candidates.clear();
    const double unitsPerPixelX = scale.unitsX;
    const double unitsPerPixelY = scale.unitsY;
    if (!indexValid) {
        BuildIndex();
    }
    // A little more than the widest line, so that rounding never drops what GL would draw.
    const auto meets = [&](const BoundingBox& bounds, float halfWidth) {
        BoundingBox box = bounds;
        box.Inflate(Vector3(halfWidth * unitsPerPixelX * 1.01 + unitsPerPixelX,
                            halfWidth * unitsPerPixelY * 1.01 + unitsPerPixelY, 0.0));
        return Overlaps(box, area);
    };
    const auto near = [&](std::uint32_t i) {
        const GeometryReach& r = reaches[i];
        return !r.bounded || meets(r.bounds, r.halfWidth);
    };
    // An area over most of the cells (a zoomed-out view) looks at every entity in order instead: no
    // cell is walked and nothing needs sorting.
    bool scanAll = false;
    if (columns > 0) {
        const double padX = widestHalfLine * unitsPerPixelX * 1.01 + unitsPerPixelX;
        const double padY = widestHalfLine * unitsPerPixelY * 1.01 + unitsPerPixelY;
        const double coveredX =
            std::min(area.right + padX, gridLeft + columns * cellSize) - std::max(area.left - padX, gridLeft);
        const double coveredY = std::min(area.top + padY, gridBottom + rows * cellSize) -
                                std::max(area.bottom - padY, gridBottom);
        scanAll = coveredX > 0.0 && coveredY > 0.0 &&
                  coveredX * coveredY * 2.0 >= columns * cellSize * rows * cellSize;
    }
    if (!scanAll) {
        for (std::uint32_t i : everywhere) {
            if (near(i)) {
                candidates.push_back(i);
            }
        }
    }
    if (columns > 0 && !scanAll) {
        const double padX = widestHalfLine * unitsPerPixelX * 1.01 + unitsPerPixelX;
        const double padY = widestHalfLine * unitsPerPixelY * 1.01 + unitsPerPixelY;
        const auto cellOf = [&](double v, double origin, int cells) {
            const double c = std::floor((v - origin) / cellSize);
            return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(cells - 1)));
        };
        const bool outside =
            !(area.right + padX >= gridLeft && area.left - padX <= gridLeft + columns * cellSize &&
              area.top + padY >= gridBottom && area.bottom - padY <= gridBottom + rows * cellSize);
        if (!outside) {
            const int c0 = cellOf(area.left - padX, gridLeft, columns);
            const int c1 = cellOf(area.right + padX, gridLeft, columns);
            const int r0 = cellOf(area.bottom - padY, gridBottom, rows);
            const int r1 = cellOf(area.top + padY, gridBottom, rows);
            if (++stamp == 0) {
                std::fill(stamps.begin(), stamps.end(), 0);
                stamp = 1;
            }
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    const std::size_t cell = static_cast<std::size_t>(r) * columns + c;
                    for (std::uint32_t k = cellStart[cell]; k < cellStart[cell + 1]; ++k) {
                        const std::uint32_t i = cellItems[k];
                        if (stamps[i] != stamp) {
                            stamps[i] = stamp;
                            if (near(i)) {
                                candidates.push_back(i);
                            }
                        }
                    }
                }
            }
        }
    }
    if (!scanAll) {
        std::sort(candidates.begin(), candidates.end());
    }
    // The candidates in increasing order, looked at in consecutive chunks on several threads: each
    // chunk classifies its own and notes those whose geometry is to be built first.
    const std::size_t count = scanAll ? reaches.size() : candidates.size();
    const std::size_t chunks = ChunkCount(count, kQueriesPerThread, kMaxBuildThreads);
    chunkLists.resize(chunks);
    ForEachChunk(chunks, count, [&](std::size_t chunk, std::size_t first, std::size_t last) {
        ChunkLists& lists = chunkLists[chunk];
        lists.listed.clear();
        lists.stale.clear();
        for (std::size_t k = first; k < last; ++k) {
            const auto i = scanAll ? static_cast<std::uint32_t>(k) : candidates[k];
            if (scanAll && !(reaches[i].draws && near(i))) {
                continue;
            }
            const DrawClass kind = Classify(reaches[i], *entities[i], scale);
            lists.listed.push_back(i << 2 | static_cast<std::uint32_t>(kind));
            if (kind == DrawClass::Full && !(geometry[i] && geometry[i]->IsCurrent(*entities[i], view))) {
                lists.stale.push_back(i);
            }
        }
    });
    stale.clear();
    for (const ChunkLists& lists : chunkLists) {
        stale.insert(stale.end(), lists.stale.begin(), lists.stale.end());
    }
    Build(stale, view);
    // What is drawn in full is listed as closely as its geometry's extent tells; the rest as its
    // reach does.
    for (const ChunkLists& lists : chunkLists) {
        for (const std::uint32_t listed : lists.listed) {
            const std::uint32_t i = listed >> 2;
            const auto kind = static_cast<DrawClass>(listed & 3u);
            if (kind == DrawClass::Full) {
                const EntityGeometry& g = *geometry[i];
                if ((g.xy.empty() && g.known) || (g.hasBounds && !meets(g.bounds, g.halfWidth))) {
                    continue;
                }
            }
            list.Add(i, kind);
        }
    }
}

void ListEntities(const std::vector<std::unique_ptr<Entity>>& entities, const BoundingBox& area,
                  const DetailScale& scale, DrawList& list) {
    list.Clear();
    for (std::size_t i = 0; i < entities.size() && i < DrawList::kMaxPositions; ++i) {
        const Entity& entity = *entities[i];
        if (MayReach(entity, area, scale.unitsX, scale.unitsY)) {
            list.Add(static_cast<std::uint32_t>(i),
                     scale.reduce ? Classify(ReachOf(entity), entity, scale) : DrawClass::Full);
        }
    }
}
