#include "GitSetup.h"

#include "LevelWriter.h"

#include <QProcess>
#include <QStringList>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// A word the shell takes as it is.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Runs git with arguments; false with error set when it cannot run or fails (unless allowed is its
// exit status, as git config --get gives 1 for a key that is not set).
bool Git(const std::vector<std::string>& arguments, std::string& output, std::string& error, int allowed = 0,
         int* status = nullptr) {
    QStringList list;
    for (const std::string& a : arguments) {
        list << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
    }
    QProcess git;
    git.setProcessChannelMode(QProcess::SeparateChannels);
    git.start("git", list);
    if (!git.waitForStarted(-1)) {
        error = "cannot run git: " + git.errorString().toStdString();
        return false;
    }
    git.closeWriteChannel();
    git.waitForFinished(-1);
    const QByteArray out = git.readAllStandardOutput();
    output.assign(out.constData(), static_cast<std::size_t>(out.size()));
    if (git.exitStatus() != QProcess::NormalExit) {
        error = "git stopped unexpectedly";
        return false;
    }
    const int code = git.exitCode();
    if (status) {
        *status = code;
    }
    if (code != 0 && code != allowed) {
        const QByteArray err = git.readAllStandardError().trimmed();
        error = err.isEmpty() ? "git failed" : err.toStdString();
        return false;
    }
    return true;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

} // namespace

std::vector<std::pair<std::string, std::string>> GitSetup::Settings() const {
    const std::string quoted = ShellQuoted(tool);
    // git runs the diff command through the shell with seven arguments: path, old file, hex, mode,
    // new file, hex, mode. An added or deleted level is /dev/null on its other side, which is read as
    // an empty standard input. git stops at a command that fails, so status 1 (the levels differ) is
    // success.
    return {
        {"diff.marvane.command", "marvane_diff() { printf 'marvane-level diff %s\\n' \"$1\"; a=$2; b=$5; [ "
                                 "\"$a\" = /dev/null ] && a=-; "
                                 "[ \"$b\" = /dev/null ] && b=-; " +
                                     quoted +
                                     " diff -- \"$a\" \"$b\" </dev/null; [ $? -le 1 ]; }; marvane_diff"},
        {"merge.marvane.name", "Marvane level merge"},
        {"merge.marvane.driver", quoted + " merge -- %O %A %B"},
    };
}

bool GitSetup::Run(const std::string& folder, std::vector<std::string>& changes, std::string& error) const {
    std::string top, common;
    if (!Git({"-C", folder, "rev-parse", "--show-toplevel"}, top, error) ||
        !Git({"-C", folder, "rev-parse", "--path-format=absolute", "--git-common-dir"}, common, error)) {
        return false;
    }
    top = FirstLine(top);
    if (top.empty()) {
        error = folder + " is not in a git work tree";
        return false;
    }
    const std::string attributes = top + "/.gitattributes";
    // git itself refuses a .gitattributes that is a link; writing through one would change a file
    // elsewhere, and reading a pipe would wait for good.
    struct stat info {};
    const bool exists = lstat(attributes.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        error = attributes + ": is a symbolic link; not changed";
        return false;
    }
    if (exists && !S_ISREG(info.st_mode)) {
        error = attributes + ": not a regular file; not changed";
        return false;
    }
    std::string text;
    if (std::ifstream in(attributes, std::ios::binary); in) {
        std::ostringstream all;
        all << in.rdbuf();
        text = all.str();
    }
    bool present = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        present = present || line == kAttributes;
    }
    if (!present) {
        text += (text.empty() || text.back() == '\n' ? "" : "\n") + std::string(kAttributes) + '\n';
        if (std::string saveError; !LevelWriter::SaveText(attributes, text, saveError, false)) {
            error = "cannot write " + attributes + ": " + saveError;
            return false;
        }
        changes.push_back("added '" + std::string(kAttributes) + "' to " + attributes);
    }
    const std::string config = FirstLine(common) + "/config";
    for (const auto& [key, value] : Settings()) {
        std::string current;
        int status = 0;
        if (!Git({"config", "--file", config, "--get", key}, current, error, 1, &status)) {
            return false;
        }
        if (status == 0 && FirstLine(current) == value) {
            continue;
        }
        std::string ignored;
        if (!Git({"config", "--file", config, key, value}, ignored, error)) {
            return false;
        }
        changes.push_back("set " + key + " in " + config);
    }
    return true;
}
