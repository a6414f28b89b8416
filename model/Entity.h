#pragma once

#include "BoundingBox.h"
#include "TextureBinding.h"
#include "Vector3.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Entity;
class TextureLibrary;

// The class descriptor of an entity kind: its class name (the level-file keyword and the stem of
// automatic names) and how to make a default-constructed instance.
struct EntityClass {
    const char* name;
    std::unique_ptr<Entity> (*create)();
};

// The entity's position in its document's list, used as its GL selection name.
struct PickIndex {
    int value = 0;
};

// Base of the five entity kinds: an ordered list of control points plus shared attributes.
// Point operations check only the -1 convention (the last point); other indexes are the caller's.
class Entity {
public:
    Entity() = default;
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;
    virtual ~Entity();

    virtual const EntityClass& GetClass() const = 0;
    const char* GetClassName() const { return GetClass().name; }
    // A new, default-constructed entity of the same class.
    std::unique_ptr<Entity> CreateSame() const { return GetClass().create(); }

    virtual int GetMinPoints() const { return 0; }
    // -1 means no upper limit.
    virtual int GetMaxPoints() const { return 0; }
    virtual int InsertPoint(Vector3 point, int index);
    virtual int GetPoint(Vector3& out, int index) const;
    virtual int SetPoint(Vector3 point, int index);
    virtual int ReplacePoint(Vector3 point, int index);
    virtual int RemovePoint(int index, Vector3* out);
    virtual int ClearPoints();
    // Mode 1 is the picking pass: the pick index becomes the current GL selection name.
    virtual void Draw(int mode);
    virtual void SetPivot(const Vector3& p) {
        pivot = p;
        Changed();
    }
    virtual void GetPivot(Vector3& out) const { out = pivot; }
    virtual void SetColour(Vector3 c) {
        colour = c;
        Changed();
    }
    virtual Vector3 GetColour() const { return colour; }
    // The entity owns the binding from then on.
    virtual void SetTexture(std::unique_ptr<TextureBinding> binding) {
        textureBinding = std::move(binding);
        Changed();
    }
    virtual TextureBinding* GetTexture() const { return textureBinding.get(); }
    // The binding, to be changed in place (its texture, on/off state or scale): counts a change, as
    // every setter of what the entity draws does. Null without a binding.
    TextureBinding* ChangeTexture() {
        if (textureBinding) {
            Changed();
        }
        return textureBinding.get();
    }
    virtual bool HasValidPointCount() const;
    virtual std::string GetName() const { return name; }
    virtual void SetName(std::string text) {
        name = std::move(text);
        Changed();
    }
    virtual int GetPointCount() const { return static_cast<int>(points.size()); }
    virtual void SetWidth(double value) {
        width = value;
        Changed();
    }
    virtual double GetWidth() const { return width; }
    virtual void RecalculatePivot();
    virtual int GetNumber() const { return number; }
    virtual void SetNumber(int value) {
        number = value;
        Changed();
    }
    virtual bool CopyFrom(const Entity& other);
    virtual bool GetBounds(BoundingBox& out) const;
    // Parses one level-file line (kind word first) into this freshly made entity.
    virtual bool ReadLine(std::string_view line, const TextureLibrary& library);
    // Replaces out with this entity's level-file line, without line end.
    virtual bool WriteLine(std::string& out, const TextureLibrary& library) const;
    virtual bool HasWidth() const { return false; }
    virtual bool HasTexture() const { return textureBinding != nullptr; }

    Vector3 GetPivot() const { return pivot; }
    Vector3 GetPoint(int index) const {
        Vector3 p;
        GetPoint(p, index);
        return p;
    }
    const std::vector<Vector3>& Points() const { return points; }
    // Changes with every change made through the operations above, so that whoever keeps data derived
    // from the entity (the view's cached geometry) can tell when to build it again. Changes to the
    // texture binding count when made through ChangeTexture or SetTexture.
    std::uint64_t Revision() const { return revision; }
    // Grows with every change to any entity: a cache can skip looking at each entity while it stays put.
    static std::uint64_t AnyRevision() { return anyRevision.load(std::memory_order_acquire); }

    // While one lives, the entities its thread makes and changes take their revisions from a block of
    // numbers reserved at once, so that threads making many entities side by side do not all bump one
    // shared counter. AnyRevision grows when a block is reserved, before any of its numbers is used:
    // whoever waits for such a thread sees the change once it is done.
    class RevisionBlock {
    public:
        RevisionBlock();
        ~RevisionBlock();
        RevisionBlock(const RevisionBlock&) = delete;
        RevisionBlock& operator=(const RevisionBlock&) = delete;
    };

    PickIndex pickIndex;

    // The width of an outline drawn in pixels: at least 10 in the picking pass, so that thin lines
    // can still be hit.
    static float OutlineWidth(double width, int mode) {
        const float w = static_cast<float>(width);
        return mode == 1 && w < 10.0f ? 10.0f : w;
    }

protected:
    void Changed() { revision = NextRevision(); }

    std::string name;
    int number = -1;
    Vector3 colour;
    std::unique_ptr<TextureBinding> textureBinding;
    Vector3 pivot;
    std::vector<Vector3> points;
    double width = 1.0;

private:
    static std::uint64_t NextRevision();

    static inline std::atomic<std::uint64_t> anyRevision{0};
    // Unique among all entities ever made, so that a new entity at a freed address is never taken for
    // the old one.
    std::uint64_t revision = NextRevision();
};
