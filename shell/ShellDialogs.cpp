#include "ShellDialogs.h"

#include "ResourceTables.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ShellDialogs {

namespace {

QString Title() {
    return QString::fromUtf8(kApplicationTitle);
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(QString::fromUtf8(DocumentFramework::kFileFilter));
    dialog.setDefaultSuffix(QStringLiteral("kv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front().toStdString();
}

// File names and texture words are shown as they are: a name that looks like markup is not markup.
void Prepare(QMessageBox& box, const std::string& text) {
    box.setWindowTitle(Title());
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
}

} // namespace

SaveAnswer AskSaveChanges(QWidget* parent, const std::string& text) {
    QMessageBox box(parent);
    Prepare(box, text);
    QPushButton* save = box.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save) {
        return SaveAnswer::Save;
    }
    if (box.clickedButton() == discard) {
        return SaveAnswer::DontSave;
    }
    return SaveAnswer::Cancel;
}

bool Confirm(QWidget* parent, const std::string& text) {
    QMessageBox box(parent);
    Prepare(box, text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void ShowMessage(QWidget* parent, const std::string& text) {
    QMessageBox box(parent);
    Prepare(box, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

std::optional<std::string> AskOpenPath(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Open"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog);
}

std::optional<std::string> AskSavePath(QWidget* parent, const std::string& suggested) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QString::fromStdString(suggested));
    return RunFileDialog(dialog);
}

} // namespace ShellDialogs
