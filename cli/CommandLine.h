#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The exit statuses every command of a command-line tool shares.
enum ExitStatus : int {
    ExitOk = 0,
    ExitUsage = 1,
    ExitFailed = 2, // an input cannot be read or an output cannot be written
};

// The streams a command runs with.
struct CommandStreams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

// One option of a command: "-o OUT" (shortFlag "-o", longFlag "--output", value "OUT"). An option
// without a value is a switch. Every option has a long flag; the short one may be empty. A required
// option missing from the command line is a usage error.
struct OptionSpec {
    std::string_view shortFlag;
    std::string_view longFlag;
    std::string_view value;
    std::string_view help;
    bool required = false;
};

// What the command line gave a command: its operands in order and the values of its options.
struct Invocation {
    std::vector<std::string> operands;
    std::vector<std::pair<std::string_view, std::string>> options; // long flag, value ("" for a switch)

    // The value of the option with that long flag, if it was given.
    std::optional<std::string> Option(std::string_view longFlag) const;
};

struct CommandSpec {
    std::string_view name;
    // "FILE": the command takes exactly one; "OLD NEW": exactly two; "[DIR]": none or one; "LEVEL...": one
    // or more.
    std::string_view operand;
    std::string_view summary; // one line for the tool's help
    std::string_view help;    // the paragraph of the command's own help
    std::vector<OptionSpec> options;
    std::function<int(const Invocation&, CommandStreams&)> run;
    // The status of a usage error of this command: a command whose 1 means something else (diff's
    // "they differ") gives another, as diff(1) gives 2.
    int usageStatus = ExitUsage;
};

// A tool made of commands: "TOOL COMMAND [OPTION...] OPERAND". The rules are the same for every
// command: "--help" (or "-h") anywhere after the command shows the command's help; "--" ends the
// options; "-" alone is an operand (standard input); a usage error says what was wrong, then
// shows the short usage on the error stream, and the status is the command's usageStatus. Help and version
// texts that cannot be written are reported like any other output and give ExitFailed.
class CommandLine {
public:
    CommandLine(std::string tool, std::string version, std::string about, std::string exitStatuses,
                std::vector<CommandSpec> commands);

    int Run(const std::vector<std::string>& arguments, CommandStreams& streams) const;

    // The synopsis lines, one per command, that open the help and follow a usage error.
    std::string Usage() const;
    std::string Help() const;
    std::string CommandHelp(const CommandSpec& command) const;

    // Flushes out; when that fails, says so on err and returns ExitFailed, else status.
    static int FinishOutput(CommandStreams& streams, std::string_view tool, int status);

    // Says what was wrong with the command line, then shows the short usage; returns status. For
    // commands whose operands or option values are wrong in a way only they can tell.
    int UsageError(CommandStreams& streams, const std::string& message, int status = ExitUsage) const;

    // What the help is made of, for the manual page and the shell completion (CommandLineDocs).
    const std::string& Tool() const { return tool; }
    const std::string& Version() const { return version; }
    const std::string& About() const { return about; }
    const std::string& ExitStatuses() const { return exitStatuses; }
    const std::vector<CommandSpec>& Commands() const { return commands; }

private:
    int Print(CommandStreams& streams, const std::string& text) const;
    std::string Synopsis(const CommandSpec& command) const;

    std::string tool;
    std::string version;
    std::string about;
    std::string exitStatuses;
    std::vector<CommandSpec> commands;
};
