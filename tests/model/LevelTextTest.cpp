#include "LevelText.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace {

// The longest %f text of a double has a sign, 309 digits, a point and 6 decimals, 317 characters,
// so the buffer never cuts a result short.
std::string Printf(const char* format, double value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

} // namespace

TEST(LevelText, WordSplitting) {
    using V = std::vector<std::string_view>;
    // Only the given separator splits, and a run of it yields no empty words. Tabs and carriage
    // returns stay inside the words, so the number readers below have to cope with text such as
    // "255\r".
    EXPECT_EQ(SplitWords("  Road  1\t2 3\r ", ' '), (V{"Road", "1\t2", "3\r"}));
    EXPECT_EQ(SplitWords("", ' '), V{});
    EXPECT_EQ(SplitWords("    ", ' '), V{});
    EXPECT_EQ(SplitWords("a\n\nb\r\n", '\n'), (V{"a", "b\r"}));
    EXPECT_EQ(LastWord("Road 1 2 12.5  ", ' '), "12.5");
    EXPECT_EQ(LastWord("Road", ' '), "Road");
    EXPECT_EQ(LastWord("   ", ' '), "");
    EXPECT_EQ(TrimTrailingSpace("Tree 1 \t\r\n\v\f"), "Tree 1");
    EXPECT_TRUE(IsBlank(" \t\r\f\v"));
    EXPECT_FALSE(IsBlank(" x "));
}

// The readers must agree with the C library's atoi/atof bit for bit, including the odd corners.
TEST(LevelText, ReadsNumbersExactlyAsTheCLibrary) {
    // Besides plain decimals these cover signs without digits, cut-off exponents, hexadecimal,
    // infinities and NaNs, overflow and underflow. 9007199254740993 is 2^53 + 1, halfway between
    // two doubles, so it tests the rounding of ties.
    const char* words[] = {"0",
                           "25.000000",
                           "-3.500000",
                           "25.000000\r",
                           "12.5",
                           "+7",
                           "-0",
                           "-",
                           "+",
                           ".",
                           "-.5",
                           "5.",
                           "1e5",
                           "1E-3",
                           "1e",
                           "1e+",
                           "2.5e3x",
                           "abc",
                           "",
                           "\t42",
                           "\r-8",
                           "0x1p3",
                           "0x",
                           "0X1A",
                           "inf",
                           "-infinity",
                           "INF",
                           "nan",
                           "-nan",
                           "NaN(123)",
                           "nanx",
                           "in",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "1.7976931348623157e308",
                           "0.1000000000000000055511151231257827",
                           "123456789012345678901234567890",
                           "00012.50",
                           "3.14159265358979323846264338327950288",
                           "+-5",
                           "--5",
                           "1.2.3",
                           "9007199254740993",
                           "2.2250738585072011e-308"};
    for (const char* w : words) {
        const double expected = std::atof(w);
        const double got = ReadDecimal(w);
        // Comparing bits tells -0 from 0 and lets a NaN match itself, neither of which == on
        // doubles would do.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(expected))
            << "'" << w << "' atof " << expected << " got " << got;
    }
    // Random bit patterns reach every range of exponents, and NaNs too. "%.17g" carries enough
    // digits to identify any finite double, while "%f" gives very long integer parts and turns
    // tiny values into zeros.
    std::mt19937_64 random(42);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::bit_cast<double>(random());
        const std::string text = Printf(i % 2 ? "%.17g" : "%f", value);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ReadDecimal(text)),
                  std::bit_cast<std::uint64_t>(std::atof(text.c_str())))
            << text;
    }
}

