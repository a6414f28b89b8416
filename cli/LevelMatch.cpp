#include "LevelMatch.h"

#include "Entity.h"
#include "EntityFields.h"
#include "LevelText.h"
#include "ThreadPool.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The fields of an entity as hashes, by EntityField: equal fields as a level line writes them give
// equal hashes.
using FieldHashes = std::array<std::uint64_t, kEntityFields.size()>;

// A number as its millionths, which "%f" writes; beyond 2^53 millionths its bits.
std::uint64_t Millionths(double value) {
    return std::fabs(value) < 9e9 ? static_cast<std::uint64_t>(std::llround(value * 1e6))
                                  : std::bit_cast<std::uint64_t>(value);
}

std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    return (hash ^ value) * 0x100000001b3ULL + (hash >> 29);
}

FieldHashes HashFields(const Entity& e, const EntityFields& fields) {
    FieldHashes hashes{};
    std::uint64_t points = 0xcbf29ce484222325ULL;
    for (const Vector3& p : e.Points()) {
        points = Mix(Mix(points, Millionths(p.x)), Millionths(p.y));
    }
    hashes[static_cast<std::size_t>(EntityField::Points)] = Mix(points, e.Points().size());
    const Vector3 c = e.GetColour();
    hashes[static_cast<std::size_t>(EntityField::Colour)] =
        Mix(Mix(Mix(0, static_cast<std::uint32_t>(ColourToInteger(c.x))),
                static_cast<std::uint32_t>(ColourToInteger(c.y))),
            static_cast<std::uint32_t>(ColourToInteger(c.z)));
    hashes[static_cast<std::size_t>(EntityField::Texture)] =
        e.GetTexture() ? std::hash<std::string>()(fields.TextureWord(e)) : 0;
    hashes[static_cast<std::size_t>(EntityField::TextureScale)] =
        e.GetTexture() ? Millionths(fields.TextureScale(e)) : Millionths(1.0);
    hashes[static_cast<std::size_t>(EntityField::Width)] = e.HasWidth() ? Millionths(e.GetWidth()) : 0;
    return hashes;
}

// Calls work(begin, end) for runs of [0, count) on the program's threads.
template <class Work> void InRuns(std::size_t count, const Work& work) {
    constexpr std::size_t kRun = 4096;
    ThreadPool::Shared().ForEach((count + kRun - 1) / kRun, [&](std::size_t run) {
        work(run * kRun, std::min(count, (run + 1) * kRun));
    });
}

// A line's hash and its index in the two levels, a's first; in order by hash, then index.
struct KeyedLine {
    std::uint64_t hash;
    std::uint32_t index;
    auto operator<=>(const KeyedLine&) const = default;
};

