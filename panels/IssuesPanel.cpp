#include "IssuesPanel.h"

#include "CdocMain.h"
#include "EditController.h"
#include "Entity.h"
#include "FixStep.h"
#include "LevelHistory.h"
#include "LevelIssues.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kFindingRole = Qt::UserRole;

std::string Counted(std::size_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

QStyle::StandardPixmap IconOf(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return QStyle::SP_MessageBoxCritical;
    case Severity::Warning:
        return QStyle::SP_MessageBoxWarning;
    case Severity::Info:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

} // namespace

std::string SavedWithIssuesText(std::size_t errors, std::size_t warnings) {
    if (errors == 0 && warnings == 0) {
        return {};
    }
    std::string text = "Saved.";
    if (errors > 0) {
        text += " " + Counted(errors, "error");
    }
    if (warnings > 0) {
        text += std::string(errors > 0 ? "," : "") + " " + Counted(warnings, "warning");
    }
    return text;
}

IssuesPanel::IssuesPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("issuesPanel"));
    list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("issuesList"));
    list->setAccessibleName(QStringLiteral("Issues"));
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Issue"), QStringLiteral("Entities")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->setStretchLastSection(true);
    fixButton = new QPushButton(QStringLiteral("Fix"), this);
    fixButton->setObjectName(QStringLiteral("issuesFix"));
    fixButton->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list);
    layout->addWidget(fixButton, 0, Qt::AlignRight);
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Activate(item); });
    connect(list, &QTreeWidget::currentItemChanged, this, [this] { CurrentRowChanged(); });
    connect(fixButton, &QPushButton::clicked, this, [this] { Fix(); });
    connect(&poll, &QTimer::timeout, this, [this] { Poll(); });
    poll.start(kPollMs);
}

IssuesPanel::~IssuesPanel() = default;

void IssuesPanel::Follow(CdocMain* document) {
    if (document != nullptr && !levels.count(document)) {
        levels[document] = std::make_unique<LevelIssues>(*document, settings);
    }
    if (document != shown) {
        shown = document;
        shownState = 0;
        ShowResult();
    }
}

void IssuesPanel::SetCheckSettings(const CheckSettings& settings_) {
    settings = settings_;
    for (auto& [document, issues] : levels) {
        issues->SetSettings(settings);
    }
    shownState = 0;
    ShowResult();
}

LevelIssues* IssuesPanel::IssuesOf(const CdocMain& document) const {
    const auto found = levels.find(&document);
    return found == levels.end() ? nullptr : found->second.get();
}

void IssuesPanel::Poll() {
    for (auto it = levels.begin(); it != levels.end();) {
        LevelIssues& issues = *it->second;
        if (issues.Document() == nullptr) {
            // The level has closed.
            if (shown == it->first) {
                shown = nullptr;
                ShowResult();
            }
            it = levels.erase(it);
            continue;
        }
        issues.Flush();
        issues.TakeResult();
        if (issues.Document() == shown) {
            ShowResult();
        }
        ++it;
    }
    if (shown != nullptr) {
        // Fix waits while a change is still being checked, and while a drag is under way.
        const Finding* finding = CurrentFinding();
        const EditController* controller = EditController::Of(*shown);
        fixButton->setEnabled(finding != nullptr && finding->fix.Available() &&
                              (controller == nullptr || !controller->Busy()));
    } else {
        fixButton->setEnabled(false);
    }
}

