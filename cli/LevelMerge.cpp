#include "LevelMerge.h"

#include "Entity.h"
#include "ThreadPool.h"

#include <list>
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

namespace {

constexpr const char* kFieldNames[] = {"points", "colour", "texture", "texture scale", "width"};

struct Item {
    MergedEntity entity;
    int base = -1;
    std::optional<MergedEntity> below; // theirs' version of a conflict
};

// The base entity that stands nearest above position on a side, skipping those the predicate refuses.
template <class Accept> int BaseAbove(const LevelMatch& match, int position, Accept accept) {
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
    // The two matchings side by side: each leaves cores idle in its steps on one thread.
    LevelMatch withOurs;
    ThreadPool::Job matchingOurs =
        ThreadPool::Shared().Start([&] { withOurs = MatchLevels(base, ours, library); });
    const LevelMatch withTheirs = MatchLevels(base, theirs, library);
    matchingOurs.Wait();
    LevelMergeResult result;
    const auto conflict = [&](std::string what, const Entity* o, const Entity* t) {
        result.conflicts.push_back({std::move(what), o, t});
    };
    const auto unchanged = [&](const Entity& a, const Entity& b) {
        return fields.DifferingFields(a, b) == 0;
    };

    std::list<Item> items;
    std::vector<std::list<Item>::iterator> atBase(base.size(), items.end());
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
        items.push_back({Whole(ours[i].get()), b, std::nullopt});
        if (b >= 0) {
            atBase[b] = std::prev(items.end());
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
        Item& item = *atBase[b];
        const Entity& a = *base[b];
        for (std::size_t f = 0; f < kEntityFields.size(); ++f) {
            const EntityField field = kEntityFields[f];
            if (fields.Same(field, a, *theirs[j]) || fields.Same(field, *ours[o], *theirs[j])) {
                continue;
            }
            if (fields.Same(field, a, *ours[o])) {
                item.entity.fields[f] = theirs[j].get();
            } else if (field == EntityField::Points &&
                       (item.entity.points = MergePoints(a, *ours[o], *theirs[j]))) {
                continue;
            } else {
                conflict(std::string(kFieldNames[f]) + " changed on both sides", ours[o].get(),
                         theirs[j].get());
                item.below = Whole(theirs[j].get());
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
                MergedEntity copy = item.entity;
                copy.shape = theirs[j].get();
                item.below = copy;
            }
        }
    }
    // Placed in theirs' order, each below what stands above it in theirs, so that runs stay together.
    std::vector<std::list<Item>::iterator> atTheirs(theirs.size(), items.end());
    for (int j = 0; j < static_cast<int>(theirs.size()); ++j) {
        const int b = withTheirs.newToOld[j];
        if (!place[j]) {
            if (b >= 0 && atBase[b] != items.end()) {
                atTheirs[j] = atBase[b];
            }
            continue;
        }
        std::optional<Item> moving;
        if (b >= 0 && atBase[b] != items.end()) {
            moving = std::move(*atBase[b]);
            items.erase(atBase[b]);
        } else {
            moving = Item{Whole(theirs[j].get()), b, std::nullopt};
        }
        auto before = items.begin();
        for (int k = j - 1; k >= 0; --k) {
            if (atTheirs[k] != items.end()) {
                before = std::next(atTheirs[k]);
                break;
            }
        }
        atTheirs[j] = items.insert(before, std::move(*moving));
        if (b >= 0) {
            atBase[b] = atTheirs[j];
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
    const auto add = [&](const MergedEntity& e) {
        if (const auto found = at.find(e.shape); found != at.end() && found->second < 0) {
            found->second = static_cast<int>(result.entities.size());
        }
        result.entities.push_back(e);
    };
    for (Item& item : items) {
        add(item.entity);
        if (item.below) {
            add(*item.below);
        }
    }
    for (MergeConflict& c : result.conflicts) {
        c.oursPosition = c.ours ? at[c.ours] : -1;
        c.theirsPosition = c.theirs ? at[c.theirs] : -1;
    }
    return result;
}