// Dense ids for the two levels' lines: equal lines get the same id (up to a 64-bit hash collision,
// which the matching checks afterwards); onBoth tells by id which are found in both levels.
void LineIds(const EntityList& a, const std::vector<std::uint64_t>& hashesA, const EntityList& b,
             const TextureLibrary& library, std::vector<int>& idsA, std::vector<int>& idsB, int& idCount,
             std::vector<char>& onBoth) {
    // (hash, index) of every line, a's first.
    const std::size_t count = a.size() + b.size();
    // Left unset here: the program's threads write every element, and so touch its pages first.
    auto keyed = std::make_unique_for_overwrite<KeyedLine[]>(count);
    InRuns(count, [&](std::size_t begin, std::size_t end) {
        std::string line;
        const std::hash<std::string_view> hash;
        for (std::size_t at = begin; at < end; ++at) {
            if (at < a.size()) {
                keyed[at] = {hashesA[at], static_cast<std::uint32_t>(at)};
            } else {
                b[at - a.size()]->WriteLine(line, library);
                keyed[at] = {hash(line), static_cast<std::uint32_t>(at)};
            }
        }
    });
    // Sorted in buckets of the hashes' top bits, on the program's threads: the lines are dealt out
    // to the buckets in parts, each part's share of a bucket counted beforehand.
    constexpr int kBits = 10;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    const auto bucket = [](std::uint64_t hash) { return static_cast<std::size_t>(hash >> (64 - kBits)); };
    constexpr std::size_t kParts = 16;
    const auto part = [&](std::size_t p) {
        return std::make_pair(count * p / kParts, count * (p + 1) / kParts);
    };
    std::vector<std::size_t> place(kParts * kBuckets, 0); // by part, then bucket
    ThreadPool::Shared().ForEach(kParts, [&](std::size_t p) {
        const auto [begin, end] = part(p);
        for (std::size_t k = begin; k < end; ++k) {
            ++place[p * kBuckets + bucket(keyed[k].hash)];
        }
    });
    std::vector<std::size_t> starts(kBuckets + 1, 0);
    for (std::size_t c = 0, at = 0; c < kBuckets; ++c) {
        starts[c] = at;
        for (std::size_t p = 0; p < kParts; ++p) {
            at = std::exchange(place[p * kBuckets + c], at) + at;
        }
        starts[c + 1] = at;
    }
    const auto sorted = std::make_unique_for_overwrite<KeyedLine[]>(count);
    ThreadPool::Shared().ForEach(kParts, [&](std::size_t p) {
        const auto [begin, end] = part(p);
        for (std::size_t k = begin; k < end; ++k) {
            sorted[place[p * kBuckets + bucket(keyed[k].hash)]++] = keyed[k];
        }
    });
    keyed.reset();
    // Hashes of different buckets differ: each bucket numbers its own ids from its first.
    std::vector<int> ids(kBuckets + 1, 0);
    ThreadPool::Shared().ForEach(kBuckets, [&](std::size_t c) {
        const auto begin = sorted.get() + static_cast<std::ptrdiff_t>(starts[c]);
        const auto end = sorted.get() + static_cast<std::ptrdiff_t>(starts[c + 1]);
        std::sort(begin, end);
        for (auto k = begin; k != end; ++k) {
            ids[c + 1] += k == begin || k->hash != (k - 1)->hash ? 1 : 0;
        }
    });
    for (std::size_t c = 0; c < kBuckets; ++c) {
        ids[c + 1] += ids[c];
    }
    idCount = ids[kBuckets];
    idsA.assign(a.size(), 0);
    idsB.assign(b.size(), 0);
    onBoth.assign(static_cast<std::size_t>(idCount), 0);
    // An id's lines stand together, a's first: it is on both sides when its first is a's and its
    // last b's.
    ThreadPool::Shared().ForEach(kBuckets, [&](std::size_t c) {
        int id = ids[c] - 1;
        std::size_t first = starts[c];
        for (std::size_t k = starts[c]; k < starts[c + 1]; ++k) {
            if (k == starts[c] || sorted[k].hash != sorted[k - 1].hash) {
                ++id;
                first = k;
            }
            const std::uint32_t at = sorted[k].index;
            (at < a.size() ? idsA[at] : idsB[at - a.size()]) = id;
            if (at >= a.size() && sorted[first].index < a.size()) {
                onBoth[static_cast<std::size_t>(id)] = 1;
            }
        }
    });
}

// Myers' greedy shortest edit script between a and b, giving their longest common subsequence as
// index pairs. False when it needs more than maxD differences or more steps than budget holds (what
// it took is deducted), so that very different sequences cost little.
bool MyersLcs(const int* a, int n, const int* b, int m, int maxD, long long& budget, Pairs& out) {
    const int offset = maxD + 1;
    std::vector<int> v(2 * static_cast<std::size_t>(maxD) + 3, 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        budget -= d + 1;
        if (budget < 0) {
            return false;
        }
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            const int startX = x;
            while (x < n && y < m && a[x] == b[y]) {
                ++x;
                ++y;
            }
            budget -= x - startX;
            v[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
        trace.emplace_back(v.begin() + offset - d, v.begin() + offset + d + 1);
    }
    if (found < 0) {
        return false;
    }
    Pairs pairs;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& previous = trace[static_cast<std::size_t>(d - 1)];
        const auto at = [&](int k) { return previous[static_cast<std::size_t>(k + d - 1)]; };
        const int k = x - y;
        const int previousK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int previousX = at(previousK);
        const int previousY = previousX - previousK;
        // The snake after the step from the previous round's point.
        const int startX = previousK == k + 1 ? previousX : previousX + 1;
        while (x > startX && y > startX - k) {
            pairs.emplace_back(--x, --y);
        }
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) {
        pairs.emplace_back(--x, --y);
    }
    out.insert(out.end(), pairs.rbegin(), pairs.rend());
    return true;
}

