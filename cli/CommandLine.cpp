#include "CommandLine.h"

#include "VisibleText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ostream>

namespace {

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

// The words of an operand text: "OLD NEW", "[DIR]".
std::vector<std::string_view> OperandWords(std::string_view operand) {
    // Leading and repeated spaces yield no empty words, so a caller may take front() of each.
    // Brackets mean nothing here: "[A B]" would split into "[A" and "B]", so an optional operand
    // has to be one bracketed word.
    std::vector<std::string_view> words;
    while (!operand.empty()) {
        const std::size_t space = operand.find(' ');
        if (space != 0) {
            words.push_back(operand.substr(0, space));
        }
        operand.remove_prefix(space == std::string_view::npos ? operand.size() : space + 1);
    }
    return words;
}

std::string Count(std::size_t n) {
    return n == 0 ? "none" : std::to_string(n);
}

} // namespace

// Only the long spelling is compared, because Run files options under it: a value given with "-o"
// is found by asking for "--output". A switch that was given yields an empty string, which still
// differs from nullopt.
std::optional<std::string> Invocation::Option(std::string_view longFlag) const {
    for (const auto& [flag, value] : options) {
        if (flag == longFlag) {
            return value;
        }
    }
    return std::nullopt;
}

CommandLine::CommandLine(std::string tool_, std::string version_, std::string about_,
                         std::string exitStatuses_, std::vector<CommandSpec> commands_)
    : tool(std::move(tool_)), version(std::move(version_)), about(std::move(about_)),
      exitStatuses(std::move(exitStatuses_)), commands(std::move(commands_)) {}

std::string CommandLine::Synopsis(const CommandSpec& command) const {
    std::string line = tool + " " + std::string(command.name) + " " + std::string(command.operand);
    for (const OptionSpec& option : command.options) {
        line += option.required ? " " : " [";
        line += option.shortFlag.empty() ? option.longFlag : option.shortFlag;
        if (!option.value.empty()) {
            line += " " + std::string(option.value);
        }
        line += option.required ? "" : "]";
    }
    return line;
}

std::string CommandLine::Usage() const {
    std::string text;
    for (const CommandSpec& command : commands) {
        text += (text.empty() ? "Usage: " : "       ") + Synopsis(command) + "\n";
    }
    return text;
}

// The about and exit status texts go in as they are, so each has to bring its own final newline.
// Names are padded to the longest plus two: with "diff" and "render", width is 6, so "diff" gets
// four spaces and "render" two, and the summaries line up.
std::string CommandLine::Help() const {
    std::string text = Usage();
    text += "       " + tool + " COMMAND --help\n";
    text += "       " + tool + " --help | --version\n\n" + about + "\nCommands:\n";
    std::size_t width = 0;
    for (const CommandSpec& command : commands) {
        width = std::max(width, command.name.size());
    }
    for (const CommandSpec& command : commands) {
        text += "  " + std::string(command.name) + std::string(width - command.name.size() + 2, ' ') +
                std::string(command.summary) + "\n";
    }
    return text + "\n" + exitStatuses;
}

// The command's help needs its own final newline to leave a blank line before what follows; an
// option's help gets its newline here.
std::string CommandLine::CommandHelp(const CommandSpec& command) const {
    std::string text = "Usage: " + Synopsis(command) + "\n\n" + std::string(command.help);
    if (!command.options.empty()) {
        text += "\nOptions:\n";
        for (const OptionSpec& option : command.options) {
            std::string flags = std::string(option.shortFlag);
            if (!option.longFlag.empty()) {
                flags += (flags.empty() ? "" : ", ") + std::string(option.longFlag);
            }
            if (!option.value.empty()) {
                flags += " " + std::string(option.value);
            }
            text += "  " + flags + "\n      " + std::string(option.help) + "\n";
        }
    }
    return text + "\n" + exitStatuses;
}

