/*
 * Checks the program's cursor pictures both as Qt decodes them and as their XPM text states them.
 * One parameterised test runs for each of three cursors: it loads the file, sorts its pixels into
 * black, white and transparent, and compares the hot spot with the header. A separate test pins
 * the hot spots to literal numbers, so that changing a constant and its file together still fails.
 */
#include "CursorImages.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

namespace {

std::string PathOf(const CursorImage& cursor) {
    return std::string(MARVANE_SOURCE_DIR) + "/resources/cursors/" + cursor.fileName;
}

// The values line of the XPM header: width, height, colours, characters per pixel, hot spot.
std::string HeaderValues(const std::string& path) {
    // Takes the text between the quotes of the first line that begins with one, which passes over
    // the C comment and declaration before it. A file that cannot be opened gives an empty string,
    // which matches no header.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '"') {
            return line.substr(1, line.find('"', 1) - 1);
        }
    }
    return "";
}

struct Expected {
    const char* name;
    CursorImage cursor;
    bool hotSpotInked; // the open centre of the cross leaves its hot spot transparent
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the struct's bytes.
void PrintTo(const Expected& expected, std::ostream* os) {
    *os << expected.name;
}

class CursorImagesTest : public testing::TestWithParam<Expected> {};

TEST_P(CursorImagesTest, LoadsAsA32By32TwoColourImageWithItsHotSpot) {
    const CursorImage& cursor = GetParam().cursor;
    const QImage image(QString::fromStdString(PathOf(cursor)));
    // An assertion that ends the test, since the pixel checks below need a loaded image.
    ASSERT_FALSE(image.isNull()) << PathOf(cursor);
    EXPECT_EQ(image.width(), 32);
    EXPECT_EQ(image.height(), 32);
    ASSERT_TRUE(image.hasAlphaChannel());

    int black = 0, white = 0, clear = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) {
                ++clear;
            } else if (c.alpha() == 255 && c.rgb() == qRgb(0, 0, 0)) {
                ++black;
            } else if (c.alpha() == 255 && c.rgb() == qRgb(255, 255, 255)) {
                ++white;
            } else {
                ADD_FAILURE() << "pixel " << x << "," << y << " is neither black, white nor transparent";
            }
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(clear, 32 * 32 / 2);

    const QColor hot = image.pixelColor(cursor.hotX, cursor.hotY);
    EXPECT_EQ(hot.alpha() == 255 && hot.rgb() == qRgb(0, 0, 0), GetParam().hotSpotInked);
    std::ostringstream header;
    // The 3 colours are black, white and transparent, at 1 character per pixel; the rotate
    // cursor's line is thus "32 32 3 1 26 13".
    header << "32 32 3 1 " << cursor.hotX << " " << cursor.hotY;
    EXPECT_EQ(HeaderValues(PathOf(cursor)), header.str());
}

INSTANTIATE_TEST_SUITE_P(ProgramCursors, CursorImagesTest,
                         testing::Values(Expected{"Rotate", kRotateCursorImage, true},
                                         Expected{"Scale", kScaleCursorImage, true},
                                         Expected{"Default", kDefaultCursorImage, false}),
                         [](const testing::TestParamInfo<Expected>& info) {
                             // Becomes the end of the test's name, so it must be unique and made
                             // of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(CursorImages, HotSpotsAreTheAgreedOnes) {
    EXPECT_EQ(kRotateCursorImage.hotX, 26);
    EXPECT_EQ(kRotateCursorImage.hotY, 13);
    EXPECT_EQ(kScaleCursorImage.hotX, 0);
    EXPECT_EQ(kScaleCursorImage.hotY, 0);
    EXPECT_EQ(kDefaultCursorImage.hotX, 15);
    EXPECT_EQ(kDefaultCursorImage.hotY, 15);
}

} // namespace
