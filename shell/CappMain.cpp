#include "CappMain.h"

#include "Autosave.h"
#include "CdialogAbout.h"
#include "CdialogRecoverLevels.h"
#include "CframeMain.h"
#include "CommandLine.h"
#include "CviewLevel.h"
#include "DataFolders.h"
#include "DesktopIntegration.h"
#include "DocumentFramework.h"
#include "EditorServices.h"
#include "FrameworkCommands.h"
#include "HeadlessShell.h"
#include "LevelPrinter.h"
#include "LevelRecovery.h"
#include "RecoveryFiles.h"
#include "SettingsFile.h"
#include "ShellDialogs.h"
#include "SignalWatcher.h"
#include "ThreadPool.h"
#include "ToolbarImages.h"
#include "VisibleText.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSettings>
#include <QSurfaceFormat>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sys/stat.h>

namespace {

// How long a recovered level's claimed file stays after start-up: by then its window has been
// drawn, so a level that stops the editor while it is read or drawn is not offered again without a
// warning.
constexpr int kRecoveringClaimMs = 2000;

// XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string DataHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        return data;
    }
    // HOME is taken as the bytes the environment holds; QDir::homePath, encoded back to file name
    // bytes, stands in only when HOME is unset, empty or relative.
    const char* home = std::getenv("HOME");
    return (home != nullptr && home[0] == '/' ? std::string(home)
                                              : QFile::encodeName(QDir::homePath()).toStdString()) +
           "/.local/share";
}

// The running program's file, as the kernel names it.
std::string Executable() {
    const std::string program = DataFolders::Executable();
    return program.empty() ? QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString()
                           : program;
}

// update-mime-database and update-desktop-database run beside the editor, their output dropped.
void RunDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    QStringList list;
    for (const std::string& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    process.setArguments(list);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The program is not waited for and outlives the local QProcess, so start-up is not held up
    // until it finishes.
    process.startDetached();
}

} // namespace

void CappMain::SetSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QSurfaceFormat::setDefaultFormat(format);
}

// Defined here, where the types that the unique_ptr members own are complete; the header only
// declares them.
CappMain::CappMain() = default;

CappMain::~CappMain() {
    // Works after an explicit ExitInstance too: the resets then find nothing to release, and the
    // recent files are saved once more.
    ExitInstance();
}

std::optional<int> CappMain::InitInstance(const std::vector<std::string>& arguments) {
    QCoreApplication::setOrganizationName(QStringLiteral("Zarnik"));
    QCoreApplication::setApplicationName(QStringLiteral("Marvane"));
    // The desktop matches the windows to marvane.desktop, the packaged entry or the user's own.
    QGuiApplication::setDesktopFileName(QStringLiteral("marvane"));
    QApplication::setWindowIcon(ProgramIcon());
    {
        if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
            recentFiles.Load(*settings);
            // Before anything uses the pool: its size is fixed when it is made.
            ThreadPool::SetDefaultSize(settings->value(QStringLiteral("Performance/Threads")).toInt());
        }
    }
    const CommandLine line = CommandLine::Parse(
        arguments.empty() ? arguments : std::vector(arguments.begin() + 1, arguments.end()));
    if (line.action == CommandLine::Action::Usage) {
        std::fprintf(stderr, "marvane: %s\n%s", VisibleText(line.error).c_str(), kUsageText);
        return 1;
    }

    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const std::string executable = Executable();
    services = std::make_unique<EditorServices>(DataFolders::Find("icons", executable),
                                                DataFolders::Find("textures", executable));

    if (line.action == CommandLine::Action::Print) {
        std::string error;
        const int status = PrintFile(*services, line.file, *printer, error);
        if (status != 0) {
            std::fprintf(stderr, "marvane: %s\n", error.c_str());
        }
        return status;
    }

    // Without OpenGL no level can be shown, and the window holding a view would crash at its first
    // paint: the editor ends before it, saying why.
    if (const std::string missing = CviewLevel::MissingOpenGl(); !missing.empty()) {
        std::fprintf(stderr, "marvane: no OpenGL to show levels with: %s\n", missing.c_str());
        return kExitNoOpenGl;
    }
    frame = std::make_unique<CframeMain>(*services, recentFiles, *printer, this);
    RegisterWithDesktop();
    signalWatcher = std::make_unique<SignalWatcher>([this](int signal) { EndOnSignal(signal); });
    const bool recovered = OfferRecovery();
    if (endedBySignal) {
        return endedBySignal;
    }
    if (line.action == CommandLine::Action::Open) {
        if (!frame->OpenLevel(line.file)) {
            std::fprintf(stderr, "marvane: cannot open %s\n", VisibleText(line.file).c_str());
            return 2;
        }
    } else if (!recovered && frame->NewLevel() == nullptr) {
        return 2;
    }
    frame->ShowWithSavedState();
    frame->repaint();
    return std::nullopt;
}

