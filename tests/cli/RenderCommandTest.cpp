#include "ChildProcess.h"
#include "HeadlessContext.h"
#include "HeadlessEditor.h"
#include "LevelImage.h"
#include "LevelRenderer.h"
#include "LevelTool.h"
#include "TempDir.h"

#include <GL/gl.h>

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

int RunTool(std::vector<std::string> arguments, std::string* err = nullptr) {
    std::istringstream in;
    std::ostringstream out, errors;
    const int status = RunLevelTool(arguments, in, out, errors);
    if (err) {
        *err = errors.str();
    }
    return status;
}

// A straight road along the x axis from -60 to 60, 20 wide, and a building from (30, 30) to (70, 45).
const char* kLevel = "Road 255 127 63 null 1.0 4 -60.0 0.0 -20.0 0.0 20.0 0.0 60.0 0.0 20.0\r\n"
                     "Building 0 255 255 null 1.0 2 30.0 30.0 70.0 45.0\r\n";

// Runs marvane-level in a child process in folder, with no X or Wayland display and the extra
// environment variables, standard error going to the file errFile. Returns the exit status, or -1.
int RunInFolder(const std::vector<std::string>& arguments, const std::string& folder,
                const std::string& errFile,
                const std::vector<std::pair<std::string, std::string>>& environment = {}) {
    const pid_t child = fork();
    if (child == 0) {
        const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errFd < 0 || dup2(errFd, 2) < 0 || chdir(folder.c_str()) != 0) {
            _exit(127);
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(MARVANE_LEVEL_TOOL)};
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int status = WaitForChild(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RenderCommand : public ::testing::Test {
protected:
    // The image pixel whose centre is nearest to level position (x, y) in a view of width by height
    // centred on (cx, cy) at one unit a pixel.
    static QRgb At(const QImage& image, double x, double y, double cx = 0, double cy = 0) {
        const double left = cx - image.width() / 2;
        const double top = cy + image.height() - image.height() / 2;
        return image.pixel(static_cast<int>(std::floor(x - left)), static_cast<int>(std::floor(top - y)));
    }
    static bool Near(QRgb c, int r, int g, int b) {
        return std::abs(qRed(c) - r) <= 1 && std::abs(qGreen(c) - g) <= 1 && std::abs(qBlue(c) - b) <= 1;
    }
    // A line at an integer level coordinate lies on a pixel boundary: either neighbour may show it.
    static bool VerticalLine(const QImage& image, double x, double y, int grey) {
        return Near(At(image, x - 0.5, y), grey, grey, grey) || Near(At(image, x + 0.5, y), grey, grey, grey);
    }

    TempDir dir;
    std::string level = dir.Write("level.kv", kLevel);
    std::string png = dir.File("out.png");
};

} // namespace

TEST_F(RenderCommand, DrawsTheViewsPictureWithGridAndEntities) {
    ASSERT_EQ(RunTool({"render", level, "-o", png, "--size", "310x200"}), 0);
    QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(310, 200));
    EXPECT_TRUE(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_RGB888 ||
                image.format() == QImage::Format_ARGB32);
    EXPECT_TRUE(Near(At(image, 0.5, 5.5), 255, 128, 64));
    EXPECT_TRUE(Near(At(image, 12.5, 60.5), 51, 51, 51));
    EXPECT_TRUE(Near(At(image, 32.5, 37.5), 51, 51, 51));
    EXPECT_TRUE(Near(At(image, 30.5, 37.5), 0, 255, 255));
    EXPECT_TRUE(Near(At(image, 29.5, 37.5), 0, 255, 255));
    EXPECT_TRUE(VerticalLine(image, 0, 60.5, 255));
    EXPECT_TRUE(VerticalLine(image, -75, 60.5, 89));
    // The outermost line of each run is light grey (0.7 gives 178 or 179).
    EXPECT_TRUE(VerticalLine(image, 125, 60.5, 89));
    EXPECT_TRUE(VerticalLine(image, 150, 60.5, 178) || VerticalLine(image, 150, 60.5, 179));
    EXPECT_TRUE(VerticalLine(image, -150, 60.5, 178) || VerticalLine(image, -150, 60.5, 179));
}