// The expected values are written out because atoi's result is undefined beyond the range of int;
// here 2147483648 must stop at INT_MAX. Reading ends at the first character that doesn't fit, so
// "3.9" gives 3 and "- 1" gives 0.
TEST(LevelText, ReadsIntegersLikeAtoiAndSaturates) {
    const struct {
        const char* word;
        int value;
    } cases[] = {{"255", 255},
                 {"-3", -3},
                 {"+12", 12},
                 {"12abc", 12},
                 {"abc", 0},
                 {"", 0},
                 {"\t 7", 7},
                 {"255\r", 255},
                 {"3.9", 3},
                 {"- 1", 0},
                 {"2147483647", INT_MAX},
                 {"2147483648", INT_MAX},
                 {"-2147483648", INT_MIN},
                 {"-99999999999999999999", INT_MIN},
                 {"2000000000", 2000000000}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReadInteger(c.word), c.value) << c.word;
    }
}

TEST(LevelText, WritesNumbersExactlyAsPrintf) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.0000005 and 0.0000015 lie next to the midpoint between two six-decimal results, so their
    // exact binary value decides the rounding.
    const double values[] = {0.0,
                             -0.0,
                             25.0,
                             -3.5,
                             12.5,
                             0.1,
                             1.0 / 3.0,
                             0.0000005,
                             0.0000015,
                             2.5e-7,
                             1e300,
                             -1e300,
                             1.7976931348623157e308,
                             4.9e-324,
                             123456.7890125,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             nan,
                             -nan};
    for (double v : values) {
        std::string out;
        AppendDecimal(out, v);
        EXPECT_EQ(out, Printf("%f", v));
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-1e6, 1e6);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Takes turns between coordinate-sized values, values within one of zero, where six decimals
    // drop much of the number, and arbitrary bit patterns.
    for (int i = 0; i < 60000; ++i) {
        const double v = i % 3 == 0   ? coordinate(random)
                         : i % 3 == 1 ? unit(random)
                                      : std::bit_cast<double>(random());
        std::string out;
        AppendDecimal(out, v);
        ASSERT_EQ(out, Printf("%f", v));
    }
    for (int v : {0, -1, 255, INT_MAX, INT_MIN}) {
        std::string out;
        AppendInteger(out, v);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%i", v);
        EXPECT_EQ(out, expected);
    }
}

TEST(LevelText, NumbersIgnoreTheProcessLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so the skip has no locale to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8")) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    std::string out;
    AppendDecimal(out, 2.5);
    EXPECT_EQ(out, "2.500000");
    EXPECT_EQ(ReadDecimal("2.5"), 2.5);
    EXPECT_EQ(ReadDecimal("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadDecimal("0x1.8p1"), 3.0); // read by strtod, which must not take the locale's comma
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(LevelText, ColourConversion) {
    EXPECT_EQ(ColourToInteger(1.0), 255);
    EXPECT_EQ(ColourToInteger(0.5), 127);
    EXPECT_EQ(ColourToInteger(0.25), 63);
    EXPECT_EQ(ColourToInteger(0.7), 178);
    EXPECT_EQ(ColourToInteger(2.0), 510);
    EXPECT_EQ(ColourToInteger(-0.5), -127);
    EXPECT_EQ(ColourToInteger(1e300), INT_MAX);
    EXPECT_EQ(ColourToInteger(-1e300), INT_MIN);
    EXPECT_EQ(ColourToInteger(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(IntegerToColour(255), 1.0);
    EXPECT_EQ(IntegerToColour(0), 0.0);
    EXPECT_EQ(IntegerToColour(33), 0.12941176470588234);
}

TEST(LevelText, EveryColourIntegerReadIsWrittenBackUnchanged) {
    for (int v = 0; v <= 255; ++v) {
        EXPECT_EQ(ColourToInteger(IntegerToColour(v)), v) << v;
    }
    // Out-of-range integers a file may hold, negative ones and the ends of int included.
    for (long long v = INT_MIN; v <= INT_MAX; v += 99991) {
        EXPECT_EQ(ColourToInteger(IntegerToColour(static_cast<int>(v))), v) << v;
    }
    for (const int v : {-1, -33, -255, 256, 289, 100000, INT_MAX, INT_MIN}) {
        EXPECT_EQ(ColourToInteger(IntegerToColour(v)), v) << v;
    }
}
