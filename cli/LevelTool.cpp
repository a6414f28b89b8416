#include "LevelTool.h"

#include "CommandLine.h"
#include "CommandLineDocs.h"
#include "DiffImage.h"
#include "DiffReport.h"
#include "Entity.h"
#include "GitSetup.h"
#include "HeadlessEditor.h"
#include "JsonText.h"
#include "LevelCheck.h"
#include "LevelImage.h"
#include "LevelMatch.h"
#include "LevelMerge.h"
#include "LevelRoads.h"
#include "LevelWriter.h"
#include "NameNumberIndex.h"
#include "TextureLibrary.h"
#include "ThreadPool.h"
#include "VisibleText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <istream>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>

// Builds the array by hand, one entity per line, so separators need care: a comma follows each
// object but the last, and an empty level is printed as a bare [] instead of brackets around
// nothing. Strings, numbers and points go through the JsonText writers, which keeps the escaping
// and number format in one place.
void WriteLevelJson(const CdocMain& document, std::ostream& out) {
    const auto& entities = document.Entities();
    if (entities.empty()) {
        out << "[]\n";
        return;
    }
    out << "[\n";
    for (std::size_t i = 0; i < entities.size(); ++i) {
        const Entity& e = *entities[i];
        out << "  {\"position\": " << i << ", \"kind\": ";
        WriteJsonString(out, e.GetClassName());
        out << ", \"name\": ";
        WriteJsonString(out, e.GetName());
        out << ", \"number\": " << e.GetNumber() << ", \"colour\": [";
        const Vector3 colour = e.GetColour();
        WriteJsonNumber(out, colour.x);
        out << ", ";
        WriteJsonNumber(out, colour.y);
        out << ", ";
        WriteJsonNumber(out, colour.z);
        out << "], \"width\": ";
        WriteJsonNumber(out, e.GetWidth());
        out << ", \"pivot\": ";
        WriteJsonPoint(out, e.GetPivot());
        out << ", \"points\": [";
        for (int p = 0; p < e.GetPointCount(); ++p) {
            // The separator comes before each point except the first, so an entity without points
            // gives an empty array and no trailing comma appears.
            out << (p ? ", " : "");
            WriteJsonPoint(out, e.GetPoint(p));
        }
        out << "], \"texture\": ";
        // Three outcomes are kept apart: no binding gives "texture": null, a binding without a
        // texture or with an empty name gives an object whose name is null, and otherwise the name
        // is written as a string. Enabled and scale are still printed in the second case, since
        // they belong to the binding.
        if (const TextureBinding* binding = e.GetTexture()) {
            out << "{\"name\": ";
            const std::string name = document.Library().GetTextureName(binding->texture, true);
            if (binding->texture && !name.empty()) {
                WriteJsonString(out, name);
            } else {
                out << "null";
            }
            out << ", \"enabled\": " << (binding->enabled ? "true" : "false") << ", \"scale\": ";
            WriteJsonNumber(out, binding->scale);
            out << '}';
        } else {
            out << "null";
        }
        // With three entities, i = 0 and i = 1 end in a comma and i = 2 ends in a bare newline, as
        // 2 + 1 < 3 is false.
        out << '}' << (i + 1 < entities.size() ? ",\n" : "\n");
    }
    out << "]\n";
}

