// Starts the editor as the marvane program does, with a level, and saves a picture of the screen
// once the main window has been drawn: marvane-screenshot LEVEL OUT.png.
#include "CappMain.h"
#include "CframeMain.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: marvane-screenshot LEVEL OUT.png\n");
        return 1;
    }
    int status = 0;
    {
        CappMain marvane;
        if (const auto ended = marvane.InitInstance({argv[0], argv[1]})) {
            return *ended;
        }
        const QString out = arguments[2];
        // Without a window manager nothing makes the maximised window fill the screen.
        CframeMain* frame = marvane.MainFrame();
        frame->setGeometry(frame->screen()->availableGeometry());
        QTimer::singleShot(1500, [&] {
            const QPixmap shot = frame->screen()->grabWindow(0);
            status = shot.save(out) ? 0 : 2;
            frame->Framework().CloseAllDocuments();
            QApplication::quit();
        });
        QApplication::exec();
    }
    return status;
}
