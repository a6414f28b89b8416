#include "LevelTool.h"

#include "CommandLine.h"
#include "Entity.h"
#include "HeadlessEditor.h"
#include "LevelImage.h"
#include "LevelWriter.h"
#include "TextureLibrary.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <istream>
#include <optional>
#include <ostream>
#include <sys/mman.h>
#include <unistd.h>

#include <QBuffer>

namespace {

// The length of the UTF-8 sequence that starts text, or 0 when it does not start with a valid one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    // No overlong forms, no surrogates, nothing beyond U+10FFFF.
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) > 0x9F) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) > 0x8F)) {
        return 0;
    }
    return length;
}

// A JSON string. Valid UTF-8 passes as it is; other bytes (file names may hold any) stand as the
// code points 0x80..0xFF, so that nothing is lost.
void WriteString(std::ostream& out, std::string_view text) {
    static const char* hex = "0123456789abcdef";
    out << '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text.front());
        const std::size_t length = c >= 0x80 ? Utf8SequenceLength(text) : 1;
        if (c == '"' || c == '\\') {
            out << '\\' << c;
        } else if (c < 0x20 || c == 0x7f || length == 0) {
            out << "\\u00" << hex[c >> 4] << hex[c & 15];
        } else {
            out.write(text.data(), static_cast<std::streamsize>(length));
            text.remove_prefix(length);
            continue;
        }
        text.remove_prefix(1);
    }
    out << '"';
}

// The shortest form that reads back to the same double; JSON has no NaN or infinity, so those
// are written as the strings JavaScript uses for them.
void WriteNumber(std::ostream& out, double value) {
    if (std::isnan(value)) {
        out << "\"NaN\"";
    } else if (std::isinf(value)) {
        out << (value > 0 ? "\"Infinity\"" : "\"-Infinity\"");
    } else {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.write(buffer, result.ptr - buffer);
    }
}

void WritePoint(std::ostream& out, const Vector3& p) {
    out << '[';
    WriteNumber(out, p.x);
    out << ", ";
    WriteNumber(out, p.y);
    out << ']';
}

} // namespace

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
        WriteString(out, e.GetClassName());
        out << ", \"name\": ";
        WriteString(out, e.GetName());
        out << ", \"number\": " << e.GetNumber() << ", \"colour\": [";
        const Vector3 colour = e.GetColour();
        WriteNumber(out, colour.x);
        out << ", ";
        WriteNumber(out, colour.y);
        out << ", ";
        WriteNumber(out, colour.z);
        out << "], \"width\": ";
        WriteNumber(out, e.GetWidth());
        out << ", \"pivot\": ";
        WritePoint(out, e.GetPivot());
        out << ", \"points\": [";
        for (int p = 0; p < e.GetPointCount(); ++p) {
            out << (p ? ", " : "");
            WritePoint(out, e.GetPoint(p));
        }
        out << "], \"texture\": ";
        if (const TextureBinding* binding = e.GetTexture()) {
            out << "{\"name\": ";
            const std::string name = document.Library().GetTextureName(binding->texture, true);
            if (binding->texture && !name.empty()) {
                WriteString(out, name);
            } else {
                out << "null";
            }
            out << ", \"enabled\": " << (binding->enabled ? "true" : "false") << ", \"scale\": ";
            WriteNumber(out, binding->scale);
            out << '}';
        } else {
            out << "null";
        }
        out << '}' << (i + 1 < entities.size() ? ",\n" : "\n");
    }
    out << "]\n";
}

