#include "DocumentFramework.h"

#include "EditorServices.h"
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
    std::size_t end = NAME_MAX;
    // Not inside a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(word[end]) & 0xc0) == 0x80) {
        --end;
    }
    return word.substr(0, end) + "...";
}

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

std::string MissingTexturesText(const std::vector<std::string>& words) {
    // A level may name thousands of missing textures; the box lists the first few.
    constexpr std::size_t kListed = 20;
    std::string text = "These textures were not found in the textures folder:\n";
    for (std::size_t i = 0; i < words.size() && i < kListed; ++i) {
        text += "\n" + VisibleText(ShownWord(words[i]));
    }
    if (words.size() > kListed) {
        text += "\n... and " + std::to_string(words.size() - kListed) + " more";
    }
    return text + "\n\nThe entities using them are drawn without texture; saving keeps their texture names.";
}

DocumentFramework::DocumentFramework(const EditorServices& services_, DocumentShell& shell_, FrameworkUi& ui_,
                                     RecentFileList& recentFiles_)
    : services(services_), shell(shell_), ui(ui_), recentFiles(recentFiles_) {}

DocumentFramework::~DocumentFramework() {
    CloseAllDocuments();
}

CdocMain* DocumentFramework::NewDocument() {
    auto entry = std::make_unique<Entry>();
    entry->document = services.NewDocument(shell);
    if (!entry->document->OnNewDocument()) {
        return nullptr;
    }
    entry->title = kBaseName + std::to_string(++untitledCount);
    CdocMain* document = entry->document.get();
    entries.push_back(std::move(entry));
    ui.DocumentAdded(*document);
    return document;
}

CdocMain* DocumentFramework::OpenDocument(const std::string& path) {
    const std::string absolute = AbsolutePath(path);
    if (CdocMain* open = FindByPath(absolute)) {
        return open;
    }
    auto entry = std::make_unique<Entry>();
    entry->document = services.NewDocument(shell);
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

CdocMain* DocumentFramework::RecoverDocument(const std::string& file, const std::string& path) {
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
    if (!MaySaveOverUnread(*entry, entry->path)) {
        return false;
    }
    return SaveTo(*entry, entry->path);
}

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
        return Save(document);
    case SaveAnswer::DontSave:
        return true;
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool DocumentFramework::SaveAllModified() {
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
    Remove(document);
    return true;
}

void DocumentFramework::CloseAllDocuments() {
    while (!entries.empty()) {
        Remove(*entries.back()->document);
    }
}

bool DocumentFramework::CanCloseView(CdocMain& document, std::size_t openWindows) {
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
    const fs::path resolved = fs::weakly_canonical(plainName ? absolute.parent_path() : absolute, error);
    if (error) {
        return absolute.lexically_normal().string();
    }
    return (plainName ? resolved / name : resolved).string();
}

bool DocumentFramework::SameFile(const std::string& first, const std::string& second) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(first, error) && fs::exists(second, error)) {
        const bool same = fs::equivalent(first, second, error);
        if (!error) {
            return same;
        }
    }
    const auto resolved = [](const std::string& path) {
        std::error_code failed;
        const fs::path absolute = AbsolutePath(path);
        const fs::path result = fs::weakly_canonical(absolute, failed);
        return failed ? absolute.lexically_normal() : result;
    };
    return resolved(first) == resolved(second);
}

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
    ui.DocumentRemoving(document);
    entry->document->DeleteContents();
}
