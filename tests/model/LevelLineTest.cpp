#include "Building.h"
#include "KVPolygon.h"
#include "Road.h"
#include "Sign.h"
#include "TextureLibrary.h"
#include "Tree.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// A library with the textures brick.bmp and grass.png, both without image.
std::unique_ptr<TextureLibrary> Library() {
    auto library = std::make_unique<TextureLibrary>();
    // The order of adding fixes the indices: brick.bmp is 0 and grass.png is 1, as TextureWords
    // expects.
    library->Add("textures/brick.bmp", std::make_unique<Texture>(std::nullopt));
    library->Add("textures/grass.png", std::make_unique<Texture>(std::nullopt));
    return library;
}

std::string Written(const Entity& e, const TextureLibrary& library) {
    // The old content shows that WriteLine replaces the string: text kept in front would break the
    // exact comparisons.
    std::string out = "left over";
    EXPECT_TRUE(e.WriteLine(out, library));
    return out;
}

} // namespace

TEST(LevelLine, DefaultEntitiesWriteTheirLines) {
    const auto library = Library();
    Building building;
    building.InsertPoint(Vector3(-10, -5, 0), -1);
    building.InsertPoint(Vector3(10, 5, 0), -1);
    EXPECT_EQ(Written(building, *library),
              "Building 0 255 255 null 1.0 2 -10.000000 -5.000000 10.000000 5.000000");
    KVPolygon polygon;
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(50, 80, 0)}) {
        polygon.InsertPoint(p, -1);
    }
    // Colour parts are scaled to 255 and cut off, not rounded: 0.7 gives 178.5 and is written as
    // 178. The road's 0.25 below gives 63.75 and is written as 63.
    EXPECT_EQ(Written(polygon, *library),
              "KVPolygon 178 178 178 null 1.0 3 0.000000 0.000000 100.000000 0.000000 50.000000 80.000000");
    Road road;
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(50, 0, 0), Vector3(100, 50, 0), Vector3(100, 100, 0)}) {
        road.InsertPoint(p, -1);
    }
    EXPECT_EQ(Written(road, *library),
              "Road 255 127 63 null 1.0 4 0.000000 0.000000 50.000000 0.000000 100.000000 "
              "50.000000 100.000000 100.000000 25.000000");
    Sign sign;
    sign.InsertPoint(Vector3(0, 0, 0), -1);
    sign.InsertPoint(Vector3(0, 10, 0), -1);
    EXPECT_EQ(Written(sign, *library), "Sign 255 255 0 null 1.0 2 0.000000 0.000000 0.000000 10.000000");
    Tree tree;
    EXPECT_EQ(Written(tree, *library), "Tree 255 0 0 null 1.0 0");
}

TEST(LevelLine, RoadReadsItsWidthFromTheLastWord) {
    const auto library = Library();
    Road road;
    // Four points use up eight coordinate words, which leaves 12.5 as the width.
    ASSERT_TRUE(road.ReadLine("Road 255 127 63 null 1.0 4 0 0 50 0 100 50 100 100 12.5", *library));
    EXPECT_EQ(road.GetPointCount(), 4);
    EXPECT_EQ(road.GetWidth(), 12.5);
    EXPECT_EQ(road.GetPoint(2), Vector3(100, 50, 0));
    EXPECT_EQ(Written(road, *library),
              "Road 255 127 63 null 1.0 4 0.000000 0.000000 50.000000 0.000000 100.000000 "
              "50.000000 100.000000 100.000000 12.500000");
    Road bare;
    // With nothing after the kind, the colour keeps its default, but the width becomes 0 and does
    // not stay at 25.
    ASSERT_TRUE(bare.ReadLine("Road", *library));
    EXPECT_EQ(bare.GetWidth(), 0.0);
    EXPECT_EQ(bare.GetColour(), Vector3(1, 0.5, 0.25));
}