TEST_F(RenderCommand, CentreMovesTheViewAndNoGridLeavesItOut) {
    ASSERT_EQ(RunTool({"render", level, "-o", png, "--size", "200x100", "--centre", "50,30.5", "--no-grid"}),
              0);
    QImage image(QString::fromStdString(png));
    EXPECT_TRUE(Near(At(image, 0.5, 5.5, 50, 30.5), 255, 128, 64));
    EXPECT_TRUE(Near(At(image, 12.5, 20.5, 50, 30.5), 51, 51, 51));
    // Without grid, the axis is background too.
    EXPECT_TRUE(Near(At(image, -0.5, 20.5, 50, 30.5), 51, 51, 51));
    EXPECT_TRUE(Near(At(image, 0.5, 20.5, 50, 30.5), 51, 51, 51));
}

TEST_F(RenderCommand, ZoomDrawsThatManyPixelsALevelUnitAboutTheCentre) {
    // At 2 pixels a unit around (0, 10): the road (y -10 .. 10) fills rows 100 .. 140 of 200 and ends at
    // x = -60, pixel 80; the building's outline keeps its width in pixels.
    ASSERT_EQ(RunTool({"render", level, "-o", png, "--size", "400x200", "--zoom", "2", "--centre", "0,10",
                       "--no-grid"}),
              0);
    QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(400, 200));
    const auto pixel = [&](double x, double y) {
        return image.pixel(static_cast<int>(std::floor(x * 2 + 200)),
                           static_cast<int>(std::floor(100 - (y - 10) * 2)));
    };
    EXPECT_TRUE(Near(pixel(0, -9.8), 255, 128, 64));
    EXPECT_TRUE(Near(pixel(0, 9.8), 255, 128, 64));
    EXPECT_TRUE(Near(pixel(0, 10.3), 51, 51, 51));
    EXPECT_TRUE(Near(pixel(-59.8, 0), 255, 128, 64));
    EXPECT_TRUE(Near(pixel(-60.3, 0), 51, 51, 51));
    EXPECT_TRUE(Near(pixel(30.25, 40), 0, 255, 255));
    EXPECT_TRUE(Near(pixel(32.5, 40), 51, 51, 51));
    // Zoom 1 is the picture without --zoom.
    ASSERT_EQ(RunTool({"render", level, "-o", png, "--size", "201x101", "--centre", "3,4"}), 0);
    const QImage plain(QString::fromStdString(png));
    ASSERT_EQ(RunTool({"render", level, "-o", png, "--size", "201x101", "--centre", "3,4", "--zoom", "1"}),
              0);
    EXPECT_EQ(QImage(QString::fromStdString(png)), plain);

    for (const char* zoom : {"0", "-1", "300", "1e-5", "x", "nan", "inf", ""}) {
        EXPECT_EQ(RunTool({"render", level, "-o", png, "--zoom", zoom}), 1) << zoom;
    }
    EXPECT_EQ(RunTool({"render", level, "-o", png, "--fit", "--zoom", "2"}), 1);
}

TEST_F(RenderCommand, FitShowsTheWholeLevelAtOneScale) {
    ASSERT_EQ(RunTool({"render", level, "-o", png, "--size", "280x220", "--fit"}), 0);
    QImage image(QString::fromStdString(png));
    // The extents -60..70 by 0..45 grown by half the road's width: -70..80 by -10..55, 150 by 65 into
    // 280 by 220 at scale min(280 / 150, 220 / 65), centred on (5, 22.5).
    const double scale = 280.0 / 150.0;
    const auto pixel = [&](double x, double y) {
        return image.pixel(static_cast<int>(std::floor((x - 5) * scale + 140)),
                           static_cast<int>(std::floor(110 - (y - 22.5) * scale)));
    };
    EXPECT_TRUE(Near(pixel(-59, 0.25), 255, 128, 64));
    EXPECT_TRUE(Near(pixel(59, -9.5), 255, 128, 64));
    EXPECT_TRUE(Near(pixel(0, 9.5), 255, 128, 64));
    EXPECT_TRUE(Near(pixel(0, 12), 51, 51, 51));
    EXPECT_TRUE(Near(pixel(-65, 20), 51, 51, 51));
    // The building's outline stays 2 pixels wide: its top edge at y = 45 lies on row 68.
    const int column = static_cast<int>((50 - 5) * scale + 140);
    EXPECT_TRUE(Near(image.pixel(column, 67), 0, 255, 255));
    EXPECT_TRUE(Near(image.pixel(column, 68), 0, 255, 255));
    EXPECT_TRUE(Near(image.pixel(column, 66), 51, 51, 51));
    EXPECT_TRUE(Near(image.pixel(column, 69), 51, 51, 51));
}

