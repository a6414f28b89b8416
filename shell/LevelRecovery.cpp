#include "LevelRecovery.h"

#include "CdocMain.h"
#include "DocumentFramework.h"
#include "EditorServices.h"
#include "HeadlessShell.h"
#include "VisibleText.h"

#include <filesystem>

namespace {

// Whether the byte starts a UTF-8 sequence (or stands alone), rather than continuing one.
bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xc0) != 0x80;
}

// A count with commas between its thousands, whatever the locale: 4,950.
std::string WithThousands(std::size_t count) {
    std::string digits = std::to_string(count);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

// The folder's absolute form with its links resolved, ending in '/'.
std::string FolderPrefix(const std::string& folder) {
    std::string prefix = DocumentFramework::AbsolutePath(folder);
    if (prefix.empty() || prefix.back() != '/') {
        prefix += '/';
    }
    return prefix;
}

} // namespace

LevelRecovery::LevelRecovery(std::string folder_, const Setup& setup) : folder(std::move(folder_)) {
    for (RecoveryCandidate& candidate : RecoveryFiles::Scan(folder)) {
        RecoveryOffer offer;
        const auto& description = candidate.description;
        std::vector<std::string> notes;
        if (description) {
            offer.name = VisibleText(description->title.empty() ? description->path : description->title);
            offer.path = description->path.empty() ? "(never saved)" : VisibleText(description->path);
            offer.saved = setup.formatTime(static_cast<std::time_t>(description->time));
            offer.disk = DiskText(candidate.disk);
        } else {
            offer.name = VisibleText(candidate.name);
            offer.path = "(unknown)";
        }
        offer.shownName = ShortenedInMiddle(offer.name, kShownName);
        offer.shownPath = ShortenedInMiddle(offer.path, kShownPath);
        if (!candidate.hasLevel) {
            notes.push_back("The recovery file is missing.");
        } else if (!candidate.regular) {
            notes.push_back("Not a regular file");
        } else if (offers.size() < kMostTicked && description && !candidate.crashedWhileRecovering) {
            // Only the newest are read now, so that many files left behind cannot hold up the start.
            const ReadCheck read = setup.check(folder + "/" + candidate.levelFile);
            offer.readable = read.opened;
            offer.complete = read.opened && read.problem.empty();
            if (!read.problem.empty()) {
                notes.push_back(read.problem);
            }
        } else {
            offer.readable = true;
        }
        if (!description) {
            notes.push_back("Its description is missing or cannot be read, so it would open untitled.");
        } else if (description->kind == RecoveryKind::InPlaceCopy) {
            notes.push_back("The level's old contents, kept while a save that did not finish wrote into it.");
        }
        if (description && !description->path.empty() &&
            !InKnownPlace(description->path, setup.home, setup.openedFrom)) {
            notes.push_back("Path from the recovery file: check it before saving");
        }
        if (candidate.crashedWhileRecovering) {
            notes.push_back("The editor stopped while this level was being recovered.");
        }
        for (const std::string& note : notes) {
            offer.note += (offer.note.empty() ? "" : " ") + note;
        }
        // Only what reads whole and never stopped an editor is ticked to start with.
        offer.ticked = offer.complete;
        offer.candidate = std::move(candidate);
        offers.push_back(std::move(offer));
    }
}

std::string LevelRecovery::MoreText() const {
    return offers.size() > kMostTicked
               ? "and " + WithThousands(offers.size() - kMostTicked) + " more, not ticked"
               : std::string();
}

void LevelRecovery::Discard(const std::vector<std::size_t>& chosen) const {
    for (const std::size_t index : chosen) {
        if (index < offers.size()) {
            RecoveryFiles::Remove(folder, offers[index].candidate.name, offers[index].candidate.levelFile);
        }
    }
}

std::optional<std::string> LevelRecovery::Claim(const RecoveryOffer& offer) const {
    return RecoveryFiles::Claim(folder, offer.candidate, ProcessIdentity::Current());
}