void CappMain::ExitInstance() {
    // The watcher goes first, so no signal can call EndOnSignal while the window is taken down.
    // The levels are closed while the frame still stands, and the services and the printer, both
    // handed to the frame when it was made, go after it. There is no frame after a usage error, a
    // print command or a missing OpenGL.
    signalWatcher.reset();
    if (frame) {
        frame->Framework().CloseAllDocuments();
        frame.reset();
    }
    services.reset();
    printer.reset();
    SaveRecentFiles();
}

int CappMain::PrintFile(const EditorServices& services, const std::string& path, QPrinter& printer,
                        std::string& error) {
    // Declared before the document that is made with it, so it is destroyed after the document.
    HeadlessShell shell;
    std::unique_ptr<CdocMain> document = services.NewDocument(shell);
    if (!document->OnOpenDocument(path)) {
        error = OpenFailedText(path, document->GetLastError());
        return 2;
    }
    // A printer that writes to an output file needs no device; without one, at least one printer
    // must be installed.
    if (printer.outputFileName().isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        error = "No printer is available to print " + VisibleText(path) + ".";
        return 2;
    }
    QString reason;
    if (!LevelPrinter::Print(printer, *document, LevelPrinter::WholeLevel(*document), &reason)) {
        error = "Could not print " + VisibleText(path) + ".\n\n" + reason.toStdString();
        return 2;
    }
    // Looked at only once printing has succeeded: status 3 means that pages were printed, while 2
    // means that opening, finding a printer or printing failed.
    const LevelReadResult& read = document->GetLastReadResult();
    if (read.stopLine > 0) {
        error = PrintedPartlyText(path, read.stopLine, read.unreadLines);
        return 3;
    }
    return 0;
}

bool CappMain::OfferRecovery() {
    LevelRecovery::Setup setup;
    setup.check = [this](const std::string& file) { return ReadAsLevel(*services, file); };
    setup.home = QFile::encodeName(QDir::homePath()).toStdString();
    for (const std::string& file : recentFiles.Entries()) {
        setup.openedFrom.push_back(std::filesystem::path(file).parent_path().string());
    }
    recovery = std::make_unique<LevelRecovery>(RecoveryFiles::Folder(), setup);
    if (recovery->Offers().empty()) {
        return false;
    }
    CdialogRecoverLevels dialog(recovery->Offers(), recovery->MoreText());
    const int choice = dialog.exec();
    if (endedBySignal) {
        return false;
    }
    if (choice == CdialogRecoverLevels::Discard) {
        recovery->Discard(dialog.Ticked());
        return false;
    }
    if (choice != CdialogRecoverLevels::Recover) {
        return false;
    }
    // One level after another, each read only once this editor has claimed its file; Cancel leaves
    // what is open open and the rest in the folder.
    const std::vector<std::size_t> ticked = dialog.Ticked();
    QProgressDialog progress(QStringLiteral("Recovering levels..."), QStringLiteral("Cancel"), 0,
                             static_cast<int>(ticked.size()));
    progress.setWindowTitle(QStringLiteral("Recover Levels"));
    progress.setWindowModality(Qt::ApplicationModal);
    // Several levels show their progress from the start; one opens without it.
    progress.setMinimumDuration(ticked.size() > 1 ? 0 : std::numeric_limits<int>::max());
    std::vector<std::string> takenElsewhere;
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        progress.setValue(static_cast<int>(i));
        if (progress.wasCanceled() || endedBySignal) {
            break;
        }
        const RecoveryOffer& offer = recovery->Offers()[ticked[i]];
        if (!offer.readable) {
            continue;
        }
        const std::optional<std::string> claimed = recovery->Claim(offer);
        if (!claimed) {
            takenElsewhere.push_back(offer.name);
            continue;
        }
        const auto& description = offer.candidate.description;
        // An autosave's level file changed since is another program's version, which a save asks
        // about; the file of a save killed while it wrote in place changed only by that save.
        const bool autosaved = description && description->kind == RecoveryKind::Autosave;
        CdocMain* document = frame->Framework().RecoverDocument(recovery->Folder() + "/" + *claimed,
                                                                description ? description->path : "",
                                                                autosaved ? description->disk : FileStamp());
        if (document == nullptr) {
            recovery->Release(offer, *claimed);
            continue;
        }
        frame->AutosaveFiles().Adopt(*document, description ? description->disk : FileStamp());
        recovered.push_back({ticked[i], *claimed, document, document->GetLastReadResult().stopLine == 0});
    }
    progress.reset();
    if (!takenElsewhere.empty() && !endedBySignal) {
        ShellDialogs::ShowMessage(nullptr, RecoveredElsewhereText(takenElsewhere));
    }
    if (!recovered.empty()) {
        QTimer::singleShot(kRecoveringClaimMs, frame.get(), [this] { FinishRecovering(); });
    }
    return !recovered.empty();
}

