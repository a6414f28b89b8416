#include "LevelReader.h"
#include "Building.h"
#include "Entity.h"
#include "KVPolygon.h"
#include "Road.h"
#include "Sign.h"
#include "TempDir.h"
#include "TextureLibrary.h"
#include "ThreadPool.h"
#include "Tree.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Reads level text into a list, by file and from memory, and checks that both agree.
struct Loaded {
    std::vector<std::unique_ptr<Entity>> entities;
    LevelReadResult result;

    std::string Kinds() const {
        std::string kinds;
        for (const auto& e : entities) {
            kinds += std::string(kinds.empty() ? "" : ",") + e->GetClassName();
        }
        return kinds;
    }
};

std::unique_ptr<Entity> Create(std::string_view kind) {
    for (const EntityClass* c :
         {&KVPolygon::Class, &Road::Class, &Tree::Class, &Sign::Class, &Building::Class}) {
        if (kind == c->name) {
            return c->create();
        }
    }
    return nullptr;
}

// blockSize 0: from memory; otherwise from a file, in blocks of that size.
Loaded ReadWith(const std::string& text, std::size_t blockSize) {
    static const TextureLibrary library;
    Loaded loaded;
    LevelReader reader(
        library, Create,
        [&](std::vector<std::unique_ptr<Entity>>& read) {
            for (std::unique_ptr<Entity>& e : read) {
                loaded.entities.push_back(std::move(e));
            }
        },
        blockSize ? blockSize : kReadBlockSize);
    if (blockSize > 0) {
        TempDir dir;
        loaded.result = reader.ReadFile(dir.Write("level.kv", text));
    } else {
        loaded.result = reader.ReadText(text);
    }
    return loaded;
}

// Reads from memory and from a file in blocks of several sizes (tiny ones put line feeds and line
// starts on block edges), and checks that all agree.
Loaded Read(const std::string& text) {
    Loaded fromText = ReadWith(text, 0);
    for (const std::size_t blockSize : {kReadBlockSize, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        if (blockSize < kReadBlockSize && text.size() > 100000) {
            continue; // one-byte reads of megabytes would only cost time
        }
        Loaded fromFile = ReadWith(text, blockSize);
        EXPECT_EQ(fromText.Kinds(), fromFile.Kinds()) << blockSize;
        EXPECT_EQ(fromText.result.stopLine, fromFile.result.stopLine) << blockSize;
        EXPECT_EQ(fromText.result.unreadLines, fromFile.result.unreadLines) << blockSize;
        EXPECT_TRUE(fromFile.result.ok);
    }
    return fromText;
}

} // namespace

TEST(LevelReader, LastLineComesFirst) {
    const Loaded loaded =
        Read("Sign 1 1 1 null 1.0 0\r\nRoad 1 1 1 null 1.0 0 5\r\nTree 1 1 1 null 1.0 0\r\n");
    EXPECT_EQ(loaded.Kinds(), "Tree,Road,Sign");
    EXPECT_EQ(loaded.result.stopLine, 0);
    EXPECT_EQ(loaded.result.unreadLines, 0);
}

TEST(LevelReader, LineEndsBlankLinesAndSpacing) {
    EXPECT_EQ(Read("Sign 1 1 1 null 1.0 0\nTree 1 1 1 null 1.0 0\n").Kinds(), "Tree,Sign");
    EXPECT_EQ(Read("").Kinds(), "");
    EXPECT_EQ(Read("\n\n\r\n").Kinds(), "");
    // A blank last line of a CR-LF file does not empty the level.
    EXPECT_EQ(Read("Sign 1 1 1 null 1.0 0\r\nTree 1 1 1 null 1.0 0\r\n\r\n").Kinds(), "Tree,Sign");
    EXPECT_EQ(Read("Sign 1 1 1 null 1.0 0\r\n \t\r\n\n   \nTree 1 1 1 null 1.0 0").Kinds(), "Tree,Sign");
    const Loaded spaced = Read("   Road   255  127 63 null 1.0 4 0 0 50 0 100 50 100 100   12.5   \r\n");
    ASSERT_EQ(spaced.entities.size(), 1u);
    EXPECT_EQ(spaced.entities[0]->GetWidth(), 12.5);
    EXPECT_EQ(spaced.entities[0]->GetPointCount(), 4);
}

