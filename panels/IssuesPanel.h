#pragma once

#include "CdocMain.h"
#include "CheckedEntity.h"
#include "Entity.h"
#include "Vector3.h"

#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LevelIssues;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct CheckResult;
struct Finding;

// The text of a severity count for the status bar after a save: "Saved. 2 errors, 5 warnings", or
// empty when the level has neither.
std::string SavedWithIssuesText(std::size_t errors, std::size_t warnings);

// The Issues panel: what the checks find in the active level, a row a finding (severity icon,
// message, the entities it names), kept up to date while the level is edited. The checks of every
// level the panel has shown run on threads of their own; the panel takes their results a few times
// a second and shows only results of the level as it stands. Double-click or Enter on a row asks
// for its entities to be selected and its place shown; the current row's place is offered to be
// marked; "Fix" mends a road gap or kink as one step of the level's history.
class IssuesPanel : public QWidget {
    Q_OBJECT
public:
    // How often the panel hands changes to the checks and takes their results, in milliseconds.
    static constexpr int kPollMs = 40;

    explicit IssuesPanel(QWidget* parent = nullptr);
    ~IssuesPanel() override;

    // Shows the issues of document (none: an empty list), checking it from now on.
    void Follow(CdocMain* document);
    // Every level is checked afresh with these thresholds.
    void SetCheckSettings(const CheckSettings& settings);
    // The checks kept for document, or null when it was never shown.
    LevelIssues* IssuesOf(const CdocMain& document) const;
    // The finding of the current row, when the list shows a result of the level as it stands.
    const Finding* CurrentFinding() const;

    QTreeWidget* List() const { return list; }
    QPushButton* FixButton() const { return fixButton; }

signals:
    // Select the entities (the first is the one the finding is about) and show the place.
    void IssueActivated(CdocMain* document, std::vector<Entity*> entities, Vector3 place);
    // Mark the place in document's views (none: no mark).
    void PlaceChanged(CdocMain* document, std::optional<Vector3> place);

private:
    void Poll();
    void ShowResult();
    void CurrentRowChanged();
    void Activate(QTreeWidgetItem* item);
    void Fix();
    const Finding* FindingOf(const QTreeWidgetItem* item) const;

    QTreeWidget* list;
    QPushButton* fixButton;
    QTimer poll;
    CheckSettings settings;
    std::map<const CdocMain*, std::unique_ptr<LevelIssues>> levels;
    CdocMain* shown = nullptr;
    // The result the rows show, by the state it was found for.
    std::uint64_t shownState = 0;
    std::optional<Vector3> markedPlace;
};
