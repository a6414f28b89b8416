#include "DocumentFramework.h"

#include "EditController.h"
#include "EditorServices.h"
#include "Entity.h"
#include "HeadlessShell.h"
#include "HistorySteps.h"
#include "RecentFileList.h"
#include "RecoveryFiles.h"
#include "VisibleText.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

std::string FileNameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A word longer than any file name can be names no texture file; a message box would take minutes
// to lay out a word of megabytes, so it shows the start of it.
std::string ShownWord(const std::string& word) {
    if (word.size() <= NAME_MAX) {
        return word;
    }
    // word[end] is the first byte to be cut off. If a two-byte letter fills bytes 254 and 255,
    // word[255] is a continuation byte, end steps back to 254 and the letter is dropped whole.
    std::size_t end = NAME_MAX;
    // Not inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xc0) == 0x80) {
        --end;
    }
    return word.substr(0, end) + "...";
}

// The verb is part of the result, so callers go on with "not read": 1 gives "1 line was", 0 and 3
// give "0 lines were" and "3 lines were".
std::string Lines(std::int64_t count) {
    return std::to_string(count) + (count == 1 ? " line was" : " lines were");
}

// What is lost with the unread lines, agreeing with their count.
std::string Them(std::int64_t count) {
    return count == 1 ? "it" : "them";
}

} // namespace

std::string SaveChangesText(const std::string& title) {
    return "Save changes to " + VisibleText(title) + "?";
}

std::string OpenFailedText(const std::string& path, const std::string& reason) {
    return "Could not open " + VisibleText(path) + ".\n\n" + VisibleText(reason);
}

std::string RecoverFailedText(const std::string& path, const std::string& reason) {
    return "Could not recover " + VisibleText(path) + ".\n\n" + VisibleText(reason) +
           "\n\nIts recovery file is kept for the next start.";
}

std::string SaveFailedText(const std::string& path, const std::string& reason) {
    return "Could not save " + VisibleText(path) + ".\n\n" + VisibleText(reason) +
           "\n\nThe level is still open and has not been saved.";
}

std::string StoppedReadingText(const std::string& title, std::int64_t stopLine, std::int64_t unreadLines) {
    return "Reading " + VisibleText(title) + " stopped at line " + std::to_string(stopLine) +
           ", whose first word is no kind of entity.\n\n" + Lines(unreadLines) +
           " not read. Saving the level over this file would lose " + Them(unreadLines) + ".";
}

std::string PrintedPartlyText(const std::string& path, std::int64_t stopLine, std::int64_t unreadLines) {
    return "Printed " + VisibleText(path) + " only in part: reading stopped at line " +
           std::to_string(stopLine) + ", whose first word is no kind of entity, and " + Lines(unreadLines) +
           " not read.";
}

std::string SaveOverPartialText(const std::string& title, std::int64_t unreadLines) {
    return VisibleText(title) + " was not read to its end: " + Lines(unreadLines) +
           " not read.\n\nSaving replaces the file and loses " +
           (unreadLines == 1 ? "that line" : "those lines") + ". Save anyway?";
}

std::string ReplaceFileText(const std::string& path) {
    return VisibleText(path) + " already exists.\n\nDo you want to replace it?";
}

std::string DiskChangedText(const std::string& title) {
    return VisibleText(title) + " was changed on disk.";
}

std::string DiskMissingText(const std::string& title) {
    return VisibleText(title) + " was deleted or moved on disk.";
}

std::string SaveOverChangedText(const std::string& title) {
    return VisibleText(title) +
           " was changed on disk by another program since Marvane read it. Saving now replaces that version.";
}

std::string ReloadFailedText(const std::string& path, const std::string& reason) {
    return "Could not reload " + VisibleText(path) + ".\n\n" + VisibleText(reason) +
           "\n\nThe level is still open as it was.";
}

std::string MissingTexturesText(const std::vector<std::string>& words) {
    // A level may name thousands of missing textures; the box lists the first few.
    constexpr std::size_t kListed = 20;
    std::string text = "These textures were not found in the textures folder:\n";
    for (std::size_t i = 0; i < words.size() && i < kListed; ++i) {
        text += "\n" + VisibleText(ShownWord(words[i]));
    }
    // With 23 words the first 20 are listed and this line says "... and 3 more"; with exactly 20
    // it is left out.
    if (words.size() > kListed) {
        text += "\n... and " + std::to_string(words.size() - kListed) + " more";
    }
    return text + "\n\nThe entities using them are drawn without texture; saving keeps their texture names.";
}