// The longest strictly increasing subsequence of values, as indexes into values.
std::vector<int> IncreasingRun(const std::vector<int>& values) {
    std::vector<int> tails; // index of the smallest tail of each run length
    std::vector<int> before(values.size(), -1);
    for (int i = 0; i < static_cast<int>(values.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](int index, int value) { return values[index] < value; });
        if (at != tails.begin()) {
            before[i] = *(at - 1);
        }
        if (at == tails.end()) {
            tails.push_back(i);
        } else {
            *at = i;
        }
    }
    std::vector<int> run;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = before[i]) {
        run.push_back(i);
    }
    std::reverse(run.begin(), run.end());
    return run;
}

// The ids of lines found on both sides, in order, with their indexes in ids; sifted on the program's
// threads, each run's share counted first.
void OnBothSides(const std::vector<int>& ids, const std::vector<char>& onBoth, std::vector<int>& kept,
                 std::vector<int>& indexes) {
    constexpr std::size_t kRun = 16384;
    const std::size_t runs = (ids.size() + kRun - 1) / kRun;
    std::vector<std::size_t> starts(runs + 1, 0);
    ThreadPool::Shared().ForEach(runs, [&](std::size_t run) {
        std::size_t count = 0;
        for (std::size_t i = run * kRun; i < std::min(ids.size(), (run + 1) * kRun); ++i) {
            count += onBoth[static_cast<std::size_t>(ids[i])] != 0;
        }
        starts[run + 1] = count;
    });
    for (std::size_t run = 0; run < runs; ++run) {
        starts[run + 1] += starts[run];
    }
    kept.resize(starts[runs]);
    indexes.resize(starts[runs]);
    ThreadPool::Shared().ForEach(runs, [&](std::size_t run) {
        std::size_t at = starts[run];
        for (std::size_t i = run * kRun; i < std::min(ids.size(), (run + 1) * kRun); ++i) {
            if (onBoth[static_cast<std::size_t>(ids[i])] != 0) {
                kept[at] = ids[i];
                indexes[at++] = static_cast<int>(i);
            }
        }
    });
}

