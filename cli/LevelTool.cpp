#include "LevelTool.h"

#include "Entity.h"
#include "HeadlessEditor.h"
#include "LevelWriter.h"
#include "TextureLibrary.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>

namespace {

constexpr const char* kUsage =
    "Usage: marvane-level normalize FILE\n"
    "       marvane-level info FILE\n"
    "\n"
    "Reads a Marvane level (.kv) as the editor does. Textures are looked up in the\n"
    "textures folder of the working directory.\n"
    "\n"
    "  normalize  print exactly the bytes that saving the level would write\n"
    "  info       print the level as JSON, list position 0 (the top) first\n"
    "\n"
    "Exit status: 0 success, 1 usage error, 2 the file cannot be read or the output\n"
    "cannot be written, "
    "3 reading stopped at a line that names no entity kind.\n";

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

int RunLevelTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << kUsage;
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << "marvane-level " MARVANE_VERSION "\n";
        return 0;
    }
    if (arguments.size() != 2 || (arguments[0] != "normalize" && arguments[0] != "info")) {
        err << kUsage;
        return 1;
    }
    const std::string& command = arguments[0];
    const std::string& path = arguments[1];

    HeadlessEditor editor;
    const std::unique_ptr<CdocMain> loaded = editor.NewDocument();
    CdocMain& document = *loaded;
    if (!document.OnOpenDocument(path)) {
        err << "marvane-level: cannot read " << path << ": " << document.GetLastError() << "\n";
        return 2;
    }
    errno = 0;
    if (command == "normalize") {
        document.Writer().Format([&out](std::string_view piece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        });
    } else {
        WriteLevelJson(document, out);
    }
    out.flush();
    if (!out) {
        err << "marvane-level: cannot write the output: " << (errno ? std::strerror(errno) : "write error")
            << "\n";
        return 2;
    }
    const LevelReadResult& read = document.GetLastReadResult();
    if (read.unreadLines > 0) {
        err << "marvane-level: " << path << ": reading stopped at line " << read.stopLine
            << ", whose first word names no entity kind; " << read.unreadLines
            << (read.unreadLines == 1 ? " line was" : " lines were") << " left unread\n";
        return 3;
    }
    return 0;
}
