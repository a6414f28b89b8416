#include "LevelMerge.h"

#include "Entity.h"
#include "ThreadPool.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

std::unique_ptr<Entity> MergedEntity::Build() const {
    std::unique_ptr<Entity> e = shape->CreateSame();
    e->CopyFrom(*shape);
    for (std::size_t f = 0; f < kEntityFields.size(); ++f) {
        const Entity* from = fields[f];
        if (from == nullptr || from == shape) {
            continue;
        }
        switch (kEntityFields[f]) {
        case EntityField::Points:
            if (!points) {
                e->ClearPoints();
                for (const Vector3& p : from->Points()) {
                    e->InsertPoint(p, -1);
                }
            }
            break;
        case EntityField::Colour:
            e->SetColour(from->GetColour());
            break;
        case EntityField::Texture: {
            // The word from one side; the scale stays as the texture-scale field's side has it.
            const double scale = e->GetTexture() ? e->GetTexture()->scale : 1.0;
            std::unique_ptr<TextureBinding> binding;
            if (const TextureBinding* source = from->GetTexture()) {
                binding = std::make_unique<TextureBinding>();
                binding->CopyFrom(*source);
                binding->scale = scale;
            }
            e->SetTexture(std::move(binding));
            break;
        }
        case EntityField::TextureScale:
            break; // after the texture, below
        case EntityField::Width:
            e->SetWidth(from->GetWidth());
            break;
        }
    }
    if (points) {
        e->ClearPoints();
        for (const Vector3& p : *points) {
            e->InsertPoint(p, -1);
        }
    }
    const std::size_t scaleField = static_cast<std::size_t>(EntityField::TextureScale);
    if (const Entity* from = fields[scaleField]; from && from != shape && e->GetTexture()) {
        e->GetTexture()->scale = from->GetTexture() ? from->GetTexture()->scale : 1.0;
    }
    e->RecalculatePivot();
    return e;
}

const Entity* MergedEntity::Whole() const {
    const bool own =
        std::all_of(fields.begin(), fields.end(), [this](const Entity* e) { return e == shape; });
    return own && !points ? shape : nullptr;
}

namespace {

// Touches each page of a vector's reserved room on the program's threads. A merge fills some hundred
// megabytes of fresh memory in order on one thread, which would otherwise take each page's first
// fault there; the elements are made in the room afterwards as usual.
template <class T> void TouchOnThePool(std::vector<T>& room) {
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kRun = 256; // pages
    char* const begin = reinterpret_cast<char*>(room.data());
    const std::size_t pages = room.capacity() * sizeof(T) / kPage;
    ThreadPool::Shared().ForEach((pages + kRun - 1) / kRun, [&](std::size_t run) {
        for (std::size_t page = run * kRun; page < std::min(pages, (run + 1) * kRun); ++page) {
            begin[page * kPage] = 0;
        }
    });
}

// Indexed by position in kEntityFields, so both must keep the same order.
constexpr const char* kFieldNames[] = {"points", "colour", "texture", "texture scale", "width"};

struct Item {
    MergedEntity entity;
    int base = -1;
    std::unique_ptr<MergedEntity> below; // theirs' version of a conflict
};

// The merged level's items in their order, linked by index so that placing one takes no allocation.
class ItemList {
public:
    explicit ItemList(std::size_t expected) {
        items.reserve(expected);
        next.reserve(expected);
        previous.reserve(expected);
        TouchOnThePool(items);
    }
    Item& operator[](int node) { return items[static_cast<std::size_t>(node)]; }
    // A new item, not yet in the order.
    int Make(Item item) {
        items.push_back(std::move(item));
        next.push_back(-1);
        previous.push_back(-1);
        return static_cast<int>(items.size()) - 1;
    }
    // Puts node after another (-1: first).
    void LinkAfter(int node, int after) {
        const int following = after < 0 ? first : next[at(after)];
        previous[at(node)] = after;
        next[at(node)] = following;
        (after < 0 ? first : next[at(after)]) = node;
        (following < 0 ? last : previous[at(following)]) = node;
    }
    void Unlink(int node) {
        const int before = previous[at(node)];
        const int following = next[at(node)];
        (before < 0 ? first : next[at(before)]) = following;
        (following < 0 ? last : previous[at(following)]) = before;
    }
    int Last() const { return last; }
    std::size_t Count() const { return items.size(); }
    // Calls visit(item) from the first to the last.
    template <class Visit> void InOrder(const Visit& visit) {
        for (int node = first; node >= 0; node = next[at(node)]) {
            visit(items[at(node)]);
        }
    }

private:
    static std::size_t at(int node) { return static_cast<std::size_t>(node); }
    std::vector<Item> items;
    std::vector<int> next, previous;
    int first = -1;
    int last = -1;
};

// The base entity that stands nearest above position on a side, skipping those the predicate refuses.
template <class Accept> int BaseAbove(const LevelMatch& match, int position, Accept accept) {
    // Returns a base index rather than a position on the side, so that answers for ours and theirs
    // can be compared; -1 means no accepted entity stands above.
    for (int j = position - 1; j >= 0; --j) {
        if (const int b = match.newToOld[j]; b >= 0 && accept(b)) {
            return b;
        }
    }
    return -1;
}

// The points of base with each point that one side moved taken from that side; nothing when the
// point counts differ or both sides moved one point differently.
std::optional<std::vector<Vector3>> MergePoints(const Entity& base, const Entity& ours,
                                                const Entity& theirs) {
    const auto& b = base.Points();
    const auto& o = ours.Points();
    const auto& t = theirs.Points();
    if (o.size() != b.size() || t.size() != b.size()) {
        return std::nullopt;
    }
    std::vector<Vector3> merged(b.size());
    for (std::size_t i = 0; i < b.size(); ++i) {
        const bool oursMoved = !EntityFields::SamePoint(b[i], o[i]);
        const bool theirsMoved = !EntityFields::SamePoint(b[i], t[i]);
        if (oursMoved && theirsMoved && !EntityFields::SamePoint(o[i], t[i])) {
            return std::nullopt;
        }
        merged[i] = theirsMoved ? t[i] : o[i];
    }
    return merged;
}

MergedEntity Whole(const Entity* e) {
    MergedEntity m;
    m.shape = e;
    m.fields.fill(e);
    return m;
}

} // namespace