namespace {

// Starts the messages on standard error, and is also the program name that ToolPath falls back to.
constexpr std::string_view kTool = "marvane-level";

// Reading stopped at a line whose first word names no entity kind.
constexpr int ExitUnread = 3;
// diff: the levels differ; merge: there were conflicts.
constexpr int ExitDiffer = 1;
// Shares the value 1 with ExitDiffer. Git takes a non-zero status from a merge driver as a sign of
// conflicts, so this must not become 0.
constexpr int ExitConflicts = 1;
// render found no OpenGL to draw with.
constexpr int ExitNoGl = 4;
// The largest image side render draws.
constexpr int kMaxImageSide = 16384;

constexpr std::string_view kAbout =
    "Reads a Marvane level (.kv) as the editor does. FILE may be - for standard input, and\n"
    "so may one of the levels of diff and merge.\n"
    "Textures are looked up in the textures folder of the working directory, or of the\n"
    "installed data folder (../share/marvane beside the program) when there is none.\n";

constexpr std::string_view kExitStatuses =
    "Exit status: 0 success, 1 usage error, 2 the file cannot be read or the output\n"
    "cannot be written, 3 reading stopped at a line that names no entity kind (render still\n"
    "writes the image of what was read), 4 no OpenGL is available to render with.\n"
    "diff exits with 1 when the levels differ, merge with 1 when there were conflicts,\n"
    "check with 1 when it found something at or above its --fail-on severity; for diff and\n"
    "merge a usage error is 2, as for diff(1), so that 1 always means a difference.\n";

// diff and merge: 1 means "they differ" and "conflicts", which git's drivers take as success.
constexpr int kDiffUsageStatus = ExitFailed;

// An open level and the name that messages give its file.
// Set by KeepLevelsUntilExit. The kept levels stay reachable, so that a leak checker does not take
// them for lost.
std::atomic<bool> keepLevels{false};
std::vector<std::unique_ptr<CdocMain>>* const keptLevels = new std::vector<std::unique_ptr<CdocMain>>;
std::mutex keptLevelsMutex;

void Keep(std::unique_ptr<CdocMain>& document) {
    if (document && keepLevels.load()) {
        const std::lock_guard lock(keptLevelsMutex);
        keptLevels->push_back(std::move(document));
    }
}

std::vector<std::vector<std::unique_ptr<Entity>>>* const keptEntities =
    new std::vector<std::vector<std::unique_ptr<Entity>>>;

void Keep(std::vector<std::unique_ptr<Entity>>& entities) {
    if (!entities.empty() && keepLevels.load()) {
        const std::lock_guard lock(keptLevelsMutex);
        keptEntities->push_back(std::move(entities));
    }
}

struct LoadedLevel {
    // Must stay declared before document: members are initialised in this order, and document's
    // initialiser calls editor. Destruction runs in reverse, so the document is gone before the
    // editor that made it.
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> document = editor.NewDocument();
    std::string name;

