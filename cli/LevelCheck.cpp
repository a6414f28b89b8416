#include "LevelCheck.h"

#include "CdocMain.h"
#include "CheckedEntity.h"
#include "HeadlessEditor.h"
#include "JsonText.h"
#include "LevelChecker.h"
#include "ThreadPool.h"
#include "VisibleText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <sstream>

namespace {

constexpr int ExitFound = 1;
constexpr int ExitUnread = 3;

// A finite number within [low, high], the whole word.
bool ParseNumber(const std::string& text, double low, double high, double& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value) &&
           value >= low && value <= high;
}

// Appends text as VisibleText shows it; names and messages are nearly always plain ASCII already.
void AppendVisible(std::string& line, const std::string& text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7f; })) {
        line += text;
    } else {
        line += VisibleText(text);
    }
}

void WriteText(const std::string& file, const Finding& f, std::string& line, std::ostream& out) {
    line.assign(file);
    line += ": ";
    line += SeverityName(f.GetSeverity());
    line += ' ';
    line += CheckName(f.check);
    line += ": ";
    AppendVisible(line, f.message);
    line += " (";
    for (std::size_t i = 0; i < f.names.size(); ++i) {
        line += i ? ", " : "";
        AppendVisible(line, f.names[i]);
    }
    line += ")\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void WriteJson(const std::string& file, const Finding& f, bool& first, std::ostream& out) {
    out << (first ? "\n" : ",\n") << "  {\"file\": ";
    first = false;
    WriteJsonString(out, file);
    out << ", \"id\": \"" << CheckName(f.check) << "\", \"severity\": \"" << SeverityName(f.GetSeverity())
        << "\", \"message\": ";
    WriteJsonString(out, f.message);
    out << ", \"entities\": [";
    for (std::size_t i = 0; i < f.names.size(); ++i) {
        out << (i ? ", " : "") << "{\"name\": ";
        WriteJsonString(out, f.names[i]);
        out << ", \"position\": " << f.entities[i] << '}';
    }
    out << "], \"place\": ";
    WriteJsonPoint(out, f.place);
    out << ", \"fixable\": " << (f.fix.Available() ? "true" : "false") << '}';
}

int Check(const LevelToolAccess& access, const Invocation& invocation, CommandStreams& streams) {
    if (std::count(invocation.operands.begin(), invocation.operands.end(), "-") > 1) {
        return access.usageError(streams, "only one operand may be - (standard input)");
    }
    CheckSettings settings;
    if (const auto gap = invocation.Option("--gap"); gap && !ParseNumber(*gap, 0.0, 1e12, settings.gap)) {
        return access.usageError(streams, "--gap needs a distance of 0 or more, not '" + *gap + "'");
    }
    if (const auto kink = invocation.Option("--kink");
        kink && !ParseNumber(*kink, 0.0, 180.0, settings.kink)) {
        return access.usageError(streams, "--kink needs an angle from 0 to 180 degrees, not '" + *kink + "'");
    }
    Severity failOn = Severity::Error;
    if (const auto word = invocation.Option("--fail-on"); word && !ParseSeverity(*word, failOn)) {
        return access.usageError(streams, "--fail-on needs error, warning or info, not '" + *word + "'");
    }
    const bool json = invocation.Option("--json").has_value();

    HeadlessEditor editor;
    bool failed = false;
    bool unread = false;
    bool found = false;
    bool first = true;
    std::ostringstream document;
    for (const std::string& operand : invocation.operands) {
        std::unique_ptr<CdocMain> level = editor.NewDocument();
        std::string name;
        if (access.load(operand, streams, *level, name) != ExitOk) {
            failed = true;
            continue;
        }
        unread = access.reportUnread(*level, name, streams) != ExitOk || unread;
        std::vector<CheckedEntity> entities = SnapshotAll(level->Entities(), false);
        // The level is no longer needed: it is taken down while the checks run.
        ThreadPool::Job release = ThreadPool::Shared().Start([&level] { level.reset(); });
        LevelChecker checker(settings);
        checker.Reset(std::move(entities));
        release.Wait();
        for (const Severity s : {Severity::Error, Severity::Warning, Severity::Info}) {
            found = found || (s >= failOn && checker.Count(s) > 0);
        }
        std::string line;
        checker.VisitFindingsByKey([&](const Finding& f) {
            if (json) {
                WriteJson(name, f, first, document);
            } else {
                WriteText(name, f, line, streams.out);
            }
        });
    }
    if (json) {
        streams.out << "{\"findings\": [" << document.str() << (first ? "" : "\n") << "]}\n";
    }
    const int status = failed ? ExitFailed : unread ? ExitUnread : found ? ExitFound : ExitOk;
    return CommandLine::FinishOutput(streams, "marvane-level", status);
}

} // namespace

CommandSpec LevelCheckCommand(LevelToolAccess access) {
    return {"check",
            "LEVEL...",
            "check levels for road gaps and kinks, folds, degenerate shapes and more",
            "Checks each level and prints one line a finding, 'FILE: severity id: message (names)',\n"
            "errors first. The checks: road-gap (warning; a road end within the gap distance of\n"
            "another road's end or joint without meeting it), road-kink (warning; a joint, or two\n"
            "road ends that meet, whose directions differ by more than the kink angle), road-fold\n"
            "(error; a curve tighter than half the road's width), road-width (error; a width of 0\n"
            "or less), degenerate (error; a segment of zero length, two points of a building or\n"
            "sign that coincide, a tree of radius 0, a polygon of fewer than three distinct points),\n"
            "polygon-self-crossing (warning), missing-texture (warning), outlier (info; farther\n"
            "than 10000 units and ten times the median spacing from every other entity) and overlap\n"
            "(info; a tree or sign wholly inside a building). --json prints one document with every\n"
            "finding: file, id, severity, message, the entities' names and list positions, the\n"
            "place and whether the editor can fix it. Exit status 0 when nothing at or above the\n"
            "--fail-on severity was found, 1 when something was; 2 when a level cannot be read and\n"
            "3 when reading one stopped early win over both.\n",
            {{"", "--json", "", "print the findings as one JSON document"},
             {"", "--gap", "D", "the road gap distance in level units (default 2)"},
             {"", "--kink", "DEG", "the kink angle in degrees (default 20)"},
             {"", "--fail-on", "error|warning|info",
              "the least severity that makes the exit status 1 (default error)"}},
            [access](const Invocation& invocation, CommandStreams& streams) {
                return Check(access, invocation, streams);
            }};
}