DocumentFramework::DocumentFramework(const EditorServices& services_, DocumentShell& shell_, FrameworkUi& ui_,
                                     RecentFileList& recentFiles_)
    : services(services_), shell(shell_), ui(ui_), recentFiles(recentFiles_) {}

// Removing the documents still calls ui.DocumentRemoving, so the ui given to the constructor must
// outlive the framework.
DocumentFramework::~DocumentFramework() {
    CloseAllDocuments();
}

CdocMain* DocumentFramework::NewDocument() {
    auto entry = std::make_unique<Entry>();
    entry->document = services.NewDocument(shell);
    if (!entry->document->OnNewDocument()) {
        return nullptr;
    }
    // The number is taken only after OnNewDocument succeeded, so a failure leaves no gap.
    // Recovered untitled levels draw from the same counter, and a number is not given out again
    // after its level closes.
    entry->title = kBaseName + std::to_string(++untitledCount);
    CdocMain* document = entry->document.get();
    // The entry joins the list before the ui hears of it: ViewAdded ignores a document that is not
    // listed, and a window reporting itself during DocumentAdded would go uncounted.
    entries.push_back(std::move(entry));
    ui.DocumentAdded(*document);
    return document;
}

CdocMain* DocumentFramework::OpenDocument(const std::string& path) {
    const std::string absolute = AbsolutePath(path);
    if (CdocMain* open = FindByPath(absolute)) {
        if (CheckDisk(*open) == Disk::Changed) {
            if (open->IsModified()) {
                AnswerDiskChange(*open);
            } else {
                Reload(*open);
            }
        }
        return open;
    }
    auto entry = std::make_unique<Entry>();
    entry->document = services.NewDocument(shell);
    // Taken before reading: a change made while the file is read is noticed later.
    entry->disk = FileIdentity::Of(absolute);
    entry->noticed = entry->disk;
    // Opening a named pipe or a socket to read it waits until someone writes to it, which may be
    // never; the editor would stop with it. Levels are files that can be saved back.
    struct stat info {};
    const bool stream =
        stat(absolute.c_str(), &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
    if (stream || !entry->document->OnOpenDocument(absolute)) {
        const std::string reason = stream ? "Not a regular file" : entry->document->GetLastError();
        entry.reset();
        recentFiles.Remove(absolute);
        ui.RecentFilesChanged();
        ui.ShowMessage(OpenFailedText(absolute, reason));
        return nullptr;
    }
    entry->path = absolute;
    entry->title = FileNameOf(absolute);
    const LevelReadResult& read = entry->document->GetLastReadResult();
    if (read.stopLine > 0) {
        entry->partialPath = absolute;
        entry->stopLine = read.stopLine;
        entry->unreadLines = read.unreadLines;
    }
    CdocMain* document = entry->document.get();
    entries.push_back(std::move(entry));
    recentFiles.Add(absolute);
    ui.RecentFilesChanged();
    ui.DocumentAdded(*document);
    ReportOpen(*entries.back());
    return document;
}

CdocMain* DocumentFramework::RecoverDocument(const std::string& file, const std::string& path,
                                             const FileStamp& disk) {
    const std::string absolute = path.empty() ? std::string() : AbsolutePath(path);
    const std::string shown = absolute.empty() ? file : absolute;
    if (FindByPath(absolute) != nullptr) {
        ui.ShowMessage(RecoverFailedText(shown, "That level is open already."));
        return nullptr;
    }
    // Read through the descriptor opened here: a pipe or a link put in the recovery folder is never
    // waited on or followed.
    const RecoveryFile recovery(file);
    auto entry = std::make_unique<Entry>();
    entry->document = services.NewDocument(shell);
    if (!recovery.IsOpen() || !entry->document->OnOpenDocument(recovery.ReadPath())) {
        ui.ShowMessage(
            RecoverFailedText(shown, recovery.IsOpen() ? entry->document->GetLastError() : recovery.Error()));
        return nullptr;
    }
    entry->path = absolute;
    entry->title = absolute.empty() ? kBaseName + std::to_string(++untitledCount) : FileNameOf(absolute);
    // The recovery offer told of a file changed on disk already; a save over it asks again.
    const FileIdentity now = FileIdentity::Of(absolute);
    const bool unchanged =
        !disk.exists ||
        (now.exists && now.inode == disk.inode && static_cast<std::uint64_t>(now.size) == disk.size &&
         now.modifiedSeconds * 1000000000 + now.modifiedNanoseconds == disk.modifiedNs);
    entry->noticed = now;
    if (unchanged) {
        entry->disk = now;
    } else {
        entry->disk = {true,
                       now.device,
                       disk.inode,
                       static_cast<std::int64_t>(disk.size),
                       disk.modifiedNs / 1000000000,
                       disk.modifiedNs % 1000000000};
    }
    // A recovery file read only in part holds less than the level had: saving it over the level's
    // file asks first, as for a level file read in part.
    const LevelReadResult& read = entry->document->GetLastReadResult();
    if (read.stopLine > 0) {
        entry->partialPath = absolute;
        entry->stopLine = read.stopLine;
        entry->unreadLines = read.unreadLines;
    }
    CdocMain* document = entry->document.get();
    entries.push_back(std::move(entry));
    ui.DocumentAdded(*document);
    document->SetModifiedFlag(true);
    ReportOpen(*entries.back());
    return document;
}

void DocumentFramework::ReportOpen(const Entry& entry) {
    if (entry.stopLine > 0) {
        ui.ShowMessage(StoppedReadingText(entry.title, entry.stopLine, entry.unreadLines));
    }
    const std::vector<std::string>& missing = entry.document->GetMissingTextureWords();
    if (!missing.empty()) {
        ui.ShowMessage(MissingTexturesText(missing));
    }
}

bool DocumentFramework::Save(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr) {
        return false;
    }
    if (entry->path.empty()) {
        return SaveAs(document);
    }
    bool savedAs = false;
    if (!MaySaveOverChanged(*entry, savedAs)) {
        return savedAs;
    }
    if (!MaySaveOverUnread(*entry, entry->path)) {
        return false;
    }
    return SaveTo(*entry, entry->path);
}