// The longest common subsequence of a and b (ids below idCount), as increasing index pairs. Exact
// unless the sequences differ in more than a few thousand places; then lines unique to both parts
// anchor the match (the longest run of them that keeps its order) and the gaps between them are
// matched the same way.
Pairs CommonLines(const std::vector<int>& a, const std::vector<int>& b, int idCount,
                  const std::vector<char>& onBoth) {
    constexpr int kMaxD = 4096;
    // Steps the exact search may take over all parts: past it, only anchors match.
    long long budget = 100'000'000;
    // Lines found on one side only take no part; leaving them out does not change the result and
    // takes what an edit changed out of the search.
    std::vector<int> ra, rb, ia, ib; // the remaining ids and their indexes in a and b
    OnBothSides(a, onBoth, ra, ia);
    OnBothSides(b, onBoth, rb, ib);
    // Needed only where the exact search gives up: made then.
    std::vector<int> countA, countB;
    Pairs pairs;
    pairs.reserve(std::min(ra.size(), rb.size()));
    struct Range {
        int a0, a1, b0, b1;
    };
    std::vector<Range> work{{0, static_cast<int>(ra.size()), 0, static_cast<int>(rb.size())}};
    while (!work.empty()) {
        Range r = work.back();
        work.pop_back();
        while (r.a0 < r.a1 && r.b0 < r.b1 && ra[r.a0] == rb[r.b0]) {
            pairs.emplace_back(r.a0++, r.b0++);
        }
        while (r.a0 < r.a1 && r.b0 < r.b1 && ra[r.a1 - 1] == rb[r.b1 - 1]) {
            pairs.emplace_back(--r.a1, --r.b1);
        }
        if (r.a0 == r.a1 || r.b0 == r.b1) {
            continue;
        }
        Pairs found;
        if (MyersLcs(ra.data() + r.a0, r.a1 - r.a0, rb.data() + r.b0, r.b1 - r.b0, kMaxD, budget, found)) {
            for (const auto& [i, j] : found) {
                pairs.emplace_back(r.a0 + i, r.b0 + j);
            }
            continue;
        }
        if (countA.empty()) {
            countA.assign(static_cast<std::size_t>(idCount), 0);
            countB.assign(static_cast<std::size_t>(idCount), 0);
        }
        for (int i = r.a0; i < r.a1; ++i) {
            ++countA[ra[i]];
        }
        for (int j = r.b0; j < r.b1; ++j) {
            ++countB[rb[j]];
        }
        // Anchors: ids once on each side of the range, in b's order, with their index in a.
        std::vector<int> anchorB, anchorA;
        {
            std::vector<std::pair<int, int>> uniqueA; // id, index
            for (int i = r.a0; i < r.a1; ++i) {
                if (countA[ra[i]] == 1 && countB[ra[i]] == 1) {
                    uniqueA.emplace_back(ra[i], i);
                }
            }
            std::sort(uniqueA.begin(), uniqueA.end());
            for (int j = r.b0; j < r.b1; ++j) {
                if (countA[rb[j]] == 1 && countB[rb[j]] == 1) {
                    const auto at =
                        std::lower_bound(uniqueA.begin(), uniqueA.end(), std::make_pair(rb[j], 0));
                    anchorB.push_back(j);
                    anchorA.push_back(at->second);
                }
            }
        }
        for (int i = r.a0; i < r.a1; ++i) {
            countA[ra[i]] = 0;
        }
        for (int j = r.b0; j < r.b1; ++j) {
            countB[rb[j]] = 0;
        }
        const std::vector<int> run = IncreasingRun(anchorA);
        if (run.empty()) {
            continue; // nothing to anchor on: this part stays unmatched
        }
        int lastA = r.a0;
        int lastB = r.b0;
        for (int index : run) {
            const int i = anchorA[index];
            const int j = anchorB[index];
            work.push_back({lastA, i, lastB, j});
            pairs.emplace_back(i, j);
            lastA = i + 1;
            lastB = j + 1;
        }
        work.push_back({lastA, r.a1, lastB, r.b1});
    }
    // Each index of a is paired at most once: the pairs in a's order without sorting them.
    std::vector<int> pairedWith(ra.size(), -1);
    for (const auto& [i, j] : pairs) {
        pairedWith[static_cast<std::size_t>(i)] = j;
    }
    pairs.clear();
    for (std::size_t i = 0; i < pairedWith.size(); ++i) {
        if (pairedWith[i] >= 0) {
            pairs.emplace_back(ia[i], ib[static_cast<std::size_t>(pairedWith[i])]);
        }
    }
    return pairs;
}