namespace {

constexpr std::string_view kTool = "marvane-level";

// Reading stopped at a line whose first word names no entity kind.
constexpr int ExitUnread = 3;
// render found no OpenGL to draw with.
constexpr int ExitNoGl = 4;
// The largest image side render draws.
constexpr int kMaxImageSide = 16384;

constexpr std::string_view kAbout =
    "Reads a Marvane level (.kv) as the editor does. FILE may be - for standard input.\n"
    "Textures are looked up in the textures folder of the working directory.\n";

constexpr std::string_view kExitStatuses =
    "Exit status: 0 success, 1 usage error, 2 the file cannot be read or the output\n"
    "cannot be written, 3 reading stopped at a line that names no entity kind (render still\n"
    "writes the image of what was read), 4 no OpenGL is available to render with.\n";

// An open level and the name that messages give its file.
struct LoadedLevel {
    HeadlessEditor editor;
    std::unique_ptr<CdocMain> document = editor.NewDocument();
    std::string name;
};

// A file that holds what was read from a stream, opened by path like any level file, so that
// standard input goes through the same reading as a file on disk.
class StreamCopy {
public:
    ~StreamCopy() {
        if (fd >= 0) {
            close(fd);
        }
    }
    // False with errno set when the copy cannot be made.
    bool Copy(std::istream& in) {
        fd = memfd_create("standard-input", MFD_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        std::vector<char> block(1 << 16);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            const char* data = block.data();
            std::size_t size = static_cast<std::size_t>(in.gcount());
            while (size > 0) {
                const ssize_t written = write(fd, data, size);
                if (written < 0 && errno == EINTR) {
                    continue;
                }
                if (written < 0) {
                    return false;
                }
                data += written;
                size -= static_cast<std::size_t>(written);
            }
        }
        if (in.bad()) {
            errno = EIO;
            return false;
        }
        return true;
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }

private:
    int fd = -1;
};

// Opens the level named by the command's operand ("-": standard input). On failure says why and
// returns ExitFailed; else ExitOk.
int Load(const Invocation& invocation, CommandStreams& streams, LoadedLevel& level) {
    const std::string& operand = invocation.operands.front();
    StreamCopy input;
    std::string path = operand;
    level.name = operand;
    if (operand == "-") {
        level.name = "standard input";
        if (!input.Copy(streams.in)) {
            streams.err << kTool << ": cannot read standard input: " << std::strerror(errno) << "\n";
            return ExitFailed;
        }
        path = input.Path();
    }
    if (!level.document->OnOpenDocument(path)) {
        streams.err << kTool << ": cannot read " << level.name << ": " << level.document->GetLastError()
                    << "\n";
        return ExitFailed;
    }
    if (const auto& missing = level.document->GetMissingTextureWords(); !missing.empty()) {
        streams.err << kTool << ": " << level.name << ": not in the textures folder, kept as written:";
        for (const std::string& word : missing) {
            streams.err << ' ' << word;
        }
        streams.err << "\n";
    }
    return ExitOk;
}

// ExitUnread, after saying where, when reading stopped early; else ExitOk.
int ReportUnread(const LoadedLevel& level, CommandStreams& streams) {
    const LevelReadResult& read = level.document->GetLastReadResult();
    if (read.unreadLines == 0) {
        return ExitOk;
    }
    streams.err << kTool << ": " << level.name << ": reading stopped at line " << read.stopLine
                << ", whose first word names no entity kind; " << read.unreadLines
                << (read.unreadLines == 1 ? " line was" : " lines were") << " left unread\n";
    return ExitUnread;
}

int Normalize(const Invocation& invocation, CommandStreams& streams) {
    LoadedLevel level;
    if (const int status = Load(invocation, streams, level); status != ExitOk) {
        return status;
    }
    if (const std::optional<std::string> output = invocation.Option("--output")) {
        // A level read only in part is not saved: the output keeps what it held.
        if (const int status = ReportUnread(level, streams); status != ExitOk) {
            streams.err << kTool << ": " << *output << " was not written\n";
            return status;
        }
        if (!level.document->OnSaveDocument(*output)) {
            streams.err << kTool << ": cannot write " << *output << ": " << level.document->GetLastError()
                        << "\n";
            return ExitFailed;
        }
        return ExitOk;
    }
    level.document->Writer().Format([&streams](std::string_view piece) {
        streams.out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
    const int status = CommandLine::FinishOutput(streams, kTool, ExitOk);
    return status != ExitOk ? status : ReportUnread(level, streams);
}

int Info(const Invocation& invocation, CommandStreams& streams) {
    LoadedLevel level;
    if (const int status = Load(invocation, streams, level); status != ExitOk) {
        return status;
    }
    WriteLevelJson(*level.document, streams.out);
    const int status = CommandLine::FinishOutput(streams, kTool, ExitOk);
    return status != ExitOk ? status : ReportUnread(level, streams);
}

const CommandLine& LevelToolCommands();

// Writes the bytes to the file at path, created or truncated; false with errno set when any step fails,
// closing included, since a small file may only reach the disk then.
bool WriteWholeFile(const std::string& path, const char* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return close(fd) == 0;
}

// "WxH" with both sides from 1 to kMaxImageSide.
bool ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    const auto side = [&](std::string_view part, int& out) {
        const auto result = std::from_chars(part.data(), part.data() + part.size(), out);
        return result.ec == std::errc() && result.ptr == part.data() + part.size() && out >= 1 &&
               out <= kMaxImageSide;
    };
    const std::string_view all(text);
    return side(all.substr(0, x), width) && side(all.substr(x + 1), height);
}

// "X,Y", two finite numbers.
bool ParseCentre(const std::string& text, Vector3& centre) {
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos) {
        return false;
    }
    const auto number = [&](std::string_view part, double& out) {
        const auto result = std::from_chars(part.data(), part.data() + part.size(), out);
        return result.ec == std::errc() && result.ptr == part.data() + part.size() && std::isfinite(out);
    };
    const std::string_view all(text);
    return number(all.substr(0, comma), centre.x) && number(all.substr(comma + 1), centre.y);
}

// A zoom within the editor view's range.
bool ParseZoom(const std::string& text, double& zoom) {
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

    LoadedLevel level;
    if (const int status = Load(invocation, streams, level); status != ExitOk) {
        return status;
    }
    std::string error;
    QImage image;
    switch (RenderLevelImage(*level.document, options, image, error)) {
    case LevelImageResult::Drawn:
        break;
    case LevelImageResult::NoGl:
        streams.err << kTool << ": no OpenGL to render with: " << error << "\n";
        return ExitNoGl;
    case LevelImageResult::NoMemory:
        streams.err << kTool << ": cannot write " << *output << ": " << error << "\n";
        return ExitFailed;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        streams.err << kTool << ": cannot write " << *output << ": the image cannot be encoded\n";
        return ExitFailed;
    }
    if (*output == "-") {
        streams.out.write(bytes.constData(), bytes.size());
        if (const int status = CommandLine::FinishOutput(streams, kTool, ExitOk); status != ExitOk) {
            return status;
        }
    } else if (!WriteWholeFile(*output, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        streams.err << kTool << ": cannot write " << *output << ": " << std::strerror(errno) << "\n";
        return ExitFailed;
    }
    return ReportUnread(level, streams);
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
             "scale, line widths still in pixels, no grid). OUT may be - for standard output. When reading "
             "stopped\n"
             "early (status 3) the image of what was read is still written.\n",
             {{"-o", "--output", "OUT", "the PNG image to write", true},
              {"", "--size", "WxH", "the image size in pixels (default 1280x1024)"},
              {"", "--centre", "X,Y", "the level position at the centre of the image (default 0,0)"},
              {"", "--zoom", "Z", "pixels per level unit, from 0.0001 to 256 (default 1)"},
              {"", "--fit", "", "fit the whole level into the image (not with --centre or --zoom)"},
              {"", "--no-grid", "", "leave out the grid"}},
             Render},
        });
    return commands;
}

} // namespace

int RunLevelTool(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                 std::ostream& err) {
    CommandStreams streams{in, out, err};
    return LevelToolCommands().Run(arguments, streams);
}
