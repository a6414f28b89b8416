#include "ShellDialogs.h"

#include "FileNames.h"
#include "ResourceTables.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <system_error>

namespace ShellDialogs {

namespace {

QString Title() {
    return QString::fromUtf8(kApplicationTitle);
}

// The caller sets the mode first; this adds the shared options and runs the dialog. Cancelling and
// an empty selection both give nullopt, so front() is never called on an empty list.
std::optional<QString> RunFileDialog(QFileDialog& dialog) {
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(QString::fromUtf8(DocumentFramework::kFileFilter));
    dialog.setDefaultSuffix(QStringLiteral("kv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().front();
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
    // The clicked button is compared because exec() gives no standard value for the buttons with
    // their own texts. Whatever is neither Save nor Don't Save counts as Cancel, so no changes are
    // dropped without a clear answer.
    if (box.clickedButton() == save) {
        return SaveAnswer::Save;
    }
    if (box.clickedButton() == discard) {
        return SaveAnswer::DontSave;
    }
    return SaveAnswer::Cancel;
}

DiskAnswer AskDiskChanged(QWidget* parent, const std::string& text) {
    QMessageBox box(parent);
    Prepare(box, text);
    QPushButton* anyway = box.addButton(QStringLiteral("Save Anyway"), QMessageBox::AcceptRole);
    QPushButton* saveAs = box.addButton(QStringLiteral("Save As..."), QMessageBox::AcceptRole);
    QPushButton* reload =
        box.addButton(QStringLiteral("Reload (lose my changes)"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == anyway) {
        return DiskAnswer::SaveAnyway;
    }
    if (box.clickedButton() == saveAs) {
        return DiskAnswer::SaveAs;
    }
    if (box.clickedButton() == reload) {
        return DiskAnswer::Reload;
    }
    return DiskAnswer::Cancel;
}

bool Confirm(QWidget* parent, const std::string& text) {
    QMessageBox box(parent);
    Prepare(box, text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // Pressing Enter at once answers No, so AskSavePath() does not replace a file by accident.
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
    const std::optional<QString> chosen = RunFileDialog(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    return QFile::encodeName(*chosen).toStdString();
}

std::optional<std::string> AskSavePath(QWidget* parent, const std::string& suggested) {
    QFileDialog dialog(parent, QStringLiteral("Save As"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QString::fromStdString(suggested));
    const std::optional<QString> chosen = RunFileDialog(dialog);
    if (!chosen) {
        return std::nullopt;
    }
    // The dialog shows a name that is not UTF-8 with U+FFFD in it, and takes it for a file that is
    // not there, so it has not asked before replacing it.
    const std::string path = FileNames::OnDisk(*chosen);
    std::error_code error;
    // Equal bytes mean the dialog looked at the real file and has already asked, so a second
    // question comes only when they differ. With the error code, exists() returns false instead of
    // throwing when the path cannot be examined.
    if (path != QFile::encodeName(*chosen).toStdString() && std::filesystem::exists(path, error) &&
        !Confirm(parent, ReplaceFileText(path))) {
        return std::nullopt;
    }
    return path;
}

} // namespace ShellDialogs
