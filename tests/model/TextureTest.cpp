#include "Fifo.h"
#include "TempDir.h"
#include "TextureBinding.h"
#include "TextureLibrary.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

void WriteImage(const std::string& path, int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

} // namespace

TEST(TextureLibrary, ListsTheFilesOfTheFolderOnly) {
    TempDir dir;
    const std::string folder = dir.File("textures");
    std::filesystem::create_directories(folder + "/old");
    WriteImage(folder + "/brick.bmp", 64, 32, qRgb(200, 10, 10));
    WriteImage(folder + "/old/brick.bmp", 8, 8, qRgb(0, 0, 0));
    WriteImage(folder + "/grass.png", 4, 2, qRgb(0, 200, 0));
    TempDir::Read(dir.Write("textures/notes.txt", "not an image"));
    dir.Write("textures/.hidden.png", "broken");
    dir.Write("textures/with space.png", "x");
    dir.Write("textures/null", "x");

    const auto library = TextureLibrary::Build(folder);
    ASSERT_EQ(library->GetTextureCount(), 4);
    EXPECT_EQ(library->GetTexturePath(0), folder + "/.hidden.png");
    EXPECT_EQ(library->GetTexturePath(1), folder + "/brick.bmp");
    EXPECT_EQ(library->GetTexturePath(2), folder + "/grass.png");
    EXPECT_EQ(library->GetTexturePath(3), folder + "/notes.txt");

    const Texture* brick = library->FindTexture("brick.bmp");
    ASSERT_EQ(brick, library->GetTextureAt(1));
    ASSERT_TRUE(brick->image.has_value());
    EXPECT_EQ(brick->image->Width(), 64);
    EXPECT_EQ(brick->image->Height(), 32);
    EXPECT_EQ(brick->image->Pixel(3, 3) & 0xFFFFFF, 0xC80A0Au);
    EXPECT_FALSE(library->GetTextureAt(3)->image.has_value()); // listed, without image
    EXPECT_FALSE(library->GetTextureAt(0)->image.has_value());
    for (const char* name : {"Brick.bmp", "", "old\\brick.bmp", "old/brick.bmp", "with space.png"}) {
        EXPECT_EQ(library->FindTexture(name), nullptr) << name;
    }
    EXPECT_EQ(library->GetTextureName(brick, true), "brick.bmp");
    EXPECT_EQ(library->GetTextureName(brick, false), folder + "/brick.bmp");
    const Texture stranger(std::nullopt);
    EXPECT_EQ(library->GetTextureName(&stranger, true), "");

    library->Clear();
    EXPECT_EQ(library->GetTextureCount(), 0);
    EXPECT_EQ(library->FindTexture("brick.bmp"), nullptr);
}

TEST(TextureLibrary, PipesAndDevicesAreListedWithoutImageAndNeverRead) {
    TempDir dir;
    const std::string folder = dir.File("textures");
    std::filesystem::create_directories(folder);
    WriteImage(folder + "/brick.bmp", 4, 4, qRgb(200, 10, 10));
    ASSERT_TRUE(MakeFifo(folder + "/pipe.png"));
    ASSERT_TRUE(MakeFifo(dir.File("elsewhere")));
    std::filesystem::create_symlink(dir.File("elsewhere"), folder + "/linked.png");
    std::filesystem::create_symlink("/dev/zero", folder + "/zero.bmp");
    std::filesystem::create_symlink("brick.bmp", folder + "/same.bmp");

    std::unique_ptr<TextureLibrary> library;
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10), [&] { library = TextureLibrary::Build(folder); },
                               {folder + "/pipe.png", dir.File("elsewhere")}));
    ASSERT_EQ(library->GetTextureCount(), 5);
    for (const char* name : {"linked.png", "pipe.png", "zero.bmp"}) {
        ASSERT_NE(library->FindTexture(name), nullptr) << name;
        EXPECT_FALSE(library->FindTexture(name)->image.has_value()) << name;
    }
    ASSERT_TRUE(library->FindTexture("same.bmp")->image.has_value()) << "a link to an image is read";
    EXPECT_EQ(library->FindTexture("same.bmp")->image->Width(), 4);
    EXPECT_TRUE(library->FindTexture("brick.bmp")->image.has_value());
}

TEST(TextureLibrary, AbsentFolderGivesAnEmptyLibrary) {
    TempDir dir;
    EXPECT_EQ(TextureLibrary::Build(dir.File("nothing"))->GetTextureCount(), 0);
}

TEST(TextureBinding, DefaultsAndCopy) {
    TextureBinding binding;
    EXPECT_TRUE(binding.enabled);
    EXPECT_EQ(binding.scale, 1.0);
    EXPECT_EQ(binding.texture, nullptr);
    const Texture texture(std::nullopt);
    TextureBinding source;
    source.enabled = false;
    source.scale = 3;
    source.texture = &texture;
    ASSERT_TRUE(binding.CopyFrom(source));
    EXPECT_FALSE(binding.enabled);
    EXPECT_EQ(binding.scale, 3);
    EXPECT_EQ(binding.texture, &texture);
}

TEST(Image, PixelsAsPaddedBgrRows) {
    const Image image(3, 2, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112});
    const std::vector<unsigned char> bgr = image.ToBgr24();
    ASSERT_EQ(bgr.size(), 24u); // 9 bytes a row, padded to 12
    EXPECT_EQ(std::vector<unsigned char>(bgr.begin(), bgr.begin() + 9),
              (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    EXPECT_EQ(bgr[12], 0x0C);
    EXPECT_EQ(bgr[14], 0x0A);
}