// Pairs equal lines left over (moved in the drawing order), in order of each side.
void PairEqualLines(const EntityList& a, const EntityList& b, const std::vector<int>& idsA,
                    const std::vector<int>& idsB, int idCount, const EntityFields& fields,
                    LevelMatch& match) {
    // (id, position) of the positions left unmatched, in increasing order: sorted when they are few
    // beside the ids (the usual edit), else counted out by id, each id's positions in list order.
    std::vector<std::size_t> starts;
    const auto rest = [&](const std::vector<int>& ids, const std::vector<int>& matched) {
        std::vector<std::pair<int, int>> few;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (matched[i] < 0) {
                few.emplace_back(ids[i], static_cast<int>(i));
            }
        }
        if (few.size() <= static_cast<std::size_t>(idCount) / 64) {
            std::sort(few.begin(), few.end());
            return few;
        }
        const std::size_t count = few.size();
        std::vector<std::pair<int, int>>().swap(few);
        starts.assign(static_cast<std::size_t>(idCount) + 1, 0);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (matched[i] < 0) {
                ++starts[static_cast<std::size_t>(ids[i]) + 1];
            }
        }
        for (std::size_t id = 1; id < starts.size(); ++id) {
            starts[id] += starts[id - 1];
        }
        std::vector<std::pair<int, int>> sorted(count);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (matched[i] < 0) {
                sorted[starts[static_cast<std::size_t>(ids[i])]++] = {ids[i], static_cast<int>(i)};
            }
        }
        return sorted;
    };
    const std::vector<std::pair<int, int>> restA = rest(idsA, match.oldToNew);
    const std::vector<std::pair<int, int>> restB = rest(idsB, match.newToOld);
    std::size_t ia = 0, ib = 0;
    while (ia < restA.size() && ib < restB.size()) {
        if (restA[ia].first != restB[ib].first) {
            (restA[ia].first < restB[ib].first ? ia : ib)++;
            continue;
        }
        const int i = restA[ia++].second;
        const int j = restB[ib++].second;
        if (fields.SameLine(*a[i], *b[j])) {
            match.oldToNew[i] = j;
            match.newToOld[j] = i;
        }
    }
}

// What pairing weighs of an entity, found once: its line's fields, its extent's centre and size, the
// box of its control points.
struct Summary {
    FieldHashes fields{};
    Vector3 centre;
    double size = 0.0;
    BoundingBox points; // of the control points; empty without
    int pointCount = 0;
    int kind = 0;
    int index = 0; // the entity's list position
};

Summary Summarise(const Entity& e, int index, const EntityFields& fields) {
    Summary s;
    s.index = index;
    s.fields = HashFields(e, fields);
    s.pointCount = e.GetPointCount();
    BoundingBox box;
    if (e.GetBounds(box)) {
        s.centre = box.Centre();
        s.size = std::max(box.right - box.left, box.top - box.bottom);
    }
    s.points.Set(1.0, 1.0, -1.0, -1.0);
    for (const Vector3& p : e.Points()) {
        if (s.points.left > s.points.right) {
            s.points.Set(p.x, p.y, p.x, p.y);
        }
        s.points.Include(BoundingBox(p, p));
    }
    return s;
}

// At least half the points of each stand where they stood.
bool ShareHalfTheirPoints(const Entity& x, const Entity& y) {
    const auto& p = x.Points();
    const auto& q = y.Points();
    const std::size_t common = std::min(p.size(), q.size());
    const std::size_t needed = (std::max(p.size(), q.size()) + 1) / 2;
    std::size_t shared = 0;
    for (std::size_t i = 0; i < common && shared < needed; ++i) {
        shared += EntityFields::SamePoint(p[i], q[i]) ? 1 : 0;
        if (shared + (common - i - 1) < needed) {
            return false;
        }
    }
    return shared >= needed;
}