    ~LoadedLevel() { Keep(document); }
};

// A file that holds what was read from a stream, opened by path like any level file, so that
// standard input goes through the same reading as a file on disk.
class StreamCopy {
public:
    // Closing the descriptor also ends the life of the path that Path returned, so the object has
    // to outlive each open of that path.
    ~StreamCopy() {
        if (fd >= 0) {
            close(fd);
        }
    }
    // False with errno set when the copy cannot be made.
    bool Copy(std::istream& in) {
        // An anonymous file in memory needs no temporary name on disk and vanishes once nothing
        // holds it open. Close-on-exec keeps the descriptor out of programs started from here.
        fd = memfd_create("standard-input", MFD_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        std::vector<char> block(1 << 16);
        // The last read usually comes up short: it sets the fail bit yet still delivers bytes,
        // which the gcount test lets through. For 70000 bytes of input the first pass copies 65536
        // and the second 4464; the third reads nothing and ends the loop. Empty input gives an
        // empty file.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            const char* data = block.data();
            std::size_t size = static_cast<std::size_t>(in.gcount());
            while (size > 0) {
                const ssize_t written = write(fd, data, size);
                // A signal that interrupts write before any byte is taken is no failure, so the
                // same bytes are tried again.
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                if (written < 0) {
                    return false;
                }
                // write may take fewer bytes than asked for; the loop goes on from the first byte
                // not yet taken.
                data += written;
                size -= static_cast<std::size_t>(written);
            }
        }
        // The loop ends alike at the end of input and on a read error. Only the bad bit tells them
        // apart, and as a stream need not set errno, a value is given for the caller's message.
        if (in.bad()) {
            errno = EIO;
            return false;
        }
        return true;
    }
    // Opening this path on Linux gives a fresh file description with its own offset at 0, so the
    // copy needs no rewind after writing. It is meaningful only after Copy has succeeded and while
    // this object exists.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }

private:
    // Negative until Copy has made the file, which tells the destructor that there is nothing to
    // close.
    int fd = -1;
};

// Opens the level named by operand ("-": standard input) into document, and the name that messages
// give it; names the texture words that no texture file has when nameMissingTextures. On failure says
// why and returns ExitFailed; else ExitOk.
int LoadLevel(const std::string& operand, CommandStreams& streams, CdocMain& document, std::string& name,
              bool nameMissingTextures = true) {
    StreamCopy input;
    std::string path = operand;
    name = VisibleText(operand);
    if (operand == "-") {
        name = "standard input";
        if (!input.Copy(streams.in)) {
            streams.err << kTool << ": cannot read standard input: " << std::strerror(errno) << "\n";
            return ExitFailed;
        }
        path = input.Path();
    }
    if (!document.OnOpenDocument(path)) {
        streams.err << kTool << ": cannot read " << name << ": " << VisibleText(document.GetLastError())
                    << "\n";
        return ExitFailed;
    }
    if (const auto& missing = document.GetMissingTextureWords(); nameMissingTextures && !missing.empty()) {
        streams.err << kTool << ": " << name << ": not in the textures folder, kept as written:";
        for (const std::string& word : missing) {
            streams.err << ' ' << VisibleText(word);
        }
        streams.err << "\n";
    }
    return ExitOk;
}

// Opens the level named by the command's operand.
int Load(const Invocation& invocation, CommandStreams& streams, LoadedLevel& level) {
    // Takes the first operand without checking that there is one, so it suits commands whose
    // operand is required.
    return LoadLevel(invocation.operands.front(), streams, *level.document, level.name);
}

// ExitUnread, after saying where, when reading stopped early; else ExitOk.
int ReportUnread(const CdocMain& document, const std::string& name, CommandStreams& streams) {
    // The result belongs to the document's latest read, so this is called after a successful
    // LoadLevel. Zero unread lines is the sign of a complete read; stopLine is used only when that
    // count is not zero.
    const LevelReadResult& read = document.GetLastReadResult();
    if (read.unreadLines == 0) {
        return ExitOk;
    }
    streams.err << kTool << ": " << name << ": reading stopped at line " << read.stopLine
                << ", whose first word names no entity kind; " << read.unreadLines
                << (read.unreadLines == 1 ? " line was" : " lines were") << " left unread\n";
    return ExitUnread;
}

int ReportUnread(const LoadedLevel& level, CommandStreams& streams) {
    return ReportUnread(*level.document, level.name, streams);
}

// Has two paths with different rules for a partly read level. With --output the unread check comes
// before the save, so nothing is replaced; without it the part that was read is printed first and
// the partial read is reported afterwards, through the message and status 3.
int Normalize(const Invocation& invocation, CommandStreams& streams) {
    LoadedLevel level;
    if (const int status = Load(invocation, streams, level); status != ExitOk) {
        return status;
    }
    if (const std::optional<std::string> output = invocation.Option("--output")) {
        // A level read only in part is not saved: the output keeps what it held.
        if (const int status = ReportUnread(level, streams); status != ExitOk) {
            streams.err << kTool << ": " << VisibleText(*output) << " was not written\n";
            return status;
        }
        if (!level.document->OnSaveDocument(*output)) {
            streams.err << kTool << ": cannot write " << VisibleText(*output) << ": "
                        << VisibleText(level.document->GetLastError()) << "\n";
            return ExitFailed;
        }
        return ExitOk;
    }
    // The level arrives in pieces. A string_view need not end in a null character, so each is
    // written by its size.
    level.document->Writer().Format([&streams](std::string_view piece) {
        streams.out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    const int status = CommandLine::FinishOutput(streams, kTool, ExitOk);
    // A failure to write the output wins over a partial read, and in that case the message about
    // unread lines is not printed either.
    return status != ExitOk ? status : ReportUnread(level, streams);
}

// Prints what was read even when reading stopped early; the status then tells a script that the
// array is incomplete.
int Info(const Invocation& invocation, CommandStreams& streams) {
    LoadedLevel level;
    if (const int status = Load(invocation, streams, level); status != ExitOk) {
        return status;
    }
    WriteLevelJson(*level.document, streams.out);
    const int status = CommandLine::FinishOutput(streams, kTool, ExitOk);
    return status != ExitOk ? status : ReportUnread(level, streams);
}

// Declared ahead because the handlers need the table to report usage errors, while the table needs
// the handlers' addresses.
const CommandLine& LevelToolCommands();

// An image written over a level would lose it: a name ending in ".kv", or a link to one.
bool NamesALevel(const std::string& path) {
    const auto isLevel = [](const std::string& name) {
        return name.size() >= 3 && name.compare(name.size() - 3, 3, ".kv") == 0;
    };
    std::error_code ignored;
    return isLevel(path) || isLevel(std::filesystem::weakly_canonical(path, ignored).string());
}

// ExitFailed, after saying so, when the image would go over a level; else ExitOk.
int RefuseImageOverLevel(const std::optional<std::string>& output, CommandStreams& streams) {
    if (output && *output != "-" && NamesALevel(*output)) {
        streams.err << kTool << ": will not write an image over a level: " << VisibleText(*output) << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

// "WxH" with both sides from 1 to kMaxImageSide.
bool ParseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x. For "640x480", x is 3 and the parts are "640" and "480". In
    // "640x480x2" the second part is "480x2", where parsing stops at the second x before the end
    // of the part, so the text is refused. On false, width may already have been overwritten.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    const auto side = [&](std::string_view part, int& out) {
        // from_chars takes no leading space or plus sign and fails on an empty part, so "x480" and
        // "640x" are refused. It does accept a minus sign, which the lower bound then catches, and
        // a number too large for int comes back as an error.
        const auto result = std::from_chars(part.data(), part.data() + part.size(), out);
        return result.ec == std::errc() && result.ptr == part.data() + part.size() && out >= 1 &&
               out <= kMaxImageSide;
    };
    const std::string_view all(text);
    return side(all.substr(0, x), width) && side(all.substr(x + 1), height);
}

// "X,Y", two finite numbers.
bool ParseCentre(const std::string& text, Vector3& centre) {
    // "1.5,-20" gives x = 1.5 and y = -20; centre.z is left alone. A second comma stays in the
    // second part, where it stops the number early and makes the text invalid.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    const auto number = [&](std::string_view part, double& out) {
        const auto result = std::from_chars(part.data(), part.data() + part.size(), out);
        // from_chars reads "inf" and "nan" as valid doubles, so the finite test is needed to keep
        // them out of the view's position.
        return result.ec == std::errc() && result.ptr == part.data() + part.size() && std::isfinite(out);
    };
    const std::string_view all(text);
    return number(all.substr(0, comma), centre.x) && number(all.substr(comma + 1), centre.y);
}

// Writes the bytes into the pipe or device at path; false with the reason when any step fails, closing
// included.
bool WriteInto(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t count = write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            error = std::strerror(count < 0 ? errno : EIO);
            close(fd);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    if (close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

// Draws the level and writes the PNG image to output ("-": standard output); the status of it.
int WriteImage(CdocMain& document, const LevelImageOptions& options, const std::string& output,
               CommandStreams& streams) {
    std::string error;
    QImage image;
    switch (RenderLevelImage(document, options, image, error)) {
    case LevelImageResult::Drawn:
        break;
    case LevelImageResult::NoGl:
        streams.err << kTool << ": no OpenGL to render with: " << error << "\n";
        return ExitNoGl;
    case LevelImageResult::NoMemory:
        streams.err << kTool << ": cannot write " << VisibleText(output) << ": " << error << "\n";
        return ExitFailed;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        streams.err << kTool << ": cannot write " << VisibleText(output) << ": the image cannot be encoded\n";
        return ExitFailed;
    }
    if (output == "-") {
        streams.out.write(bytes.constData(), bytes.size());
        if (const int status = CommandLine::FinishOutput(streams, kTool, ExitOk); status != ExitOk) {
            return status;
        }
        return ExitOk;
    }
    const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::string saveError;
    // A file is replaced only once the new one is complete, so a full disk leaves the old image as it
    // was; a pipe or a device (/dev/stdout) cannot be replaced and is written into.
    struct stat info {};
    const bool special = stat(output.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
    if (special ? !WriteInto(output, data, saveError)
                : !LevelWriter::SaveText(output, data, saveError, false)) {
        streams.err << kTool << ": cannot write " << VisibleText(output) << ": " << VisibleText(saveError)
                    << "\n";
        return ExitFailed;
    }
    return ExitOk;
}

// A zoom within the editor view's range.
bool ParseZoom(const std::string& text, double& zoom) {
    // The range test also disposes of special values: a NaN fails both comparisons and infinity
    // exceeds the maximum, so no separate finite test is needed as in ParseCentre.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), zoom);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() &&
           zoom >= ViewCamera::kMinZoom && zoom <= ViewCamera::kMaxZoom;
}

int Render(const Invocation& invocation, CommandStreams& streams) {
    const CommandLine& commands = LevelToolCommands();
    LevelImageOptions options;
    // Required, so given, and never empty.
    const std::optional<std::string> output = invocation.Option("--output");
    if (const auto size = invocation.Option("--size");
        size && !ParseSize(*size, options.width, options.height)) {
        return commands.UsageError(streams, "--size needs WxH, two whole numbers from 1 to " +
                                                std::to_string(kMaxImageSide) + ", not '" + *size + "'");
    }
    const std::optional<std::string> centre = invocation.Option("--centre");
    if (centre && !ParseCentre(*centre, options.centre)) {
        return commands.UsageError(streams, "--centre needs X,Y, two numbers, not '" + *centre + "'");
    }
    const std::optional<std::string> zoom = invocation.Option("--zoom");
    if (zoom && !ParseZoom(*zoom, options.zoom)) {
        return commands.UsageError(streams, "--zoom needs a number from 0.0001 to 256, not '" + *zoom + "'");
    }
    options.fit = invocation.Option("--fit").has_value();
    if (options.fit && centre) {
        return commands.UsageError(streams, "--fit and --centre cannot be given together");
    }
    if (options.fit && zoom) {
        return commands.UsageError(streams, "--fit and --zoom cannot be given together");
    }
    options.grid = !options.fit && !invocation.Option("--no-grid");
    if (const int status = RefuseImageOverLevel(output, streams); status != ExitOk) {
        return status;
    }

    LoadedLevel level;
    if (const int status = Load(invocation, streams, level); status != ExitOk) {
        return status;
    }
    if (const int status = WriteImage(*level.document, options, *output, streams); status != ExitOk) {
        return status;
    }
    return ReportUnread(level, streams);
}

// Levels that a command compares, loaded in one editor so that they share its textures.
struct LoadedLevels {
    // Declared first so that it is destroyed last, after the documents that it made.
    HeadlessEditor editor;
    std::vector<std::unique_ptr<CdocMain>> documents;
    std::vector<std::string> names;

    std::vector<std::unique_ptr<Entity>> merged; // what merge made of them

    ~LoadedLevels() {
        for (std::unique_ptr<CdocMain>& document : documents) {
            Keep(document);
        }
        Keep(merged);
    }
};

// Loads every operand; at most one may be "-". Texture words are compared as words, so a folder
// without the textures (a repository) is no reason to say anything of them.
int LoadAll(const std::vector<std::string>& operands, CommandStreams& streams, LoadedLevels& levels) {
    for (std::size_t i = 0; i < operands.size(); ++i) {
        levels.documents.push_back(levels.editor.NewDocument());
        levels.names.emplace_back();
    }
    // Regular files are read side by side: one level's reading leaves most cores idle. Anything else
    // (standard input, a pipe that may never open) is read in turn, as far as the first that fails.
    const bool together = std::all_of(operands.begin(), operands.end(), [](const std::string& operand) {
        struct stat status {};
        return operand != "-" && ::stat(operand.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    });
    if (!together) {
        for (std::size_t i = 0; i < operands.size(); ++i) {
            if (const int status =
                    LoadLevel(operands[i], streams, *levels.documents[i], levels.names[i], false);
                status != ExitOk) {
                return status;
            }
        }
        return ExitOk;
    }
    // Each says what it has to say into a text of its own, given out in the operands' order.
    std::vector<std::ostringstream> said(operands.size());
    std::vector<int> statuses(operands.size(), ExitOk);
    ThreadPool::Shared().ForEach(operands.size(), [&](std::size_t i) {
        CommandStreams own{streams.in, said[i], said[i]};
        statuses[i] = LoadLevel(operands[i], own, *levels.documents[i], levels.names[i], false);
    });
    for (std::size_t i = 0; i < operands.size(); ++i) {
        streams.err << said[i].str();
        if (statuses[i] != ExitOk) {
            return statuses[i];
        }
    }
    return ExitOk;
}

// ExitUnread when reading any of the levels stopped early, after saying so of each.
int ReportAllUnread(const LoadedLevels& levels, CommandStreams& streams) {
    int status = ExitOk;
    for (std::size_t i = 0; i < levels.documents.size(); ++i) {
        // Does not stop at the first partial level, so that each one gets its message. Taking the
        // larger value works because ExitUnread is greater than ExitOk.
        status = std::max(status, ReportUnread(*levels.documents[i], levels.names[i], streams));
    }
    return status;
}

int MoreThanOneStandardInput(CommandStreams& streams) {
    return LevelToolCommands().UsageError(streams, "only one operand may be - (standard input)",
                                          kDiffUsageStatus);
}

// Standard input can be read through only once: a second "-" would find it at its end and load an
// empty copy, which would look like a level with everything removed.
bool TwoStandardInputs(const Invocation& invocation) {
    return std::count(invocation.operands.begin(), invocation.operands.end(), "-") > 1;
}

int Diff(const Invocation& invocation, CommandStreams& streams) {
    const CommandLine& commands = LevelToolCommands();
    if (TwoStandardInputs(invocation)) {
        return MoreThanOneStandardInput(streams);
    }
    const std::optional<std::string> png = invocation.Option("--png");
    LevelImageOptions imageOptions;
    if (const auto size = invocation.Option("--size")) {
        if (!png) {
            return commands.UsageError(streams, "--size needs --png", kDiffUsageStatus);
        }
        if (!ParseSize(*size, imageOptions.width, imageOptions.height)) {
            return commands.UsageError(streams,
                                       "--size needs WxH, two whole numbers from 1 to " +
                                           std::to_string(kMaxImageSide) + ", not '" + *size + "'",
                                       kDiffUsageStatus);
        }
    }
    if (const int status = RefuseImageOverLevel(png, streams); status != ExitOk) {
        return status;
    }
    LoadedLevels levels;
    if (const int status = LoadAll(invocation.operands, streams, levels); status != ExitOk) {
        return status;
    }
    const CdocMain& oldLevel = *levels.documents[0];
    CdocMain& newLevel = *levels.documents[1];
    const TextureLibrary& library = newLevel.Library();
    LevelMatch match = MatchLevels(oldLevel.Entities(), newLevel.Entities(), library);
    std::vector<EntityDifference> differences =
        DiffLevels(oldLevel.Entities(), newLevel.Entities(), match, library);
    const bool equal = differences.empty();
    if (invocation.Option("--json")) {
        WriteDiffJson(differences, library, streams.out);
    } else {
        WriteDiffText(differences, library, streams.out);
    }
    if (const int status = CommandLine::FinishOutput(streams, kTool, ExitOk); status != ExitOk) {
        return status;
    }
    if (png) {
        const LevelImageOptions options = DiffImageOptions(differences, imageOptions);
        // The image needs only its marks: the rest goes before drawing takes its memory, and so does
        // what the matching left free in the heaps.
        match = LevelMatch();
        std::vector<EntityDifference>().swap(differences);
        malloc_trim(0);
        if (const int status = WriteImage(newLevel, options, *png, streams); status != ExitOk) {
            return status;
        }
    }
    if (const int status = ReportAllUnread(levels, streams); status != ExitOk) {
        return status;
    }
    return equal ? ExitOk : ExitDiffer;
}

// The conflicts' two versions, named as the merged level names them when it is opened: from the top
// down, each kind counted on its own.
std::vector<std::string> ConflictNames(const std::vector<MergeConflict>& conflicts,
                                       const std::vector<const Entity*>& merged) {
    std::vector<std::string> texts;
    if (conflicts.empty()) {
        return texts;
    }
    std::vector<int> ofKind(merged.size());
    std::map<std::string_view, int> counts;
    for (std::size_t position = 0; position < merged.size(); ++position) {
        ofKind[position] = ++counts[merged[position]->GetClassName()];
    }
    const auto name = [&](int position) {
        return NameNumberIndex::FormatName(merged[static_cast<std::size_t>(position)]->GetClassName(),
                                           ofKind[static_cast<std::size_t>(position)]);
    };
    for (const MergeConflict& c : conflicts) {
        std::string text =
            c.oursPosition >= 0 ? name(c.oursPosition) + " (ours)" : std::string("removed in ours");
        text += c.theirsPosition >= 0 ? ", " + name(c.theirsPosition) + " (theirs)"
                                      : std::string(", removed in theirs");
        texts.push_back(std::move(text));
    }
    return texts;
}

int Merge(const Invocation& invocation, CommandStreams& streams) {
    if (TwoStandardInputs(invocation)) {
        return MoreThanOneStandardInput(streams);
    }
    const std::optional<std::string> given = invocation.Option("--output");
    const std::string output = given.value_or(invocation.operands[1]);
    if (output == "-") {
        return LevelToolCommands().UsageError(
            streams,
            given ? "merge saves a file, not standard output: give -o a file name"
                  : "merge writes a file: give -o OUT when OURS is -",
            kDiffUsageStatus);
    }
    LoadedLevels levels;
    if (const int status = LoadAll(invocation.operands, streams, levels); status != ExitOk) {
        streams.err << kTool << ": " << VisibleText(output) << " was not written\n";
        return status;
    }
    // A level read only in part would lose its unread lines: nothing is written.
    if (const int status = ReportAllUnread(levels, streams); status != ExitOk) {
        streams.err << kTool << ": " << VisibleText(output) << " was not written\n";
        return status;
    }
    const TextureLibrary& library = levels.documents[0]->Library();
    const LevelMergeResult merged =
        MergeLevels(levels.documents[0]->Entities(), levels.documents[1]->Entities(),
                    levels.documents[2]->Entities(), library);
    // An entity taken whole is written as it stands; the others are made anew.
    std::vector<const Entity*> written(merged.entities.size());
    std::vector<std::unique_ptr<Entity>>& built = levels.merged;
    built.resize(merged.entities.size());
    // Many small allocations and revisions on every thread, as in reading a level.
    const ThreadPool::LargeHeaps heaps;
    ThreadPool::Shared().ForEach((built.size() + 4095) / 4096, [&](std::size_t run) {
        const Entity::RevisionBlock revisions;
        for (std::size_t k = run * 4096; k < std::min(built.size(), (run + 1) * 4096); ++k) {
            written[k] = merged.entities[k].Whole();
            if (!written[k]) {
                built[k] = merged.entities[k].Build();
                written[k] = built[k].get();
            }
        }
    });
    std::string error;
    if (!LevelWriter(library, written.size(), [&](std::size_t position) -> const Entity& {
             return *written[position];
         }).SaveFile(output, error)) {
        streams.err << kTool << ": cannot write " << VisibleText(output) << ": " << VisibleText(error)
                    << "\n";
        return ExitFailed;
    }
    const std::vector<std::string> names = ConflictNames(merged.conflicts, written);
    for (std::size_t c = 0; c < merged.conflicts.size(); ++c) {
        streams.err << kTool << ": conflict: " << names[c] << ": " << merged.conflicts[c].what << "\n";
    }
    return merged.conflicts.empty() ? ExitOk : ExitConflicts;
}

// The absolute path of this program, which the git drivers call.
std::string ToolPath() {
    // readlink adds no null character and cuts a long path without an error, so a result that
    // fills the buffer may be incomplete. A length of 4095 is accepted; 4096, like an error, falls
    // back to the bare tool name, which then has to be found through PATH.
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    return length > 0 && static_cast<std::size_t>(length) < buffer.size()
               ? std::string(buffer.data(), static_cast<std::size_t>(length))
               : std::string(kTool);
}

// The folder is optional and defaults to the current one. The changes are printed before the
// outcome is looked at, so that after a failure halfway the user still sees what was already
// altered.
int SetUpGit(const Invocation& invocation, CommandStreams& streams) {
    const std::string folder = invocation.operands.empty() ? "." : invocation.operands.front();
    std::vector<std::string> changes;
    std::string error;
    const bool done = GitSetup(ToolPath()).Run(folder, changes, error);
    for (const std::string& change : changes) {
        streams.out << change << "\n";
    }
    if (!done) {
        streams.err << kTool << ": cannot set up git in " << VisibleText(folder) << ": " << VisibleText(error)
                    << "\n";
        // Called to finish the list of changes on standard output; its status is dropped because
        // the command has already failed.
        CommandLine::FinishOutput(streams, kTool, ExitOk);
        return ExitFailed;
    }
    return CommandLine::FinishOutput(streams, kTool, ExitOk);
}

// How the commands kept in files of their own open levels and report.
LevelToolAccess Access() {
    return {[](const std::string& operand, CommandStreams& streams, CdocMain& document, std::string& name) {
                return LoadLevel(operand, streams, document, name);
            },
            [](const CdocMain& document, const std::string& name, CommandStreams& streams) {
                return ReportUnread(document, name, streams);
            },
            [](CommandStreams& streams, const std::string& message) {
                return LevelToolCommands().UsageError(streams, message);
            }};
}

// The commands of the tool. Each loads its level with Load, writes its output, and ends with
// CommandLine::FinishOutput and ReportUnread, so that every command reports failures alike;
// CommandLine gives them the same argument rules and help.
const CommandLine& LevelToolCommands() {
    static const CommandLine commands(
        std::string(kTool), MARVANE_VERSION, std::string(kAbout), std::string(kExitStatuses),
        {
            {"normalize",
             "FILE",
             "print exactly the bytes that saving the level would write",
             "Prints exactly the bytes that saving the level would write. With -o, saves the level\n"
             "as the editor's Save does instead: the new file replaces OUT only once it is complete,\n"
             "and OUT keeps its permissions; OUT may be FILE. When reading stopped early (status 3),\n"
             "OUT is left as it was.\n",
             {{"-o", "--output", "OUT", "save the level to OUT instead of printing it"}},
             Normalize},
            {"info",
             "FILE",
             "print the level as JSON, list position 0 (the top) first",
             "Prints the loaded level as a JSON array, list position 0 (the top of the drawing\n"
             "order) first; the README describes its fields.\n",
             {},
             Info},
            {"render",
             "FILE",
             "draw the level as the editor's view shows it, into a PNG image",
             "Draws the level headless (no X server) with the editor's own drawing code: the view's\n"
             "background, the grid at step 25 and the entities in drawing order, without markers,\n"
             "as an 8-bit RGB PNG image. The view is 1280x1024 pixels centred on the level origin,\n"
             "one level unit a pixel; --centre moves its centre, --zoom draws Z pixels a level unit\n"
             "as the editor's zoomed view does (grid lines closer than 8 pixels thinned out), --fit\n"
             "shows the whole level instead (the entities' extents, roads' widths included, at one\n"
             "scale, line widths still in pixels, no grid). OUT may be - for standard output.\n"
             "When reading stopped early (status 3) the image of what was read is still written.\n",
             {{"-o", "--output", "OUT", "the PNG image to write", true},
              {"", "--size", "WxH", "the image size in pixels (default 1280x1024)"},
              {"", "--centre", "X,Y", "the level position at the centre of the image (default 0,0)"},
              {"", "--zoom", "Z", "pixels per level unit, from 0.0001 to 256 (default 1)"},
              {"", "--fit", "", "fit the whole level into the image (not with --centre or --zoom)"},
              {"", "--no-grid", "", "leave out the grid"}},
             Render},
            {"diff",
             "OLD NEW",
             "print what changed from one level to another, entity by entity",
             "Prints one line per difference between the levels, in the new level's drawing order\n"
             "(removed entities where they stood): added and removed entities, changed ones with what\n"
             "changed, and entities that only moved in the drawing order. Entities are matched by\n"
             "content, as the README describes, and named as the editor names them in each level.\n"
             "Prints nothing when the levels are equal as levels, whatever their bytes. --png draws\n"
             "the new level fitted to the changed area: removed entities outlined in red, added ones\n"
             "in green, changed ones in yellow over their old shape in a thin dimmed outline.\n"
             "Exit status 0 when equal, 1 when they differ, 2 for a usage error or trouble.\n",
             {{"", "--json", "", "print the differences as one JSON document"},
              {"", "--png", "OUT.png", "also draw the differences into a PNG image"},
              {"", "--size", "WxH", "the image size in pixels (default 1280x1024)"}},
             Diff,
             kDiffUsageStatus},
            {"merge",
             "BASE OURS THEIRS",
             "merge the changes of two levels made from one base",
             "Merges the changes from BASE to THEIRS into those from BASE to OURS and saves the\n"
             "result to OUT (by default OURS, as git's merge driver expects) as the editor's Save\n"
             "does. Where both sides changed the same thing differently, both versions are kept,\n"
             "ours directly above theirs in the drawing order, and each conflict is listed on\n"
             "standard error, each version named as the merged level names it. Exit status 0 when\n"
             "clean, 1 with conflicts, 2 for a usage error or trouble (then OUT is left as it was).\n",
             {{"-o", "--output", "OUT", "save the merged level to OUT instead of OURS"}},
             Merge,
             kDiffUsageStatus},
            {"git-setup",
             "[DIR]",
             "set up the git repository of DIR to diff and merge levels with this tool",
             "Adds the line '*.kv -text diff=marvane merge=marvane' to the .gitattributes of the git\n"
             "work tree that holds DIR (default the current folder) unless it is there, and the\n"
             "diff.marvane and merge.marvane drivers, calling this program by its absolute path, to\n"
             "the repository's own config, so that git diff and git merge use diff and merge; git\n"
             "log -p and git show use them only with --ext-diff. Prints what it changed. A\n"
             ".gitattributes that is a symbolic link is not changed.\n",
             {},
             SetUpGit},
            LevelCheckCommand(Access()),
            LevelRoadsCommand(Access()),
        });
    return commands;
}

} // namespace

std::string LevelToolManPage() {
    return CommandLineDocs::ManPage(
        LevelToolCommands(), "read, normalise and draw Marvane level files as the editor does",
        {{"EXAMPLES",
          {{"marvane-level normalize town.kv -o town.kv", "Saves the level in place as the editor would."},
           {"marvane-level info - < town.kv", "Prints the level read from standard input as JSON."},
           {"marvane-level render town.kv -o town.png --fit --size 640x480",
            "Draws the whole level into a 640 by 480 image."},
           {"marvane-level diff old.kv town.kv",
            "Prints what changed from old.kv to town.kv, entity by entity;\n"
            "exits with 1 when they differ, 2 for a usage error."},
           {"marvane-level git-setup",
            "In a git work tree: git diff and git merge then use diff and merge for .kv files;\n"
            "git log -p and git show use them only when given --ext-diff (git runs a diff command\n"
            "for those two only when asked)."},
           {"marvane-level check --fail-on warning levels/*.kv",
            "Lists what the checks find in every level and exits with 1 when there is a warning or an "
            "error."},
           {"marvane-level roads --gap 0.5 town.kv",
            "Lists where the roads meet end to end, and the ends less than half a unit apart."}}},
         {"FILES",
          {{"textures/", "Every file of the textures folder of the working directory is a texture a level\n"
                         "can name. When the working directory has no textures folder, the installed one\n"
                         "is used: ../share/marvane/textures beside the program,\n"
                         "/usr/share/marvane/textures for /usr/bin/marvane-level."}}},
         {"SEE ALSO",
          {{"",
            "marvane(1). The fields of the info JSON are described in /usr/share/doc/marvane/README.md."}}}});
}

// Works from the same table, so a new command or option is passed on to the completion without an
// edit here.
std::string LevelToolBashCompletion() {
    return CommandLineDocs::BashCompletion(LevelToolCommands());
}

void KeepLevelsUntilExit() {
    keepLevels.store(true);
}

// The streams are passed in by the caller rather than taken from the global ones, so the tool can
// be run inside another program with its input and output captured. They are held by reference and
// must outlive the call. The return value is the exit status.
int RunLevelTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    CommandStreams streams{in, out, err};
    return LevelToolCommands().Run(arguments, streams);
}
