#include "Building.h"
#include "KVPolygon.h"
#include "OffscreenGl.h"
#include "Road.h"
#include "RoadMesh.h"
#include "Sign.h"
#include "Texture.h"
#include "Tree.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif

namespace {

class Draw : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gl.Ok()) {
            GTEST_SKIP() << "no offscreen GL context";
        }
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    template <class Kind> static std::unique_ptr<Kind> Make(std::initializer_list<Vector3> points) {
        auto e = std::make_unique<Kind>();
        for (const Vector3& p : points) {
            e->InsertPoint(p, -1);
        }
        return e;
    }

    // The pixel at level position (x, y); the level origin is the framebuffer's centre.
    unsigned At(int x, int y) const { return gl.ReadPixel(gl.Width() / 2 + x, gl.Height() / 2 + y); }

    // Vertices that drawing sends to GL, in window coordinates, with their texture coordinates.
    struct Fed {
        double x, y, s, t;
    };
    static std::vector<Fed> Feedback(Entity& e) {
        std::vector<GLfloat> buffer(1 << 16);
        glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
        glRenderMode(GL_FEEDBACK);
        e.Draw(0);
        const int size = glRenderMode(GL_RENDER);
        std::vector<Fed> vertices;
        // Each vertex: x, y, z, then RGBA, then four texture coordinates.
        for (int i = 0; i < size;) {
            const int token = static_cast<int>(buffer[i++]);
            const int count = token == GL_POLYGON_TOKEN ? static_cast<int>(buffer[i++])
                              : token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN ? 2
                              : token == GL_POINT_TOKEN                                ? 1
                                                                                       : 0;
            for (int v = 0; v < count; ++v, i += 11) {
                vertices.push_back({buffer[i], buffer[i + 1], buffer[i + 7], buffer[i + 8]});
            }
        }
        return vertices;
    }

    OffscreenGl gl{200, 200};
};

} // namespace

// Even an entity that draws nothing makes its pick index the current selection name.
TEST_F(Draw, PickingPassLoadsThePickIndex) {
    std::unique_ptr<Entity> kinds[] = {std::make_unique<Building>(), std::make_unique<KVPolygon>(),
                                       std::make_unique<Road>(), std::make_unique<Sign>(),
                                       std::make_unique<Tree>()};
    for (auto& e : kinds) {
        e->pickIndex.value = 7;
        GLuint hits[64] = {};
        glSelectBuffer(64, hits);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(0);
        e->Draw(1);
        glRecti(-5, -5, 5, 5);
        ASSERT_EQ(glRenderMode(GL_RENDER), 1) << e->GetClassName();
        EXPECT_EQ(hits[3], 7u) << e->GetClassName();
    }
}

TEST_F(Draw, OutlinesAreWiderInThePickingPass) {
    auto building = Make<Building>({{-50, -50, 0}, {50, 50, 0}});
    auto sign = Make<Sign>({{-50, 80, 0}, {50, 80, 0}});
    building->Draw(0);
    sign->Draw(0);
    EXPECT_EQ(At(-50, 0), 0x00FFFFu);
    EXPECT_EQ(At(-46, 0), 0u);
    EXPECT_EQ(At(0, 84), 0u);
    building->Draw(1);
    sign->Draw(1);
    EXPECT_EQ(At(-46, 0), 0x00FFFFu);
    EXPECT_EQ(At(0, 84), 0xFFFF00u);
    EXPECT_EQ(At(0, 0), 0u); // only the outline is drawn
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 1.0f); // the line state is restored
}

TEST_F(Draw, BuildingIsAxisAlignedWhateverTheCornerOrder) {
    auto building = Make<Building>({{40, 30, 0}, {-40, -30, 0}});
    building->Draw(0);
    EXPECT_EQ(At(40, 0), 0x00FFFFu);
    EXPECT_EQ(At(0, -30), 0x00FFFFu);
    EXPECT_EQ(At(0, 0), 0u);
}