// Pairs the entities left over, kind by kind, best agreement first. Only entities alike may pair:
// sharing their colour, their texture and at least half their points, or with their centres no
// farther apart than their size; anything else was removed and added.
void PairRest(const EntityList& a, const EntityList& b, const TextureLibrary& library, LevelMatch& match) {
    const EntityFields fields(library);
    // The entities left over, with the text of their kind's name.
    const auto leftOver = [&](const EntityList& level, const std::vector<int>& positionMatch,
                              std::vector<int>& positions, std::vector<const char*>& names) {
        for (int i = 0; i < static_cast<int>(level.size()); ++i) {
            if (positionMatch[static_cast<std::size_t>(i)] < 0) {
                positions.push_back(i);
            }
        }
        names.resize(positions.size());
        InRuns(positions.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                names[k] = level[positions[k]]->GetClassName();
            }
        });
    };
    std::vector<int> positionsA, positionsB;
    std::vector<const char*> namesA, namesB;
    leftOver(a, match.oldToNew, positionsA, namesA);
    leftOver(b, match.newToOld, positionsB, namesB);
    // The kinds in the order of their names, numbered alike for both levels. Entities of a kind
    // share its name's text, so each text is looked up once.
    std::vector<std::pair<const char*, int>> texts;
    const auto textIn = [&](const char* name) {
        return std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == name; });
    };
    for (const auto* names : {&namesA, &namesB}) {
        for (std::size_t k = 0; k < names->size(); ++k) {
            const char* name = (*names)[k];
            if ((k == 0 || name != (*names)[k - 1]) && textIn(name) == texts.end()) {
                texts.emplace_back(name, 0);
            }
        }
    }
    std::map<std::string_view, int> kinds;
    for (const auto& [name, id] : texts) {
        kinds.emplace(name, 0);
    }
    int kindCount = 0;
    for (auto& [name, id] : kinds) {
        id = kindCount++;
    }
    for (auto& [name, id] : texts) {
        id = kinds[name];
    }
    // Kind by kind, each in list order.
    const auto summarise = [&](const EntityList& level, const std::vector<int>& positions,
                               const std::vector<const char*>& names) {
        std::vector<std::size_t> starts(static_cast<std::size_t>(kindCount) + 1, 0);
        std::vector<int> kindOf(positions.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            kindOf[k] = k > 0 && names[k] == names[k - 1] ? kindOf[k - 1] : textIn(names[k])->second;
            ++starts[static_cast<std::size_t>(kindOf[k]) + 1];
        }
        for (std::size_t kind = 1; kind < starts.size(); ++kind) {
            starts[kind] += starts[kind - 1];
        }
        std::vector<std::size_t> slot(positions.size());
        for (std::size_t k = 0; k < positions.size(); ++k) {
            slot[k] = starts[static_cast<std::size_t>(kindOf[k])]++;
        }
        std::vector<Summary> rest(positions.size());
        InRuns(rest.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                Summary& s = rest[slot[k]];
                s = Summarise(*level[positions[k]], positions[k], fields);
                s.kind = kindOf[k];
            }
        });
        return rest;
    };
    std::vector<Summary> restA = summarise(a, positionsA, namesA);
    std::vector<Summary> restB = summarise(b, positionsB, namesB);
    // A pair's key: point counts differ, by how much, fields differing, squared distance of centres.
    using Candidate = std::tuple<int, long long, int, double, int, int>;
    constexpr std::size_t kAllPairsLimit = 1 << 20;
    constexpr int kWindow = 32;
    constexpr auto kColour = static_cast<std::size_t>(EntityField::Colour);
    constexpr auto kTexture = static_cast<std::size_t>(EntityField::Texture);
    // The pair's key when the two are alike. The summaries decide most pairs without the entities.
    const auto candidate = [&](const Summary& x, const Summary& y) -> std::optional<Candidate> {
        double distance = (x.centre.x - y.centre.x) * (x.centre.x - y.centre.x) +
                          (x.centre.y - y.centre.y) * (x.centre.y - y.centre.y);
        const double size = std::max(x.size, y.size);
        if (!(distance <= size * size)) {
            // Sharing a point puts it in both boxes of control points.
            const bool overlap = x.pointCount == 0 || y.pointCount == 0 ||
                                 (x.points.left <= y.points.right && y.points.left <= x.points.right &&
                                  x.points.bottom <= y.points.top && y.points.bottom <= x.points.top);
            if (!overlap || x.fields[kColour] != y.fields[kColour] ||
                x.fields[kTexture] != y.fields[kTexture] || !ShareHalfTheirPoints(*a[x.index], *b[y.index])) {
                return std::nullopt;
            }
        }
        if (std::isnan(distance)) {
            distance = std::numeric_limits<double>::infinity();
        }
        int differing = 0;
        for (std::size_t f = 0; f < x.fields.size(); ++f) {
            differing += x.fields[f] != y.fields[f];
        }
        const long long countGap = std::llabs(static_cast<long long>(x.pointCount) - y.pointCount);
        return Candidate(countGap != 0, countGap, differing, distance, x.index, y.index);
    };
    const auto pair = [&](int i, int j) {
        match.oldToNew[i] = j;
        match.newToOld[j] = i;
    };
    std::size_t ia = 0, ib = 0;
    while (ia < restA.size() && ib < restB.size()) {
        if (restA[ia].kind != restB[ib].kind) {
            (restA[ia].kind < restB[ib].kind ? ia : ib)++;
            continue;
        }
        const int kind = restA[ia].kind;
        std::size_t endA = ia, endB = ib;
        while (endA < restA.size() && restA[endA].kind == kind) {
            ++endA;
        }
        while (endB < restB.size() && restB[endB].kind == kind) {
            ++endB;
        }
        if ((endA - ia) * (endB - ib) <= kAllPairsLimit) {
            std::vector<Candidate> candidates;
            for (std::size_t x = ia; x < endA; ++x) {
                for (std::size_t y = ib; y < endB; ++y) {
                    if (const auto c = candidate(restA[x], restB[y])) {
                        candidates.push_back(*c);
                    }
                }
            }
            std::sort(candidates.begin(), candidates.end());
            for (const Candidate& c : candidates) {
                const int i = std::get<4>(c);
                const int j = std::get<5>(c);
                if (match.oldToNew[i] < 0 && match.newToOld[j] < 0) {
                    pair(i, j);
                }
            }
        } else {
            // Too many to weigh them all: each new entity in turn takes the best of the free old
            // ones nearest to it in x, whose summaries lie side by side.
            const auto x = [](const Summary& s) {
                return std::isnan(s.centre.x) ? std::numeric_limits<double>::infinity() : s.centre.x;
            };
            const auto groupA = restA.begin() + static_cast<std::ptrdiff_t>(ia);
            const int n = static_cast<int>(endA - ia);
            std::sort(groupA, groupA + n, [&](const Summary& p, const Summary& q) { return x(p) < x(q); });
            std::vector<double> xs;
            for (int k = 0; k < n; ++k) {
                xs.push_back(x(groupA[k]));
            }
            // The nearest free old entity at or right of k (n when none), and at or left of k (-1).
            std::vector<int> right(static_cast<std::size_t>(n) + 1), left(static_cast<std::size_t>(n) + 1);
            for (int k = 0; k <= n; ++k) {
                right[k] = k;
                left[k] = k; // left is shifted by one: left[k] stands for k - 1
            }
            const auto find = [](std::vector<int>& next, int k) {
                int root = k;
                while (next[root] != root) {
                    root = next[root];
                }
                while (next[k] != root) {
                    k = std::exchange(next[k], root);
                }
                return root;
            };
            for (std::size_t y = ib; y < endB; ++y) {
                const Summary& added = restB[y];
                const int centre =
                    static_cast<int>(std::lower_bound(xs.begin(), xs.end(), x(added)) - xs.begin());
                std::optional<Candidate> best;
                int bestK = -1;
                // The free ones on both sides in turn, nearest in x first, until kWindow on each side
                // or until none further away can do better: the best found agrees in all but one field
                // (no two left over agree in all) and is nearer than the next in x.
                const double at = x(added);
                int k = find(right, centre), l = find(left, centre) - 1;
                for (int takenRight = 0, takenLeft = 0;;) {
                    const bool canRight = k < n && takenRight < kWindow;
                    const bool canLeft = l >= 0 && takenLeft < kWindow;
                    if (!canRight && !canLeft) {
                        break;
                    }
                    const bool goRight = canRight && (!canLeft || xs[k] - at <= at - xs[l]);
                    const int next = goRight ? k : l;
                    if (best && std::get<0>(*best) == 0 && std::get<2>(*best) <= 1 &&
                        (xs[next] - at) * (xs[next] - at) > std::get<3>(*best)) {
                        break;
                    }
                    const std::optional<Candidate> c = candidate(groupA[next], added);
                    if (c && (!best || *c < *best)) {
                        best = c;
                        bestK = next;
                    }
                    if (goRight) {
                        k = find(right, k + 1);
                        ++takenRight;
                    } else {
                        l = find(left, l) - 1;
                        ++takenLeft;
                    }
                }
                if (best) {
                    pair(std::get<4>(*best), added.index);
                    right[bestK] = bestK + 1;
                    left[bestK + 1] = bestK;
                }
            }
        }
        ia = endA;
        ib = endB;
    }
}

