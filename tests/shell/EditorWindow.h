#pragma once

#include "CframeChild.h"
#include "CframeMain.h"
#include "CviewLevel.h"
#include "EditorServices.h"

#include <QApplication>
#include <QSurfaceFormat>
#include <QtTest>

#include <memory>

// The editor's main window on the services of the working directory, shown and active, for tests
// that drive it as a user does.
struct EditorWindow {
    EditorWindow()
        : services(std::make_unique<EditorServices>()), frame(std::make_unique<CframeMain>(*services)) {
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

    std::unique_ptr<EditorServices> services;
    std::unique_ptr<CframeMain> frame;
};

// The contexts the editor asks for, set before the application exists as the program does.
inline void UseEditorSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QSurfaceFormat::setDefaultFormat(format);
}

#define MARVANE_EDITOR_TEST_MAIN(TestClass)                                                                  \
    int main(int argc, char** argv) {                                                                        \
        UseEditorSurfaceFormat();                                                                            \
        QApplication app(argc, argv);                                                                        \
        TestClass test;                                                                                      \
        return QTest::qExec(&test, argc, argv);                                                              \
    }
