#pragma once

#include "CappMain.h"
#include "CframeChild.h"
#include "CframeMain.h"
#include "CviewLevel.h"
#include "EditorServices.h"
#include "RecentFileList.h"

#include <QApplication>
#include <QPrinter>
#include <QtTest>

#include <memory>

// The editor's main window on the services of the working directory, shown and active, for tests
// that drive it as a user does.
struct EditorWindow {
    EditorWindow()
        : services(std::make_unique<EditorServices>()),
          frame(std::make_unique<CframeMain>(*services, recentFiles, printer)) {
        frame->resize(1000, 800);
        frame->show();
        frame->activateWindow();
    }
    ~EditorWindow() {
        frame.reset();
        services.reset();
    }
    bool Ready() const { return QTest::qWaitForWindowActive(frame.get()); }
    CviewLevel* View() const { return frame->ActiveView(); }

    RecentFileList recentFiles{4};
    QPrinter printer;
    std::unique_ptr<EditorServices> services;
    std::unique_ptr<CframeMain> frame;
};

// The contexts the editor asks for are set before the application exists, as the program does.
#define MARVANE_EDITOR_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                                        \
        CappMain::SetSurfaceFormat();                                                                        \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