TEST_F(RenderCommand, AnOddSizeDrawsTheGridToItsLastColumnAndRow) {
    // 201 by 101 around (10, 20): the projection and the grid run from x = -90 to 111 and y = -30 to 71.
    ASSERT_EQ(
        RunTool({"render", dir.Write("empty.kv", ""), "-o", png, "--size", "201x101", "--centre", "10,20"}),
        0);
    QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(201, 101));
    const auto pixel = [&](double x, double y) {
        return image.pixel(static_cast<int>(std::floor(x + 90)), static_cast<int>(std::floor(71 - y)));
    };
    EXPECT_TRUE(Near(pixel(-89.5, 0.5), 255, 255, 255) || Near(pixel(-89.5, -0.5), 255, 255, 255));
    // The last column: the horizontal lines reach it.
    EXPECT_TRUE(Near(pixel(110.5, 0.5), 255, 255, 255) || Near(pixel(110.5, -0.5), 255, 255, 255));
    EXPECT_TRUE(Near(pixel(110.5, 10.5), 51, 51, 51));
    // The vertical lines run up to y = 71, the top row.
    EXPECT_TRUE(Near(pixel(-0.5, 70.5), 255, 255, 255) || Near(pixel(0.5, 70.5), 255, 255, 255));
}

TEST_F(RenderCommand, ExitStatuses) {
    std::string err;
    EXPECT_EQ(RunTool({"render", level}, &err), 1);
    EXPECT_NE(err.find("-o OUT"), std::string::npos);
    EXPECT_EQ(RunTool({"render", level, "-o", png, "--fit", "--centre", "1,2"}), 1);
    for (const char* size : {"0x10", "10", "10x", "x10", "10x20x", "-5x5", "100000x2", "1e3x2"}) {
        EXPECT_EQ(RunTool({"render", level, "-o", png, "--size", size}), 1) << size;
    }
    for (const char* centre : {"1", "1,", ",2", "a,b", "nan,0", "inf,1", "1,2,3"}) {
        EXPECT_EQ(RunTool({"render", level, "-o", png, "--centre", centre}), 1) << centre;
    }
    EXPECT_EQ(RunTool({"render", dir.File("missing.kv"), "-o", png}), 2);
    EXPECT_EQ(RunTool({"render", level, "-o", dir.File("no/such/folder.png")}, &err), 2);
    EXPECT_NE(err.find("cannot write"), std::string::npos);
    // A small image fits a write buffer: a full disk must still be seen, also for a level read in part.
    const std::string stops = dir.Write("stops.kv", "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nLorry 1\r\n");
    for (const std::string& file : {level, stops}) {
        EXPECT_EQ(RunTool({"render", file, "-o", "/dev/full", "--size", "20x10"}, &err), 2) << file;
        EXPECT_NE(err.find("cannot write /dev/full: No space left on device"), std::string::npos) << err;
    }
    // A device or a pipe cannot be replaced: the image is written into it.
    EXPECT_EQ(RunTool({"render", level, "-o", "/dev/null", "--size", "20x10"}), 0);

    const std::string partial = dir.Write(
        "partial.kv", "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nLorry 1 2 3 null 1.0 0\r\n" + std::string(kLevel));
    EXPECT_EQ(RunTool({"render", partial, "-o", png, "--size", "300x200"}), 3);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(Near(At(image, 0.5, 5.5), 255, 128, 64));
}

