#include "CframeMain.h"
#include "EditorServices.h"

#include <QApplication>
#include <QSurfaceFormat>

int main(int argc, char** argv) {
    // The views draw with the fixed-function pipeline, so every context is a compatibility one.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zarnik"));
    QApplication::setApplicationName(QStringLiteral("Marvane"));

    const EditorServices services;
    CframeMain frame(services);
    frame.showMaximized();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        if (!frame.OpenLevel(arguments.at(1))) {
            return 1;
        }
    } else {
        frame.NewLevel();
    }
    return QApplication::exec();
}
