/*
 * Builds the texts and flags that describe each recovery file found in a folder. The constructor
 * does all the scanning and checking, so the offers are a snapshot that later calls do not
 * refresh. The other methods find an offer's file again through the folder and its candidate's
 * name, and leave the list itself unchanged.
 */
#include "LevelRecovery.h"

LevelRecovery::LevelRecovery(std::string folder_, const Check& check,
                             const std::function<std::string(std::time_t)>& formatTime)
    : folder(std::move(folder_)) {
    for (RecoveryCandidate& candidate : RecoveryFiles::Scan(folder)) {
        RecoveryOffer offer;
        const auto& description = candidate.description;
        if (description) {
            // An untitled description falls back to its path.
            offer.name = description->title.empty() ? description->path : description->title;
            offer.path = description->path.empty() ? "(never saved)" : description->path;
            offer.saved = formatTime(static_cast<std::time_t>(description->time));
            offer.disk = DiskText(candidate.disk);
        } else {
            offer.name = candidate.name;
            offer.path = "(unknown)";
        }
        std::vector<std::string> notes;
        if (!candidate.hasLevel) {
            notes.push_back("The recovery file is missing.");
        } else {
            const ReadCheck read = check(RecoveryFiles::LevelFile(folder, candidate.name));
            offer.readable = read.opened;
            // A file that opens but reports a problem partway is readable yet not complete: it can
            // still be chosen, but it does not start ticked.
            offer.complete = read.opened && read.problem.empty();
            if (!read.problem.empty()) {
                notes.push_back(read.problem);
            }
        }
        if (!description) {
            notes.push_back("Its description is missing or cannot be read, so it would open untitled.");
        } else if (description->kind == RecoveryKind::InPlaceCopy) {
            notes.push_back("The level's old contents, kept while a save that did not finish wrote into it.");
        }
        if (candidate.crashedWhileRecovering) {
            notes.push_back("The editor stopped while this level was being recovered.");
        }
        // Joins the notes with single spaces. Several can apply at once, such as a missing
        // description and an earlier stop during recovery.
        for (const std::string& note : notes) {
            offer.note += (offer.note.empty() ? "" : " ") + note;
        }
        // Only what reads whole and never stopped an editor is ticked to start with.
        offer.ticked = offer.complete && description && !candidate.crashedWhileRecovering;
        // Moved only now, because description refers into candidate and the lines above still read
        // both.
        offer.candidate = std::move(candidate);
        offers.push_back(std::move(offer));
    }
}

std::string LevelRecovery::LevelFile(const RecoveryOffer& offer) const {
    return RecoveryFiles::LevelFile(folder, offer.candidate.name);
}

void LevelRecovery::Discard(const std::vector<std::size_t>& chosen) const {
    for (const std::size_t index : chosen) {
        // Indexes outside the list are ignored. Removing files does not shrink offers, so the
        // remaining indexes keep their meaning during the loop.
        if (index < offers.size()) {
            RecoveryFiles::Remove(folder, offers[index].candidate.name);
        }
    }
}

bool LevelRecovery::BeginRecovering(const RecoveryOffer& offer, std::string& error) const {
    // The marker carries this process's identity. On failure the reason is left in error.
    return RecoveryFiles::WriteMarker(folder, offer.candidate.name, ProcessIdentity::Current(), error);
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

std::string DiscardRecoveryText(std::size_t count) {
    return count == 1 ? "Discard the recovered changes of 1 level? They cannot be brought back."
                      : "Discard the recovered changes of " + std::to_string(count) +
                            " levels? They cannot be brought back.";
}