TEST(LevelReader, StopsAtTheFirstLineThatNamesNoKindAndSaysWhere) {
    // From the end: Tree, Road, then a line that is no kind; the Building above it stays unread.
    const Loaded loaded = Read("Building 1 1 1 null 1.0 0\r\n\r\nroad 1 1 1\r\nRoad 1 1 1 null 1.0 0 5\r\n"
                               "Tree 1 1 1 null 1.0 0\r\n");
    EXPECT_EQ(loaded.Kinds(), "Tree,Road");
    EXPECT_EQ(loaded.result.stopLine, 3);
    EXPECT_EQ(loaded.result.unreadLines, 2);

    // The kind word is matched exactly: a carriage return glued to it, or a leading tab, names no kind.
    EXPECT_EQ(Read("Tree\r\n").result.stopLine, 1);
    EXPECT_EQ(Read("Sign 1 1 1 null 1.0 0\n\tTree 1 1 1\n").Kinds(), "");
    EXPECT_EQ(Read("Sign 1 1 1 null 1.0 0\n\tTree 1 1 1\n").result.unreadLines, 2);
    // "Tree " followed by words is a tree; only the bare word with its carriage return is not.
    EXPECT_EQ(Read("Tree \r\n").Kinds(), "Tree");
}

TEST(LevelReader, LongLinesAcrossBlocks) {
    // Lines much longer than the reading block, and line feeds falling on block edges.
    std::string longLine = "KVPolygon 1 1 1 null 1.0 600000";
    for (int i = 0; i < 600000; ++i) {
        longLine += " 1 2";
    }
    const std::string text =
        "Tree 1 1 1 null 1.0 0\n" + longLine + "\n" + std::string(3 << 20, '\n') + longLine;
    const Loaded loaded = Read(text);
    ASSERT_EQ(loaded.Kinds(), "KVPolygon,KVPolygon,Tree");
    EXPECT_EQ(loaded.entities[0]->GetPointCount(), 600000);
    EXPECT_EQ(loaded.entities[1]->GetPoint(-1), Vector3(1, 2, 0));
    const Loaded stopped = Read("junk\n" + text);
    EXPECT_EQ(stopped.Kinds(), "KVPolygon,KVPolygon,Tree");
    EXPECT_EQ(stopped.result.stopLine, 1);
    EXPECT_EQ(stopped.result.unreadLines, 1);
}