// An image replaces its file only once it is whole, so a full disk leaves the old picture; a level
// (a name ending in .kv, or a link to one) is never written over.
TEST_F(RenderCommand, AnImageReplacesItsFileWhenWholeAndNeverALevel) {
    const std::string png = dir.File("view.png");
    ASSERT_EQ(RunTool({"render", level, "-o", png}), 0);
    const std::string good = TempDir::Read(png);
    const pid_t child = fork();
    if (child == 0) {
        // Every file this process writes stops at 1,000 bytes, as on a disk that fills up.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &small);
        execl(MARVANE_LEVEL_TOOL, MARVANE_LEVEL_TOOL, "render", level.c_str(), "-o", png.c_str(), "--no-grid",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(TempDir::Read(png), good);

    const std::string before = TempDir::Read(level);
    const std::string link = dir.File("picture.png");
    std::filesystem::create_symlink(level, link);
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"render", level, "-o", level},
                                                      {"render", level, "-o", link},
                                                      {"diff", level, level, "--png", level},
                                                      {"render", level, "-o", dir.File("new.kv")}}) {
        std::string err;
        EXPECT_EQ(RunTool(arguments, &err), 2) << arguments.back();
        EXPECT_EQ(err, "marvane-level: will not write an image over a level: " + arguments.back() + "\n");
    }
    EXPECT_EQ(TempDir::Read(level), before);
    EXPECT_FALSE(std::filesystem::exists(dir.File("new.kv")));
}

TEST_F(RenderCommand, HelpDocumentsIt) {
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(RunLevelTool({"render", "--help"}, in, out, err), 0);
    for (const char* word : {"--size", "--centre", "--zoom", "--fit", "--no-grid", "-o", "PNG"}) {
        EXPECT_NE(out.str().find(word), std::string::npos) << word;
    }
}

TEST_F(RenderCommand, BandsDrawnOnThreadsMakeThePictureOfOneContext) {
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> document = editor.NewDocument();
    std::string text;
    // Entities that cross the bands' borders everywhere: long roads (of either sign of width), wide
    // buildings, trees.
    for (int i = 0; i < 40; ++i) {
        const double y = -140 + 7.3 * i;
        text += "Road 255 127 63 null 1.0 4 -200 " + std::to_string(y) + " -60 " + std::to_string(y + 90) +
                " 60 " + std::to_string(y - 90) + " 200 " + std::to_string(y) +
                (i % 2 ? " 9\r\n" : " -9\r\n");
        text += "Building 0 255 255 null 1.0 2 " + std::to_string(-150 + 6 * i) + " -120 " +
                std::to_string(-100 + 6 * i) + " " + std::to_string(-60 + 5 * i) + "\r\n";
        text += "Tree 255 0 0 null 1.0 2 " + std::to_string(-100 + 5 * i) + " " + std::to_string(y) + " " +
                std::to_string(-100 + 5 * i + 3 + i) + " " + std::to_string(y) + "\r\n";
    }
    // Straight roads whose centre lines lie just beyond a band's rows while their strips reach into it.
    for (int i = 0; i < 27; ++i) {
        const std::string y = std::to_string(-148 + 11.3 * i);
        text += "Road 0 255 0 null 1.0 4 120 " + y + " 140 " + y + " 160 " + y + " 180 " + y + " -9\r\n";
    }
    ASSERT_TRUE(document->OnOpenDocument(dir.Write("crossing.kv", text)));
    LevelImageOptions options;
    options.width = 400;
    options.height = 300;
    std::string error;
    QImage banded;
    ASSERT_EQ(RenderLevelImage(*document, options, banded, error), LevelImageResult::Drawn) << error;

    const HeadlessDisplay display;
    const HeadlessContext context(display, options.width, options.height);
    ASSERT_TRUE(context.Error().empty()) << context.Error();
    RenderFrame frame;
    frame.camera = LevelImageCamera(*document, options);
    frame.drawMarkers = false;
    MarkerState markers;
    LevelRenderer renderer;
    renderer.Render(frame, *document, markers);
    int differences = 0;
    std::vector<unsigned char> row(static_cast<std::size_t>(options.width) * 4);
    for (int y = 0; y < options.height; ++y) {
        glReadPixels(0, options.height - 1 - y, options.width, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        for (int x = 0; x < options.width; ++x) {
            const QRgb p = banded.pixel(x, y);
            differences += qRed(p) != row[4 * x] || qGreen(p) != row[4 * x + 1] || qBlue(p) != row[4 * x + 2];
        }
    }
    EXPECT_EQ(differences, 0);
    renderer.ReleaseContext();
}

TEST_F(RenderCommand, RunsWithoutAnyDisplayAndTakesTexturesFromTheWorkingDirectory) {
    // A folder of its own with a textures folder holding one plain-coloured image.
    ASSERT_EQ(mkdir(dir.File("textures").c_str(), 0700), 0);
    QImage texture(8, 8, QImage::Format_RGB888);
    texture.fill(QColor(200, 40, 10));
    ASSERT_TRUE(texture.save(QString::fromStdString(dir.File("textures/plain.png"))));
    dir.Write("textured.kv", "KVPolygon 255 255 255 plain.png 1.0 4 -50 -50 50 -50 50 50 -50 50\r\n");
    const std::string err = dir.File("err");
    ASSERT_EQ(RunInFolder({"render", "textured.kv", "-o", "out.png", "--no-grid"}, dir.Path(), err), 0)
        << TempDir::Read(err);
    EXPECT_EQ(TempDir::Read(err), "");
    // An 8-bit PNG of RGB (colour type 2) or RGBA (6) pixels: the header chunk's bit depth and type.
    const std::string bytes = TempDir::Read(png);
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes[24], 8);
    EXPECT_TRUE(bytes[25] == 2 || bytes[25] == 6) << int(bytes[25]);
    QImage image(QString::fromStdString(png));
    EXPECT_EQ(image.size(), QSize(1280, 1024));
    EXPECT_TRUE(Near(At(image, 0.5, 0.5), 200, 40, 10));
    EXPECT_TRUE(Near(At(image, -49.5, 49.5), 200, 40, 10));
    EXPECT_TRUE(Near(At(image, 60.5, 0.5), 51, 51, 51));
}

