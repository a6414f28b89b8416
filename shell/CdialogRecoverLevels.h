#pragma once

#include "LevelRecovery.h"

#include <QDialog>

#include <cstddef>
#include <string>
#include <vector>

class QTreeWidget;

// "Recover Levels": the levels an editor left unsaved when it ended, each with a tick box, and
// Recover, Discard and Later; more, when not empty, says how many are not ticked to start with.
// Closing the dialog is Later.
class CdialogRecoverLevels : public QDialog {
    Q_OBJECT

public:
    enum Choice { Later = 0, Recover = 1, Discard = 2 };

    CdialogRecoverLevels(const std::vector<RecoveryOffer>& offers, const std::string& more,
                         QWidget* parent = nullptr);

    // The positions of the ticked offers.
    std::vector<std::size_t> Ticked() const;

private:
    QTreeWidget* list;
};
