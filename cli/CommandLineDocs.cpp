#include "CommandLineDocs.h"

#include <algorithm>

#include <cctype>

namespace CommandLineDocs {

namespace {

// Every hyphen a minus sign: for names and flags, which are typed as they are shown.
std::string RoffName(std::string_view name) {
    // A backslash becomes \e, since roff would take a bare one as the start of an escape.
    std::string out;
    for (char c : name) {
        out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
    }
    return out;
}

std::string Bold(std::string_view text) {
    return "\\fB" + RoffName(text) + "\\fR";
}

std::string Italic(std::string_view text) {
    return "\\fI" + RoffName(text) + "\\fR";
}

std::string OptionFlags(const OptionSpec& option) {
    std::string flags;
    if (!option.shortFlag.empty()) {
        flags = Bold(option.shortFlag) + ", ";
    }
    flags += Bold(option.longFlag);
    if (!option.value.empty()) {
        flags += " " + Italic(option.value);
    }
    return flags;
}

// A synopsis with a hanging indent, optional options in brackets.
std::string Synopsis(const CommandLine& tool, const CommandSpec& command) {
    // .SY and .YS enclose one synopsis, and .OP prints its arguments in square brackets. value
    // carries its own leading space, which separates it from the flag or from .I: an optional "-o
    // OUT" gives ".OP \-o OUT", a required one ".B \-o" and then ".I OUT".
    std::string lines = ".SY " + RoffName(tool.Tool()) + "\n.B " + RoffName(command.name) + "\n";
    if (!command.operand.empty()) {
        lines += ".I " + RoffName(command.operand) + "\n";
    }
    for (const OptionSpec& option : command.options) {
        const std::string flag = RoffName(option.shortFlag.empty() ? option.longFlag : option.shortFlag);
        const std::string value = option.value.empty() ? "" : " " + RoffName(option.value);
        lines += option.required ? ".B " + flag + "\n" + (value.empty() ? "" : ".I" + value + "\n")
                                 : ".OP " + flag + value + "\n";
    }
    return lines + ".YS\n";
}

// An option value that names a file: OUT, FILE, OUT.png. Its extension, if any, goes to extension.
bool NamesFile(std::string_view value, std::string& extension) {
    // Only the part before the first dot is tested: "OUT.png" passes with "png", "WxH" fails. Any
    // upper-case word passes, "SIZE" too, so a value that is not a file needs some other character
    // in its name. On failure extension is left alone.
    const std::size_t dot = value.find('.');
    const std::string_view word = value.substr(0, dot);
    if (word.empty()) {
        return false;
    }
    for (char c : word) {
        if (!std::isupper(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    extension = dot == std::string_view::npos ? "" : std::string(value.substr(dot + 1));
    return true;
}

// The shell function's name for the tool: letters, digits and underscores.
std::string FunctionName(const std::string& tool) {
    // The leading underscore also keeps the name from starting with a digit; "level-tool" becomes
    // "_level_tool".
    std::string name = "_";
    for (char c : tool) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

} // namespace

std::string RoffText(std::string_view text) {
    std::string out;
    // lineStart tells whether the next character opens a line, wordStart whether a hyphen there
    // would begin an option.
    bool lineStart = true;
    bool wordStart = true;
    for (char c : text) {
        if (c == '\n') {
            // A newline at the start of a line means a blank line: "a", an empty line and "b" come
            // out as "a", ".PP" and "b".
            if (lineStart) {
                out += ".PP";
            }
            out += '\n';
            lineStart = wordStart = true;
            continue;
        }
        // Roff reads a line that starts with a dot or an apostrophe as a request; \& prints
        // nothing but takes that first place.
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && wordStart) {
            // A hyphen right after an option's hyphen still starts the option: "--fit".
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = false;
        // In "--fit" both hyphens are escaped, as the first leaves wordStart set; in "read-only"
        // the hyphen follows a letter and stays plain.
        wordStart = c == ' ' || c == '(' || c == '[' || c == '|' || c == '"' || (c == '-' && wordStart);
    }
    // The last line is closed only if still open, so text that already ends in a newline does not
    // gain a blank line.
    if (!lineStart) {
        out += '\n';
    }
    return out;
}

std::string ManPage(const CommandLine& tool, std::string_view summary, const std::vector<ManSection>& extra) {
    std::string upper;
    for (char c : tool.Tool()) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string page = ".TH " + RoffName(upper) + " 1 \"\" \"" + RoffName(tool.Tool()) + " " +
                       tool.Version() + "\" \"User Commands\"\n";
    // Ragged right: lines full of flags and paths read badly stretched.
    page += ".ad l\n";
    page += ".SH NAME\n" + RoffName(tool.Tool()) + " \\- " + RoffText(summary);
    page += ".SH SYNOPSIS\n";
    for (const CommandSpec& command : tool.Commands()) {
        page += Synopsis(tool, command);
    }
    const std::string name = RoffName(tool.Tool());
    page += ".SY " + name + "\n.I COMMAND\n.B \\-\\-help\n.YS\n";
    page += ".SY " + name + "\n.B \\-\\-help\n|\n.B \\-\\-version\n.YS\n";
    page += ".SH DESCRIPTION\n" + RoffText(tool.About());
    page += ".SH COMMANDS\n";
    for (const CommandSpec& command : tool.Commands()) {
        page += ".SS " + RoffName(command.name) + "\n" + Synopsis(tool, command) + ".PP\n" +
                RoffText(command.help);
        for (const OptionSpec& option : command.options) {
            page += ".TP\n" + OptionFlags(option) + "\n" + RoffText(option.help);
        }
    }
    // This fixed text describes what CommandLine::Run does, and status 2 is ExitFailed; a change
    // to either has to be repeated here by hand.
    page += ".SH \"COMMON OPTIONS\"\n"
            "Every command takes these, and follows the same rules.\n"
            ".TP\n" +
            Bold("-h") + ", " + Bold("--help") +
            "\n"
            "Anywhere after the command: show the command's help, whatever else the line holds.\n"
            "Alone: show the tool's help.\n"
            ".TP\n" +
            Bold("--version") + "\nShow the tool's name and version.\n.TP\n" + Bold("--") +
            "\nEnd the options: what follows is an operand, even when it starts with a hyphen.\n"
            ".PP\n"
            "A usage error names the mistake, then shows the short usage.\n"
            "Output that cannot be written, help and version included, gives status 2.\n";
    // The heading already says what the text's own label would.
    std::string statuses = tool.ExitStatuses();
    // rfind with position 0 can match only at the very start, so the same words further on are
    // kept.
    if (constexpr std::string_view label = "Exit status: "; statuses.rfind(label, 0) == 0) {
        statuses.erase(0, label.size());
    }
    page += ".SH \"EXIT STATUS\"\n" + RoffText(statuses);
    for (const ManSection& section : extra) {
        page += ".SH \"" + section.heading + "\"\n";
        for (const ManSection::Entry& entry : section.entries) {
            page += (entry.term.empty() ? ".PP\n" : ".TP\n" + Bold(entry.term) + "\n") + RoffText(entry.text);
        }
    }
    return page;
}

std::string BashCompletion(const CommandLine& tool) {
    const std::string function = FunctionName(tool.Tool());
    std::string commands;
    std::string cases;
    for (const CommandSpec& command : tool.Commands()) {
        commands += std::string(commands.empty() ? "" : " ") + std::string(command.name);
        std::string options;
        std::string fileValues;
        std::string otherValues;
        for (const OptionSpec& option : command.options) {
            std::string flags = option.shortFlag.empty() ? "" : std::string(option.shortFlag) + "|";
            flags += option.longFlag;
            options += (option.shortFlag.empty() ? "" : std::string(option.shortFlag) + " ") +
                       std::string(option.longFlag) + " ";
            std::string extension;
            if (option.value.empty()) {
                continue;
            }
            if (option.value.find('|') != std::string_view::npos) {
                // A choice of words, "error|warning|info": those are offered.
                std::string words(option.value);
                std::replace(words.begin(), words.end(), '|', ' ');
                fileValues += "        " + flags + ")\n            COMPREPLY=($(compgen -W \"" + words +
                              "\" -- \"$cur\"))\n            return\n            ;;\n";
            } else if (NamesFile(option.value, extension)) {
                fileValues += "        " + flags + ")\n            _filedir" +
                              (extension.empty() ? "" : " '" + extension + "'") + "\n            return\n" +
                              "            ;;\n";
            } else {
                otherValues += (otherValues.empty() ? "" : "|") + flags;
            }
        }
        const bool folders = std::string_view(command.operand).find("DIR") != std::string_view::npos;
        cases += "    " + std::string(command.name) + ")\n";
        if (!fileValues.empty() || !otherValues.empty()) {
            cases += "        case $prev in\n" + fileValues;
            if (!otherValues.empty()) {
                cases += "        " + otherValues + ")\n            return\n            ;;\n";
            }
            cases += "        esac\n";
        }
        cases += "        if [[ $cur == -* ]]; then\n"
                 "            COMPREPLY=($(compgen -W '" +
                 options +
                 "--help' -- \"$cur\"))\n"
                 "        else\n"
                 "            _filedir" +
                 (folders ? " -d" : " kv") +
                 "\n"
                 "        fi\n"
                 "        ;;\n";
    }
    return "# bash completion for " + tool.Tool() + ", made from its command table\n" + function +
           "() {\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s || return\n"
           "    if ((cword == 1)); then\n"
           "        COMPREPLY=($(compgen -W '" +
           commands +
           " --help --version' -- \"$cur\"))\n"
           "        return\n"
           "    fi\n"
           "    case ${words[1]} in\n" +
           cases +
           "    esac\n"
           "} &&\n"
           "    complete -F " +
           function + " " + tool.Tool() + "\n";
}

} // namespace CommandLineDocs
