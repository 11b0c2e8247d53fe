// The viewer program's scripted session, run here under the sanitizers as make test runs it under
// valgrind: a modal viewer worked through the windows' own events, Qt's own dialogs included.
#include "viewsession.h"

#include "output/PimFile.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(ViewerSession, AUsersSessionThroughTheWindowsFindsNoFault) {
    QTemporaryDir Dir;
    const QString Document = Dir.filePath(QStringLiteral("figures.pim"));
    {
        TPimPimFile Doc;
        Doc.SetDescription(QStringLiteral("Quarterly figures"));
        Doc.BeginDoc();
        for (int Page = 1; Page <= 3; ++Page) {
            if (Page > 1) Doc.NewPage();
            Doc.Textout(100, 100, QStringLiteral("Page %1 of the figures").arg(Page));
        }
        Doc.EndDoc();
        Doc.SaveToFile(Document);
    }
    QStringList Steps;
    const QStringList Faults = RunViewerSession(Document, Dir.filePath(QStringLiteral("session")),
                                                [&](const QString& Step) { Steps << Step; });
    EXPECT_EQ(Faults, QStringList());
    // It went all the way, to the window closed during a print.
    EXPECT_EQ(Steps.value(Steps.size() - 1),
              QStringLiteral("print 200 copies, and close the window meanwhile"));
    EXPECT_EQ(Steps.size(), 13);
}

} // namespace