bool DocumentFramework::MaySaveOverChanged(Entry& entry, bool& savedAs) {
    if (CheckDisk(*entry.document) != Disk::Changed) {
        return true;
    }
    CdocMain& document = *entry.document;
    ui.ShowDocument(document);
    askingAboutDisk = true;
    const DiskAnswer answer = ui.AskDiskChanged(SaveOverChangedText(entry.title));
    askingAboutDisk = false;
    switch (answer) {
    case DiskAnswer::SaveAnyway:
        return true;
    case DiskAnswer::SaveAs:
        savedAs = SaveAs(document);
        break;
    case DiskAnswer::Reload:
        Reload(document);
        break;
    case DiskAnswer::Cancel:
        break;
    }
    return false;
}

void DocumentFramework::AnswerDiskChange(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr || askingAboutDisk) {
        return;
    }
    bool savedAs = false;
    if (MaySaveOverChanged(*entry, savedAs) && IsOpen(&document)) {
        SaveTo(*Find(document), Find(document)->path);
    }
}

DocumentFramework::Disk DocumentFramework::CheckDisk(const CdocMain& document) const {
    const Entry* entry = Find(document);
    if (entry == nullptr || entry->path.empty()) {
        return Disk::Same;
    }
    const FileIdentity now = FileIdentity::Of(entry->path);
    if (!now.exists) {
        return Disk::Missing;
    }
    return now == entry->disk ? Disk::Same : Disk::Changed;
}

void DocumentFramework::NoticeDiskChanges(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr || askingAboutDisk) {
        return;
    }
    const Disk state = CheckDisk(document);
    if (state == Disk::Same) {
        entry->noticed = entry->disk;
        ShowBar(*entry, DiskBar::None);
        return;
    }
    const FileIdentity now = FileIdentity::Of(entry->path);
    if (now == entry->noticed) {
        return;
    }
    entry->noticed = now;
    ShowBar(*entry, state == Disk::Missing ? DiskBar::Missing : DiskBar::Changed);
    if (state == Disk::Changed && document.IsModified()) {
        AnswerDiskChange(document);
    }
}

