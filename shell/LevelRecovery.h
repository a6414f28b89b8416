#pragma once

#include "RecoveryFiles.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// One line of the "Recover Levels" dialog, as plain texts.
struct RecoveryOffer {
    RecoveryCandidate candidate;
    std::string name;
    std::string path;
    std::string saved;
    std::string disk;
    // What the user should know before recovering it; empty when nothing.
    std::string note;
    // Whether it can be opened at all.
    bool readable = false;
    // Whether it reads to its end, so that this editor may take it over as its own autosave.
    bool complete = false;
    bool ticked = false;
};

// What start-up offers from the recovery folder: the files left by editors no longer running, with
// what the dialog says of them, and the steps of recovering or discarding them.
class LevelRecovery {
public:
    // A recovery file read as a level: whether it opened, and what went wrong or stopped its reading.
    struct ReadCheck {
        bool opened = false;
        std::string problem;
    };
    using Check = std::function<ReadCheck(const std::string& file)>;

    LevelRecovery(std::string folder, const Check& check,
                  const std::function<std::string(std::time_t)>& formatTime = LocalTime);

    const std::string& Folder() const { return folder; }
    const std::vector<RecoveryOffer>& Offers() const { return offers; }
    // The recovery file to open for the offer.
    std::string LevelFile(const RecoveryOffer& offer) const;
    // Removes the offers' files.
    void Discard(const std::vector<std::size_t>& chosen) const;
    // Marks the offer's file as being recovered by this process, until the marker is removed once the
    // level shows (RecoveryFiles::RemoveMarker): should the editor end meanwhile, the next start
    // offers it only with a warning.
    bool BeginRecovering(const RecoveryOffer& offer, std::string& error) const;

    static std::string LocalTime(std::time_t time);
    static std::string DiskText(DiskState state);

private:
    std::string folder;
    std::vector<RecoveryOffer> offers;
};

// The confirmation of the dialog's Discard.
std::string DiscardRecoveryText(std::size_t count);
