/*
 * Checks how a folder of image files turns into textures that are looked up by name, and how their
 * pixels are read and handed on. The library tests work in a temporary folder, filled by
 * WriteImage with small pictures or by WriteUniformPng with one very large one, then call
 * TextureLibrary::Build and ask for textures by index or name. Building lists the files and the
 * first GetImage decodes one, so the order of writing, building and asking decides what a test
 * sees. The last two tests need no folder and cover copying a TextureBinding and the byte layout
 * from Image::ToBgr24.
 */
#include "Fifo.h"
#include "TempDir.h"
#include "TextureBinding.h"
#include "TextureLibrary.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace {

// The file format follows from the suffix of path. A failed save is recorded as a failure but
// leaves only this helper, so the calling test still goes on.
void WriteImage(const std::string& path, int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
}

// The checksum that PNG puts after a chunk, worked out bit by bit without a table, lowest bit
// first.
std::uint32_t Crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in only for a set bit, without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// PNG stores its numbers with the highest byte first: 8192, or 0x2000, is appended as 00 00 20 00.
void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// A PNG file of one colour, written directly: every row but the first repeats the one above it
// (filter "up"), so that even a 8192 by 8192 image is written in a moment.
void WriteUniformPng(const std::string& path, int width, int height, unsigned char r, unsigned char g,
                     unsigned char b) {
    // A row is one filter byte and three bytes a pixel: 24577 bytes for a width of 8192, and about
    // 201 million for as many rows.
    const qsizetype rowSize = 1 + 3 * static_cast<qsizetype>(width);
    QByteArray raw(rowSize * height, '\0');
    // Only the first row carries the colour. Its filter byte stays 0, meaning the bytes are taken
    // as they are.
    for (int x = 0; x < width; ++x) {
        raw[1 + 3 * x] = static_cast<char>(r);
        raw[2 + 3 * x] = static_cast<char>(g);
        raw[3 + 3 * x] = static_cast<char>(b);
    }
    // The other rows hold zeros after their filter byte, that is, no difference from the row
    // above, and such data packs very small.
    for (int y = 1; y < height; ++y) {
        raw[y * rowSize] = 2;
    }
    const QByteArray compressed = qCompress(raw, 1); // a zlib stream after a 4-byte length
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length counts the data alone, while the checksum covers the kind and the data but not
    // the length. That is why body is put together before it is written.
    const auto chunk = [&png](const char* kind, std::string_view data) {
        PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
        const std::string body = std::string(kind, 4) + std::string(data);
        png += body;
        PutBigEndian(png, Crc32(body));
    };
    std::string header;
    PutBigEndian(header, static_cast<std::uint32_t>(width));
    PutBigEndian(header, static_cast<std::uint32_t>(height));
    // The length 5 is given because the literal holds zero bytes, and the first of them would
    // otherwise end the string after two characters.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
    chunk("IHDR", header);
    chunk("IDAT",
          std::string_view(compressed.constData() + 4, static_cast<std::size_t>(compressed.size() - 4)));
    chunk("IEND", "");
    std::ofstream(path, std::ios::binary) << png;
}

} // namespace

// Six entries sit in the folder besides the subfolder, and four are listed: the name with a space
// and the file called "null" are left out, while files that hold no image stay in.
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
    // The indexes follow the sorted names, not the order of writing: '.' comes before 'b', 'g' and
    // 'n'.
    EXPECT_EQ(library->GetTexturePath(0), folder + "/.hidden.png");
    EXPECT_EQ(library->GetTexturePath(1), folder + "/brick.bmp");
    EXPECT_EQ(library->GetTexturePath(2), folder + "/grass.png");
    EXPECT_EQ(library->GetTexturePath(3), folder + "/notes.txt");

    const Texture* brick = library->FindTexture("brick.bmp");
    ASSERT_EQ(brick, library->GetTextureAt(1));
    ASSERT_NE(brick->GetImage(), nullptr);
    EXPECT_EQ(brick->GetImage()->Width(), 64);
    EXPECT_EQ(brick->GetImage()->Height(), 32);
    // The mask drops the alpha byte; 200, 10, 10 is C8 0A 0A in hexadecimal.
    EXPECT_EQ(brick->GetImage()->Pixel(3, 3) & 0xFFFFFF, 0xC80A0Au);
    EXPECT_EQ(library->GetTextureAt(3)->GetImage(), nullptr); // listed, without image
    EXPECT_EQ(library->GetTextureAt(0)->GetImage(), nullptr);
    // A lookup takes the bare file name exactly: another case, an empty name or a path with either
    // separator finds nothing.
    for (const char* name : {"Brick.bmp", "", "old\\brick.bmp", "old/brick.bmp", "with space.png"}) {
        EXPECT_EQ(library->FindTexture(name), nullptr) << name;
    }
    EXPECT_EQ(library->GetTextureName(brick, true), "brick.bmp");
    EXPECT_EQ(library->GetTextureName(brick, false), folder + "/brick.bmp");
    // A texture that the library does not hold has no name there, and asking gives an empty
    // string.
    const Texture stranger(std::nullopt);
    EXPECT_EQ(library->GetTextureName(&stranger, true), "");

    library->Clear();
    EXPECT_EQ(library->GetTextureCount(), 0);
    EXPECT_EQ(library->FindTexture("brick.bmp"), nullptr);
}