void CappMain::FinishRecovering() {
    if (recovered.empty()) {
        return;
    }
    frame->AutosaveFiles().Flush();
    for (const Recovered& level : recovered) {
        const RecoveryOffer& offer = recovery->Offers()[level.offer];
        CdocMain* document = level.document;
        const bool open = frame->Framework().IsOpen(document);
        struct stat info {};
        const bool autosaved = open && lstat(frame->AutosaveFiles().FileOf(*document).c_str(), &info) == 0;
        // A level saved, discarded or autosaved needs its old file no more.
        if (level.whole && (!open || !document->IsModified() || autosaved)) {
            recovery->Finish(offer, level.claimed);
        } else {
            recovery->Release(offer, level.claimed);
        }
    }
    recovered.clear();
}

void CappMain::EndOnSignal(int signal) {
    if (endedBySignal || !frame) {
        return;
    }
    endedBySignal = 128 + signal;
    std::string error;
    if (!frame->AutosaveFiles().WriteAllNow(error)) {
        std::fprintf(stderr, "marvane: Autosave failed: %s\n", error.c_str());
    }
    frame->AutosaveFiles().KeepFiles();
    // Ending on a signal is no failure of the levels being recovered.
    FinishRecovering();
    QCoreApplication::exit(*endedBySignal);
}

void CappMain::SaveRecentFiles() const {
    if (const std::unique_ptr<QSettings> settings = OpenSettings()) {
        recentFiles.Save(*settings);
    }
}

void CappMain::RegisterWithDesktop() const {
    const std::string executable = Executable();
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An installed entry that already covers this executable makes the user's own needless; an
    // unset XDG_DATA_DIRS is passed as an empty string.
    if (DesktopIntegration::InstalledEntryListed(executable, dataDirs != nullptr ? dataDirs : "")) {
        return;
    }
    // The icon is encoded as PNG in memory, and the buffer writes straight into this array.
    QByteArray icon;
    QBuffer buffer(&icon);
    buffer.open(QIODevice::WriteOnly);
    ProgramIconPixmap().save(&buffer, "PNG");
    // The paths as the file system has them: Qt's would hold U+FFFD for a byte that is not UTF-8,
    // which names another folder. The desktop starts the editor where it finds what it found now.
    const DesktopIntegration::Paths paths{DataHome(), executable, DataFolders::StartFolder(executable),
                                          icon.toStdString()};
    std::string reason;
    // The outcome is not looked at: start-up goes on whether or not the registration worked.
    DesktopIntegration::Register(paths, RunDetached, reason);
}

std::optional<CommandState> CappMain::QueryCommand(int id) {
    switch (id) {
    case CommandFileNew:
    case CommandFileOpen:
    case CommandFilePrintSetup:
    case CommandAppAbout:
    case CommandAppExit:
        return CommandState{true, false};
    default:
        break;
    }
    if (id >= CommandRecentFile1 && id < CommandRecentFile1 + kRecentFileCount) {
        // An id in the range but past the end of the list still gets a state, not nullopt. With
        // one entry the first id gives 0 < 1, true, and the second 1 < 1, false.
        return CommandState{id - CommandRecentFile1 < static_cast<int>(recentFiles.Entries().size()), false};
    }
    return std::nullopt;
}

void CappMain::OnCommand(int id) {
    switch (id) {
    case CommandFileNew:
        frame->NewLevel();
        return;
    case CommandFileOpen:
        if (const auto path = ShellDialogs::AskOpenPath(frame.get())) {
            frame->OpenLevel(*path);
        }
        return;
    case CommandFilePrintSetup: {
        QPageSetupDialog dialog(printer.get(), frame.get());
        dialog.exec();
        return;
    }
    case CommandAppAbout: {
        CdialogAbout about(frame.get());
        about.exec();
        return;
    }
    case CommandAppExit:
        // Exit takes the same path as the window's own close button, through its close event.
        frame->close();
        return;
    default:
        break;
    }
    // An id below the range gives a negative index and one past the list an index too large; both
    // are ignored.
    const int index = id - CommandRecentFile1;
    if (index >= 0 && index < static_cast<int>(recentFiles.Entries().size())) {
        // Copied: a failed open removes the entry from the list.
        const std::string path = recentFiles.Entries()[index];
        frame->OpenLevel(path);
    }
}