TEST_F(Draw, TreeIsAPolygonWithASideForEachUnitOfRadius) {
    auto tree = Make<Tree>({{20, 30, 0}, {25, 30, 0}});
    tree->SetWidth(99);
    const std::vector<Fed> vertices = Feedback(*tree);
    EXPECT_EQ(tree->GetWidth(), 5.0); // the radius, stored by drawing
    std::set<long> angles;
    for (const Fed& v : vertices) {
        const double dx = v.x - (100 + 20);
        const double dy = v.y - (100 + 30);
        EXPECT_NEAR(std::hypot(dx, dy), 5.0, 1e-3);
        angles.insert(std::lround(std::atan2(dy, dx) * 180 / M_PI + 360) % 360);
    }
    EXPECT_EQ(angles.size(), 5u);
    EXPECT_EQ(Tree::SliceCount(2.9), 2);
    EXPECT_EQ(Tree::SliceCount(0.5), 0);
    EXPECT_EQ(Tree::SliceCount(1e300), 1 << 16);
    EXPECT_EQ(Tree::SliceCount(NAN), 1 << 16);
}

TEST_F(Draw, PolygonMapsTexturesInLevelSpace) {
    auto polygon = Make<KVPolygon>({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    polygon->SetTexture(std::make_unique<TextureBinding>());
    const std::vector<Fed> vertices = Feedback(*polygon);
    ASSERT_EQ(vertices.size(), 3u);
    // GL may start the polygon at another vertex; the level point (100, 100) is the window's corner.
    const auto corner =
        std::find_if(vertices.begin(), vertices.end(), [](const Fed& v) { return v.x == 200 && v.y == 200; });
    ASSERT_NE(corner, vertices.end());
    EXPECT_FLOAT_EQ(corner->s, 1.0f);
    EXPECT_FLOAT_EQ(corner->t, -1.0f);
    auto line = Make<KVPolygon>({{-80, -89.5, 0}, {80, -89.5, 0}});
    line->Draw(0);
    EXPECT_EQ(At(0, -90), 0xB2B2B2u);
}

TEST_F(Draw, RoadDrawsItsStripAndPendingPoints) {
    auto road = Make<Road>({{-90, 0, 0}, {-30, 0, 0}, {30, 0, 0}, {60.5, 0, 0}, {60.5, 50, 0}});
    road->SetWidth(20);
    road->Draw(0);
    const unsigned orange = 0xFF8040; // (1, 0.5, 0.25) as the framebuffer rounds it
    EXPECT_EQ(At(0, 8), orange);
    EXPECT_EQ(At(0, -8), orange);
    EXPECT_EQ(At(0, 14), 0u);
    EXPECT_EQ(At(60, 30), 0x0000FFu); // the point that does not complete a segment yet
}

TEST_F(Draw, ApplyLoadsTheImageWithItsMipmaps) {
    std::vector<std::uint32_t> pixels(64 * 32, 0xFF3366CC);
    const Texture texture(Image(64, 32, pixels));
    TextureBinding binding;
    binding.texture = &texture;
    binding.Apply();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_REPLACE);
    GLint width = 0, height = 0, levelOneWidth = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    EXPECT_EQ(levelOneWidth, 32);

    // The replace mode shows the texture's colour instead of the polygon's.
    auto polygon = Make<KVPolygon>({{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}});
    auto enabled = std::make_unique<TextureBinding>();
    enabled->texture = &texture;
    polygon->SetTexture(std::move(enabled));
    glDisable(GL_TEXTURE_2D);
    polygon->Draw(0);
    EXPECT_EQ(At(0, 0), 0x3366CCu);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)); // texture state restored

    TextureBinding disabled;
    disabled.enabled = false;
    disabled.texture = &texture;
    glEnable(GL_TEXTURE_2D);
    disabled.Apply();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// Images whose width is no power of two but whose height is: GLU's own resizing used to leave the