TEST(LevelLine, EveryColourIntegerSurvivesAReadAndAWrite) {
    const auto library = Library();
    for (int v = 0; v <= 255; ++v) {
        const std::string line = "Tree " + std::to_string(v) + " " + std::to_string(255 - v) + " " +
                                 std::to_string(v) + " null 1.0 2 0.000000 0.000000 5.000000 0.000000";
        Tree tree;
        ASSERT_TRUE(tree.ReadLine(line, *library));
        EXPECT_EQ(Written(tree, *library), line);
    }
}

TEST(LevelLine, DamagedLinesStillGiveEntities) {
    const auto library = Library();
    Tree tree;
    ASSERT_TRUE(tree.ReadLine("Tree 255 0 0", *library));
    EXPECT_EQ(tree.GetColour(), Vector3(1, 0, 0));
    EXPECT_EQ(tree.GetPointCount(), 0);
    EXPECT_FALSE(tree.HasTexture());

    KVPolygon few; // three points announced, five coordinate words: the lone x is dropped
    ASSERT_TRUE(few.ReadLine("KVPolygon 1 2 3 null 1.0 3 1 2 3 4 5", *library));
    EXPECT_EQ(few.GetPointCount(), 2);
    EXPECT_EQ(few.GetPoint(1), Vector3(3, 4, 0));

    Building five; // point limits are not checked while reading
    // The five announced points take ten words; the extra 9 9 is ignored.
    ASSERT_TRUE(five.ReadLine("Building 0 255 255 null 1.0 5 0 0 1 1 2 2 3 3 4 4 9 9", *library));
    EXPECT_EQ(five.GetPointCount(), 5);

    Sign garbage;
    // A word that is no number reads as 0, and one that starts with a number gives that number, so
    // 7q becomes 7.
    ASSERT_TRUE(garbage.ReadLine("Sign x y z null w 2 a b 7q 8", *library));
    EXPECT_EQ(garbage.GetColour(), Vector3());
    EXPECT_EQ(garbage.GetPoint(0), Vector3(0, 0, 0));
    EXPECT_EQ(garbage.GetPoint(1), Vector3(7, 8, 0));

    Sign empty;
    // A line without any word is refused, unlike the damaged lines above.
    EXPECT_FALSE(empty.ReadLine("", *library));
    EXPECT_FALSE(empty.ReadLine("   ", *library));
}

TEST(LevelLine, HugeCountsAndNumbersAreHarmless) {
    const auto library = Library();
    KVPolygon polygon;
    // The words present limit the count: two thousand million points are announced, but four words
    // give two. A list sized by the announced number would need gigabytes.
    ASSERT_TRUE(polygon.ReadLine(
        "KVPolygon 2147483647 -5 99999999999 null 1.0 2000000000 1e300 -1e300 nan inf", *library));
    EXPECT_EQ(polygon.GetPointCount(), 2);
    EXPECT_EQ(polygon.GetPoint(0), Vector3(1e300, -1e300, 0));
    std::string out;
    polygon.WriteLine(out, *library);
    // Written with %f, 1e300 has 301 digits before the point and six after it. The two numbers and
    // the words around them take some 630 characters, so the buffer holds them uncut.
    char huge[800];
    std::snprintf(huge, sizeof huge, " 2 %f %f nan inf", 1e300, -1e300);
    EXPECT_NE(out.find(huge), std::string::npos) << out;
    KVPolygon negative;
    // A negative count acts as zero, and the coordinates after it are not read as points.
    ASSERT_TRUE(negative.ReadLine("KVPolygon 1 1 1 null 1.0 -4 1 2 3 4", *library));
    EXPECT_EQ(negative.GetPointCount(), 0);
}

