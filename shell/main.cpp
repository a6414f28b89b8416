#include "CappMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    int status = 0;
    {
        CappMain marvane;
        if (const auto ended = marvane.InitInstance(QApplication::arguments())) {
            return *ended;
        }
        status = QApplication::exec();
    }
    return status;
}