void IssuesPanel::ShowResult() {
    const LevelIssues* issues = shown != nullptr ? IssuesOf(*shown) : nullptr;
    const CheckResult* result = issues != nullptr ? issues->Result() : nullptr;
    if (result != nullptr && result->state == shownState) {
        return;
    }
    // The row that was current stays current when its finding is still there.
    std::string current;
    if (const QTreeWidgetItem* item = list->currentItem()) {
        current = item->text(0).toStdString();
    }
    const QSignalBlocker blocker(list);
    list->clear();
    shownState = result != nullptr ? result->state : 0;
    QTreeWidgetItem* again = nullptr;
    if (result != nullptr) {
        QList<QTreeWidgetItem*> rows;
        rows.reserve(static_cast<qsizetype>(result->findings.size()) + 1);
        for (std::size_t i = 0; i < result->findings.size(); ++i) {
            const Finding& f = result->findings[i];
            auto* item = new QTreeWidgetItem;
            item->setIcon(0, style()->standardIcon(IconOf(f.GetSeverity())));
            item->setText(0, QString::fromStdString(f.message));
            QStringList names;
            for (const std::string& name : f.names) {
                names << QString::fromStdString(name);
            }
            item->setText(1, names.join(QStringLiteral(", ")));
            item->setToolTip(0, QString::fromLatin1(SeverityName(f.GetSeverity())) + QStringLiteral(" ") +
                                    QString::fromLatin1(CheckName(f.check)));
            item->setData(0, kFindingRole, static_cast<qulonglong>(i));
            if (again == nullptr && !current.empty() && f.message == current) {
                again = item;
            }
            rows.push_back(item);
        }
        const std::size_t total = result->errors + result->warnings + result->infos;
        if (total > result->findings.size()) {
            auto* more = new QTreeWidgetItem;
            more->setText(0, QString::fromStdString(
                                 "... and " + std::to_string(total - result->findings.size()) + " more"));
            more->setFlags(Qt::NoItemFlags);
            rows.push_back(more);
        }
        list->addTopLevelItems(rows);
    }
    if (again != nullptr) {
        list->setCurrentItem(again);
    }
    CurrentRowChanged();
}

const Finding* IssuesPanel::FindingOf(const QTreeWidgetItem* item) const {
    const LevelIssues* issues = shown != nullptr ? IssuesOf(*shown) : nullptr;
    if (item == nullptr || issues == nullptr || !issues->ResultIsCurrent() ||
        !item->data(0, kFindingRole).isValid() || issues->Result()->state != shownState) {
        return nullptr;
    }
    const std::size_t index = item->data(0, kFindingRole).toULongLong();
    const std::vector<Finding>& findings = issues->Result()->findings;
    return index < findings.size() ? &findings[index] : nullptr;
}

const Finding* IssuesPanel::CurrentFinding() const {
    return FindingOf(list->currentItem());
}

void IssuesPanel::CurrentRowChanged() {
    std::optional<Vector3> place;
    const LevelIssues* issues = shown != nullptr ? IssuesOf(*shown) : nullptr;
    if (const QTreeWidgetItem* item = list->currentItem(); item != nullptr && issues != nullptr &&
                                                           issues->Result() != nullptr &&
                                                           item->data(0, kFindingRole).isValid()) {
        const std::size_t index = item->data(0, kFindingRole).toULongLong();
        if (index < issues->Result()->findings.size()) {
            place = issues->Result()->findings[index].place;
        }
    }
    if (place.has_value() != markedPlace.has_value() || (place && *place != *markedPlace)) {
        markedPlace = place;
        emit PlaceChanged(shown, place);
    }
    const Finding* finding = CurrentFinding();
    fixButton->setEnabled(finding != nullptr && finding->fix.Available());
}

void IssuesPanel::Activate(QTreeWidgetItem* item) {
    const Finding* finding = FindingOf(item);
    if (finding == nullptr) {
        return;
    }
    const LevelIssues& issues = *IssuesOf(*shown);
    std::vector<Entity*> entities;
    for (const std::uint64_t key : finding->entities) {
        if (Entity* entity = issues.EntityOf(key)) {
            entities.push_back(entity);
        }
    }
    emit IssueActivated(shown, entities, finding->place);
}

void IssuesPanel::Fix() {
    const Finding* finding = CurrentFinding();
    if (finding == nullptr || !finding->fix.Available()) {
        return;
    }
    const EditController* controller = EditController::Of(*shown);
    if (controller != nullptr && controller->Busy()) {
        return;
    }
    Entity* entity = IssuesOf(*shown)->EntityOf(finding->fix.entity);
    if (entity == nullptr) {
        return;
    }
    std::unique_ptr<HistoryStep> step = MakeFixStep(FixStepName(finding->check), *entity, finding->fix);
    if (step == nullptr) {
        return;
    }
    CdocMain& document = *shown;
    document.Apply(std::move(step));
    document.RefreshAll();
    fixButton->setEnabled(false);
}