// last row of the first mipmap level black, a dark line at every texture repeat.
TEST_F(Draw, TexturesOfAnySizeDrawWithoutADarkEdge) {
    struct Case {
        int width, height, fittedWidth, fittedHeight;
    };
    for (const Case c : {Case{100, 64, 128, 64}, Case{3, 2, 4, 2}, Case{6, 4, 8, 4}, Case{5, 4, 4, 4},
                         Case{5, 1, 4, 1}, Case{64, 100, 64, 128}, Case{1, 1, 1, 1}, Case{64, 32, 64, 32}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // GLU's choice of size for the image, from its own builder on a texture of its own.
        const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(c.width) * c.height, 0xFF3366CC);
        const Image image(c.width, c.height, pixels);
        GLuint own = 0;
        glGenTextures(1, &own);
        glBindTexture(GL_TEXTURE_2D, own);
        const std::vector<unsigned char> bgr = image.ToBgr24();
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, c.width, c.height, GL_BGR_EXT, GL_UNSIGNED_BYTE, bgr.data());
        GLint gluWidth = 0, gluHeight = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &gluWidth);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &gluHeight);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &own);

        const Texture texture(image);
        TextureBinding binding;
        binding.texture = &texture;
        binding.Apply();
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        EXPECT_EQ(width, c.fittedWidth);
        EXPECT_EQ(height, c.fittedHeight);
        EXPECT_EQ(width, gluWidth);
        EXPECT_EQ(height, gluHeight);

        // Every texel of the first level, and every pixel of a quad that repeats the texture.
        std::vector<unsigned char> texels(static_cast<std::size_t>(width) * height * 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        int dark = 0;
        for (std::size_t i = 0; i < texels.size(); i += 4) {
            dark += texels[i] != 0x33 || texels[i + 1] != 0x66 || texels[i + 2] != 0xCC;
        }
        EXPECT_EQ(dark, 0) << "texels of the first level that are not the image's colour";
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2d(-100, -100);
        glTexCoord2d(3, 0);
        glVertex2d(100, -100);
        glTexCoord2d(3, 3);
        glVertex2d(100, 100);
        glTexCoord2d(0, 3);
        glVertex2d(-100, 100);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        int off = 0;
        for (int y = -100; y < 100; ++y) {
            for (int x = -100; x < 100; x += 7) {
                off += At(x, y) != 0x3366CCu;
            }
        }
        EXPECT_EQ(off, 0) << "pixels of the drawn texture that are not its colour";
    }
}

// A grid-snapped road whose last sample has an exactly vertical tangent: the strip must cover the
// whole band between its two edges there too, without the triangular bite a fold leaves.
TEST_F(Draw, GridSnappedRoadCoversEveryPixelBetweenItsEdges) {
    const std::vector<Vector3> points = {{-60, -60, 0}, {-10, -60, 0}, {40, -10, 0}, {40, 40, 0}};
    auto road = Make<Road>({points[0], points[1], points[2], points[3]});
    road->Draw(0);
    const std::vector<RoadStripVertex> strip = BuildRoadStrip(points, road->GetWidth(), 0.0);
    const std::size_t samples = strip.size() / 2;
    ASSERT_EQ(samples, 9u);
    // The edges, from each vertex pair by the side of travel it lies on.
    std::vector<Vector3> right, left;
    for (std::size_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(samples - 1);
        Vector3 c, d;
        for (int j = 0; j < 4; ++j) {
            c += Vector3(points[j].x * Bernstein(j, t), points[j].y * Bernstein(j, t), 0);
            d += Vector3(points[j].x * BernsteinDerivative(j, t), points[j].y * BernsteinDerivative(j, t), 0);
        }
        const Vector3 a(strip[2 * i].x, strip[2 * i].y, 0);
        const Vector3 b(strip[2 * i + 1].x, strip[2 * i + 1].y, 0);
        const bool aOnRight = d.x * (a.y - c.y) - d.y * (a.x - c.x) < 0;
        right.push_back(aOnRight ? a : b);
        left.push_back(aOnRight ? b : a);
    }
    int checked = 0;
    int missed = 0;
    for (std::size_t i = 0; i + 1 < samples; ++i) {
        // The quad between two samples, counter-clockwise; pixels at least one pixel inside it.
        const Vector3 quad[4] = {right[i], right[i + 1], left[i + 1], left[i]};
        for (int y = -100; y < 100; ++y) {
            for (int x = -100; x < 100; ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                bool inside = true;
                for (int e = 0; e < 4 && inside; ++e) {
                    const Vector3& p = quad[e];
                    const Vector3& q = quad[(e + 1) % 4];
                    const double length = std::hypot(q.x - p.x, q.y - p.y);
                    inside = (q.x - p.x) * (py - p.y) - (q.y - p.y) * (px - p.x) >= length;
                }
                if (inside) {
                    ++checked;
                    missed += At(x, y) == 0;
                }
            }
        }
    }
    EXPECT_GT(checked, 2500);
    EXPECT_EQ(missed, 0);
}