TEST(LevelLine, TextureWords) {
    const auto library = Library();
    KVPolygon textured;
    ASSERT_TRUE(textured.ReadLine("KVPolygon 10 20 30 brick.bmp 2.000000 3 0 0 1 0 0 1", *library));
    ASSERT_TRUE(textured.HasTexture());
    // The binding points at the library's own texture and does not hold a copy, so the addresses
    // are compared.
    EXPECT_EQ(textured.GetTexture()->texture, library->GetTextureAt(0));
    EXPECT_EQ(textured.GetTexture()->scale, 2.0);
    EXPECT_TRUE(textured.GetTexture()->enabled);
    EXPECT_EQ(
        Written(textured, *library),
        "KVPolygon 10 20 30 brick.bmp 2.000000 3 0.000000 0.000000 1.000000 0.000000 0.000000 1.000000");

    textured.GetTexture()->enabled = false; // a disabled binding is stored as no texture
    // The first 28 characters reach just past the scale, which is written as 1.0 although the
    // binding still holds 2.0.
    EXPECT_EQ(Written(textured, *library).substr(0, 28), "KVPolygon 10 20 30 null 1.0 ");

    // "NULL" is a texture name, not the absence of one. A word that names no texture of the library
    // gives a binding without texture that keeps the word, and writes it back byte for byte with
    // its current scale.
    for (const std::string word : {"NULL", "Brick.bmp", "old\\brick.bmp", "missing.png", "t\xe9\tx\rt"}) {
        Sign sign;
        // The words also show how the lookup works: case matters, and a folder before a backslash
        // is not stripped. The last word holds a tab and a carriage return, so a line may be split
        // only at spaces.
        ASSERT_TRUE(sign.ReadLine("Sign 1 1 1 " + word + " 3.5 0", *library));
        ASSERT_TRUE(sign.HasTexture()) << word;
        TextureBinding& binding = *sign.GetTexture();
        EXPECT_EQ(binding.texture, nullptr) << word;
        EXPECT_EQ(binding.missingWord, word);
        EXPECT_TRUE(binding.enabled);
        EXPECT_EQ(binding.scale, 3.5);
        EXPECT_EQ(Written(sign, *library), "Sign 1 1 1 " + word + " 3.500000 0");
        binding.scale = 0.25;
        EXPECT_EQ(Written(sign, *library), "Sign 1 1 1 " + word + " 0.250000 0");

        // Copied while the word is still in use, so that the changes to the sign below can show
        // whether the two share a binding.
        Sign copy;
        ASSERT_TRUE(copy.CopyFrom(sign));
        EXPECT_EQ(Written(copy, *library), Written(sign, *library));

        binding.enabled = false;
        EXPECT_EQ(Written(sign, *library), "Sign 1 1 1 null 1.0 0");
        binding.enabled = true;
        binding.texture = library->GetTextureAt(1); // choosing a texture replaces the word
        EXPECT_EQ(Written(sign, *library), "Sign 1 1 1 grass.png 0.250000 0");
        // The copy still writes the word and the scale it was given, untouched by the texture
        // chosen for the sign.
        EXPECT_EQ(Written(copy, *library), "Sign 1 1 1 " + word + " 0.250000 0");
    }
    Sign found;
    ASSERT_TRUE(found.ReadLine("Sign 1 1 1 brick.bmp 1 0", *library));
    EXPECT_EQ(found.GetTexture()->missingWord, "");
    Sign none;
    // The word null creates no binding at all, so the 3.5 after it is dropped.
    ASSERT_TRUE(none.ReadLine("Sign 1 1 1 null 3.5 0", *library));
    EXPECT_FALSE(none.HasTexture());
}

TEST(LevelLine, OnlyRoadsStoreTheirWidth) {
    const auto library = Library();
    Building building;
    // The 7 never reaches the line, so the building read back has its default width of 2.
    building.SetWidth(7);
    building.InsertPoint(Vector3(), -1);
    const std::string line = Written(building, *library);
    Building back;
    ASSERT_TRUE(back.ReadLine(line, *library));
    EXPECT_EQ(back.GetWidth(), 2.0);
}