void DocumentFramework::NoticeAllDiskChanges() {
    for (CdocMain* document : Documents()) {
        if (IsOpen(document)) {
            NoticeDiskChanges(*document);
        }
    }
}

void DocumentFramework::ShowBar(Entry& entry, DiskBar bar) {
    if (entry.bar == bar) {
        return;
    }
    entry.bar = bar;
    const std::string text = bar == DiskBar::Changed   ? DiskChangedText(entry.title)
                             : bar == DiskBar::Missing ? DiskMissingText(entry.title)
                                                       : std::string();
    ui.ShowDiskBar(*entry.document, bar, text);
}

void DocumentFramework::IgnoreDiskChange(CdocMain& document) {
    if (Entry* entry = Find(document)) {
        entry->noticed = FileIdentity::Of(entry->path);
        ShowBar(*entry, DiskBar::None);
    }
}

bool DocumentFramework::Reload(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr || entry->path.empty()) {
        return false;
    }
    // The file is read into a level of its own first: a file that cannot be read changes nothing.
    HeadlessShell quiet;
    std::unique_ptr<CdocMain> read = services.NewDocument(quiet);
    const FileIdentity disk = FileIdentity::Of(entry->path);
    if (!read->OnOpenDocument(entry->path)) {
        ui.ShowMessage(ReloadFailedText(entry->path, read->GetLastError()));
        return false;
    }
    if (EditController* controller = EditController::Of(document)) {
        EditController::CommitLiveTool(document);
        if (controller->GetMode() == ModeCreate) {
            controller->EndCreate(true);
        }
        controller->SelectEntity(nullptr);
    }
    // One step: every entity taken out from the bottom up, then the file's put in from the top
    // down, each at the end of the list, so that neither moves the others.
    std::vector<std::unique_ptr<HistoryStep>> steps;
    for (int position = document.GetEntityCount() - 1; position >= 0; --position) {
        steps.push_back(MakeRemovalStep({}, document, *document.GetEntityAt(position)));
    }
    std::vector<std::unique_ptr<Entity>> bottomUp;
    while (read->GetEntityCount() > 0) {
        bottomUp.push_back(read->TakeEntity(read->GetEntityCount() - 1));
    }
    for (int position = 0; !bottomUp.empty(); ++position) {
        steps.push_back(MakeInsertionStep({}, position, std::move(bottomUp.back())));
        bottomUp.pop_back();
    }
    document.Apply(MakeCompositeStep("Reload from disk", std::move(steps)));
    document.SetModifiedFlag(false);
    entry->disk = disk;
    entry->noticed = disk;
    const LevelReadResult& result = read->GetLastReadResult();
    entry->partialPath = result.stopLine > 0 ? entry->path : std::string();
    entry->stopLine = result.stopLine;
    entry->unreadLines = result.unreadLines;
    ShowBar(*entry, DiskBar::None);
    document.RefreshAll();
    document.RefreshCommandStates();
    if (entry->stopLine > 0) {
        ui.ShowMessage(StoppedReadingText(entry->title, entry->stopLine, entry->unreadLines));
    }
    return true;
}

// Only the file that was read in part is guarded. Saving under another name loses nothing there
// and needs no question.
bool DocumentFramework::MaySaveOverUnread(const Entry& entry, const std::string& path) {
    if (entry.partialPath.empty() || !SameFile(path, entry.partialPath)) {
        return true;
    }
    return ui.Confirm(SaveOverPartialText(FileNameOf(entry.partialPath), entry.unreadLines));
}

