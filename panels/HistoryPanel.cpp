#include "HistoryPanel.h"

#include "CdocMain.h"
#include "EditController.h"

#include <QSignalBlocker>

std::vector<std::string> HistoryRows(const LevelHistory& history) {
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(history.Count()) + 1);
    rows.emplace_back(history.StartsAtOpened() ? HistoryPanel::kOpenedRow : HistoryPanel::kOldestKeptRow);
    for (int i = 0; i < history.Count(); ++i) {
        rows.push_back(history.Step(i).Name());
    }
    return rows;
}

bool MayMoveInHistory(const CdocMain& document) {
    const EditController* controller = EditController::Of(document);
    return controller == nullptr || !controller->Busy();
}

HistoryPanel::HistoryPanel(QWidget* parent) : QListWidget(parent) {
    setAccessibleName(QStringLiteral("History"));
    setObjectName(QStringLiteral("historyPanel"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { GoToRow(row(item)); });
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { GoToRow(row(item)); });
}

void HistoryPanel::Refresh(CdocMain* document) {
    const bool movable = document == nullptr || MayMoveInHistory(*document);
    if (isEnabled() != movable) {
        setEnabled(movable);
    }
    if (document == shown && (document == nullptr || document->History().Revision() == shownRevision)) {
        return;
    }
    const QSignalBlocker blocker(this);
    shown = document;
    if (document == nullptr) {
        clear();
        return;
    }
    const LevelHistory& history = document->History();
    shownRevision = history.Revision();
    const std::vector<std::string> rows = HistoryRows(history);
    // Steps come and go at the end, and only the oldest go at the front: rows are replaced only
    // where their names differ.
    while (count() > static_cast<int>(rows.size())) {
        delete takeItem(count() - 1);
    }
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const QString text = QString::fromStdString(rows[static_cast<std::size_t>(i)]);
        if (i < count()) {
            if (item(i)->text() != text) {
                item(i)->setText(text);
            }
        } else {
            addItem(text);
        }
    }
    for (int i = 0; i < count(); ++i) {
        QFont font = item(i)->font();
        if (font.bold() != (i == history.Index())) {
            font.setBold(i == history.Index());
            item(i)->setFont(font);
        }
    }
    setCurrentRow(history.Index());
    scrollToItem(item(history.Index()));
}

void HistoryPanel::GoToRow(int row) {
    CdocMain* document = shown;
    if (document != nullptr && row >= 0 && MayMoveInHistory(*document)) {
        document->GoToStep(row);
    }
    // A refused click leaves the mark where the level stands.
    shownRevision = 0;
    // The zeroed revision gets past the early return, since a refused move leaves the history's
    // revision as it was while the click has moved the selection.
    Refresh(document);
}
