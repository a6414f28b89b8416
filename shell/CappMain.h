#pragma once

#include "CommandRouter.h"
#include "RecentFileList.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CdocMain;
class CframeMain;
class EditorServices;
class LevelRecovery;
class QPrinter;
class SignalWatcher;

// The application: start-up and exit in a fixed order, the command line, and the commands that
// need no level (New, Open, Print Setup, About, Exit and the recent files).
class CappMain : public CommandTarget {
public:
    // The views draw with the fixed-function pipeline, so every context must be a compatibility
    // one; this must be set before the QApplication is made.
    static void SetSurfaceFormat();

    // The exit status when the editor cannot show levels for want of OpenGL.
    static constexpr int kExitNoOpenGl = 4;

    CappMain();
    // Releases what start-up made, in exit order; every level and the main window close first.
    ~CappMain() override;
    CappMain(const CappMain&) = delete;
    CappMain& operator=(const CappMain&) = delete;

    // Start-up, once the QApplication exists, with the command line as the QApplication left it
    // (the program's name first), each argument the bytes it was given as. Returns the exit status when the
    // program ends at once (a printed level, a usage error, a level that cannot be opened); nothing when the
    // event loop is to run.
    std::optional<int> InitInstance(const std::vector<std::string>& arguments);
    // Closes the main window and every level, then releases the services.
    void ExitInstance();

    CframeMain* MainFrame() const { return frame.get(); }
    const EditorServices* Services() const { return services.get(); }
    RecentFileList& RecentFiles() { return recentFiles; }
    QPrinter& Printer() { return *printer; }

    // Prints the level file on printer without showing a window; 0, or 2 with the reason, or 3 when the
    // file was read only up to a line that names no entity kind (what was read is printed).
    static int PrintFile(const EditorServices& services, const std::string& path, QPrinter& printer,
                         std::string& error);

    std::optional<CommandState> QueryCommand(int id) override;
    void OnCommand(int id) override;

    // Offers the levels that editors no longer running left in the recovery folder ("Recover
    // Levels"); true when at least one was recovered.
    bool OfferRecovery();
    // SIGTERM, SIGHUP or SIGINT: every modified level's recovery file is written, and the program
    // ends without asking anything, keeping those files for the next start.
    void EndOnSignal(int signal);

private:
    // A level recovered at this start, from the recovery file it claimed.
    struct Recovered {
        std::size_t offer;
        std::string claimed;
        CdocMain* document;
        // Whether the file was read to its end.
        bool whole;
    };

    // The recovered levels have been shown (or the program ends on a signal). A level read whole has
    // an autosave of its own by now, so its claimed file goes; one read in part, or whose autosave
    // could not be written, is given back to be offered again.
    void FinishRecovering();
    void SaveRecentFiles() const;
    void RegisterWithDesktop() const;

    RecentFileList recentFiles{4};
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<EditorServices> services;
    std::unique_ptr<CframeMain> frame;
    std::unique_ptr<SignalWatcher> signalWatcher;
    // What this start offered, and what it recovered until FinishRecovering.
    std::unique_ptr<LevelRecovery> recovery;
    std::vector<Recovered> recovered;
    // The status to end with once a signal came; nothing before.
    std::optional<int> endedBySignal;
};