int CommandLine::FinishOutput(CommandStreams& streams, std::string_view tool, int status) {
    // Clearing errno keeps an old, unrelated error out of the message. If an earlier write already
    // broke the stream, the flush does nothing and errno may stay 0, hence the plain "write
    // error".
    errno = 0;
    streams.out.flush();
    if (!streams.out) {
        streams.err << tool << ": cannot write the output: " << (errno ? std::strerror(errno) : "write error")
                    << "\n";
        return ExitFailed;
    }
    return status;
}

int CommandLine::UsageError(CommandStreams& streams, const std::string& message, int status) const {
    streams.err << tool << ": " << VisibleText(message) << "\n"
                << Usage() << "Run '" << tool << " --help' for more.\n";
    return status;
}

int CommandLine::Print(CommandStreams& streams, const std::string& text) const {
    streams.out << text;
    return FinishOutput(streams, tool, ExitOk);
}

int CommandLine::Run(const std::vector<std::string>& arguments, CommandStreams& streams) const {
    if (arguments.empty()) {
        return UsageError(streams, "no command given");
    }
    const std::string& first = arguments[0];
    if (IsHelp(first) || first == "--version") {
        if (arguments.size() > 1) {
            return UsageError(streams, first + " takes no arguments");
        }
        return Print(streams, IsHelp(first) ? Help() : tool + " " + version + "\n");
    }
    const CommandSpec* command = nullptr;
    for (const CommandSpec& candidate : commands) {
        if (candidate.name == first) {
            command = &candidate;
        }
    }
    if (command == nullptr) {
        return UsageError(streams,
                          (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unknown command '") +
                              first + "'");
    }
    const std::string name(command->name);
    const auto usage = [&](const std::string& message) {
        return UsageError(streams, message, command->usageStatus);
    };
    // Help wins over every other mistake on the line, so that it always shows how to mend it.
    for (std::size_t i = 1; i < arguments.size() && arguments[i] != "--"; ++i) {
        if (IsHelp(arguments[i])) {
            return Print(streams, CommandHelp(*command));
        }
    }
    Invocation invocation;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
            invocation.operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string flag =
            argument.substr(0, argument.rfind("--", 0) == 0 ? equals : std::string::npos);
        const OptionSpec* option = nullptr;
        for (const OptionSpec& candidate : command->options) {
            if (flag == candidate.shortFlag || flag == candidate.longFlag) {
                option = &candidate;
            }
        }
        if (option == nullptr) {
            return usage("unknown option '" + flag + "' for " + name);
        }
        if (invocation.Option(option->longFlag)) {
            return usage("option " + flag + " given twice");
        }
        std::string value;
        if (flag.size() < argument.size()) {
            if (option->value.empty()) {
                return usage("option " + flag + " takes no value");
            }
            value = argument.substr(flag.size() + 1);
        } else if (!option->value.empty()) {
            if (i + 1 >= arguments.size()) {
                return usage("option " + flag + " needs " + std::string(option->value));
            }
            value = arguments[++i];
        }
        if (!option->value.empty() && value.empty()) {
            return usage("option " + flag + " needs " + std::string(option->value));
        }
        invocation.options.emplace_back(option->longFlag, std::move(value));
    }
    std::size_t required = 0;
    std::size_t optional = 0;
    for (const std::string_view word : OperandWords(command->operand)) {
        (word.front() == '[' ? optional : required)++;
        // "LEVEL...": one or more.
        if (word.ends_with("...")) {
            optional = static_cast<std::size_t>(-1) / 2;
        }
    }
    const std::size_t given = invocation.operands.size();
    if (given < required || given > required + optional) {
        if (required == 1 && optional == 0) {
            std::string noun(command->operand);
            for (char& c : noun) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            return usage(name + " takes one " + noun + "; " + Count(given) + " given");
        }
        return usage(name + " takes " + std::string(command->operand) + "; " + Count(given) + " given");
    }
    for (const OptionSpec& option : command->options) {
        if (option.required && !invocation.Option(option.longFlag)) {
            const std::string_view flag = option.shortFlag.empty() ? option.longFlag : option.shortFlag;
            return usage(name + " needs " + std::string(flag) + " " + std::string(option.value));
        }
    }
    return command->run(invocation, streams);
}
