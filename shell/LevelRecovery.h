#pragma once

#include "RecoveryFiles.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class EditorServices;

// One line of the "Recover Levels" dialog, as plain texts.
struct RecoveryOffer {
    RecoveryCandidate candidate;
    // The level's title and path as the dialog shows them (VisibleText), whole and shortened in the
    // middle to fit a row.
    std::string name;
    std::string path;
    std::string shownName;
    std::string shownPath;
    std::string saved;
    std::string disk;
    // What the user should know before recovering it; empty when nothing.
    std::string note;
    // Whether it can be opened at all, and whether it was read to its end before it was offered; a
    // file offered beyond the newest few is not read before it is recovered.
    bool readable = false;
    bool complete = false;
    bool ticked = false;
};

// What start-up offers from the recovery folder: the files left by editors no longer running, with
// what the dialog says of them, and the steps of recovering or discarding them.
class LevelRecovery {
public:
    // At most this many levels, the newest, are ticked to start with and read before they are offered.
    static constexpr std::size_t kMostTicked = 50;
    // The longest title and path a row shows, in characters.
    static constexpr std::size_t kShownName = 60;
    static constexpr std::size_t kShownPath = 100;

    // A recovery file read as a level: whether it opened, and what went wrong or stopped its reading.
    struct ReadCheck {
        bool opened = false;
        std::string problem;
    };
    using Check = std::function<ReadCheck(const std::string& file)>;

    struct Setup {
        Check check;
        std::function<std::string(std::time_t)> formatTime = LocalTime;
        // The user's home and the folders the user opened levels from: a level whose path lies
        // elsewhere was named only by the recovery file, which the user should look at before saving.
        std::string home;
        std::vector<std::string> openedFrom;
    };

    LevelRecovery(std::string folder, const Setup& setup);

    const std::string& Folder() const { return folder; }
    const std::vector<RecoveryOffer>& Offers() const { return offers; }
    // "and 4,950 more, not ticked" for the offers beyond the newest kMostTicked; empty when none.
    std::string MoreText() const;
    // Removes the offers' files.
    void Discard(const std::vector<std::size_t>& chosen) const;

    // Takes the offer's level file for this process before it is read, so that no other editor
    // recovers it too: the claimed file's path, or nothing when another editor took it first.
    std::optional<std::string> Claim(const RecoveryOffer& offer) const;
    // Gives a claimed level back, to be offered again at the next start.
    void Release(const RecoveryOffer& offer, const std::string& claimed) const;
    // Removes a claimed level and its description: its level is open, with an autosave of its own.
    void Finish(const RecoveryOffer& offer, const std::string& claimed) const;

    static std::string LocalTime(std::time_t time);
    static std::string DiskText(DiskState state);

private:
    std::string folder;
    std::vector<RecoveryOffer> offers;
};

// The check of a recovery file the editor makes before offering it: the file read as a level, as
// the editor would open it, and thrown away.
LevelRecovery::ReadCheck ReadAsLevel(const EditorServices& services, const std::string& file);
// The confirmation of the dialog's Discard.
std::string DiscardRecoveryText(std::size_t count);
// The message for the ticked levels that another editor took before this one could.
std::string RecoveredElsewhereText(const std::vector<std::string>& names);
// The text's first and last characters around "…" when it has more than most characters (code
// points), so that its start and its end both show.
std::string ShortenedInMiddle(const std::string& text, std::size_t most);
// Whether the level at path lies anywhere in home or directly in one of the folders openedFrom, once
// "..", "." and the links of each are resolved.
bool InKnownPlace(const std::string& path, const std::string& home,
                  const std::vector<std::string>& openedFrom);