// Opening a pipe for reading waits until somebody writes, and /dev/zero has no end, so one
// careless read would hang the test. The work therefore runs under a time limit.
TEST(TextureLibrary, PipesAndDevicesAreListedWithoutImageAndNeverRead) {
    TempDir dir;
    const std::string folder = dir.File("textures");
    std::filesystem::create_directories(folder);
    WriteImage(folder + "/brick.bmp", 4, 4, qRgb(200, 10, 10));
    ASSERT_TRUE(MakeFifo(folder + "/pipe.png"));
    // This pipe lies outside the folder, so the library meets it only through the link made next.
    ASSERT_TRUE(MakeFifo(dir.File("elsewhere")));
    std::filesystem::create_symlink(dir.File("elsewhere"), folder + "/linked.png");
    std::filesystem::create_symlink("/dev/zero", folder + "/zero.bmp");
    // A relative target is resolved from the folder of the link, so this one leads to the
    // brick.bmp beside it.
    std::filesystem::create_symlink("brick.bmp", folder + "/same.bmp");

    // Building the library and decoding each of its images, as drawing them would.
    std::unique_ptr<TextureLibrary> library;
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10),
                               [&] {
                                   library = TextureLibrary::Build(folder);
                                   for (int i = 0; i < library->GetTextureCount(); ++i) {
                                       library->GetTextureAt(i)->GetImage();
                                   }
                               },
                               {folder + "/pipe.png", dir.File("elsewhere")}));
    ASSERT_EQ(library->GetTextureCount(), 5);
    for (const char* name : {"linked.png", "pipe.png", "zero.bmp"}) {
        ASSERT_NE(library->FindTexture(name), nullptr) << name;
        EXPECT_EQ(library->FindTexture(name)->GetImage(), nullptr) << name;
    }
    ASSERT_NE(library->FindTexture("same.bmp")->GetImage(), nullptr) << "a link to an image is read";
    EXPECT_EQ(library->FindTexture("same.bmp")->GetImage()->Width(), 4);
    EXPECT_NE(library->FindTexture("brick.bmp")->GetImage(), nullptr);
}

// The files are altered between Build and the first GetImage, which tells decoding on demand from
// decoding at the start.
TEST(TextureLibrary, ImagesAreDecodedWhenFirstNeeded) {
    TempDir dir;
    const std::string folder = dir.File("textures");
    std::filesystem::create_directories(folder);
    WriteImage(folder + "/changed.png", 4, 4, qRgb(200, 10, 10));
    WriteImage(folder + "/removed.png", 4, 4, qRgb(200, 10, 10));
    WriteImage(folder + "/kept.png", 2, 2, qRgb(0, 0, 200));
    const auto library = TextureLibrary::Build(folder);
    ASSERT_EQ(library->GetTextureCount(), 3);

    // What the files hold when first drawn counts, not what they held at the start.
    WriteImage(folder + "/changed.png", 8, 2, qRgb(10, 200, 10));
    std::filesystem::remove(folder + "/removed.png");
    const Image* changed = library->FindTexture("changed.png")->GetImage();
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->Width(), 8);
    EXPECT_EQ(changed->Pixel(0, 0) & 0xFFFFFF, 0x0AC80Au);
    EXPECT_EQ(library->FindTexture("removed.png")->GetImage(), nullptr);

    // Once decoded, an image stays as it was.
    const Image* kept = library->FindTexture("kept.png")->GetImage();
    ASSERT_NE(kept, nullptr);
    std::filesystem::remove(folder + "/kept.png");
    // Comparing addresses shows that the same Image is handed out again, although its file is gone
    // by now.
    EXPECT_EQ(library->FindTexture("kept.png")->GetImage(), kept);
    EXPECT_EQ(library->FindTexture("removed.png")->GetImage(), nullptr);
}

// At 32 bits a pixel the image takes 8192 * 8192 * 4 bytes, which is 256 MiB.
TEST(TextureLibrary, TexturesMayBeLargerThanTheDecodersUsualLimit) {
    TempDir dir;
    const std::string folder = dir.File("textures");
    std::filesystem::create_directories(folder);
    WriteUniformPng(folder + "/huge.png", 8192, 8192, 10, 20, 30);
    const auto library = TextureLibrary::Build(folder);
    const Image* huge = library->FindTexture("huge.png")->GetImage();
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->Width(), 8192);
    EXPECT_EQ(huge->Height(), 8192);
    // The last pixel comes out right only if the colour was carried from the first row down
    // through all the others.
    EXPECT_EQ(huge->Pixel(8191, 8191) & 0xFFFFFF, 0x0A141Eu);
}

// Build still returns a library here, so a caller can use the result without first checking for
// the folder.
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
    // The copy points at the very same Texture; the texture itself is not duplicated.
    EXPECT_EQ(binding.texture, &texture);
}

TEST(Image, PixelsAsPaddedBgrRows) {
    // The pixels are 0xAARRGGBB, row by row from the top. The first, 0xFF010203, becomes the bytes
    // 3, 2, 1: blue, green, red, without alpha.
    const Image image(3, 2, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112});
    const std::vector<unsigned char> bgr = image.ToBgr24();
    ASSERT_EQ(bgr.size(), 24u); // 9 bytes a row, padded to 12
    EXPECT_EQ(std::vector<unsigned char>(bgr.begin(), bgr.begin() + 9),
              (std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    // The second row starts at byte 12, after three bytes of padding, with the blue of 0xFF0A0B0C;
    // its red follows two bytes later.
    EXPECT_EQ(bgr[12], 0x0C);
    EXPECT_EQ(bgr[14], 0x0A);
}