TEST_F(RenderCommand, WithoutGlItSaysSoAndExitsWithFour) {
    // With no EGL vendor library to load there is no display to make a context on.
    const std::string err = dir.File("err");
    EXPECT_EQ(RunInFolder({"render", level, "-o", png}, dir.Path(), err,
                          {{"__EGL_VENDOR_LIBRARY_FILENAMES", dir.File("none.json")}}),
              4);
    EXPECT_NE(TempDir::Read(err).find("no OpenGL"), std::string::npos) << TempDir::Read(err);
    EXPECT_FALSE(std::filesystem::exists(png));
}

TEST_F(RenderCommand, FitFallsBackToTheDefaultViewWhenThereIsNothingFiniteToFit) {
    LevelImageOptions options;
    options.width = 300;
    options.height = 200;
    options.fit = true;
    const OrthoProjection standard{-150, 150, -100, 100};
    const struct {
        const char* what;
        std::string level;
    } cases[] = {
        {"no entity", ""},
        {"a NaN centre", "Tree 255 0 0 null 1.0 2 nan 0 5 0\r\n"},
        {"a NaN after a finite entity",
         "Tree 255 0 0 null 1.0 2 0 0 5 0\r\nTree 255 0 0 null 1.0 2 nan 0 5 0\r\n"},
        {"a NaN before a finite entity",
         "Tree 255 0 0 null 1.0 2 nan 0 5 0\r\nTree 255 0 0 null 1.0 2 0 0 5 0\r\n"},
        {"an infinite union", "Sign 255 255 0 null 1.0 2 -1e308 0 1e308 0\r\n"
                              "Sign 255 255 0 null 1.0 2 1e308 0 -1e308 0\r\n"},
        {"an infinite extent", "Building 0 255 255 null 1.0 2 -inf 0 5 5\r\n"},
        {"an infinitely wide road", "Road 255 127 63 null 1.0 4 0 0 1 0 2 0 3 0 inf\r\n"},
        {"a single point", "Sign 255 255 0 null 1.0 2 7 7 7 7\r\n"},
    };
    for (const auto& c : cases) {
        HeadlessEditor editor;
        std::unique_ptr<CdocMain> document = editor.NewDocument();
        ASSERT_TRUE(document->OnOpenDocument(dir.Write("fit.kv", c.level))) << c.what;
        const ViewCamera camera = LevelImageCamera(*document, options);
        EXPECT_EQ(camera.zoom, 1.0) << c.what;
        EXPECT_EQ(camera.GetProjection(), standard) << c.what;
    }
    // A line has no height but a width: it fills the image across at one scale.
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> document = editor.NewDocument();
    ASSERT_TRUE(document->OnOpenDocument(dir.Write("line.kv", "Sign 255 255 0 null 1.0 2 10 7 70 7\r\n")));
    const ViewCamera camera = LevelImageCamera(*document, options);
    EXPECT_EQ(camera.zoom, 5.0);
    EXPECT_EQ(camera.GetProjection(), (OrthoProjection{50, 350, 35 - 100, 35 + 100}));
}