void LevelRecovery::Release(const RecoveryOffer& offer, const std::string& claimed) const {
    RecoveryFiles::Release(folder, offer.candidate.name, claimed);
}

void LevelRecovery::Finish(const RecoveryOffer& offer, const std::string& claimed) const {
    RecoveryFiles::Remove(folder, offer.candidate.name, claimed);
}

std::string LevelRecovery::LocalTime(std::time_t time) {
    std::tm local{};
    // A time that cannot be broken down into calendar fields is shown as its plain number.
    if (localtime_r(&time, &local) == nullptr) {
        return std::to_string(time);
    }
    char text[32];
    // strftime returns 0 when the text does not fit, in which case the buffer's contents are
    // unspecified and must not be used.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) > 0 ? std::string(text)
                                                                             : std::to_string(time);
}

std::string LevelRecovery::DiskText(DiskState state) {
    switch (state) {
    case DiskState::Untitled:
        return "";
    case DiskState::Unchanged:
        return "Unchanged";
    case DiskState::Changed:
        return "Changed since";
    case DiskState::Missing:
        return "Missing";
    }
    // Reached only by a value outside the enumerators; without a default label the compiler can
    // warn when a new state is not handled.
    return "";
}

LevelRecovery::ReadCheck ReadAsLevel(const EditorServices& services, const std::string& file) {
    LevelRecovery::ReadCheck check;
    const RecoveryFile recoveryFile(file);
    HeadlessShell shell;
    const std::unique_ptr<CdocMain> document = services.NewDocument(shell);
    if (!recoveryFile.IsOpen() || !document->OnOpenDocument(recoveryFile.ReadPath())) {
        check.problem = "It cannot be read: " +
                        (recoveryFile.IsOpen() ? document->GetLastError() : recoveryFile.Error()) + ".";
        return check;
    }
    check.opened = true;
    if (const LevelReadResult& read = document->GetLastReadResult(); read.stopLine > 0) {
        check.problem = "Reading it stopped at line " + std::to_string(read.stopLine) + ": " +
                        std::to_string(read.unreadLines) +
                        (read.unreadLines == 1 ? " line was" : " lines were") + " not read.";
    }
    return check;
}

std::string DiscardRecoveryText(std::size_t count) {
    return count == 1 ? "Discard the recovered changes of 1 level? They cannot be brought back."
                      : "Discard the recovered changes of " + std::to_string(count) +
                            " levels? They cannot be brought back.";
}

std::string RecoveredElsewhereText(const std::vector<std::string>& names) {
    constexpr std::size_t kListed = 20;
    std::string text = "Recovered by another Marvane:\n";
    for (std::size_t i = 0; i < names.size() && i < kListed; ++i) {
        text += "\n" + ShortenedInMiddle(VisibleText(names[i]), LevelRecovery::kShownName);
    }
    if (names.size() > kListed) {
        text += "\n... and " + WithThousands(names.size() - kListed) + " more";
    }
    return text;
}

std::string ShortenedInMiddle(const std::string& text, std::size_t most) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (StartsCharacter(text[i])) {
            starts.push_back(i);
        }
    }
    if (starts.size() <= most || most < 3) {
        return text;
    }
    const std::size_t head = (most - 1) / 2;
    const std::size_t tail = most - 1 - head;
    return text.substr(0, starts[head]) + "\u2026" + text.substr(starts[starts.size() - tail]);
}

bool InKnownPlace(const std::string& path, const std::string& home,
                  const std::vector<std::string>& openedFrom) {
    const std::string level = DocumentFramework::AbsolutePath(path);
    if (!home.empty() && level.starts_with(FolderPrefix(home))) {
        return true;
    }
    const std::string folder = std::filesystem::path(level).parent_path().string();
    for (const std::string& opened : openedFrom) {
        if (!opened.empty() && FolderPrefix(folder) == FolderPrefix(opened)) {
            return true;
        }
    }
    return false;
}