bool DocumentFramework::SaveAs(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr) {
        return false;
    }
    const std::string suggested = entry->path.empty() ? WithLevelExtension(entry->title) : entry->path;
    const std::optional<std::string> chosen = ui.AskSavePath(suggested);
    if (!chosen || chosen->empty()) {
        return false;
    }
    const std::string path = AbsolutePath(WithLevelExtension(*chosen));
    // The dialog asked before replacing the file it was given; a name the extension was added to
    // names another file, which it never saw.
    std::error_code error;
    if (path != AbsolutePath(*chosen) && std::filesystem::exists(path, error) &&
        !ui.Confirm(ReplaceFileText(path))) {
        return false;
    }
    if (!MaySaveOverUnread(*entry, path)) {
        return false;
    }
    if (const CdocMain* other = FindByPath(path); other != nullptr && other != &document) {
        ui.ShowMessage("Could not save " + path +
                       ".\n\nThat file is open in another window; close it first.");
        return false;
    }
    if (!entry->path.empty() && SameFile(path, entry->path)) {
        bool savedAs = false;
        if (!MaySaveOverChanged(*entry, savedAs)) {
            return savedAs;
        }
    }
    return SaveTo(*entry, path);
}

bool DocumentFramework::SaveTo(Entry& entry, const std::string& path) {
    if (!entry.document->OnSaveDocument(path)) {
        // The document keeps its modified flag, its name and its path; the file on disk is untouched.
        ui.ShowMessage(SaveFailedText(path, entry.document->GetLastError()));
        return false;
    }
    const bool renamed = entry.path != path;
    entry.path = path;
    entry.title = FileNameOf(path);
    entry.disk = FileIdentity::Of(path);
    entry.noticed = entry.disk;
    ShowBar(entry, DiskBar::None);
    if (!entry.partialPath.empty() && SameFile(path, entry.partialPath)) {
        entry.partialPath.clear();
    }
    recentFiles.Add(path);
    ui.RecentFilesChanged();
    if (renamed) {
        ui.TitleChanged(*entry.document);
    }
    ui.Saved(*entry.document);
    return true;
}

bool DocumentFramework::SaveModified(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr || !document.IsModified()) {
        return true;
    }
    ui.ShowDocument(document);
    switch (ui.AskSaveChanges(SaveChangesText(entry->title))) {
    case SaveAnswer::Save:
        // A save that is cancelled or fails gives false, which callers treat like Cancel, so the
        // level is not closed with its changes lost.
        return Save(document);
    case SaveAnswer::DontSave:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool DocumentFramework::SaveAllModified() {
    // Documents() returns a list of its own, so the loop does not depend on the entries vector
    // staying unchanged while dialogs are open. Levels saved before a Cancel stay saved.
    for (CdocMain* document : Documents()) {
        if (!SaveModified(*document)) {
            return false;
        }
    }
    return true;
}

bool DocumentFramework::CloseDocument(CdocMain& document) {
    if (!SaveModified(document)) {
        return false;
    }
    // Remove destroys the document, so the caller's reference must not be used after a true
    // result.
    Remove(document);
    return true;
}

void DocumentFramework::CloseAllDocuments() {
    // Remove takes the entry out before it notifies the ui, so each round shortens the list and
    // the loop ends.
    while (!entries.empty()) {
        Remove(*entries.back()->document);
    }
}

bool DocumentFramework::CanCloseView(CdocMain& document, std::size_t openWindows) {
    // With two windows open the first may close without a question, since the level stays visible
    // in the other; only the last one asks.
    if (Find(document) == nullptr || openWindows > 1) {
        return true;
    }
    return SaveModified(document);
}

void DocumentFramework::ViewAdded(CdocMain& document) {
    if (Entry* entry = Find(document)) {
        ++entry->views;
        ui.TitleChanged(document);
    }
}

void DocumentFramework::ViewRemoved(CdocMain& document) {
    Entry* entry = Find(document);
    if (entry == nullptr) {
        return;
    }
    // Remove unlists the document before its remaining windows close, so a ViewRemoved they send
    // finds no entry and returns above instead of removing it twice.
    if (--entry->views <= 0) {
        Remove(document);
    } else {
        ui.TitleChanged(document);
    }
}

int DocumentFramework::ViewCount(const CdocMain& document) const {
    const Entry* entry = Find(document);
    return entry == nullptr ? 0 : entry->views;
}

std::string DocumentFramework::GetTitle(const CdocMain& document) const {
    const Entry* entry = Find(document);
    return entry == nullptr ? std::string() : entry->title;
}

std::string DocumentFramework::GetPath(const CdocMain& document) const {
    const Entry* entry = Find(document);
    return entry == nullptr ? std::string() : entry->path;
}

std::string DocumentFramework::WindowTitle(const CdocMain& document, int view) const {
    const Entry* entry = Find(document);
    if (entry == nullptr) {
        return {};
    }
    // A modified level's name carries an asterisk.
    const std::string name = document.IsModified() ? entry->title + "*" : entry->title;
    // The asterisk belongs to the name and comes before the window number: the second window of a
    // modified road.kv reads "road.kv*:2".
    return entry->views > 1 ? name + ":" + std::to_string(view) : name;
}

std::vector<CdocMain*> DocumentFramework::Documents() const {
    std::vector<CdocMain*> documents;
    for (const auto& entry : entries) {
        documents.push_back(entry->document.get());
    }
    return documents;
}

CdocMain* DocumentFramework::FindByPath(const std::string& path) const {
    if (path.empty()) {
        return nullptr;
    }
    const std::string absolute = AbsolutePath(path);
    for (const auto& entry : entries) {
        if (!entry->path.empty() && SameFile(entry->path, absolute)) {
            return entry->document.get();
        }
    }
    return nullptr;
}

bool DocumentFramework::IsOpen(const CdocMain* document) const {
    return document != nullptr && Find(*document) != nullptr;
}

std::string DocumentFramework::WithLevelExtension(const std::string& path) {
    const std::string extension = kExtension;
    // The length test keeps the subtraction below from wrapping round for names shorter than the
    // extension. The ending is compared in lower case: "Road.KV" stays as it is, while "road.txt"
    // becomes "road.txt.kv".
    if (path.size() >= extension.size()) {
        std::string end = path.substr(path.size() - extension.size());
        std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
        if (end == extension) {
            return path;
        }
    }
    return path + extension;
}

std::string DocumentFramework::AbsolutePath(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) {
        return fs::path(path).lexically_normal().string();
    }
    const fs::path name = absolute.filename();
    // The folder is resolved; the file keeps the name it was given, so that a level opened through a
    // link is called by the link's name.
    const bool plainName = !name.empty() && name != "." && name != "..";
    // weakly_canonical accepts folders that do not exist yet. A path ending in a slash, "." or
    // ".." has no file name to preserve, so it is resolved as a whole.
    const fs::path resolved = fs::weakly_canonical(plainName ? absolute.parent_path() : absolute, error);
    if (error) {
        return absolute.lexically_normal().string();
    }
    return (plainName ? resolved / name : resolved).string();
}

