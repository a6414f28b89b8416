#include "DiffReport.h"

#include "Entity.h"
#include "EntityFields.h"
#include "JsonText.h"
#include "LevelText.h"
#include "ThreadPool.h"
#include "VisibleText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>
#include <vector>

namespace {

// Rounds to millionths: 12.3456784 becomes 12345678.4, then 12345678, then 12.345678. NaN fails
// the comparison and infinity is too large, so both come back unchanged for the callers to handle.
double Rounded(double value) {
    // Beyond 2^53 / 10^6 every double already is a whole number of millionths.
    return std::fabs(value) < 9e9 ? std::round(value * 1e6) / 1e6 : value;
}

std::string Point(const Vector3& p) {
    return "(" + LevelNumber(p.x) + ", " + LevelNumber(p.y) + ")";
}

std::string Colour(const Vector3& c) {
    return std::to_string(ColourToInteger(c.x)) + " " + std::to_string(ColourToInteger(c.y)) + " " +
           std::to_string(ColourToInteger(c.z));
}

std::string Indexes(const std::vector<int>& indexes) {
    std::string text;
    for (int index : indexes) {
        text += (text.empty() ? "" : ", ") + std::to_string(index);
    }
    return text;
}

// The new name, and the old one where it differs.
std::string Names(const EntityDifference& d) {
    // A removed entity has only its old side and an added one only its new side, so the name comes
    // from the side that exists; a rename can show only with both.
    if (!d.newEntity) {
        return d.oldEntity->GetName();
    }
    std::string text = d.newEntity->GetName();
    if (d.oldEntity && d.oldEntity->GetName() != text) {
        text += " (was " + d.oldEntity->GetName() + ")";
    }
    return text;
}

// Needs both entities, so it is called only for changed and moved differences. Each field that
// differs adds a part, and the parts are joined with "; " at the end; a moved entity yields just
// its position.
std::string Changes(const EntityDifference& d, const EntityFields& fields) {
    const Entity& a = *d.oldEntity;
    const Entity& b = *d.newEntity;
    std::vector<std::string> parts;
    if (d.pointCount) {
        parts.push_back("points " + std::to_string(a.GetPointCount()) + " -> " +
                        std::to_string(b.GetPointCount()));
    }
    for (const PointMove& move : d.points) {
        // An index stands in one group at most, so a group as large as the entity holds every
        // point. Four points all moved by (5, 0) give "all points moved by (5, 0)"; if only point
        // 2 moved, the text is "point 2 moved by (5, 0)". With a changed point count the indexes
        // are listed instead.
        const bool all = !d.pointCount && move.indexes.size() > 1 &&
                         move.indexes.size() == static_cast<std::size_t>(b.GetPointCount());
        parts.push_back((all ? std::string("all points")
                             : (move.indexes.size() == 1 ? "point " : "points ") + Indexes(move.indexes)) +
                        " moved by " + Point(move.by));
    }
    if (d.pivot) {
        parts.push_back("pivot " + Point(a.GetPivot()) + " -> " + Point(b.GetPivot()));
    }
    if (d.width) {
        parts.push_back("width " + LevelNumber(a.GetWidth()) + " -> " + LevelNumber(b.GetWidth()));
    }
    if (d.colour) {
        parts.push_back("colour " + Colour(a.GetColour()) + " -> " + Colour(b.GetColour()));
    }
    if (d.texture) {
        parts.push_back("texture " + VisibleText(fields.TextureWord(a)) + " -> " +
                        VisibleText(fields.TextureWord(b)));
    }
    if (d.textureScale) {
        parts.push_back("texture scale " + LevelNumber(fields.TextureScale(a)) + " -> " +
                        LevelNumber(fields.TextureScale(b)));
    }
    if (d.position) {
        parts.push_back("position " + std::to_string(d.oldPosition) + " -> " + std::to_string(d.newPosition));
    }
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

// The side that an added or removed entity lacks is written as null, so its position of -1 does
// not show.
void JsonSide(std::ostream& out, const Entity* e, int position) {
    if (!e) {
        out << "null";
        return;
    }
    out << "{\"name\": ";
    WriteJsonString(out, e->GetName());
    out << ", \"position\": " << position << '}';
}

// Begins with a comma because it follows earlier keys of the same object. The key is written
// without escaping, so it must be plain text.
void JsonPair(std::ostream& out, std::string_view key, double a, double b) {
    out << ", \"" << key << "\": [";
    WriteJsonNumber(out, Rounded(a));
    out << ", ";
    WriteJsonNumber(out, Rounded(b));
    out << ']';
}

void JsonColour(std::ostream& out, const Vector3& c) {
    out << '[' << ColourToInteger(c.x) << ", " << ColourToInteger(c.y) << ", " << ColourToInteger(c.z) << ']';
}

// The word for no texture becomes JSON's own null, so a reader need not tell it from a texture
// name.
void JsonTexture(std::ostream& out, const std::string& word) {
    if (word == "null") {
        out << "null";
    } else {
        WriteJsonString(out, word);
    }
}

// Calls write(text, n) for every n in [0, count), writing the texts to out in order: runs of them are
// made on the program's threads, a few runs at a time so that the report never stands whole in memory.
template <class Write> void WriteInRuns(std::size_t count, std::ostream& out, const Write& write) {
    constexpr std::size_t kRun = 1024;
    constexpr std::size_t kRunsAtOnce = 64;
    std::vector<std::ostringstream> texts(std::min(kRunsAtOnce, (count + kRun - 1) / kRun));
    for (std::size_t first = 0; first < count; first += kRun * kRunsAtOnce) {
        const std::size_t runs = std::min(kRunsAtOnce, (count - first + kRun - 1) / kRun);
        for (std::size_t r = 0; r < runs; ++r) {
            texts[r].str(std::string());
            texts[r].copyfmt(out);
        }
        ThreadPool::Shared().ForEach(runs, [&](std::size_t r) {
            const std::size_t begin = first + r * kRun;
            const std::size_t end = std::min(count, begin + kRun);
            for (std::size_t n = begin; n < end; ++n) {
                write(texts[r], n);
            }
        });
        for (std::size_t r = 0; r < runs; ++r) {
            const std::string text = texts[r].str();
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
        }
    }
}

} // namespace

std::string LevelNumber(double value) {
    const double rounded = Rounded(value);
    if (std::isnan(rounded)) {
        return "nan";
    }
    if (std::isinf(rounded)) {
        return rounded > 0 ? "inf" : "-inf";
    }
    char buffer[400];
    // A tiny negative such as -0.0000001 rounds to -0.0, which equals 0.0 and is replaced by it,
    // so the text is "0" and not "-0". to_chars adds no terminating zero, hence the string is
    // built from two pointers.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0.0 ? 0.0 : rounded);
    return std::string(buffer, result.ptr);
}

void WriteDiffText(const std::vector<EntityDifference>& differences, const TextureLibrary& library,
                   std::ostream& out) {
    const EntityFields fields(library);
    WriteInRuns(differences.size(), out, [&](std::ostream& out, std::size_t n) {
        const EntityDifference& d = differences[n];
        switch (d.kind) {
        case EntityDifference::Added:
            out << "added " << Names(d) << " at position " << d.newPosition << ", centre "
                << Point(EntityFields::Centre(*d.newEntity)) << '\n';
            break;
        case EntityDifference::Removed:
            out << "removed " << Names(d) << " from position " << d.oldPosition << ", centre "
                << Point(EntityFields::Centre(*d.oldEntity)) << '\n';
            break;
        case EntityDifference::Changed:
            out << "changed " << Names(d) << ": " << Changes(d, fields) << '\n';
            break;
        case EntityDifference::Moved:
            out << "moved " << Names(d) << ": " << Changes(d, fields) << '\n';
            break;
        }
    });
}

void WriteDiffJson(const std::vector<EntityDifference>& differences, const TextureLibrary& library,
                   std::ostream& out) {
    static constexpr const char* kChange[] = {"added", "removed", "changed", "moved"};
    const EntityFields fields(library);
    out << "{\"equal\": " << (differences.empty() ? "true" : "false") << ", \"differences\": [";
    WriteInRuns(differences.size(), out, [&](std::ostream& out, std::size_t n) {
        const EntityDifference& d = differences[n];
        const Entity& any = d.newEntity ? *d.newEntity : *d.oldEntity;
        out << (n ? ",\n" : "\n") << "  {\"change\": \"" << kChange[d.kind] << "\", \"kind\": ";
        WriteJsonString(out, any.GetClassName());
        out << ", \"old\": ";
        JsonSide(out, d.oldEntity, d.oldPosition);
        out << ", \"new\": ";
        JsonSide(out, d.newEntity, d.newPosition);
        if (d.kind == EntityDifference::Added || d.kind == EntityDifference::Removed) {
            const Vector3 centre = EntityFields::Centre(any);
            out << ", \"centre\": ";
            WriteJsonPoint(out, Vector3(Rounded(centre.x), Rounded(centre.y), 0.0));
        } else {
            const Entity& a = *d.oldEntity;
            const Entity& b = *d.newEntity;
            if (d.position) {
                out << ", \"position\": [" << d.oldPosition << ", " << d.newPosition << ']';
            }
            if (d.pointCount) {
                out << ", \"pointCount\": [" << a.GetPointCount() << ", " << b.GetPointCount() << ']';
            }
            if (!d.points.empty()) {
                out << ", \"points\": [";
                for (std::size_t m = 0; m < d.points.size(); ++m) {
                    out << (m ? ", " : "") << "{\"indexes\": [";
                    for (std::size_t k = 0; k < d.points[m].indexes.size(); ++k) {
                        out << (k ? ", " : "") << d.points[m].indexes[k];
                    }
                    out << "], \"by\": ";
                    WriteJsonPoint(out, Vector3(Rounded(d.points[m].by.x), Rounded(d.points[m].by.y), 0.0));
                    out << '}';
                }
                out << ']';
            }
            if (d.pivot) {
                const Vector3 p = a.GetPivot();
                const Vector3 q = b.GetPivot();
                out << ", \"pivot\": [";
                WriteJsonPoint(out, Vector3(Rounded(p.x), Rounded(p.y), 0.0));
                out << ", ";
                WriteJsonPoint(out, Vector3(Rounded(q.x), Rounded(q.y), 0.0));
                out << ']';
            }
            if (d.width) {
                JsonPair(out, "width", a.GetWidth(), b.GetWidth());
            }
            if (d.colour) {
                out << ", \"colour\": [";
                JsonColour(out, a.GetColour());
                out << ", ";
                JsonColour(out, b.GetColour());
                out << ']';
            }
            if (d.texture) {
                out << ", \"texture\": [";
                JsonTexture(out, fields.TextureWord(a));
                out << ", ";
                JsonTexture(out, fields.TextureWord(b));
                out << ']';
            }
            if (d.textureScale) {
                JsonPair(out, "textureScale", fields.TextureScale(a), fields.TextureScale(b));
            }
        }
        out << '}';
    });
    out << (differences.empty() ? "]}\n" : "\n]}\n");
}
