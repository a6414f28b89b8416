#pragma once

#include "CdocMain.h"
#include "EditController.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "LevelRenderer.h"
#include "OffscreenGl.h"
#include "TextureLibrary.h"
#include "Tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// A level document in an offscreen context of the given size, with the frame a view of that size has
// after its first projection.
class RenderFixture : public ::testing::Test {
protected:
    explicit RenderFixture(int width = 210, int height = 170, bool depth = false) : gl(width, height, depth) {
        document->OnNewDocument();
        frame.camera.Resize(width, height);
    }

    void SetUp() override {
        if (!gl.Ok()) {
            GTEST_SKIP() << "no offscreen GL context";
        }
    }

    template <class Kind> Kind& Add(std::initializer_list<Vector3> points, int position = -1) {
        auto e = std::make_unique<Kind>();
        for (const Vector3& p : points) {
            e->InsertPoint(p, -1);
        }
        e->RecalculatePivot();
        Kind& added = *e;
        document->InsertEntity(position < 0 ? document->GetEntityCount() : position, std::move(e));
        return added;
    }

    EditController& Controller() const { return *EditController::Of(*document); }

    void Render() { renderer.Render(frame, *document, markers); }
    // What the view does before its frames: each tree's width becomes its radius.
    void FollowTrees() { Tree::FollowRadii(document->Entities(), treesSeen); }

    // The pixel at client point (x, y), y downwards, as 0xRRGGBB.
    unsigned Client(int x, int y) const { return gl.ReadPixel(x, gl.Height() - 1 - y); }
    // The pixel whose centre is nearest to level position (x, y) under the first projection.
    unsigned Level(double x, double y) const {
        const OrthoProjection& p = frame.camera.GetProjection();
        return gl.ReadPixel(static_cast<int>(std::floor(x - p.left)),
                            static_cast<int>(std::floor(y - p.bottom)));
    }

    std::vector<unsigned> Pixels() const {
        std::vector<unsigned> p(static_cast<std::size_t>(gl.Width()) * gl.Height());
        glReadPixels(0, 0, gl.Width(), gl.Height(), GL_BGRA, GL_UNSIGNED_BYTE, p.data());
        for (unsigned& v : p) {
            v &= 0xFFFFFF;
        }
        return p;
    }

    OffscreenGl gl;
    EditorServices services;
    const TextureLibrary* library = &services.Library();
    HeadlessShell shell;
    std::unique_ptr<CdocMain> document = services.NewDocument(shell);
    RenderFrame frame;
    MarkerState markers;
    LevelRenderer renderer;
    std::uint64_t treesSeen = 0;
};

inline int Red(unsigned c) {
    return static_cast<int>(c >> 16 & 255);
}
inline int Green(unsigned c) {
    return static_cast<int>(c >> 8 & 255);
}
inline int Blue(unsigned c) {
    return static_cast<int>(c & 255);
}