bool DocumentFramework::SameFile(const std::string& first, const std::string& second) {
    namespace fs = std::filesystem;
    std::error_code error;
    // equivalent compares the file system entries themselves, so hard links match as well as
    // symbolic ones. If either file is missing, as with a new Save As target, or the check fails,
    // the resolved paths decide.
    if (fs::exists(first, error) && fs::exists(second, error)) {
        const bool same = fs::equivalent(first, second, error);
        if (!error) {
            return same;
        }
    }
    const auto resolved = [](const std::string& path) {
        std::error_code failed;
        const fs::path absolute = AbsolutePath(path);
        // AbsolutePath leaves a link in the last position alone, so this second step follows it.
        const fs::path result = fs::weakly_canonical(absolute, failed);
        return failed ? absolute.lexically_normal() : result;
    };
    return resolved(first) == resolved(second);
}

// The method is const, yet the Entry it returns can be changed, because a const unique_ptr does
// not make its object const; ViewAdded and SaveAs rely on this.
DocumentFramework::Entry* DocumentFramework::Find(const CdocMain& document) const {
    for (const auto& entry : entries) {
        if (entry->document.get() == &document) {
            return entry.get();
        }
    }
    return nullptr;
}

void DocumentFramework::Remove(CdocMain& document) {
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& entry) { return entry->document.get() == &document; });
    if (it == entries.end()) {
        return;
    }
    // Taken out of the list first, so that the windows closing now and the panels refreshed while
    // it is deleted no longer find it.
    std::unique_ptr<Entry> entry = std::move(*it);
    entries.erase(it);
    // The local entry keeps the document alive while its windows close and its contents are
    // deleted; the document itself is destroyed on return.
    ui.DocumentRemoving(document);
    entry->document->DeleteContents();
}
