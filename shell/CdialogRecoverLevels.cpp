#include "CdialogRecoverLevels.h"

#include "ShellDialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

CdialogRecoverLevels::CdialogRecoverLevels(const std::vector<RecoveryOffer>& offers, const std::string& more,
                                           QWidget* parent)
    : QDialog(parent), list(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Recover Levels"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Marvane ended without saving these levels. Recover opens the ticked ones with "
                       "their unsaved changes; their files stay as they are until you save them."),
        this));
    list->setObjectName(QStringLiteral("recoveryList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({QStringLiteral("Level"), QStringLiteral("Path"), QStringLiteral("Autosaved"),
                           QStringLiteral("File on disk"), QStringLiteral("Note")});
    for (const RecoveryOffer& offer : offers) {
        auto* item = new QTreeWidgetItem(list);
        // Path bytes that are not UTF-8 show as replacement characters; the file is named by its bytes.
        // Long titles and paths show their start and end, and whole as the tooltip.
        item->setText(0, QString::fromStdString(offer.shownName));
        item->setToolTip(0, QString::fromStdString(offer.name));
        item->setText(1, QString::fromStdString(offer.shownPath));
        item->setToolTip(1, QString::fromStdString(offer.path));
        item->setText(2, QString::fromStdString(offer.saved));
        item->setText(3, QString::fromStdString(offer.disk));
        item->setText(4, QString::fromStdString(offer.note));
        item->setToolTip(4, item->text(4));
        // A file that cannot be read can still be ticked, to be discarded.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, offer.ticked ? Qt::Checked : Qt::Unchecked);
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list);
    if (!more.empty()) {
        auto* label = new QLabel(QString::fromStdString(more), this);
        label->setObjectName(QStringLiteral("moreLabel"));
        layout->addWidget(label);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* recover = buttons->addButton(QStringLiteral("Recover"), QDialogButtonBox::AcceptRole);
    QPushButton* discard = buttons->addButton(QStringLiteral("Discard"), QDialogButtonBox::DestructiveRole);
    QPushButton* later = buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    recover->setDefault(true);
    connect(recover, &QPushButton::clicked, this, [this] { done(Recover); });
    connect(discard, &QPushButton::clicked, this, [this] {
        const std::size_t count = Ticked().size();
        if (count > 0 && ShellDialogs::Confirm(this, DiscardRecoveryText(count))) {
            done(Discard);
        }
    });
    connect(later, &QPushButton::clicked, this, [this] { done(Later); });
    layout->addWidget(buttons);
    resize(900, 320);
}

// Returns ascending positions in the offers given to the constructor: with rows 0 and 2 of three
// ticked, {0, 2}; with none, an empty vector.
std::vector<std::size_t> CdialogRecoverLevels::Ticked() const {
    std::vector<std::size_t> ticked;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked) {
            ticked.push_back(static_cast<std::size_t>(i));
        }
    }
    return ticked;
}
