#pragma once

#include "CommandLine.h"

#include <string>
#include <string_view>
#include <vector>

// A tool's manual page and bash completion, made from its command table (CommandLine), so that they
// name every command and option the tool takes and no other.
namespace CommandLineDocs {

// A section the table cannot tell, added after the exit status: its heading ("FILES") and its
// entries, each a term shown bold (a command line, a file) with its plain text, or plain text alone
// when the term is empty.
struct ManSection {
    struct Entry {
        std::string term;
        std::string text;
    };
    std::string heading;
    std::vector<Entry> entries;
};

// The roff source of the tool's manual page in section 1: NAME (the tool and summary), SYNOPSIS,
// DESCRIPTION (the tool's about text), COMMANDS with their options, the options every command takes,
// EXIT STATUS, then the extra sections in order.
std::string ManPage(const CommandLine& tool, std::string_view summary, const std::vector<ManSection>& extra);

// Plain text as roff text lines: backslashes escaped, a hyphen that starts a word (an option, "-"
// for standard input) written as a minus sign, lines that would read as requests made plain, and a
// blank line a new paragraph.
std::string RoffText(std::string_view text);

// A bash completion script for the tool, using the helpers of the bash-completion package: the
// commands, then each command's options, file names for option values that name a file (an upper-case
// word such as OUT, optionally with an extension, OUT.png), and for operands folders when the operand
// names one (DIR) and level files (*.kv) otherwise.
std::string BashCompletion(const CommandLine& tool);

} // namespace CommandLineDocs
