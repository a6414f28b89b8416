#pragma once

#include "CdocMain.h"
#include "FileIdentity.h"
#include "RecoveryFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DocumentShell;
class EditorServices;
class RecentFileList;

enum class SaveAnswer { Save, DontSave, Cancel };
// The answers to a level's file changed on disk: "Save Anyway", "Save As...", "Reload (lose my
// changes)" and "Cancel".
enum class DiskAnswer { SaveAnyway, SaveAs, Reload, Cancel };
// What the bar above a level's view says: nothing (no bar), its file changed (with Reload and
// Ignore), or its file gone.
enum class DiskBar { None, Changed, Missing };

// What the document framework asks of its windows and dialogs.
class FrameworkUi {
public:
    virtual ~FrameworkUi() = default;

    // "Save changes to NAME?" with Save, Don't Save and Cancel.
    virtual SaveAnswer AskSaveChanges(const std::string& text) = 0;
    // The Save As dialog, starting at suggestedPath; nothing when cancelled.
    virtual std::optional<std::string> AskSavePath(const std::string& suggestedPath) = 0;
    // A warning with Yes and No; true for Yes.
    virtual bool Confirm(const std::string& text) = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // A document was made or opened and needs its first window.
    virtual void DocumentAdded(CdocMain& document) = 0;
    // A document is about to be deleted: its windows go.
    virtual void DocumentRemoving(CdocMain& document) = 0;
    // The document's name or path changed.
    virtual void TitleChanged(CdocMain& document) = 0;
    virtual void RecentFilesChanged() = 0;
    // The document is about to be asked about: its window comes to the front, so that the user
    // sees the level the question is about.
    virtual void ShowDocument(CdocMain& /*document*/) {}
    // The question about a level whose file another program changed, Cancel the default.
    virtual DiskAnswer AskDiskChanged(const std::string& text) = 0;
    // Shows the bar with text above the level's view, or hides it for DiskBar::None.
    virtual void ShowDiskBar(CdocMain& document, DiskBar bar, const std::string& text) = 0;
    // document was just saved.
    virtual void Saved(CdocMain& /*document*/) {}
};

// The open levels with their file paths and names: File New, Open, Save, Save As and Close, the
// save prompt, window titles and the recent-file list. The windows ask it before they close.
class DocumentFramework {
public:
    DocumentFramework(const EditorServices& services, DocumentShell& shell, FrameworkUi& ui,
                      RecentFileList& recentFiles);
    ~DocumentFramework();
    DocumentFramework(const DocumentFramework&) = delete;
    DocumentFramework& operator=(const DocumentFramework&) = delete;

    // A new empty level named Marvane1, Marvane2, ... in the Select state.
    CdocMain* NewDocument();
    // Opens a level file (not a named pipe or a socket). When it is open already, that document is
    // given back, read again first when its file changed on disk (after the question when the
    // level is modified: the answer Cancel leaves it as it is). On failure the reason is shown, a recent-file
    // entry for it is dropped, and the result is null.
    CdocMain* OpenDocument(const std::string& path);
    // Opens a recovery file as the level it was written from: the level at path (empty: a new
    // untitled one), modified, its own file left as it is until saved. Refused, with the reason
    // shown, when that level is open already or the file cannot be read; anything but a regular
    // file is never read. A file read only in part is said and asked about before saving over the
    // level, as when a level file is opened.
    // disk is the level's file as the recovered level was read from it: when the file is no longer
    // that one, a save over it asks first, as for a level whose file changed since it was read.
    CdocMain* RecoverDocument(const std::string& file, const std::string& path, const FileStamp& disk = {});

    // Saves to the document's file, or asks for one when it has none. False when cancelled or failed;
    // a failure is shown and the document stays modified. A file that another program changed
    // since the level was read or saved is asked about first; one that is gone is written again.
    bool Save(CdocMain& document);
    bool SaveAs(CdocMain& document);
    // How the document's file on disk compares with the version it was read from or saved as: the
    // same (also for a level without a file), changed, or gone.
    enum class Disk { Same, Changed, Missing };
    Disk CheckDisk(const CdocMain& document) const;
    // Looks at the document's file, as when the application or the level's window becomes active:
    // an unmodified level whose file changed gets the bar with Reload and Ignore, a modified one
    // the question; a file gone gets its bar; each version on disk is told about once. A file that
    // is the same again takes the bar away.
    void NoticeDiskChanges(CdocMain& document);
    // NoticeDiskChanges for every document.
    void NoticeAllDiskChanges();
    // Reads the document's file again as one step of its history, "Reload from disk", so that
    // Undo brings back the level as it was; the level is then unmodified. False, with the reason
    // shown and the level as it was, when the file cannot be read.
    bool Reload(CdocMain& document);
    // The bar's Ignore: this version on disk is told about no more (a save still asks).
    void IgnoreDiskChange(CdocMain& document);
    bool HasFile(const CdocMain& document) const { return !GetPath(document).empty(); }