TEST(LevelReader, FileErrorsAreReported) {
    static const TextureLibrary library;
    LevelReader reader(library, Create, [](std::vector<std::unique_ptr<Entity>>&) {});
    TempDir dir;
    const LevelReadResult missing = reader.ReadFile(dir.File("absent.kv"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "No such file or directory");
    const LevelReadResult folder = reader.ReadFile(dir.Path());
    EXPECT_FALSE(folder.ok);
    EXPECT_EQ(folder.error, "Is a directory");
    const LevelReadResult device = reader.ReadFile("/dev/zero");
    EXPECT_FALSE(device.ok);
    EXPECT_EQ(device.error, "Not a regular file");
}

TEST(LevelReader, PipesAreReadWhole) {
    static const TextureLibrary library;
    std::vector<std::string> kinds;
    LevelReader reader(library, Create, [&](std::vector<std::unique_ptr<Entity>>& read) {
        for (const std::unique_ptr<Entity>& e : read) {
            kinds.push_back(e->GetClassName());
        }
    });
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string text = "Sign 1 1 1 null 1.0 0\r\nTree 1 1 1 null 1.0 0\r\n";
    ASSERT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(ends[1]);
    const LevelReadResult result = reader.ReadFile("/proc/self/fd/" + std::to_string(ends[0]));
    close(ends[0]);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(kinds, (std::vector<std::string>{"Tree", "Sign"}));
}

namespace {

// What reading gives, entity by entity in the reading order: the line the entity writes, its missing
// texture word and the place the reader gave it ("position/ofClass"), then where reading stopped.
struct Reading {
    std::vector<std::string> entities;
    std::int64_t stopLine = -1;
    std::int64_t unreadLines = -1;
    bool ok = false;
};

Reading ReadOn(ThreadPool& pool, const std::string& text, std::size_t blockSize, const std::string& file) {
    static const TextureLibrary library;
    Reading reading;
    LevelReader reader(
        library, Create,
        [&](std::vector<std::unique_ptr<Entity>>& read) {
            for (const std::unique_ptr<Entity>& e : read) {
                std::string line;
                e->WriteLine(line, library);
                const TextureBinding* binding = e->GetTexture();
                reading.entities.push_back(line + " | " + (binding ? binding->missingWord : "-") + " | " +
                                           e->GetName());
            }
        },
        blockSize, &pool);
    reader.SetPrepare([](Entity& e, std::size_t position, std::size_t ofClass) {
        e.SetName(std::to_string(position) + "/" + std::to_string(ofClass));
    });
    const LevelReadResult result = file.empty() ? reader.ReadText(text) : reader.ReadFile(file);
    reading.ok = result.ok;
    reading.stopLine = result.stopLine;
    reading.unreadLines = result.unreadLines;
    return reading;
}

// Reads text on one thread in one block, as the whole file at once, then on four threads cut into
// blocks of every size given, from memory and from a file, and expects the same every time.
void ExpectSameReadingInBlocks(const std::string& text, const std::vector<std::size_t>& blockSizes) {
    ThreadPool one(1);
    ThreadPool four(4);
    const Reading whole = ReadOn(one, text, text.size() + 1, "");
    ASSERT_TRUE(whole.ok);
    TempDir dir;
    const std::string file = dir.Write("level.kv", text);
    for (const std::size_t blockSize : blockSizes) {
        for (const bool fromFile : {false, true}) {
            const Reading cut = ReadOn(four, text, blockSize, fromFile ? file : "");
            ASSERT_TRUE(cut.ok);
            ASSERT_EQ(cut.entities, whole.entities)
                << "blocks of " << blockSize << (fromFile ? " from a file" : "");
            ASSERT_EQ(cut.stopLine, whole.stopLine) << "blocks of " << blockSize;
            ASSERT_EQ(cut.unreadLines, whole.unreadLines) << "blocks of " << blockSize;
        }
    }
}

std::vector<std::size_t> EverySizeUpTo(std::size_t last) {
    std::vector<std::size_t> sizes;
    for (std::size_t size = 1; size <= last; ++size) {
        sizes.push_back(size);
    }
    return sizes;
}

} // namespace

TEST(LevelReader, BlocksReadInParallelGiveWhatOneThreadReads) {
    // Small files cut at every byte: block edges inside lines, between a carriage return and its
    // line feed, at blank lines, at the line that stops reading and on either side of it.
    const std::string lines = "Road 255 127 63 brick.bmp 2.0 4 0 0 50 0 100 50 100 100 12.5\r\n"
                              "Tree 1 2 3 null 1.0 2 0 0 5 0\r\n"
                              "KVPolygon 9 9 9 grass.bmp 0.5 3 0 0 1 0 1 1\r\n"
                              "Tree 4 5 6 null 1.0 2 1 1 2 2\r\n"
                              "Building 0 255 255 null 1.0 2 -10 -5 10 5\r\n"
                              "Road 1 1 1 null 1.0 4 0 0 1 1 2 2 3 3 7\r\n";
    const std::vector<std::string> texts = {
        lines,
        lines + lines + "Sign 1 1 1 null 1.0 2 0 0 0 10",                  // no line end at the end
        "\n\n" + lines + "\r\n \t\r\n\n\n" + lines + "\n\n",               // blank lines
        "   Tree   1 2 3 null 1.0 2 0 0 5 0   \nSign 1 1 1\nRoad\n",       // spacing, bare kind words
        lines + "road 1 1 1\r\n" + lines,                                  // stops in the middle
        "junk\r\n" + lines + lines,                                        // stops at the first line
        lines + "Tree\r\n",                                                // stops at the last line
        lines + "\tTree 1 1 1\n\n" + lines + "Sign 1 1 1 null 1.0 0 \r\n", // the kind word with a tab
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ExpectSameReadingInBlocks(text, EverySizeUpTo(text.size() + 1));
    }
}

TEST(LevelReader, HugeLinesAndManyBlocksReadInParallelGiveWhatOneThreadReads) {
    // A line of many blocks, before, after and holding the stop, among enough lines that blocks are
    // joined long after they were parsed.
    std::string huge = "KVPolygon 1 2 3 null 1.0 5000";
    for (int i = 0; i < 5000; ++i) {
        huge += " " + std::to_string(i) + ".5 " + std::to_string(-i);
    }
    std::string many;
    for (int i = 0; i < 1000; ++i) {
        many += (i % 3 == 0   ? "Tree "
                 : i % 3 == 1 ? "Road "
                              : "Sign ") +
                std::to_string(i) + " 0 0 null 1.0 2 " + std::to_string(i) + " 1 2 3" +
                (i % 2 ? "\r\n" : "\n");
    }
    const std::vector<std::size_t> sizes = {5, 61, 1000, 4096, 65536};
    ExpectSameReadingInBlocks(many + huge + "\r\n" + many + huge, sizes);
    ExpectSameReadingInBlocks(many + "no kind\r\n" + huge + "\r\n" + many, sizes);
    ExpectSameReadingInBlocks(many + huge + " kinds\r\nno" + huge + "\r\n" + many, sizes);
}
