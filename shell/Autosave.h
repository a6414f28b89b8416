#pragma once

#include "BackgroundWriter.h"
#include "RecoveryFiles.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CdocMain;
class DocumentFramework;
class QSettings;

// Writes a recovery file of every level with unsaved changes, interval seconds after its first
// change since the last one (RecoveryFiles), and removes it when the level is saved, becomes
// unchanged again or closes. The level's text is made on the interface thread while no drag and no
// placing is under way, in slices of a few milliseconds with the events between them handled, and
// made afresh when the level changes meanwhile; the file is written and synced on a thread of its
// own. Only the newest text of a level waits for that thread: a slow disk never queues more.
class Autosave : public QObject {
public:
    static constexpr int kDefaultInterval = 60;
    // What a failure said in the status bar starts with.
    static constexpr const char* kFailedText = "Autosave failed: ";

    // report shows a failure in the status bar, and is given an empty text once an autosave succeeds
    // again after it; an interval of 0 writes nothing on a timer.
    Autosave(const DocumentFramework& framework, std::function<void(const std::string&)> report,
             int intervalSeconds);
    // Waits for the files still being written.
    ~Autosave() override;

    // Autosave/IntervalSeconds, seconds (0 off); the default when missing or not a count.
    static int IntervalSetting(const QSettings* settings);
    int Interval() const { return interval; }

    void DocumentAdded(CdocMain& document);
    // The level goes: its recovery file goes with it, unless KeepFiles was called.
    void DocumentRemoving(CdocMain& document);
    void ModifiedFlagChanged(CdocMain& document);
    // A level recovered from the folder, whose file on disk was last seen as disk: it is autosaved at
    // once under a new name of its own, so that the file it came from can go.
    void Adopt(CdocMain& document, const FileStamp& disk);

    // What the end of the level's interval does, at once: the text starts being made, and is handed
    // to the writer when done (nothing while the level is unchanged or a drag or a placing is under way).
    void WriteNow(CdocMain& document);
    // How long a slice of the text takes, about (at least one step of 256 lines is made a slice).
    void SetSliceMilliseconds(double milliseconds) { sliceMs = milliseconds; }
    // Writes every modified level at once (a drag under way is committed first) and returns once
    // the files are on disk; false with the reason of the first that failed.
    bool WriteAllNow(std::string& error);
    // From now on levels that close leave their recovery files: the program ends without asking.
    void KeepFiles() { keepFiles = true; }
    // Returns once every write and removal posted so far is done.
    void Flush() { writer.Wait(); }
    // Whether the level's text is being made, in slices still to come.
    bool Making(const CdocMain& document) const;
    // The recovery file of the level, empty when it has none (yet).
    std::string FileOf(const CdocMain& document) const;

private:
    class Watched;
    struct Pending;

    Watched* Find(const CdocMain& document) const;
    void Due(Watched& watched);
    // Makes the next slice of the level's text; the last one posts it.
    void MakeText(Watched& watched);
    // Makes the level's text at once and posts it.
    void Write(Watched& watched, std::shared_ptr<std::string> failure);
    // Hands the text and the level's description to the writer; failure, if given, gets the reason
    // when the write fails.
    void Post(Watched& watched, std::vector<std::string> text, std::shared_ptr<std::string> failure);
    void Written(const std::string& name, const std::string& error);
    void RemoveFiles(Watched& watched);

    const DocumentFramework& framework;
    std::function<void(const std::string&)> report;
    const int interval;
    const ProcessIdentity self = ProcessIdentity::Current();
    std::map<const CdocMain*, std::unique_ptr<Watched>> watched;
    double sliceMs = 8.0;
    bool keepFiles = false;
    bool failureShown = false;
    // Declared last: it goes first, finishing its jobs while the rest is still there.
    BackgroundWriter writer;
};
