#include "Entity.h"

#include "LevelText.h"
#include "TextureLibrary.h"

#include <GL/gl.h>

#include <algorithm>

Entity::~Entity() = default;

namespace {

// The numbers a thread inside a RevisionBlock has reserved and not yet used: [next, end).
struct ReservedRevisions {
    int depth = 0;
    std::uint64_t next = 0;
    std::uint64_t end = 0;
};
thread_local ReservedRevisions reserved;
constexpr std::uint64_t kRevisionBlock = 1 << 16;

} // namespace

Entity::RevisionBlock::RevisionBlock() {
    ++reserved.depth;
}

Entity::RevisionBlock::~RevisionBlock() {
    // The rest of the block is dropped: numbers used later must grow AnyRevision again.
    if (--reserved.depth == 0) {
        reserved.next = reserved.end = 0;
    }
}

std::uint64_t Entity::NextRevision() {
    if (reserved.depth == 0) {
        return anyRevision.fetch_add(1, std::memory_order_acq_rel) + 1;
    }
    if (reserved.next == reserved.end) {
        reserved.next = anyRevision.fetch_add(kRevisionBlock, std::memory_order_acq_rel) + 1;
        reserved.end = reserved.next + kRevisionBlock;
    }
    return reserved.next++;
}

int Entity::InsertPoint(Vector3 point, int index) {
    Changed();
    if (index == -1 || index == static_cast<int>(points.size())) {
        points.push_back(point);
    } else if (index < static_cast<int>(points.size())) {
        points.insert(points.begin() + index, point);
    } else {
        // An index past the end pads with default points: with 2 points, inserting at 5 creates
        // points 2 to 4 and leaves 6 in all.
        points.resize(index);
        points.push_back(point);
    }
    return 1;
}

int Entity::GetPoint(Vector3& out, int index) const {
    // Index -1 needs at least one point, as back() on an empty vector is undefined.
    out = index == -1 ? points.back() : points[index];
    return 1;
}

int Entity::SetPoint(Vector3 point, int index) {
    Changed();
    (index == -1 ? points.back() : points[index]) = point;
    return 1;
}

int Entity::ReplacePoint(Vector3 point, int index) {
    Changed();
    points[index] = point;
    return 1;
}

int Entity::RemovePoint(int index, Vector3* out) {
    Changed();
    const auto at = index == -1 ? points.end() - 1 : points.begin() + index;
    // The point has to be copied out before erase, which invalidates the iterator.
    if (out) {
        *out = *at;
    }
    points.erase(at);
    return 1;
}

int Entity::ClearPoints() {
    Changed();
    points.clear();
    return 1;
}

void Entity::Draw(int mode) {
    if (mode == 1) {
        glLoadName(static_cast<GLuint>(pickIndex.value));
    }
}

bool Entity::HasValidPointCount() const {
    const int n = GetPointCount();
    const int max = GetMaxPoints();
    if (n < GetMinPoints()) {
        return false;
    }
    // A Building, with both limits at 2, is valid with exactly two points.
    return max == -1 || n <= max;
}

void Entity::RecalculatePivot() {
    Changed();
    BoundingBox box;
    // Without points the pivot stays where it was, though the revision has still moved on; z is
    // not touched in either case.
    if (GetBounds(box)) {
        pivot.x = (box.right - box.left) * 0.5 + box.left;
        pivot.y = (box.top - box.bottom) * 0.5 + box.bottom;
    }
}

bool Entity::CopyFrom(const Entity& other) {
    Changed();
    name = other.name;
    number = other.number;
    colour = other.colour;
    pivot = other.pivot;
    width = other.width;
    // This clears the points before other's are read, so other must be a different entity.
    ClearPoints();
    const int count = other.GetPointCount();
    for (int i = 0; i < count; ++i) {
        Vector3 p;
        other.GetPoint(p, i);
        InsertPoint(p, -1);
    }
    pickIndex.value = other.pickIndex.value;
    // A source without a binding leaves the present one in place; CopyEntityState removes it
    // afterwards for that reason.
    if (const TextureBinding* binding = other.GetTexture()) {
        auto copy = std::make_unique<TextureBinding>();
        copy->CopyFrom(*binding);
        textureBinding = std::move(copy);
    }
    return true;
}

