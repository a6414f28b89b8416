#include "CappMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    CappMain::SetSurfaceFormat();
    QApplication application(argc, argv);
    int status = 0;
    {
        CappMain marvane;
        // argv, from which the QApplication has taken its own options, keeps the file names' bytes;
        // QApplication::arguments() would decode them.
        if (const auto ended = marvane.InitInstance(std::vector<std::string>(argv, argv + argc))) {
            return *ended;
        }
        status = QApplication::exec();
    }
    return status;
}