// Marks the matches outside the longest run that keeps the drawing order.
void MarkMoves(LevelMatch& match) {
    match.moved.assign(match.newToOld.size(), 0);
    // Matches all in order (nothing moved, the usual edit) are the whole run.
    int last = -1;
    const bool inOrder = std::all_of(match.newToOld.begin(), match.newToOld.end(), [&](int i) {
        if (i < 0) {
            return true;
        }
        const bool after = i > last;
        last = i;
        return after;
    });
    if (inOrder) {
        return;
    }
    const std::size_t oldCount = match.oldToNew.size();
    // A Fenwick tree over old positions of the longest run ending at or below each, with its last new
    // position.
    std::vector<std::pair<int, int>> tree(oldCount + 1, {0, -1});
    std::vector<int> before(match.newToOld.size(), -1);
    std::pair<int, int> best{0, -1};
    for (int j = 0; j < static_cast<int>(match.newToOld.size()); ++j) {
        const int i = match.newToOld[j];
        if (i < 0) {
            continue;
        }
        std::pair<int, int> below{0, -1};
        for (int k = i; k > 0; k -= k & -k) {
            below = std::max(below, tree[static_cast<std::size_t>(k)]);
        }
        before[j] = below.second;
        const std::pair<int, int> here{below.first + 1, j};
        for (std::size_t k = static_cast<std::size_t>(i) + 1; k <= oldCount; k += k & -k) {
            tree[k] = std::max(tree[k], here);
        }
        best = std::max(best, here);
    }
    for (std::size_t j = 0; j < match.newToOld.size(); ++j) {
        match.moved[j] = match.newToOld[j] >= 0;
    }
    for (int j = best.second; j >= 0; j = before[j]) {
        match.moved[j] = 0;
    }
}

} // namespace

