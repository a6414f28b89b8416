#pragma once

#include <QListWidget>

#include <cstdint>
#include <string>
#include <vector>

class CdocMain;
class LevelHistory;

// The rows of the history panel: the level as opened (or, once the oldest steps were dropped, as
// the oldest step kept found it) first, then every step by name.
std::vector<std::string> HistoryRows(const LevelHistory& history);
// Whether the level may go to another step now: not while its controller is busy (a drag or a
// placing under way).
bool MayMoveInHistory(const CdocMain& document);

// The History panel: the active level's steps, the current one selected. Clicking a row (or
// Enter on it) undoes or redoes until the level stands at that row.
class HistoryPanel : public QListWidget {
    Q_OBJECT
public:
    explicit HistoryPanel(QWidget* parent = nullptr);

    // Shows document's history (none: the panel is empty); nothing is rebuilt while it is the one
    // shown and unchanged. The panel is disabled while the document may not move in its history.
    void Refresh(CdocMain* document);

    static constexpr const char* kOpenedRow = "<opened>";
    static constexpr const char* kOldestKeptRow = "<oldest kept>";

private:
    void GoToRow(int row);

    CdocMain* shown = nullptr;
    std::uint64_t shownRevision = 0;
};
