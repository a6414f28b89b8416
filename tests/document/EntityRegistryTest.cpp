/*
 * Checks that EntityRegistry knows a fixed, ordered set of kinds, creates blank entities by exact
 * name and loads an optional icon per kind from a folder. The icon tests write small files into a
 * temporary folder, build a registry from it and look for null where an icon could not be loaded.
 * Trouble with icons must not affect the kinds themselves.
 */
#include "EntityRegistry.h"

#include "Entity.h"
#include "Fifo.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Appends the lowest byte first whatever the machine's own order: 62 in 4 bytes becomes 3E 00 00
// 00.
void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A 2 by 1 pixel, 24-bit uncompressed bitmap: a red pixel, then a blue one.
std::string TwoPixelBitmap() {
    std::string bmp = "BM";
    // The file size: 54 bytes of headers, then one row of 2 pixels at 3 bytes, padded from 6 to 8.
    PutLittleEndian(bmp, 62, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 54, 4);
    PutLittleEndian(bmp, 40, 4);
    PutLittleEndian(bmp, 2, 4);
    PutLittleEndian(bmp, 1, 4);
    PutLittleEndian(bmp, 1, 2);
    PutLittleEndian(bmp, 24, 2);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 8, 4);
    PutLittleEndian(bmp, 2835, 4);
    PutLittleEndian(bmp, 2835, 4);
    PutLittleEndian(bmp, 0, 4);
    PutLittleEndian(bmp, 0, 4);
    // The explicit length is needed because the data starts with a zero byte, which would
    // otherwise end the string.
    bmp += std::string("\x00\x00\xFF\xFF\x00\x00\x00\x00", 8); // blue, green, red order; padded row
    return bmp;
}

} // namespace

TEST(EntityRegistry, KindsInTableOrderAndExactLookups) {
    const auto registry = EntityRegistry::Build();
    const std::vector<std::string> expected = {"KVPolygon", "Road", "Tree", "Sign", "Building"};
    EXPECT_EQ(registry->GetKindNames(), expected);

    struct Case {
        const char* name;
        int index;
    };
    // Case, a trailing space and a carriage return all count, so text from a file must be split
    // cleanly before a lookup. A name that gives -1 also gives no entity.
    for (const Case& c :
         {Case{"KVPolygon", 0}, Case{"Road", 1}, Case{"Tree", 2}, Case{"Sign", 3}, Case{"Building", 4},
          Case{"road", -1}, Case{"Road ", -1}, Case{"Road\r", -1}, Case{"", -1}, Case{"Entity", -1}}) {
        EXPECT_EQ(registry->FindKind(c.name), c.index) << '"' << c.name << '"';
        const auto entity = registry->CreateEntity(c.name);
        if (c.index < 0) {
            EXPECT_EQ(entity, nullptr) << c.name;
        } else {
            ASSERT_NE(entity, nullptr) << c.name;
            EXPECT_STREQ(entity->GetClassName(), c.name);
            EXPECT_EQ(entity->GetPointCount(), 0);
        }
    }
}

TEST(EntityRegistry, CreateGivesDistinctDefaultEntities) {
    const auto registry = EntityRegistry::Build();
    const auto first = registry->CreateEntity("Tree");
    const auto second = registry->CreateEntity("Tree");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetName(), "");
    // An empty name and -1 mark an entity that has not yet been named and numbered by a document.
    EXPECT_EQ(first->GetNumber(), -1);
}

TEST(EntityRegistry, IconsLoadPerKindAndMissingOnesStayEmpty) {
    TempDir icons;
    icons.Write("Road.bmp", TwoPixelBitmap());
    icons.Write("Tree.bmp", "not an image");
    const auto registry = EntityRegistry::Build(icons.Path());

    const Image* road = registry->GetKindIcon("Road");
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->Width(), 2);
    EXPECT_EQ(road->Height(), 1);
    // The mask drops the top byte, so the test says nothing about it.
    EXPECT_EQ(road->Pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(road->Pixel(1, 0) & 0xFFFFFF, 0x0000FFu);
    // Null covers three cases alike: a file that does not decode, a missing file and an unknown
    // kind.
    EXPECT_EQ(registry->GetKindIcon("Tree"), nullptr);
    EXPECT_EQ(registry->GetKindIcon("Building"), nullptr);
    EXPECT_EQ(registry->GetKindIcon("Bridge"), nullptr);

    registry->DestroyIcons();
    EXPECT_EQ(registry->GetKindIcon("Road"), nullptr);
    EXPECT_EQ(registry->GetKindNames().size(), 5u);
    EXPECT_NE(registry->CreateEntity("Road"), nullptr);
}

TEST(EntityRegistry, AbsentIconFolderStillGivesEveryKind) {
    const auto registry = EntityRegistry::Build("no-such-icon-folder");
    for (const std::string& name : registry->GetKindNames()) {
        EXPECT_EQ(registry->GetKindIcon(name), nullptr) << name;
        EXPECT_NE(registry->CreateEntity(name), nullptr) << name;
    }
    registry->DestroyIcons();
    EXPECT_EQ(registry->GetKindNames().size(), 5u);
}

// Opening a pipe for reading can block until a writer comes, and /dev/zero has no end, so the type
// must be checked before any read, with links followed to their target. The valid Tree icon shows
// that bad neighbours do not stop the loading.
TEST(EntityRegistry, IconsThatAreNoRegularFileAreNeverReadAndStayEmpty) {
    TempDir icons;
    icons.Write("Tree.bmp", TwoPixelBitmap());
    ASSERT_TRUE(MakeFifo(icons.File("Road.bmp")));
    ASSERT_TRUE(MakeFifo(icons.File("pipe")));
    std::filesystem::create_symlink(icons.File("pipe"), icons.File("Sign.bmp"));
    std::filesystem::create_symlink("/dev/zero", icons.File("Building.bmp"));
    std::filesystem::create_directory(icons.File("KVPolygon.bmp"));

    std::unique_ptr<EntityRegistry> registry;
    // The time limit turns a blocked read into a failed test instead of a hang.
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10),
                               [&] { registry = EntityRegistry::Build(icons.Path()); },
                               {icons.File("Road.bmp"), icons.File("pipe")}));
    for (const char* kind : {"Road", "Sign", "Building", "KVPolygon"}) {
        EXPECT_EQ(registry->GetKindIcon(kind), nullptr) << kind;
    }
    ASSERT_NE(registry->GetKindIcon("Tree"), nullptr);
    EXPECT_EQ(registry->GetKindIcon("Tree")->Width(), 2);
}
