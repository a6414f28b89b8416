#pragma once

#include "Entity.h"

// A band of constant width (in level units) along a chain of cubic Bezier segments that share
// their end points: points 0..3 are the first segment, 3..6 the second, and so on.
class Road : public Entity {
public:
    static const EntityClass Class;

    Road();
    const EntityClass& GetClass() const override { return Class; }
    int GetMinPoints() const override { return 4; }
    int GetMaxPoints() const override { return -1; }
    void Draw(int mode) override;
    // Drops the points that do not complete a segment, then centres the pivot.
    void RecalculatePivot() override;
    bool ReadLine(std::string_view line, const TextureLibrary& library) override;
    bool WriteLine(std::string& out, const TextureLibrary& library) const override;
    bool HasWidth() const override { return true; }
};