std::vector<std::uint64_t> LineHashes(const EntityList& level, const TextureLibrary& library) {
    std::vector<std::uint64_t> hashes(level.size());
    InRuns(level.size(), [&](std::size_t begin, std::size_t end) {
        std::string line;
        const std::hash<std::string_view> hash;
        for (std::size_t at = begin; at < end; ++at) {
            level[at]->WriteLine(line, library);
            hashes[at] = hash(line);
        }
    });
    return hashes;
}

LevelMatch MatchLevels(const EntityList& oldLevel, const EntityList& newLevel,
                       const TextureLibrary& library) {
    return MatchLevels(oldLevel, LineHashes(oldLevel, library), newLevel, library);
}

LevelMatch MatchLevels(const EntityList& oldLevel, const std::vector<std::uint64_t>& oldHashes,
                       const EntityList& newLevel, const TextureLibrary& library) {
    const EntityFields fields(library);
    LevelMatch match;
    match.oldToNew.assign(oldLevel.size(), -1);
    match.newToOld.assign(newLevel.size(), -1);
    std::vector<int> idsA, idsB;
    int idCount = 0;
    std::vector<char> onBoth;
    LineIds(oldLevel, oldHashes, newLevel, library, idsA, idsB, idCount, onBoth);
    const Pairs common = CommonLines(idsA, idsB, idCount, onBoth);
    // Each pair has positions of its own on both sides.
    InRuns(common.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const auto [i, j] = common[k];
            if (fields.SameLine(*oldLevel[i], *newLevel[j])) {
                match.oldToNew[i] = j;
                match.newToOld[j] = i;
            }
        }
    });
    PairEqualLines(oldLevel, newLevel, idsA, idsB, idCount, fields, match);
    PairRest(oldLevel, newLevel, library, match);
    MarkMoves(match);
    return match;
}
