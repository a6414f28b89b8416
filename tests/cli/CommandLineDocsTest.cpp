/*
 * Checks the manual page and the bash completion that are generated from command descriptions. One
 * test covers the escaping of plain text for roff. Another reads the level tool's own help output
 * and requires both documents to name every command and flag found there, so a new option is
 * covered without a change here. The last builds a small command line by hand and compares exact
 * pieces of the generated text.
 */
#include "CommandLineDocs.h"
#include "LevelTool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using CommandLineDocs::RoffText;

// A hyphen that begins a word is escaped, while one inside a word, as in "8-bit", stays as it is.
// A backslash becomes \e, and a line that begins with a dot or a quote gets \& in front, since
// roff would otherwise read it as a request. An empty line becomes .PP, and a missing final
// newline is added.
TEST(CommandLineDocs, PlainTextBecomesRoffThatPrintsIt) {
    const struct {
        const char* text;
        const char* roff;
    } cases[] = {
        {"use -o OUT or --fit", "use \\-o OUT or \\-\\-fit\n"},
        {"FILE may be - for standard input", "FILE may be \\- for standard input\n"},
        {"an 8-bit top-down image", "an 8-bit top-down image\n"},
        {"(--fit) [-o]", "(\\-\\-fit) [\\-o]\n"},
        {"a\\b", "a\\eb\n"},
        {".kv files\n'quoted'", "\\&.kv files\n\\&'quoted'\n"},
        {"one\n\ntwo\n", "one\n.PP\ntwo\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoffText(c.text), c.roff) << c.text;
    }
}

// Every command the tool's help lists, and every option of each command's help, as the manual page
// and the completion must name them.
struct HelpEntries {
    std::vector<std::string> commands;
    std::vector<std::pair<std::string, std::string>> options; // command, flag
};

// A nonzero exit status is recorded as a failure, but the output is still returned and the test
// goes on.
std::string Help(const std::vector<std::string>& arguments) {
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(RunLevelTool(arguments, in, out, err), 0);
    return out.str();
}

HelpEntries FromHelp() {
    HelpEntries entries;
    std::istringstream help(Help({"--help"}));
    std::string line;
    // The empty body skips everything up to and including the heading. If the heading is missing,
    // the stream is used up and the command list stays empty, which the size checks in the test
    // then catch.
    while (std::getline(help, line) && line != "Commands:") {
    }
    while (std::getline(help, line) && line.rfind("  ", 0) == 0) {
        // The name runs from column 2 to the next space: in "  draw FILE" that space is at 6, so
        // four characters are taken.
        entries.commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    for (const std::string& command : entries.commands) {
        std::istringstream text(Help({command, "--help"}));
        while (std::getline(text, line)) {
            // "  -o, --output OUT": the flags of an option line.
            if (line.rfind("  -", 0) != 0) {
                continue;
            }
            std::istringstream words(line);
            std::string word;
            // "  -o, --output OUT" gives -o, without its comma, and --output; OUT ends the loop
            // because it has no hyphen.
            while (words >> word && word[0] == '-') {
                if (word.back() == ',') {
                    word.pop_back();
                }
                entries.options.emplace_back(command, word);
            }
        }
    }
    return entries;
}

// Escapes every hyphen, also one inside a name, unlike RoffText() with running text: "--fit"
// becomes "\-\-fit".
std::string Roff(const std::string& flag) {
    std::string out;
    for (char c : flag) {
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return out;
}

TEST(CommandLineDocs, TheManualPageAndTheCompletionNameEveryCommandAndOption) {
    const HelpEntries entries = FromHelp();
    // Without these lower bounds, a change in the help's layout could leave the lists empty, and
    // the loops below would pass without checking anything.
    ASSERT_GE(entries.commands.size(), 3U);
    ASSERT_GE(entries.options.size(), 6U);
    const std::string page = LevelToolManPage();
    const std::string completion = LevelToolBashCompletion();
    EXPECT_EQ(page.rfind(".TH MARVANE\\-LEVEL 1 ", 0), 0U);
    EXPECT_NE(page.find("\n.SH \"EXIT STATUS\"\n0 success, 1 usage error"), std::string::npos);
    for (const std::string& command : entries.commands) {
        EXPECT_NE(page.find("\n.SS " + Roff(command) + "\n.SY marvane\\-level\n.B " + Roff(command) + "\n"),
                  std::string::npos)
            << command;
        EXPECT_NE(completion.find("\n    " + command + ")\n"), std::string::npos) << command;
    }
    for (const auto& [command, flag] : entries.options) {
        EXPECT_NE(page.find("\\fB" + Roff(flag) + "\\fR"), std::string::npos) << command << " " << flag;
        // The words the command's branch offers for a word that starts with a hyphen.
        const std::size_t branch = completion.find("\n    " + command + ")\n");
        // Stops the test here, because the searches below start from this position.
        ASSERT_NE(branch, std::string::npos);
        // 12 is the length of the searched text up to and including its opening quote, so start is
        // the first character of the word list.
        const std::size_t start = completion.find("compgen -W '", branch) + 12;
        // The added spaces let the first and last words match as whole words, so "--out" would not
        // be found inside "--output".
        const std::string words = " " + completion.substr(start, completion.find('\'', start) - start) + " ";
        EXPECT_NE(words.find(" " + flag + " "), std::string::npos) << command << " " << flag;
    }
}

// The three commands differ in their operand: a file, a directory and none. The option values
// differ too: OUT completes to any file, OUT.png to png files only, and WxH to nothing.
TEST(CommandLineDocs, TheCompletionOffersFilesForOptionValuesAndOperandsThatNameThem) {
    // Does nothing, because the test reads only the generated texts.
    const auto run = [](const Invocation&, CommandStreams&) { return 0; };
    const CommandLine tool("tool", "1", "About.\n", "Exit status: 0.\n",
                           {{"draw",
                             "FILE",
                             "draw",
                             "Draws.\n",
                             {{"-o", "--output", "OUT", "where"},
                              {"", "--png", "OUT.png", "an image"},
                              {"", "--size", "WxH", "how big"},
                              {"", "--json", "", "as JSON"}},
                             run},
                            {"setup", "DIR", "set up", "Sets up.\n", {}, run},
                            {"status", "", "show", "Shows.\n", {}, run}});
    const std::string completion = CommandLineDocs::BashCompletion(tool);
    EXPECT_NE(completion.find("        -o|--output)\n            _filedir\n            return\n"),
              std::string::npos)
        << completion;
    EXPECT_NE(completion.find("        --png)\n            _filedir 'png'\n            return\n"),
              std::string::npos);
    EXPECT_NE(completion.find("        --size)\n            return\n"), std::string::npos);
    EXPECT_EQ(completion.find("--json)"), std::string::npos) << "a switch takes no value";
    EXPECT_NE(completion.find("    setup)\n        if [[ $cur == -* ]]; then\n"
                              "            COMPREPLY=($(compgen -W '--help' -- \"$cur\"))\n"
                              "        else\n            _filedir -d\n"),
              std::string::npos);
    EXPECT_NE(completion.find("complete -F _tool tool\n"), std::string::npos);
    const std::string page = CommandLineDocs::ManPage(tool, "a tool", {{"FILES", {{"f.kv", "A file."}}}});
    // The "Exit status:" at the start of the given text becomes the section heading, so only "0."
    // is left as the body.
    EXPECT_NE(page.find("\n.SH \"EXIT STATUS\"\n0.\n"), std::string::npos) << page;
    EXPECT_NE(page.find("\n.SH \"FILES\"\n.TP\n\\fBf.kv\\fR\nA file.\n"), std::string::npos);
    // The synopsis uses the short flag where there is one, so -o stands for --output, and --png
    // appears in full.
    EXPECT_NE(page.find("\n.SY tool\n.B draw\n.I FILE\n.OP \\-o OUT\n.OP \\-\\-png OUT.png\n"),
              std::string::npos);
    EXPECT_NE(page.find("\n.SY tool\n.B status\n.YS\n"), std::string::npos) << "no operand, no italic line";
}

} // namespace