bool Entity::GetBounds(BoundingBox& out) const {
    if (points.empty()) {
        return false;
    }
    // Starting from the first point keeps the origin out of the extent, which a default box of
    // zeros would draw in. When there are no points, out is left unchanged.
    out.left = out.right = points[0].x;
    out.bottom = out.top = points[0].y;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Vector3& p = points[i];
        if (p.x > out.right) {
            out.right = p.x;
        }
        if (p.x < out.left) {
            out.left = p.x;
        }
        if (p.y < out.bottom) {
            out.bottom = p.y;
        }
        if (p.y > out.top) {
            out.top = p.y;
        }
    }
    return true;
}

// The words are kind, three colour integers, texture, scale, point count, then x and y pairs.
// "Building 0 255 255 null 1.0 2 10 20 30 40" yields the points (10, 20) and (30, 40). Points are
// appended without clearing, so the entity must not have any yet.
bool Entity::ReadLine(std::string_view line, const TextureLibrary& library) {
    Changed();
    int position = 0;
    long long coordinatesWanted = 0;
    long long coordinatesTaken = 0;
    double x = 0.0;
    ForEachWord(line, ' ', [&](std::string_view word) {
        switch (position++) {
        case 0:
            break;
        case 1:
            colour.x = IntegerToColour(ReadInteger(word));
            break;
        case 2:
            colour.y = IntegerToColour(ReadInteger(word));
            break;
        case 3:
            colour.z = IntegerToColour(ReadInteger(word));
            break;
        case 4:
            // The word "null" does not clear a binding the constructor may have made, and the
            // scale word that follows would then apply to it.
            if (word != "null") {
                auto binding = std::make_unique<TextureBinding>();
                binding->texture = library.FindTexture(word);
                if (!binding->texture) {
                    // Keeps the unresolved name so that WriteLine can put it back and saving does
                    // not lose it.
                    binding->missingWord = word;
                }
                textureBinding = std::move(binding);
            }
            break;
        case 5:
            if (textureBinding) {
                textureBinding->scale = ReadDecimal(word);
            }
            break;
        case 6: {
            const int n = ReadInteger(word);
            // The product is formed in long long because a count near INT_MAX would overflow int
            // when doubled. A negative count is read as no points.
            coordinatesWanted = n > 0 ? 2LL * n : 0;
            // Room for the announced points, but never more than the rest of the line can hold.
            // A point takes at least four characters: two one-digit words and their spaces.
            const auto rest = static_cast<long long>(line.size() - (word.data() + word.size() - line.data()));
            // If a line announces 1000000 points but has 20 characters left, room for 5 is
            // reserved.
            points.reserve(static_cast<std::size_t>(std::min(coordinatesWanted / 2, rest / 4)));
            break;
        }
        default:
            // Words beyond the announced count are ignored, and a last x without its y adds no
            // point.
            if (coordinatesTaken < coordinatesWanted) {
                const double value = ReadDecimal(word);
                if (coordinatesTaken % 2 == 0) {
                    x = value;
                } else {
                    points.push_back(Vector3(x, value, 0.0));
                }
                ++coordinatesTaken;
            }
            break;
        }
    });
    return position > 0;
}

bool Entity::WriteLine(std::string& out, const TextureLibrary& library) const {
    out.assign(GetClassName());
    out += ' ';
    AppendInteger(out, ColourToInteger(colour.x));
    out += ' ';
    AppendInteger(out, ColourToInteger(colour.y));
    out += ' ';
    AppendInteger(out, ColourToInteger(colour.z));
    // Declared outside the block below because textureName may view it until the name is written.
    std::string libraryName;
    std::string_view textureName;
    if (textureBinding && textureBinding->enabled) {
        if (textureBinding->texture) {
            libraryName = library.GetTextureName(textureBinding->texture, true);
        }
        // A texture the library returns no name for falls back to the stored word. If that is
        // empty too, or the binding is disabled, the line gets "null 1.0" and the scale is not
        // written.
        textureName = libraryName.empty() ? std::string_view(textureBinding->missingWord) : libraryName;
    }
    if (!textureName.empty()) {
        out += ' ';
        out += textureName;
        out += ' ';
        AppendDecimal(out, textureBinding->scale);
    } else {
        out += " null 1.0";
    }
    out += ' ';
    AppendInteger(out, GetPointCount());
    for (const Vector3& p : points) {
        out += ' ';
        AppendDecimal(out, p.x);
        out += ' ';
        AppendDecimal(out, p.y);
    }
    return true;
}