LevelMergeResult MergeLevels(const EntityList& base, const EntityList& ours, const EntityList& theirs,
                             const TextureLibrary& library) {
    const EntityFields fields(library);
    // The two matchings side by side: each leaves cores idle in its steps on one thread. Both share
    // the base's lines.
    const std::vector<std::uint64_t> baseHashes = LineHashes(base, library);
    LevelMatch withOurs;
    ThreadPool::Job matchingOurs =
        ThreadPool::Shared().Start([&] { withOurs = MatchLevels(base, baseHashes, ours, library); });
    const LevelMatch withTheirs = MatchLevels(base, baseHashes, theirs, library);
    matchingOurs.Wait();
    LevelMergeResult result;
    const auto conflict = [&](std::string what, const Entity* o, const Entity* t) {
        result.conflicts.push_back({std::move(what), o, t});
    };
    const auto unchanged = [&](const Entity& a, const Entity& b) {
        return fields.DifferingFields(a, b) == 0;
    };

    ItemList items(ours.size());
    std::vector<int> atBase(base.size(), -1);
    for (int i = 0; i < static_cast<int>(ours.size()); ++i) {
        const int b = withOurs.newToOld[i];
        if (b >= 0) {
            const int t = withTheirs.oldToNew[b];
            if (t < 0) {
                if (unchanged(*base[b], *ours[i])) {
                    continue; // removed in theirs
                }
                conflict("removed in theirs, changed in ours", ours[i].get(), nullptr);
            }
        }
        const int node = items.Make({Whole(ours[i].get()), b, nullptr});
        items.LinkAfter(node, items.Last());
        if (b >= 0) {
            atBase[b] = node;
        }
    }
    // Theirs' entities that need a place of their own: added ones, changed ones that ours removed,
    // and moves that ours did not make.
    // An entity both sides added alike is kept once, where ours put it.
    std::unordered_map<std::string, int> addedInOurs;
    std::string line;
    for (int i = 0; i < static_cast<int>(ours.size()); ++i) {
        if (withOurs.newToOld[i] < 0) {
            ours[i]->WriteLine(line, library);
            ++addedInOurs[line];
        }
    }
    // Which fields agree, for each entity on all three sides, found on the program's threads: bit f
    // base and theirs, bit 8 + f ours and theirs, and bit 16 + f base and ours.
    std::vector<std::uint32_t> agree(theirs.size(), 0);
    constexpr std::size_t kRun = 4096;
    ThreadPool::Shared().ForEach((theirs.size() + kRun - 1) / kRun, [&](std::size_t run) {
        for (std::size_t j = run * kRun; j < std::min(theirs.size(), (run + 1) * kRun); ++j) {
            const int b = withTheirs.newToOld[j];
            const int o = b >= 0 ? withOurs.oldToNew[b] : -1;
            if (o < 0) {
                continue;
            }
            for (std::size_t f = 0; f < kEntityFields.size(); ++f) {
                const EntityField field = kEntityFields[f];
                agree[j] |= (fields.Same(field, *base[b], *theirs[j]) ? 1u : 0u) << f |
                            (fields.Same(field, *ours[o], *theirs[j]) ? 1u : 0u) << (8 + f) |
                            (fields.Same(field, *base[b], *ours[o]) ? 1u : 0u) << (16 + f);
            }
        }
    });
    std::vector<char> place(theirs.size(), 0);
    for (int j = 0; j < static_cast<int>(theirs.size()); ++j) {
        const int b = withTheirs.newToOld[j];
        if (b < 0) {
            theirs[j]->WriteLine(line, library);
            const auto alike = addedInOurs.find(line);
            if (alike != addedInOurs.end() && alike->second > 0) {
                --alike->second;
            } else {
                place[j] = 1;
            }
            continue;
        }
        const int o = withOurs.oldToNew[b];
        if (o < 0) {
            if (!unchanged(*base[b], *theirs[j])) {
                conflict("removed in ours, changed in theirs", nullptr, theirs[j].get());
                place[j] = 1;
            }
            continue;
        }
        Item& item = items[atBase[b]];
        const Entity& a = *base[b];
        for (std::size_t f = 0; f < kEntityFields.size(); ++f) {
            const EntityField field = kEntityFields[f];
            if ((agree[j] >> f & 1u) != 0 || (agree[j] >> (8 + f) & 1u) != 0) {
                continue;
            }
            if ((agree[j] >> (16 + f) & 1u) != 0) {
                item.entity.fields[f] = theirs[j].get();
            } else if (field == EntityField::Points &&
                       (item.entity.points = MergePoints(a, *ours[o], *theirs[j]))) {
                continue;
            } else {
                conflict(std::string(kFieldNames[f]) + " changed on both sides", ours[o].get(),
                         theirs[j].get());
                item.below = std::make_unique<MergedEntity>(Whole(theirs[j].get()));
            }
        }
        if (!withTheirs.moved[j]) {
            continue;
        }
        if (!withOurs.moved[o]) {
            place[j] = 1;
            continue;
        }
        // Both moved it: the same move when it came to stand below the same entity on both sides.
        const auto kept = [&](int k) { return withOurs.oldToNew[k] >= 0 && withTheirs.oldToNew[k] >= 0; };
        if (BaseAbove(withOurs, o, kept) != BaseAbove(withTheirs, j, kept)) {
            conflict("moved to different places", ours[o].get(), theirs[j].get());
            if (!item.below) {
                item.below = std::make_unique<MergedEntity>(item.entity);
                item.below->shape = theirs[j].get();
            }
        }
    }
    // Placed in theirs' order, each below what stands above it in theirs, so that runs stay together.
    std::vector<int> atTheirs(theirs.size(), -1);
    for (int j = 0; j < static_cast<int>(theirs.size()); ++j) {
        const int b = withTheirs.newToOld[j];
        if (!place[j]) {
            if (b >= 0 && atBase[b] >= 0) {
                atTheirs[j] = atBase[b];
            }
            continue;
        }
        int node;
        if (b >= 0 && atBase[b] >= 0) {
            node = atBase[b];
            items.Unlink(node);
        } else {
            node = items.Make({Whole(theirs[j].get()), b, nullptr});
        }
        int after = -1;
        for (int k = j - 1; k >= 0; --k) {
            if (atTheirs[k] >= 0) {
                after = atTheirs[k];
                break;
            }
        }
        items.LinkAfter(node, after);
        atTheirs[j] = node;
        if (b >= 0) {
            atBase[b] = node;
        }
    }
    // Each version in the merged level comes from an entity of its own side: the first version made
    // from a conflict's entity is where it stands.
    std::unordered_map<const Entity*, int> at;
    for (const MergeConflict& c : result.conflicts) {
        for (const Entity* e : {c.ours, c.theirs}) {
            if (e) {
                at.emplace(e, -1);
            }
        }
    }
    result.entities.reserve(items.Count() + result.conflicts.size());
    TouchOnThePool(result.entities);
    const auto add = [&](MergedEntity& e) {
        if (const auto found = at.empty() ? at.end() : at.find(e.shape);
            found != at.end() && found->second < 0) {
            found->second = static_cast<int>(result.entities.size());
        }
        result.entities.push_back(std::move(e));
    };
    items.InOrder([&](Item& item) {
        add(item.entity);
        if (item.below) {
            add(*item.below);
        }
    });
    for (MergeConflict& c : result.conflicts) {
        c.oursPosition = c.ours ? at[c.ours] : -1;
        c.theirsPosition = c.theirs ? at[c.theirs] : -1;
    }
    return result;
}
