#include "EntityFields.h"

#include "Entity.h"
#include "LevelText.h"
#include "TextureLibrary.h"

#include <cmath>

std::string EntityFields::TextureWord(const Entity& e) const {
    const TextureBinding* binding = e.GetTexture();
    if (!binding || !binding->enabled) {
        return "null";
    }
    std::string name = binding->texture ? library.GetTextureName(binding->texture, true) : std::string();
    // A binding without a texture, or with one the library gives no name for, falls back to the
    // word kept in the binding.
    if (name.empty()) {
        name = binding->missingWord;
    }
    return name.empty() ? "null" : name;
}

double EntityFields::TextureScale(const Entity& e) const {
    // A word other than "null" means there is a binding, so the pointer needs no test here.
    return TextureWord(e) == "null" ? 1.0 : e.GetTexture()->scale;
}

bool EntityFields::SameDecimal(double a, double b) {
    if (a == b) {
        return true;
    }
    // Each "%f" text lies within half a millionth of its number: numbers further apart differ.
    if (std::fabs(a - b) > 2e-6) {
        return false;
    }
    // Below a million, the millionths of a number are exact to far better than a thousandth, so a
    // number not near a half millionth rounds as its text does; texts of zero keep their sign.
    if (std::fabs(a) < 1e6 && std::fabs(b) < 1e6) {
        const double ra = a * 1e6;
        const double rb = b * 1e6;
        const auto clear = [](double r) { return std::fabs(r - std::floor(r) - 0.5) > 1e-3; };
        const long long ia = std::llround(ra);
        const long long ib = std::llround(rb);
        if (clear(ra) && clear(rb) && ia != 0 && ib != 0) {
            return ia == ib;
        }
    }
    std::string x, y;
    AppendDecimal(x, a);
    AppendDecimal(y, b);
    return x == y;
}

Vector3 EntityFields::Centre(const Entity& e) {
    BoundingBox box;
    return e.GetBounds(box) ? box.Centre() : Vector3();
}

bool EntityFields::Same(EntityField field, const Entity& a, const Entity& b) const {
    switch (field) {
    case EntityField::Points: {
        const auto& p = a.Points();
        const auto& q = b.Points();
        if (p.size() != q.size()) {
            return false;
        }
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (!SamePoint(p[i], q[i])) {
                return false;
            }
        }
        return true;
    }
    case EntityField::Colour: {
        const Vector3 c = a.GetColour();
        const Vector3 d = b.GetColour();
        return ColourToInteger(c.x) == ColourToInteger(d.x) && ColourToInteger(c.y) == ColourToInteger(d.y) &&
               ColourToInteger(c.z) == ColourToInteger(d.z);
    }
    case EntityField::Texture: {
        const TextureBinding* s = a.GetTexture();
        const TextureBinding* t = b.GetTexture();
        // The common case, without building the words.
        if (s == nullptr && t == nullptr) {
            return true;
        }
        if (s && t && s->enabled && t->enabled && s->texture == t->texture &&
            s->missingWord == t->missingWord) {
            return true;
        }
        // Reached, for instance, when one binding is disabled and the other entity has none: both
        // words are "null", so the textures count as the same.
        return TextureWord(a) == TextureWord(b);
    }
    case EntityField::TextureScale: {
        const TextureBinding* s = a.GetTexture();
        const TextureBinding* t = b.GetTexture();
        if ((s == nullptr && t == nullptr) ||
            (s && t && s->enabled == t->enabled && s->texture == t->texture &&
             s->missingWord == t->missingWord && s->scale == t->scale)) {
            return true;
        }
        return SameDecimal(TextureScale(a), TextureScale(b));
    }
    case EntityField::Width:
        // Only roads store their width.
        return !a.HasWidth() || SameDecimal(a.GetWidth(), b.GetWidth());
    }
    return true;
}

bool EntityFields::SameLine(const Entity& a, const Entity& b) const {
    // DifferingFields does not look at the kind, so it is tested here first.
    return &a.GetClass() == &b.GetClass() && DifferingFields(a, b) == 0;
}

int EntityFields::DifferingFields(const Entity& a, const Entity& b) const {
    int count = 0;
    for (EntityField field : kEntityFields) {
        count += Same(field, a, b) ? 0 : 1;
    }
    return count;
}