TEST_F(RenderCommand, FitMakesRoomForTheWidestRoadWhicheverWayItsWidthRuns) {
    LevelImageOptions options;
    options.width = 280;
    options.height = 220;
    options.fit = true;
    const auto cameraFor = [&](const char* width) {
        HeadlessEditor editor;
        std::unique_ptr<CdocMain> document = editor.NewDocument();
        const std::string text =
            std::string("Road 255 127 63 null 1.0 4 -60 0 -20 0 20 0 60 0 ") + width + "\r\n";
        EXPECT_TRUE(document->OnOpenDocument(dir.Write("road.kv", text)));
        return LevelImageCamera(*document, options);
    };
    // -60..60 by 0..0 grown by 10 on every side: 140 by 20 into 280 by 220.
    const ViewCamera forwards = cameraFor("20");
    EXPECT_EQ(forwards.zoom, 2.0);
    const ViewCamera backwards = cameraFor("-20");
    EXPECT_EQ(backwards.zoom, 2.0);
    EXPECT_EQ(backwards.GetProjection(), forwards.GetProjection());
}

// The fitted camera converts as the picture shows: the image's edges are the fitted area's.
TEST_F(RenderCommand, AFittedCameraMapsTheImageOntoTheFittedArea) {
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> document = editor.NewDocument();
    ASSERT_TRUE(
        document->OnOpenDocument(dir.Write("fit.kv", "Building 0 255 255 null 1.0 2 0 0 100 50\r\n")));
    // 100 by 50 across the whole width, centred on (50, 25) upwards.
    for (const auto& [width, height] : {std::pair{400, 300}, {301, 201}, {200, 400}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        LevelImageOptions options;
        options.width = width;
        options.height = height;
        options.fit = true;
        const ViewCamera camera = LevelImageCamera(*document, options);
        const double halfHeight = height / 2.0 / camera.zoom;
        const Vector3 topLeft = camera.ClientToLevel({0, 0}, false);
        const Vector3 bottomRight = camera.ClientToLevel({width, height}, false);
        EXPECT_NEAR(topLeft.x, 0, 1e-9);
        EXPECT_NEAR(topLeft.y, 25 + halfHeight, 1e-9);
        EXPECT_NEAR(bottomRight.x, 100, 1e-9);
        EXPECT_NEAR(bottomRight.y, 25 - halfHeight, 1e-9);
        ClientPoint point;
        ASSERT_TRUE(camera.LevelToClient({100, 0, 0}, point));
        EXPECT_EQ(point.x, width);
        ASSERT_TRUE(camera.LevelToClient({0, 25, 0}, point));
        EXPECT_EQ(point.x, 0);
        EXPECT_NEAR(point.y, height / 2.0, 1.0);
    }
}

TEST_F(RenderCommand, FitCentresTheLevelAlsoInAnImageOfOddSize) {
    // 100 by 50 into 301 by 201: scale 3.01, the union's centre (50, 25) in the middle of the image.
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> document = editor.NewDocument();
    ASSERT_TRUE(
        document->OnOpenDocument(dir.Write("odd.kv", "Building 0 255 255 null 1.0 2 0 0 100 50\r\n")));
    LevelImageOptions options;
    options.width = 301;
    options.height = 201;
    options.fit = true;
    const ViewCamera camera = LevelImageCamera(*document, options);
    EXPECT_DOUBLE_EQ(camera.zoom, 3.01);
    const OrthoProjection& p = camera.GetProjection();
    EXPECT_DOUBLE_EQ((p.left + p.right) / 2, 50 * 3.01);
    EXPECT_DOUBLE_EQ((p.bottom + p.top) / 2, 25 * 3.01);
    EXPECT_DOUBLE_EQ(p.right - p.left, 301);
    EXPECT_DOUBLE_EQ(p.top - p.bottom, 201);
}