    // Asks whether to save a modified document; false for Cancel or a save that did not succeed.
    bool SaveModified(CdocMain& document);
    // SaveModified for every document in turn; false (nothing closed) as soon as one is cancelled.
    bool SaveAllModified();
    // Asks to save when modified, then removes the document; false when the user cancelled.
    bool CloseDocument(CdocMain& document);
    // Removes every document without asking.
    void CloseAllDocuments();

    // A window of document is about to close while openWindows of its windows, itself included, are
    // still open: the last one asks to save first. False keeps it open.
    bool CanCloseView(CdocMain& document, std::size_t openWindows);
    void ViewAdded(CdocMain& document);
    // The last view's removal removes the document.
    void ViewRemoved(CdocMain& document);
    int ViewCount(const CdocMain& document) const;

    // The file name for an opened or saved level, as it was named (a link keeps its own name),
    // Marvane1 ... for a new one.
    std::string GetTitle(const CdocMain& document) const;
    // The absolute path, empty for a level never saved.
    std::string GetPath(const CdocMain& document) const;
    // The title of the view-th window (from 1) of the document: the title alone when it has one
    // window, else "TITLE:N"; an asterisk follows the title while the level is modified.
    std::string WindowTitle(const CdocMain& document, int view) const;

    std::vector<CdocMain*> Documents() const;
    CdocMain* FindByPath(const std::string& path) const;
    bool IsOpen(const CdocMain* document) const;

    // ".kv" is added when the name does not end in it.
    static std::string WithLevelExtension(const std::string& path);
    // The absolute form of a path: its folder with "." and ".." resolved and links followed as far
    // as they exist, and the file's own name as given.
    static std::string AbsolutePath(const std::string& path);
    // Whether two paths name the same file: the same file system entry when both exist, else the
    // same path once every link is followed.
    static bool SameFile(const std::string& first, const std::string& second);
    static constexpr const char* kFileFilter = "Marvane Levels (*.kv)";
    static constexpr const char* kExtension = ".kv";
    static constexpr const char* kBaseName = "Marvane";

private:
    struct Entry {
        std::unique_ptr<CdocMain> document;
        std::string path;
        std::string title;
        int views = 0;
        // The file whose reading stopped before its start, and what was left unread there: saving
        // over that file would lose those lines. Empty once it has been saved over.
        std::string partialPath;
        std::int64_t stopLine = 0;
        std::int64_t unreadLines = 0;
        // The file as the level was read from it or saved to it.
        FileIdentity disk;
        // The version on disk the user was last told about, so that each is told about once.
        FileIdentity noticed;
        DiskBar bar = DiskBar::None;
    };

    Entry* Find(const CdocMain& document) const;
    // Asks before a save to path that would lose the lines left unread there; false to stop.
    bool MaySaveOverUnread(const Entry& entry, const std::string& path);
    bool SaveTo(Entry& entry, const std::string& path);
    // Before a save over the document's own file: false to stop (Cancel, Save As or Reload chosen,
    // each carried out).
    bool MaySaveOverChanged(Entry& entry, bool& savedAs);
    void ShowBar(Entry& entry, DiskBar bar);
    // The question about a changed file, and what its answer asks for; Save Anyway saves.
    void AnswerDiskChange(CdocMain& document);
    void Remove(CdocMain& document);
    void ReportOpen(const Entry& entry);

    const EditorServices& services;
    DocumentShell& shell;
    FrameworkUi& ui;
    RecentFileList& recentFiles;
    std::vector<std::unique_ptr<Entry>> entries;
    int untitledCount = 0;
    // A question about a changed file is open: the activations it causes ask nothing more.
    bool askingAboutDisk = false;
};

// The messages the framework shows, as functions of plain values so that their texts can be checked.
std::string SaveChangesText(const std::string& title);
std::string OpenFailedText(const std::string& path, const std::string& reason);
std::string RecoverFailedText(const std::string& path, const std::string& reason);
std::string SaveFailedText(const std::string& path, const std::string& reason);
std::string StoppedReadingText(const std::string& title, std::int64_t stopLine, std::int64_t unreadLines);
std::string SaveOverPartialText(const std::string& title, std::int64_t unreadLines);
std::string PrintedPartlyText(const std::string& path, std::int64_t stopLine, std::int64_t unreadLines);
std::string ReplaceFileText(const std::string& path);
std::string DiskChangedText(const std::string& title);
std::string DiskMissingText(const std::string& title);
std::string SaveOverChangedText(const std::string& title);
std::string ReloadFailedText(const std::string& path, const std::string& reason);
// Lists at most 20 of the words, each cut after 255 bytes (the longest file name) with "...".
std::string MissingTexturesText(const std::vector<std::string>& words);
