// pimview FILE.pim: shows a stored document in the viewer window. A file that is missing, is not a
// document or is damaged (cut short, say) gives the reason on the error output and exit code 1,
// without opening a window.
//
// pimview --scripted FILE.pim FOLDER works the viewer on FILE.pim through the windows as a user
// would (see viewsession.h), writing its files into FOLDER; it tells each step and fault on the error
// output and ends with 0 when nothing was wrong, 1 otherwise.
#include "host/exceptions.h"
#include "viewer/PimView.h"
#include "uidriver.h"
#include "viewsession.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    const QStringList Args = App.arguments();
    if (Args.size() > 1 && Args[1] == QStringLiteral("--scripted")) {
        if (Args.size() != 4) {
            std::fprintf(stderr, "usage: pimview --scripted FILE.pim FOLDER\n");
            return 2;
        }
        return SessionEnd(RunViewerSession(Args[2], Args[3], TellSessionStep));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: pimview FILE.pim\n");
        return 2;
    }
    try {
        PimFileView(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception& E) {
        std::fprintf(stderr, "%s\n", qPrintable(E.Message()));
        return 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 1;
    }
    return 0;
}
