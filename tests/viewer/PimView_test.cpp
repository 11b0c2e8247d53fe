/*
 * Drives the Pim viewer window through its Qt widgets, actions, keys and mouse events, and checks
 * paging, scrolling, zoom, the two-page view, open, save, export and printing against fake
 * printers. The Viewer fixture resets the application and the printer info cache, installs the
 * viewer factory and holds a one-printer fake list, while Open builds a viewer owned by
 * Application at 700 by 600 and loads a document into its left preview. Dialogs are answered ahead
 * of time through TScriptedDialogs or TModalScript, so each answer must be queued before the
 * action that shows its dialog. ViewerPrinting swaps in TActingPrinter, whose BeforePage hook lets
 * a test act between printed pages. Fixture-free tests cover the print-choice and go-to-page
 * parsers and run the pimview example as a separate process.
 */
#include "host/exceptions.h"
#include "host/forms.h"
#include "host/lists.h"
#include "host/printers.h"
#include "host/resstrings.h"
#include "host/streams.h"
#include "output/PimFile.h"
#include "output/PimOut.h"
#include "output/PimPSet.h"
#include "output/PimSetup.h"
#include "output/PimStr.h"
#include "output/PimXport.h"
#include "support/fakeprinter.h"
#include "support/reportfixture.h"
#include "support/scripteddialogs.h"
#include "uidriver.h"
#include "viewer/PimDest.h"
#include "viewer/PimGoto.h"
#include "viewer/PimMeter.h"
#include "viewer/PimPStat.h"
#include "viewer/PimPrev.h"
#include "viewer/PimView.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives the one-printer list the fixture's Printers member is built from, so in every Viewer test
// Printers[0] is the office fake whose Jobs the assertions read.
std::vector<std::unique_ptr<TFakePrinter>> OfficeOnly() {
    std::vector<std::unique_ptr<TFakePrinter>> List;
    List.push_back(TFakePrinter::Office());
    return List;
}

// A finished document of Pages pages, each with its number written on it.
std::shared_ptr<TPimPimFile> MakeDocument(int Pages) {
    auto D = std::make_shared<TPimPimFile>();
    // BeginDoc opens page 1 by itself, so NewPage is called only from page 2 on: for Pages = 3
    // that is two NewPage calls.
    D->BeginDoc();
    for (int P = 1; P <= Pages; ++P) {
        if (P > 1) D->NewPage();
        D->Textout(100, 100, QStringLiteral("Page %1").arg(P));
    }
    D->EndDoc();
    // Marks the document fully loaded. The viewer treats a document as finished only after both
    // EndDoc and 100 percent, as GenerationEndsWhenTheRecordedDocumentIsComplete checks.
    D->SetPercentDone(100);
    return D;
}

// Reads a stream's whole content. It rewinds to position 0 first, so the result does not depend on
// where the stream was left, and it leaves the position at the end.
QByteArray BytesOf(TStream& S) {
    QByteArray B(int(S.Size()), '\0');
    S.SetPosition(0);
    S.ReadBuffer(B.data(), B.size());
    return B;
}

// Lists the names of files in the system temporary directory that start with "Pim". A listing
// taken before an export is compared with one taken after it, to show no temporary file was left
// behind.
QStringList TempPimFiles() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("Pim*")}, QDir::Files);
}

// Base fixture. Its Printers member is constructed before SetUp runs, so the fake office printer
// is already in place when SetUp clears the printer info cache.
class Viewer : public ::testing::Test {
protected:
    // Pixels per inch are fixed at 96 so that sizes and geometries asserted below, such as the
    // LoadMeter rectangle, come out the same on any screen.
    void SetUp() override {
        ResetApplication();
        Screen()->SetPixelsPerInch(96);
        PimClearPrinterInfoCache();
        PimResetViewerGlobals();
        PimInstallViewerFactory();
    }
    // Resetting the application frees every viewer Open parented to it. The cache is cleared again
    // so the next test does not start with printer information gathered here.
    void TearDown() override {
        ResetApplication();
        PimClearPrinterInfoCache();
    }

    // A viewer owned by the application, shown at a known size, holding Document in its left preview.
    TPimViewer* Open(std::shared_ptr<TPimPimFile> Document) {
        // Parented to Application, so tests need not delete the viewer: TearDown frees it through
        // ResetApplication.
        auto* V = new TPimViewer(Application());
        V->Widget()->resize(700, 600);
        V->Show();
        // Pumps after Show so that the window's layout and first resize are processed before the
        // document arrives.
        Pump();
        if (Document) {
            // The preview takes a share of the document. UpdatePage then refreshes the page label
            // and controls. A null Document leaves an empty viewer.
            V->LeftPreview()->LoadFromPimFile(std::move(Document));
            V->UpdatePage();
        }
        return V;
    }
    static void Pump() { Application()->ProcessMessages(); }
    // Looks up a child by objectName. findChild searches the whole tree and works for QAction as
    // well as widgets. When the object is missing, it records a non-fatal failure naming it and
    // returns null.
    template <class T = QWidget> static T* Find(TPimViewer* V, const char* Name) {
        T* W = V->Widget()->findChild<T*>(QString::fromLatin1(Name));
        EXPECT_NE(W, nullptr) << Name;
        return W;
    }
    // Sends the key synchronously to the viewer's top-level widget, so the viewer's own key
    // handling receives it whichever child has focus.
    static void Key(TPimViewer* V, int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
        QKeyEvent E(QEvent::KeyPress, K, M);
        QCoreApplication::sendEvent(V->Widget(), &E);
    }
    // The point is (X, 2) in the widget's own coordinates. The held-buttons state is empty for a
    // release and holds Button otherwise, matching what Qt reports after and during a press.
    static void Mouse(QWidget* W, QEvent::Type Type, int X, Qt::MouseButton Button = Qt::LeftButton) {
        QMouseEvent E(Type, QPointF(X, 2), W->mapToGlobal(QPointF(X, 2)), Button,
                      Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(W, &E);
    }
    // The label reads "Page: current/total", as the assertions compare it.
    static QString PageText(TPimViewer* V) { return Find<QLabel>(V, "PageNum")->text(); }

    TFakePrinterList Printers{OfficeOnly()};
};

TEST(ViewerFactory, IsInstalledWhenTheLibraryLoads) {
    // Nothing in this program replaces it, so it stands as the library left it.
    EXPECT_TRUE(PimViewerFactory());
}

// Checks the viewer's initial make-up: every named control exists, texts and tooltips are set,
// Stop is disabled, and only the left preview is shown.
TEST_F(Viewer, IsMadeWithItsControlsTextsAndFactory) {
    TPimViewer* V = Open(nullptr);
    EXPECT_EQ(V->Caption(), QStringLiteral("Pim Viewer"));
    EXPECT_EQ(V->Widget()->windowTitle(), QStringLiteral("Pim Viewer"));
    // Each missing name produces its own failure through Find, so one run reports every absent
    // control.
    for (const char* Name : {"ToolBar", "btnOpen", "btnSave", "sendprinter", "btnClose", "ZoomValues",
                             "firstpage", "PreviousPage", "PageNum", "NextPage", "LastPage", "LoadMeter",
                             "Stop", "LeftPreview", "RightPreview", "Divider", "CursorPosition", "MainMenu1"})
        Find(V, Name);
    EXPECT_EQ(Find<QToolButton>(V, "sendprinter")->toolTip(),
              QStringLiteral("Send To Printer, Right-Click to skip prompt"));
    EXPECT_EQ(Find<QToolButton>(V, "btnClose")->text(), QStringLiteral("&Close"));
    EXPECT_EQ(Find<QAction>(V, "GotoPage1")->text(), QStringLiteral("Jump To Page"));
    EXPECT_EQ(Find<QAction>(V, "TwoPages")->text(), QStringLiteral("Two Pa&ge"));
    EXPECT_FALSE(Find(V, "Stop")->isEnabled());
    EXPECT_FALSE(Find(V, "RightPreview")->isVisible());
    EXPECT_TRUE(Find(V, "LeftPreview")->isVisible());
    EXPECT_TRUE(Find(V, "LoadMeter")->isVisible());
    // This geometry follows from the 700-pixel width set in Open and the 96 pixels per inch set in
    // SetUp.
    EXPECT_EQ(Find(V, "LoadMeter")->geometry(), QRect(472, 6, 97, 25));
    EXPECT_EQ(Find<QComboBox>(V, "ZoomValues")->itemText(azPage), QStringLiteral("Whole Page"));
    {
        // The answer is queued before the action fires. Last() then holds the text of the message
        // box the action showed.
        TScriptedDialogs Script;
        Script.Answer(mrOk);
        Find<QAction>(V, "KeyboardHelp1")->trigger();
        const QString Help = Script.Last().Text;
        EXPECT_TRUE(
            Help.startsWith(QStringLiteral("Keyboard Navigation in the PIM Previewer\n\nUP - scroll current "
                                           "page up one line\nCTRL-UP - scroll")));
        EXPECT_TRUE(Help.endsWith(QStringLiteral("\nEND - move screen to right edge of page\n")));
        // The whole help text spans 16 line breaks, from its heading to the END line.
        EXPECT_EQ(Help.count(u'\n'), 16);
    }

    // A job to the screen gets a viewer through the factory the library installed.
    TPimOutput O;
    // With the screen as destination, BeginDoc obtains a viewer through the installed factory.
    // That viewer is still there after BeginDoc returns, which the cast checks.
    O.SetDestination(adPreview);
    O.BeginDoc();
    EXPECT_NE(dynamic_cast<TPimViewer*>(O.PimViewer()), nullptr);
    O.EndDoc();
}

TEST_F(Viewer, ToolbarButtonsShowTheDesktopThemesIconsElseQtsOwnAndKeepTheirHints) {
    // A desktop theme that has the open icon under its name and the next-page icon only as a symbol.
    QTemporaryDir Themes;
    // Builds a minimal freedesktop icon theme on disk: index.theme lists one fixed 16-pixel
    // directory of actions.
    const QDir Theme(Themes.filePath(QStringLiteral("PimTest")));
    ASSERT_TRUE(Theme.mkpath(QStringLiteral("16x16/actions")));
    QFile Index(Theme.filePath(QStringLiteral("index.theme")));
    ASSERT_TRUE(Index.open(QIODevice::WriteOnly));
    Index.write("[Icon Theme]\nDirectories=16x16/actions\n[16x16/actions]\nSize=16\nType=Fixed\n");
    Index.close();
    // A plain red square, so a pixel check can tell the theme's picture from the style's.
    QImage Red(16, 16, QImage::Format_ARGB32);
    Red.fill(Qt::red);
    for (const char* Name : {"document-open", "go-next-symbolic"})
        ASSERT_TRUE(
            Red.save(Theme.filePath(QStringLiteral("16x16/actions/%1.png").arg(QLatin1String(Name)))));
    // Theme icons follow the theme, so the test's theme stays until the test ends.
    struct TThemeScope {
        // The members capture the current search paths and theme name when Scope is built, before
        // the calls below change them. The destructor restores both on every exit, including an
        // ASSERT return.
        QStringList Paths = QIcon::themeSearchPaths();
        QString Name = QIcon::themeName();
        ~TThemeScope() {
            QIcon::setThemeName(Name);
            QIcon::setThemeSearchPaths(Paths);
        }
    } Scope;
    QIcon::setThemeSearchPaths({Themes.path()});
    QIcon::setThemeName(QStringLiteral("PimTest"));
    TPimViewer* V = Open(nullptr);

    const auto Icon = [V](const char* Name) { return Find<QToolButton>(V, Name)->icon(); };
    EXPECT_EQ(Icon("btnOpen").name(), QStringLiteral("document-open"));
    // A red centre pixel shows the picture was drawn from the theme's file.
    EXPECT_EQ(Icon("btnOpen").pixmap(16).toImage().pixel(8, 8), qRgb(255, 0, 0));
    // The theme has the next-page icon only under its symbolic name, and the test expects the
    // button's icon to report that name.
    EXPECT_EQ(Icon("NextPage").name(), QStringLiteral("go-next-symbolic"));
    // What the theme lacks comes from the style.
    EXPECT_EQ(Icon("LastPage").pixmap(16).toImage(),
              V->Widget()->style()->standardIcon(QStyle::SP_MediaSkipForward).pixmap(16).toImage());
    for (const char* Name :
         {"btnOpen", "btnSave", "sendprinter", "firstpage", "PreviousPage", "NextPage", "LastPage", "Stop"}) {
        SCOPED_TRACE(Name);
        EXPECT_FALSE(Icon(Name).isNull());
        EXPECT_EQ(Find<QToolButton>(V, Name)->text(), QString()); // no letter in place of the picture
    }
    // The hints stay, because the buttons carry no text of their own.
    EXPECT_EQ(Find<QToolButton>(V, "btnOpen")->toolTip(), QStringLiteral("Open Report"));
    EXPECT_EQ(Find<QToolButton>(V, "Stop")->toolTip(), QStringLiteral("Abort Report"));
}

// Checks paging and scrolling from the keyboard on a 12-page document. Keys act on the current
// preview, which here is the left one.
TEST_F(Viewer, KeysPageAndScrollTheCurrentPreview) {
    TPimViewer* V = Open(MakeDocument(12));
    TPimPreview* P = V->LeftPreview();
    // Two PageDown presses from page 1 reach page 3. Ctrl+PageDown then jumps to the last page,
    // 12, and Ctrl+PageUp back to page 1.
    Key(V, Qt::Key_PageDown);
    Key(V, Qt::Key_PageDown);
    EXPECT_EQ(PageText(V), QStringLiteral("Page: 3/12"));
    Key(V, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(P->Page(), 12);
    Key(V, Qt::Key_PageUp);
    EXPECT_EQ(P->Page(), 11);
    Key(V, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(PageText(V), QStringLiteral("Page: 1/12"));

    // Wider than the old fixed end position of 2000 plus the window.
    P->SetZoom(400);
    // Read after the zoom because Ctrl with an arrow moves by one client height or width.
    const int Height = P->ClientHeight();
    const int Width = P->ClientWidth();
    ASSERT_GT(Width, 100);
    // Down moves one step of 24. Ctrl+Down then adds a client height, giving 24 + Height. Up takes
    // 24 away, giving Height. Ctrl+Up from Height reaches 0.
    Key(V, Qt::Key_Down);
    EXPECT_EQ(P->VertScrollBar().Position, 24);
    Key(V, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(P->VertScrollBar().Position, 24 + Height);
    Key(V, Qt::Key_Up);
    EXPECT_EQ(P->VertScrollBar().Position, Height);
    Key(V, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(P->VertScrollBar().Position, 0);
    // Right gives 24, and Ctrl+Right adds Width, giving 24 + Width. Left then takes 24 away,
    // giving Width.
    Key(V, Qt::Key_Right);
    Key(V, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(P->HorzScrollBar().Position, 24 + Width);
    Key(V, Qt::Key_Left);
    EXPECT_EQ(P->HorzScrollBar().Position, Width);
    // End goes to Range - Width, the last position at which the page's right edge is visible.
    // Being above 2000 shows the position is computed from the page.
    Key(V, Qt::Key_End);
    const int RightEdge = P->HorzScrollBar().Range - Width;
    EXPECT_GT(RightEdge, 2000);
    EXPECT_EQ(P->HorzScrollBar().Position, RightEdge);
    // Neither Shift+Home nor Ctrl+Home changes the horizontal position. Only a plain Home returns
    // it to 0.
    Key(V, Qt::Key_Home, Qt::ShiftModifier);
    Key(V, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(P->HorzScrollBar().Position, RightEdge);
    Key(V, Qt::Key_Home);
    EXPECT_EQ(P->HorzScrollBar().Position, 0);
}

// Checks the two-page view: both previews share one document, synchronized zoom and scrolling, the
// toolbar double click, go-to-page, the divider, and closing the second page.
TEST_F(Viewer, MenusShareOneDocumentBetweenTwoSynchronizedPages) {
    // Watches the document without owning it, so the end of the test can show that deleting the
    // viewer freed it.
    std::weak_ptr<TPimPimFile> Watch;
    {
        auto Doc = MakeDocument(12);
        Watch = Doc;
        TPimViewer* V = Open(std::move(Doc));
        Find<QAction>(V, "TwoPages")->trigger();
        Pump();
        EXPECT_TRUE(Find(V, "RightPreview")->isVisible());
        // Both previews hold the very same document object, not a copy.
        EXPECT_EQ(V->RightPreview()->PimFile(), V->LeftPreview()->PimFile());
        // 350 is half of the 700-pixel width Open gave the window.
        EXPECT_EQ(V->RightPreview()->Width(), 350); // half the window

        // Synchronized: the zoom list and scrolling reach both pages.
        Find<QAction>(V, "Synchronized")->trigger();
        auto* Zoom = Find<QComboBox>(V, "ZoomValues");
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // the signal is emitted by hand as a user's pick would.
        Zoom->setCurrentIndex(az50);
        emit Zoom->activated(az50);
        EXPECT_EQ(V->LeftPreview()->Zoom(), 50);
        EXPECT_EQ(V->RightPreview()->Zoom(), 50);
        // Both previews are zoomed directly so that each has room to scroll. One Down and one
        // Right on the left preview must then move the right one by 24 as well.
        V->LeftPreview()->SetZoom(200);
        V->RightPreview()->SetZoom(200);
        Key(V, Qt::Key_Down);
        Key(V, Qt::Key_Right);
        EXPECT_EQ(V->RightPreview()->VertScrollBar().Position, 24);
        EXPECT_EQ(V->RightPreview()->HorzScrollBar().Position, 24);

        // A double click on the toolbar toggles between the whole page and 100 %.
        Mouse(Find(V, "ToolBar"), QEvent::MouseButtonDblClick, 700);
        EXPECT_EQ(Zoom->currentIndex(), azPage);
        EXPECT_EQ(V->RightPreview()->PimZoom(), azPage);
        Mouse(Find(V, "ToolBar"), QEvent::MouseButtonDblClick, 700);
        EXPECT_EQ(V->LeftPreview()->Zoom(), 100);

        // Go to page: 0 is the first page, 99 the last, an empty entry goes nowhere.
        TScriptedDialogs Script;
        // Queues a form answer that types Text into the dialog's page field and confirms it. It
        // must be queued before each trigger.
        auto Enter = [&](const QString& Text) {
            Script.AnswerForm([Text](TCustomForm* Form) {
                EXPECT_EQ(Form->Caption(), QStringLiteral("Page Movement"));
                static_cast<TPimGotoPage*>(Form)->PageNum()->setText(Text);
                return mrOk;
            });
        };
        // "99" is past the 12 pages and lands on page 12. "0", entered through a double click on
        // the page label, lands on page 1.
        Enter(QStringLiteral("99"));
        Find<QAction>(V, "GotoPage1")->trigger();
        EXPECT_EQ(V->LeftPreview()->Page(), 12);
        Enter(QStringLiteral("0"));
        Mouse(Find(V, "PageNum"), QEvent::MouseButtonDblClick, 5);
        EXPECT_EQ(V->LeftPreview()->Page(), 1);
        // Next moves from 1 to 2. The empty entry that follows leaves the page at 2.
        Find<QAction>(V, "Next1")->trigger();
        Enter(QString());
        Find<QAction>(V, "GotoPage1")->trigger();
        EXPECT_EQ(PageText(V), QStringLiteral("Page: 2/12"));

        // The divider dragged too far left stops 20 pixels from the edge.
        QWidget* Divider = Find(V, "Divider");
        QWidget* Area = Find(V, "PreviewArea");
        // A move to local x 5 - Divider->x() lands 5 pixels from the left edge in the divider's
        // parent. The position marker stops at 20.
        Mouse(Divider, QEvent::MouseButtonPress, 1);
        Mouse(Divider, QEvent::MouseMove, 5 - Divider->x());
        EXPECT_EQ(Find(V, "CursorPosition")->x(), 20);
        // On release the split is applied: the right preview takes the area's width minus 20, and
        // the marker hides.
        Mouse(Divider, QEvent::MouseButtonRelease, 5 - Divider->x());
        EXPECT_EQ(V->RightPreview()->Width(), Area->width() - 20);
        EXPECT_FALSE(Find(V, "CursorPosition")->isVisible());

        // Closing the two-page view while the right page is current makes the left one current.
        V->SelectPreview(V->RightPreview());
        Find<QAction>(V, "TwoPages")->trigger();
        EXPECT_EQ(V->CurrentPreview(), V->LeftPreview());
        EXPECT_FALSE(Find(V, "RightPreview")->isVisible());
        // The viewer is deleted by hand here so that, once the local pointer is gone, the weak
        // pointer can show the viewer held the last references.
        delete V;
    }
    EXPECT_TRUE(Watch.expired());
}

// An export filter that keeps what it was handed, and can fail.
class TKeepingFilter : public TPimExportFilter {
public:
    // No owner. The display name and the extension pattern together form this filter's entry in
    // the save dialog's type list.
    TKeepingFilter(const QString& Name, const QString& Extension) : TPimExportFilter(nullptr) {
        SetDisplayName(Name);
        SetFileExtension(Extension);
    }
    // Records the call count, every byte of the stream, the file name and the page. StreamFile is
    // set only for a file stream and stays empty for a memory stream. The throw comes after all
    // recording, so a test can still check cleanup after a failure.
    void GenerateToFile(TStream* PimFileStream, const QString& FileName, int CurrentPage) override {
        ++Calls;
        Bytes = BytesOf(*PimFileStream);
        Name = FileName;
        Page = CurrentPage;
        auto* File = dynamic_cast<TFileStream*>(PimFileStream);
        StreamFile = File ? File->FileName() : QString();
        if (Fail) throw Exception(QStringLiteral("The filter failed"));
    }
    int Calls = 0;
    QByteArray Bytes;
    QString Name;
    int Page = 0;
    QString StreamFile;
    bool Fail = false;
};

// Checks the type list built from registered filters, export of the current page's document, and
// removal of the temporary file when a filter fails.
TEST_F(Viewer, SavesAndExportsThroughTheRegisteredFilters) {
    // Entries are "display|pattern" pairs joined by '|', in registration order after the built-in
    // Pim entry.
    EXPECT_EQ(PimBuildExportFilter(), QStringLiteral("Pim File (*.pim)|*.pim"));
    TKeepingFilter Text(QStringLiteral("Text File"), QStringLiteral("*.txt"));
    RegisterPimFilter(&Text);
    EXPECT_EQ(PimBuildExportFilter(), QStringLiteral("Pim File (*.pim)|*.pim|Text File|*.txt"));
    TKeepingFilter Html(QStringLiteral("Web Page"), QStringLiteral("*.htm;*.html"));
    RegisterPimFilter(&Html);
    EXPECT_EQ(PimBuildExportFilter(),
              QStringLiteral("Pim File (*.pim)|*.pim|Text File|*.txt|Web Page|*.htm;*.html"));

    // Saved holds the bytes the document itself writes. The filter must receive exactly these.
    auto Doc = MakeDocument(3);
    TMemoryStream Saved;
    Doc->SaveToStream(Saved);
    TPimViewer* V = Open(Doc);
    V->LeftPreview()->SetPage(2);
    TScriptedDialogs Script;
    // The user switches to the web page type, which renames the file, and saves.
    Script.AnswerFile(QString(), 3);
    Find<QAction>(V, "Save1")->trigger();
    // The first pattern of "*.htm;*.html" gives the extension, so the proposed name becomes
    // PimFile.htm.
    EXPECT_EQ(Script.Last().Renamed, QStringLiteral("PimFile.htm"));
    EXPECT_EQ(Html.Calls, 1);
    EXPECT_EQ(Html.Name, QStringLiteral("PimFile.htm"));
    // The preview was set to page 2 above, and the filter is handed that page.
    EXPECT_EQ(Html.Page, 2);
    EXPECT_EQ(Html.Bytes, BytesOf(Saved));
    EXPECT_TRUE(Html.StreamFile.isEmpty()); // in memory
    EXPECT_EQ(Text.Calls, 0);

    // A document spilled to disk goes through a temporary file, removed also when the filter fails.
    const int Limit = PimMaximumMemoryUsage;
    // The limit is lowered only while this document is built, so that it spills to disk. It is
    // restored before any assertion can return early.
    PimMaximumMemoryUsage = 64;
    auto Spilled = MakeDocument(3);
    PimMaximumMemoryUsage = Limit;
    ASSERT_TRUE(Spilled->Stream()->HasFileStream());
    TMemoryStream SpilledBytes;
    Spilled->SaveToStream(SpilledBytes);
    V->LeftPreview()->LoadFromPimFile(Spilled);
    Text.Fail = true;
    const QStringList TempBefore = TempPimFiles();
    // A name no file has: a file already there would first be asked about.
    QTemporaryDir OutDir;
    // Type 2 is the Text filter, which was set to fail above.
    Script.AnswerFile(OutDir.filePath(QStringLiteral("out.txt")), 2);
    // SaveClick is called directly so that the filter's exception reaches the test.
    EXPECT_THROW(V->SaveClick(), Exception);
    EXPECT_EQ(Text.Calls, 1);
    EXPECT_EQ(Text.Bytes, BytesOf(SpilledBytes));
    // The stream handed to the filter was a temporary file whose name starts with "Pim". After the
    // failure it no longer exists, and the temporary directory's listing is as before.
    EXPECT_TRUE(QFileInfo(Text.StreamFile).fileName().startsWith(QStringLiteral("Pim")));
    EXPECT_FALSE(QFile::exists(Text.StreamFile));
    EXPECT_EQ(TempPimFiles(), TempBefore);

    // Both filters live on this test's stack, so they are taken out of the registry before the
    // test ends.
    UnRegisterPimFilter(&Html);
    UnRegisterPimFilter(&Text);
}

// PimChangeFileType gives the name the first extension of the pattern list. A name that already
// ends in any listed extension stays, regardless of letter case, as with .HTML. A dot in a
// directory name is not taken as an extension, and a trailing ';' is ignored. Patterns not of the
// form "*.ext", such as "txt", "*", "*.*" or an empty one, leave the name alone.
TEST_F(Viewer, ATypeChangeGivesTheNameTheTypesExtension) {
    struct {
        const char* Name;
        const char* Pattern;
        const char* Result;
    } const Table[] = {
        {"/a/report.pim", "*.txt", "/a/report.txt"},
        {"/a/report.txt", "*.txt", "/a/report.txt"},
        {"/a/report.HTML", "*.htm;*.html", "/a/report.HTML"},
        {"/a/report.pim", "*.htm;*.html", "/a/report.htm"},
        {"/a.b/report", "*.txt;", "/a.b/report.txt"},
        {"/a/report.pim", "txt", "/a/report.pim"},
        {"/a/report.pim", "*", "/a/report.pim"},
        {"/a/report.pim", "*.*", "/a/report.pim"},
        {"/a/report.pim", "", "/a/report.pim"},
    };
    for (const auto& Row : Table)
        EXPECT_EQ(PimChangeFileType(QString::fromLatin1(Row.Name), QString::fromLatin1(Row.Pattern)),
                  QString::fromLatin1(Row.Result))
            << Row.Name << " " << Row.Pattern;
    // Type 1, the built-in Pim entry, gives the .pim extension.
    EXPECT_EQ(PimTypeChangeFileName(QStringLiteral("/a/report.txt"), 1), QStringLiteral("/a/report.pim"));
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray FileBytes(const QString& FileName) {
    QFile F(FileName);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// The message loading FileName as a document raises; empty when it loads.
QString LoadError(const QString& FileName) {
    try {
        // A throwaway document. Only the exception it raises matters.
        TPimPimFile().LoadFromFile(FileName);
    } catch (const Exception& E) {
        return E.Message();
    }
    return QString();
}

// Checks that a huge page is clamped without error, and that an exception thrown during a resize
// reaches the application's handler instead of passing up through Qt's event handling, which Qt
// does not support.
TEST_F(Viewer, AnErrorWhileQtResizesTheWindowGoesToTheApplicationsHandler) {
    // Collects the messages handed to the application's error handler while it lives.
    TToldErrors Errors;
    TPimViewer* V = Open(MakeDocument(1));
    // A paper a millimetre wide and as long as a printer takes, fitted to the width: its page is
    // far taller than a control may be.
    TPimPrinterSetup Strip;
    Strip.SetWidth(0.04);
    Strip.SetLength(129);
    V->LeftPreview()->SetPimPrinterSetup(&Strip);
    // Fitting the very narrow strip to the width makes the page taller than a control may be. The
    // paint box must stop at MaxControlSize, and no error may be told.
    V->SetZoom(azWidth);
    V->Widget()->resize(900, 600);
    Pump();
    EXPECT_EQ(Errors.Messages, QStringList());
    EXPECT_EQ(V->LeftPreview()->PaintBox()->Height(), MaxControlSize);

    // From now on every resize of the preview throws.
    V->LeftPreview()->OnResize = [](TComponent*) { throw Exception(QStringLiteral("No other size")); };
    V->Widget()->resize(800, 600);
    Pump();
    EXPECT_EQ(Errors.Messages, QStringList{QStringLiteral("No other size")});
}

TEST_F(Viewer, AFailedOpenLeavesTheDocumentShownAndAClosedOneLeavesNothingToSaveOrPrint) {
    QTemporaryDir Dir;
    const QString Good = Dir.filePath(QStringLiteral("good.pim"));
    MakeDocument(2)->SaveToFile(Good);
    // The cut copy loses its last 10 bytes. LoadError gives the exact message that loading it
    // raises, which the viewer's message must repeat.
    const QString Cut = Dir.filePath(QStringLiteral("cut.pim"));
    QByteArray Bytes = FileBytes(Good);
    Bytes.chop(10);
    WriteWholeFile(Cut, Bytes);
    const QString Damage = LoadError(Cut);
    ASSERT_FALSE(Damage.isEmpty());

    TPimViewer* V = Open(MakeDocument(3));
    const std::shared_ptr<TPimPimFile> Shown = V->LeftPreview()->PimFile();
    // Moves to page 2 and scrolls down, so the test can show a failed open leaves this state
    // untouched.
    Find<QAction>(V, "Next1")->trigger();
    V->LeftPreview()->SetZoom(200);
    Key(V, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_GT(V->LeftPreview()->VertScrollBar().Position, 0);
    TScriptedDialogs Script;
    // The file answer and the OK for the error message are queued in the order the dialogs appear.
    Script.AnswerFile(Cut);
    Script.Answer(mrOk);
    Find<QAction>(V, "Open1")->trigger();
    // The viewer shows the load error followed by a period.
    EXPECT_EQ(Script.Last().Text, Damage + u'.');
    EXPECT_EQ(V->LeftPreview()->PimFile(), Shown);
    EXPECT_EQ(PageText(V), QStringLiteral("Page: 2/3"));
    EXPECT_GT(V->LeftPreview()->VertScrollBar().Position, 0); // as the user left it
    EXPECT_TRUE(Find<QAction>(V, "Save1")->isEnabled());
    EXPECT_TRUE(Find<QAction>(V, "Print1")->isEnabled());
    // Printing still works on the kept document and sends all 3 of its pages to the office fake.
    V->PrintAtOnce();
    ASSERT_EQ(Printers[0]->Jobs.size(), 1u);
    EXPECT_EQ(Printers[0]->Jobs[0].Pages.size(), 3u);

    // Another document opens at its first page, at the top left.
    Script.AnswerFile(Good);
    Find<QAction>(V, "Open1")->trigger();
    EXPECT_EQ(PageText(V), QStringLiteral("Page: 1/2"));
    EXPECT_EQ(V->LeftPreview()->VertScrollBar().Position, 0);

    // Closed: no page is shown, and Save and Print have nothing to work on.
    Find<QAction>(V, "Close1")->trigger();
    EXPECT_EQ(PageText(V), QStringLiteral("Page: 0/0"));
    EXPECT_FALSE(Find<QAction>(V, "Save1")->isEnabled());
    EXPECT_FALSE(Find<QAction>(V, "Print1")->isEnabled());
    EXPECT_FALSE(Find(V, "sendprinter")->isEnabled());
    EXPECT_FALSE(Find(V, "btnSave")->isEnabled());
    // Neither a print call nor a direct print may show a dialog or start a job once the document
    // is closed.
    const size_t Asked = Script.Shown().size();
    V->PrintClick();
    V->PrintAtOnce();
    EXPECT_EQ(Script.Shown().size(), Asked);
    EXPECT_EQ(Printers[0]->Jobs.size(), 1u);
}

// Works Qt's real save dialog and replace question: the proposed name is the document's own file,
// a "No" leaves the existing file untouched, and a "Yes" replaces it.
TEST_F(Viewer, SaveProposesTheDocumentsOwnFileAndAsksBeforeReplacingTheFileItWrites) {
    QTemporaryDir Dir;
    const QString Original = Dir.filePath(QStringLiteral("quarter.pim"));
    MakeDocument(3)->SaveToFile(Original);
    const QString Kept = Dir.filePath(QStringLiteral("keep.pim"));
    // Placeholder content. After the "No" it must still be exactly these bytes.
    const QByteArray Earlier("an earlier document of 1.1 MB, say");
    WriteWholeFile(Kept, Earlier);
    TPimViewer* V = Open(nullptr);
    // Loaded from a file, so the document knows the name the save dialog proposes.
    V->LeftPreview()->LoadFromFile(Original);
    V->UpdatePage();

    // Qt's own save dialog, worked through its events.
    TModalScript Script;
    QString Proposed;
    // The first window is the file dialog. It records the proposed path, then chooses "keep",
    // which the viewer turns into keep.pim, the file the question then names.
    Script.Then([&](QWidget* Window) {
        auto* Dialog = qobject_cast<QFileDialog*>(Window);
        auto* Name = Window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (Dialog && Name) Proposed = QDir(Dialog->directory()).filePath(Name->text());
        TModalScript::ChooseFile(QStringLiteral("keep"))(Window);
    });
    Script.Then(TModalScript::Press(QMessageBox::No));
    Find<QAction>(V, "Save1")->trigger();
    EXPECT_EQ(Proposed, Original);
    const QString Question = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(Kept);
    ASSERT_EQ(Script.Shown.size(), 2);
    EXPECT_EQ(Script.Shown[1], Question);
    EXPECT_EQ(Script.Titles.value(1), QStringLiteral("Replace File?"));
    EXPECT_EQ(FileBytes(Kept), Earlier);

    // "keep.v2" also ends as keep.pim, since a name without the chosen type's extension gets that
    // extension, so the same question comes back as window 3.
    Script.Then(TModalScript::ChooseFile(QStringLiteral("keep.v2")));
    Script.Then(TModalScript::Press(QMessageBox::Yes));
    Find<QAction>(V, "Save1")->trigger();
    EXPECT_EQ(Script.Shown.value(3), Question);
    EXPECT_EQ(FileBytes(Kept), FileBytes(Original));
    // No keep.v2 file was made, and keep.pim now holds the original document.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), (QStringList{"keep.pim", "quarter.pim"}));
    // No window arrived that no step was queued for, and every queued step was used.
    EXPECT_EQ(Script.Unexpected, QStringList());
    EXPECT_EQ(Script.Pending(), 0);
}

TEST_F(Viewer, AModalViewerIsFreedOnlyByWhoeverShowedIt) {
    SetUnattendedDialogs(true);
    // No parent: the unique pointer is the only owner, and it frees the viewer at the end of the
    // test.
    auto V = std::make_unique<TPimViewer>(nullptr);
    V->LeftPreview()->LoadFromPimFile(MakeDocument(1));
    // Runs inside ShowModal's event loop and closes the window as a user would, which gives
    // mrCancel.
    QTimer::singleShot(0, [&] { V->Widget()->close(); });
    EXPECT_EQ(V->ShowModal(), mrCancel);
    SetUnattendedDialogs(false);
    Pump(); // nothing may be left that frees it a second time
    EXPECT_FALSE(V->Visible());
}

// Checks a viewer made for a job to the screen: pages appear as they are recorded, file actions
// are disabled, and Stop aborts exactly once. Closing the window during a later job aborts that
// job and frees the window.
TEST_F(Viewer, AJobToTheScreenShowsItsPagesAsTheyAreRecorded) {
    TScriptedDialogs Script; // Open must not even ask for a file
    std::weak_ptr<TPimPimFile> Watch;
    {
        TPimOutput O;
        O.SetDestination(adPreview);
        O.BeginDoc();
        auto* V = dynamic_cast<TPimViewer*>(O.PimViewer());
        ASSERT_NE(V, nullptr);
        EXPECT_TRUE(V->Visible());
        // While the job records, opening, saving and the File menu are disabled, and only Stop is
        // enabled.
        EXPECT_FALSE(Find(V, "btnOpen")->isEnabled());
        EXPECT_FALSE(Find(V, "btnSave")->isEnabled());
        EXPECT_FALSE(Find<QAction>(V, "File1")->isEnabled());
        EXPECT_TRUE(Find(V, "Stop")->isEnabled());
        V->OpenClick(); // nothing may replace the document being recorded: no dialog, no change
        EXPECT_EQ(V->LeftPreview()->PimFile(), O.PimFile());
        // Page 1 plus two NewPage calls makes three pages, while the viewer stays on the first.
        O.NewPage();
        O.NewPage();
        EXPECT_EQ(PageText(V), QStringLiteral("Page: 1/3"));
        int Aborts = 0;
        V->OnAbort = [&](TComponent* Sender) {
            EXPECT_EQ(Sender, V);
            ++Aborts;
        };
        // After the first click Stop is disabled, and QAbstractButton::click does nothing on a
        // disabled button, so OnAbort runs once.
        Find<QToolButton>(V, "Stop")->click();
        Find<QToolButton>(V, "Stop")->click();
        EXPECT_EQ(Aborts, 1);
        EXPECT_FALSE(Find(V, "Stop")->isEnabled());
        EXPECT_TRUE(Find(V, "btnOpen")->isEnabled());
        O.EndDoc();
        EXPECT_EQ(V->LoadMeter()->Progress(), 100);
        EXPECT_EQ(PageText(V), QStringLiteral("Page: 1/3"));

        // Closing the window in the middle of the next job stops it and frees the window.
        O.BeginDoc();
        auto* V2 = dynamic_cast<TPimViewer*>(O.PimViewer());
        ASSERT_NE(V2, nullptr);
        Watch = O.PimFile();
        int Aborts2 = 0;
        V2->OnAbort = [&](TComponent*) { ++Aborts2; };
        // Closing mid-job aborts it once. After the pump the viewer has freed itself, and the
        // output no longer points at any viewer.
        V2->Close();
        EXPECT_EQ(Aborts2, 1);
        Pump(); // the window frees itself
        EXPECT_EQ(O.PimViewer(), nullptr);
        // Recording goes on without a viewer, and its document ends with 2 pages.
        O.NewPage();
        O.EndDoc();
        EXPECT_EQ(O.PimFile()->PageCount(), 2);
    }
    // Once the output object is gone, nothing holds the second job's document.
    EXPECT_TRUE(Watch.expired());
}

TEST_F(Viewer, GenerationEndsWhenTheRecordedDocumentIsComplete) {
    TPimViewer* V = Open(nullptr);
    auto Recording = std::make_shared<TPimPimFile>();
    Recording->BeginDoc();
    // Handing the viewer an unfinished document puts it into generating mode.
    V->SetPimFile(Recording);
    EXPECT_TRUE(V->Generating());
    // Record 3,991 of 4,000: the meter rounds to 100, but the last records still go in.
    Recording->NewPage();
    // 3991 * 100 / 4000 = 99.775, which the meter rounds to 100. Generating, the enabled Stop and
    // the disabled Save must still reflect an unfinished job.
    Recording->SetPercentDone(3991 * 100.0 / 4000);
    V->UpdatePage();
    EXPECT_EQ(V->LoadMeter()->Progress(), 100);
    EXPECT_TRUE(V->Generating());
    EXPECT_TRUE(Find(V, "Stop")->isEnabled());
    EXPECT_FALSE(Find(V, "btnSave")->isEnabled());
    // The other page shows a finished document and is current: the job is not over for that.
    Find<QAction>(V, "TwoPages")->trigger();
    V->RightPreview()->LoadFromPimFile(MakeDocument(2));
    V->SelectPreview(V->RightPreview());
    EXPECT_TRUE(V->Generating());
    // Generation ends only once EndDoc and 100 percent are both in and UpdatePage has looked at
    // them.
    Recording->EndDoc();
    Recording->SetPercentDone(100);
    V->UpdatePage();
    EXPECT_FALSE(V->Generating());
}

// A printer that runs a routine before each page after the first, as a user acting between pages.
class TActingPrinter : public TFakePrinter {
public:
    using TFakePrinter::TFakePrinter;
    // The base records the page first, so the count handed to the hook includes the page just
    // begun. PagesSoFar == 2 means the second page has just started, and the first page never
    // triggers the hook.
    void NewPage(const TDeviceMode& Mode, const TDeviceCaps& Caps) override {
        TFakePrinter::NewPage(Mode, Caps);
        if (BeforePage) BeforePage(int(Jobs.back().Pages.size()));
    }
    // Empty by default, in which case the printer only records.
    std::function<void(int PagesSoFar)> BeforePage;
};

class ViewerPrinting : public Viewer {
protected:
    // The acting printer is built before the base SetUp, so the printer info cache is cleared
    // after it is in place. Its caps and defaults are copied from the office fake so that it
    // prints like that printer.
    void SetUp() override {
        std::vector<std::unique_ptr<TFakePrinter>> List;
        List.push_back(std::make_unique<TActingPrinter>(QStringLiteral("Acting")));
        List[0]->Caps = TFakePrinter::Office()->Caps;
        List[0]->Defaults = TFakePrinter::Office()->Defaults;
        Fake = std::make_unique<TFakePrinterList>(std::move(List));
        // A typed pointer into Fake's list. It stays usable until Fake is reset in TearDown.
        Acting = static_cast<TActingPrinter*>((*Fake)[0]);
        Viewer::SetUp();
    }
    // The base TearDown runs first, so the application and its viewers are reset while the printer
    // list still exists.
    void TearDown() override {
        Viewer::TearDown();
        Fake.reset();
    }
    // Searches the application's components for the print status window. It returns null when no
    // print run is showing one.
    static TPimPreviewStatus* StatusWindow() {
        for (int I = 0; I < Application()->ComponentCount(); ++I)
            if (auto* S = dynamic_cast<TPimPreviewStatus*>(Application()->Components(I))) return S;
        return nullptr;
    }
    std::unique_ptr<TFakePrinterList> Fake;
    TActingPrinter* Acting = nullptr;
};

TEST_F(ViewerPrinting, ThePrintDialogPrintsItsRangeAndCopies) {
    TPimViewer* V = Open(MakeDocument(3));
    // Print at once: every page, no dialog, the document's own settings.
    Mouse(Find(V, "sendprinter"), QEvent::MouseButtonPress, 3, Qt::RightButton);
    ASSERT_EQ(Acting->Jobs.size(), 1u);
    EXPECT_EQ(Acting->Jobs[0].Pages.size(), 3u);
    EXPECT_FALSE(V->LeftPreview()->IgnorePrinterSettings());
    Acting->Jobs.clear();

    TScriptedDialogs Script;
    // Bad texts raise before anything reaches the printer; then pages 2 to 3, 2 copies.
    Script.AnswerForm([](TCustomForm* Form) {
        auto* D = static_cast<TPimPrintDestination*>(Form);
        EXPECT_EQ(D->Caption(), QStringLiteral("Report Destination"));
        // The Copies field starts at 1, and EndRange starts at the last page, 3.
        auto* Copies = D->Widget()->findChild<QLineEdit*>(QStringLiteral("Copies"));
        EXPECT_EQ(Copies->text(), QStringLiteral("1"));
        D->SetRange(prPages);
        auto* From = D->Widget()->findChild<QLineEdit*>(QStringLiteral("StartRange"));
        auto* To = D->Widget()->findChild<QLineEdit*>(QStringLiteral("EndRange"));
        EXPECT_EQ(To->text(), QStringLiteral("3"));
        // "2 " passes for 2 copies. With From 3, a To of "x" and then a To of 2 both raise
        // EConvertError before anything is applied: copies stay at 1 and the dialog stays open.
        Copies->setText(QStringLiteral("2 "));
        From->setText(QStringLiteral("3"));
        To->setText(QStringLiteral("x"));
        EXPECT_THROW(D->btnPrintClick(), EConvertError);
        To->setText(QStringLiteral("2"));
        EXPECT_THROW(D->btnPrintClick(), EConvertError);
        EXPECT_EQ(D->PimPrinterSetup()->Copies(), 1);
        EXPECT_EQ(D->ModalResult(), mrNone);
        // A valid range of 2 to 3 lets the click print.
        From->setText(QStringLiteral("2"));
        To->setText(QStringLiteral("3"));
        D->btnPrintClick();
        return mrNone;
    });
    // The status window tells the page and the copy of every page printed.
    QStringList Told;
    // Called at each page after the first, this records the status window's page number and copy
    // text.
    Acting->BeforePage = [&](int) {
        if (TPimPreviewStatus* S = StatusWindow()) Told << S->PageNumber() + u' ' + S->CopyNumber();
    };
    Find<QAction>(V, "Print1")->trigger();
    // Collated, as the printer's setting has it: 2, 3, 2, 3; the first page has no call.
    EXPECT_EQ(Told, (QStringList{"3 1 of 2", "2 2 of 2", "3 2 of 2"}));
    ASSERT_EQ(Acting->Jobs.size(), 1u);
    EXPECT_EQ(Acting->Jobs[0].Pages.size(), 4u); // pages 2 and 3, twice
    EXPECT_TRUE(Acting->Jobs[0].Ended);
    // Changing copies in the dialog makes the preview ignore the document's printer settings.
    // After the run, the viewer's mode is 0 and its toolbar is enabled again.
    EXPECT_TRUE(V->LeftPreview()->IgnorePrinterSettings()); // the copies changed
    EXPECT_EQ(V->ViewerMode(), 0);
    EXPECT_TRUE(Find(V, "ToolBar")->isEnabled());

    EXPECT_EQ(StatusWindow(), nullptr);
}

TEST_F(ViewerPrinting, APrintThatFailsAtItsEndIsToldAndOneThatEndsSaysWhereThePagesWent) {
    TPimViewer* V = Open(MakeDocument(2));
    QStringList Told;
    // Every exception the application's handler receives is collected, so the test can check that
    // exactly one failure was told.
    Application()->OnException = [&](TComponent*, const Exception& E) { Told << E.Message(); };
    auto PrintedTo = [V] { return V->Widget()->findChild<QLabel*>(QStringLiteral("PrintedTo")); };
    // The printer refuses the job as it ends, after every page was painted: nothing was printed.
    Acting->FailAt = TFakePrinter::fpEndDoc;
    Mouse(Find(V, "sendprinter"), QEvent::MouseButtonPress, 3, Qt::RightButton);
    ASSERT_EQ(Acting->Jobs.size(), 1u);
    EXPECT_EQ(Acting->Jobs[0].Pages.size(), 2u);
    EXPECT_EQ(Told, QStringList{Acting->FailMessage});
    // A failed print shows no "printed on" label, leaves the mode at 0, and ends the preview's
    // printing state.
    EXPECT_EQ(PrintedTo(), nullptr);
    EXPECT_EQ(V->ViewerMode(), 0);
    EXPECT_FALSE(V->LeftPreview()->Printing());

    Acting->FailAt = TFakePrinter::fpNone;
    // The pump lets the label appear after a successful run. No further error was told.
    Mouse(Find(V, "sendprinter"), QEvent::MouseButtonPress, 3, Qt::RightButton);
    Pump();
    EXPECT_EQ(Told.size(), 1);
    ASSERT_NE(PrintedTo(), nullptr);
    EXPECT_EQ(PrintedTo()->text(), QStringLiteral("The report was printed on Acting"));
    EXPECT_TRUE(PrintedTo()->isVisible());
}

// In the first round the printer setup dialog is cancelled, and in the second it changes the
// orientation. Only a change should make the print ignore the document's settings.
TEST_F(ViewerPrinting, APrinterSetupChangeMakesThePrintIgnoreTheDocumentsSettings) {
    TPimViewer* V = Open(MakeDocument(2));
    TScriptedDialogs Script;
    for (bool Change : {false, true}) {
        // The printer setup answer is queued from inside the form answer, because that dialog
        // opens from within the destination form.
        Script.AnswerForm([&Script, Change](TCustomForm* Form) {
            if (Change)
                Script.AnswerPrinterSetup([] {
                    // Setting the field bit marks the orientation as changed in the device mode.
                    Printer().DeviceMode().Orientation = dmOrientLandscape;
                    Printer().DeviceMode().Fields |= dmfOrientation;
                });
            else
                Script.AnswerPrinterSetup(nullptr, false);
            auto* D = static_cast<TPimPrintDestination*>(Form);
            D->printersetupClick();
            D->btnPrintClick();
            return mrNone;
        });
        Find<QToolButton>(V, "sendprinter")->click();
        EXPECT_EQ(V->LeftPreview()->IgnorePrinterSettings(), Change);
    }
    ASSERT_EQ(Acting->Jobs.size(), 2u);
    // The second job carries the orientation chosen in setup.
    EXPECT_EQ(Acting->Jobs[1].Mode.Orientation, dmOrientLandscape);
}

TEST_F(ViewerPrinting, PagesTurnedWhileAPrintRunsLeaveItsSettingsAlone) {
    // Four portrait pages of Letter, then a landscape one.
    auto Doc = std::make_shared<TPimPimFile>();
    Doc->PimPrinterSetup()->SetPaperSize(dmPaperLetter);
    Doc->PimPrinterSetup()->SetOrientation(dmOrientPortrait);
    Doc->BeginDoc();
    for (int P = 1; P <= 5; ++P) {
        if (P == 5) Doc->PimPrinterSetup()->SetOrientation(dmOrientLandscape);
        if (P > 1) Doc->NewPage();
        Doc->Textout(100, 100, QStringLiteral("Page %1").arg(P));
    }
    Doc->EndDoc();
    TPimViewer* V = Open(Doc);
    Find<QAction>(V, "TwoPages")->trigger();
    // While page 2 prints, the user turns the printing preview by key, then the other one by hand,
    // to the landscape page.
    for (bool Printing : {true, false}) {
        // When page 2 starts, the first round turns the printing preview by key (the left one is
        // current), and the second round turns the other preview by hand.
        Acting->BeforePage = [&](int PagesSoFar) {
            if (PagesSoFar != 2) return;
            if (Printing)
                Key(V, Qt::Key_PageDown, Qt::ControlModifier);
            else
                V->RightPreview()->LastPage();
        };
        V->PrintAtOnce();
        // Both previews go back to page 1 before the next round.
        V->LeftPreview()->FirstPage();
        V->RightPreview()->FirstPage();
    }
    ASSERT_EQ(Acting->Jobs.size(), 2u);
    // However the previews were turned, each printed page kept its own settings: pages 0 to 3
    // portrait, page 4 landscape.
    for (const TFakeJob& Job : Acting->Jobs) {
        ASSERT_EQ(Job.Pages.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ(Job.Pages[i].Mode.Orientation, i < 4 ? dmOrientPortrait : dmOrientLandscape) << i;
    }
    // Outside a print run a page turn still gives the printer that page's settings, and a preview
    // turned during its own run is sized for its page once the run is over.
    V->LeftPreview()->LastPage();
    EXPECT_EQ(Printer().DeviceMode().Orientation, dmOrientLandscape);
    // Turning the left preview to page 1 during its own run must, once the run is over, leave it
    // sized for portrait, with width smaller than height.
    Acting->BeforePage = [&](int PagesSoFar) {
        if (PagesSoFar == 2) V->LeftPreview()->FirstPage();
    };
    V->PrintAtOnce();
    EXPECT_EQ(V->LeftPreview()->Page(), 1);
    EXPECT_LT(V->LeftPreview()->PaintBox()->Width(), V->LeftPreview()->PaintBox()->Height());
}

TEST_F(ViewerPrinting, TheAbortQuestionStopsOrDiscardsThePrintRun) {
    TPimViewer* V = Open(MakeDocument(3));
    TScriptedDialogs Script;
    // One print run per answer to the abort question, each asked while page 2 prints.
    for (int Answer : {IDYES, IDNO, IDCANCEL}) {
        Acting->BeforePage = [&](int PagesSoFar) {
            if (PagesSoFar != 2) return;
            TPimPreviewStatus* S = StatusWindow();
            ASSERT_NE(S, nullptr);
            EXPECT_EQ(S->PageNumber(), QStringLiteral("2"));
            // The answer is queued before the click, since the click shows the question at once.
            Script.Answer(Answer);
            S->AbortButtonClick();
            EXPECT_EQ(Script.Last().Caption, QStringLiteral("Abort Report?"));
        };
        V->PrintAtOnce();
    }
    ASSERT_EQ(Acting->Jobs.size(), 3u);
    EXPECT_TRUE(Acting->Jobs[0].Aborted); // Yes: the report is discarded
    EXPECT_TRUE(Acting->Jobs[1].Ended);   // No: the pages so far are kept
    EXPECT_FALSE(Acting->Jobs[1].Aborted);
    EXPECT_EQ(Acting->Jobs[1].Pages.size(), 2u);
    // Cancel lets the run go on to all 3 pages.
    EXPECT_EQ(Acting->Jobs[2].Pages.size(), 3u); // Cancel: printing goes on
}

TEST_F(ViewerPrinting, ClosingWhilePrintingStopsThePrinterAndClosesAfterwards) {
    TPimViewer* V = Open(MakeDocument(3));
    Acting->BeforePage = [&](int PagesSoFar) {
        // Closing at page 2 stops the printer after the pages so far, and the job ends normally
        // instead of being aborted.
        if (PagesSoFar == 2) V->Close();
    };
    std::weak_ptr<TPimPimFile> Watch = V->LeftPreview()->PimFile();
    V->PrintAtOnce();
    ASSERT_EQ(Acting->Jobs.size(), 1u);
    EXPECT_EQ(Acting->Jobs[0].Pages.size(), 2u);
    EXPECT_TRUE(Acting->Jobs[0].Ended);
    Pump(); // the window freed itself once the print loop had let go of it
    // The viewer's last reference to the document went when it freed itself.
    EXPECT_TRUE(Watch.expired());
}

TEST_F(ViewerPrinting, ARangePastTheLastPageIsRefusedByTheDialog) {
    TPimViewer* V = Open(MakeDocument(3));
    TScriptedDialogs Script;
    Script.AnswerForm([&Script](TCustomForm* Form) {
        auto* D = static_cast<TPimPrintDestination*>(Form);
        D->SetRange(prPages);
        auto* From = D->Widget()->findChild<QLineEdit*>(QStringLiteral("StartRange"));
        auto* To = D->Widget()->findChild<QLineEdit*>(QStringLiteral("EndRange"));
        auto* Print = D->Widget()->findChild<QPushButton*>(QStringLiteral("btnPrint"));
        // A range of 200 to 300 is refused with a message naming the last page, 3, and the dialog
        // stays open.
        From->setText(QStringLiteral("200"));
        To->setText(QStringLiteral("300"));
        Script.Answer(mrOk);
        Print->click();
        EXPECT_EQ(Script.Last().Text,
                  QStringLiteral("Page 200 lies past the last page of the document, page 3."));
        EXPECT_EQ(D->ModalResult(), mrNone); // the dialog stays for another range
        // From 3 with an empty To prints to the last page: one page.
        From->setText(QStringLiteral("3"));
        To->clear(); // to the last page
        Print->click();
        return mrNone;
    });
    Find<QAction>(V, "Print1")->trigger();
    ASSERT_EQ(Acting->Jobs.size(), 1u);
    EXPECT_EQ(Acting->Jobs[0].Pages.size(), 1u);
}

TEST_F(ViewerPrinting, AModalViewersPrintStopsAtTheStatusWindowsAbortAndAtTheWindowsClose) {
    // As pimview shows it: a modal viewer, worked through Qt as a user does.
    auto V = std::make_unique<TPimViewer>(nullptr);
    V->LeftPreview()->LoadFromPimFile(MakeDocument(3));
    TModalScript Script;
    // The viewer window itself needs no action, so its step does nothing.
    Script.Then([](QWidget*) {});                       // the viewer itself
    Script.Then(TModalScript::Press(QMessageBox::Yes)); // "Abort Report?": discard
    // Runs once ShowModal's loop has started, so both print runs happen inside the modal viewer.
    QTimer::singleShot(0, [&] {
        // The Abort button of the status window, clicked while page 2 prints.
        Acting->BeforePage = [&](int PagesSoFar) {
            TPimPreviewStatus* S = StatusWindow();
            if (PagesSoFar != 2 || !S) return;
            // Clicks the status window's Abort button through Qt's event path, as a user would.
            // The queued Yes discards the first run after 2 pages.
            ClickThroughWindow(S->Widget()->findChild<QPushButton*>(QStringLiteral("AbortButton")));
        };
        Mouse(Find(V.get(), "sendprinter"), QEvent::MouseButtonPress, 3, Qt::RightButton);
        // The window manager's close while page 2 of the next run prints.
        Acting->BeforePage = [&](int PagesSoFar) {
            if (PagesSoFar != 2) return;
            // The close event goes to the native window handle, as the window manager sends it,
            // and not to the widget.
            QCloseEvent Close;
            QCoreApplication::sendEvent(V->Widget()->windowHandle(), &Close);
        };
        Mouse(Find(V.get(), "sendprinter"), QEvent::MouseButtonPress, 3, Qt::RightButton);
    });
    // The viewer closes only once the second run has let go of it. That run ended with its 2 pages
    // and was not aborted.
    EXPECT_EQ(V->ShowModal(), mrCancel); // closed once the run let go of it
    ASSERT_EQ(Acting->Jobs.size(), 2u);
    EXPECT_TRUE(Acting->Jobs[0].Aborted);
    EXPECT_EQ(Acting->Jobs[0].Pages.size(), 2u);
    EXPECT_TRUE(Acting->Jobs[1].Ended);
    EXPECT_FALSE(Acting->Jobs[1].Aborted);
    EXPECT_EQ(Acting->Jobs[1].Pages.size(), 2u);
    EXPECT_EQ(Script.Titles.value(1), QStringLiteral("Abort Report?"));
    EXPECT_EQ(Script.Pending(), 0);
    EXPECT_EQ(Script.Unexpected, QStringList());
}

TEST(ViewerDialogs, ThePrintDialogsTextsGiveCopiesAndRange) {
    // The arguments are range kind, copies text, collate, start and end texts, and the current
    // page. " 2 " is trimmed to 2, and prAll gives StartPage 0.
    auto Choice = PimReadPrintChoice(prAll, QStringLiteral(" 2 "), true, QString(), QString(), 5);
    EXPECT_EQ(Choice.Copies, 2);
    EXPECT_TRUE(Choice.Collate);
    EXPECT_EQ(Choice.StartPage, 0);
    // For the current page, both ends are that page: 5 to 5.
    Choice = PimReadPrintChoice(prCurrentPage, QStringLiteral("1"), false, QString(), QString(), 5);
    EXPECT_EQ(Choice.StartPage, 5);
    EXPECT_EQ(Choice.EndPage, 5);
    // A blank start under prPages gives 0 and 0.
    Choice = PimReadPrintChoice(prPages, QStringLiteral("1"), false, QStringLiteral("  "), QString(), 5);
    EXPECT_EQ(Choice.StartPage, 0);
    EXPECT_EQ(Choice.EndPage, 0);
    Choice = PimReadPrintChoice(prPages, QStringLiteral("1"), false, QStringLiteral("4"), QString(), 5);
    EXPECT_EQ(Choice.StartPage, 4); // to the last page
    try {
        // The message quotes the bad text as it was typed.
        PimReadPrintChoice(prAll, QStringLiteral("two"), false, QString(), QString(), 1);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("'two' is not a valid integer value"));
    }
    // Zero copies and a start after the end (3 to 2) both raise EConvertError.
    EXPECT_THROW(PimReadPrintChoice(prAll, QStringLiteral("0"), false, QString(), QString(), 1),
                 EConvertError);
    EXPECT_THROW(
        PimReadPrintChoice(prPages, QStringLiteral("1"), false, QStringLiteral("3"), QStringLiteral("2"), 1),
        EConvertError);

    // An empty entry returns false and leaves Page at 7. "0" gives page 1, and entries within 1 to
    // 12 are taken as they stand.
    int Page = 7;
    EXPECT_FALSE(PimGotoPageTarget(QString(), 12, Page));
    EXPECT_EQ(Page, 7);
    ASSERT_TRUE(PimGotoPageTarget(QStringLiteral("0"), 12, Page));
    EXPECT_EQ(Page, 1);
    ASSERT_TRUE(PimGotoPageTarget(QStringLiteral("12"), 12, Page));
    EXPECT_EQ(Page, 12);
    ASSERT_TRUE(PimGotoPageTarget(QStringLiteral("5"), 12, Page));
    EXPECT_EQ(Page, 5);
}

TEST(ViewerProgram, ShowsAGoodFileAndRefusesADamagedOne) {
    // The example program is expected in ../examples beside the test binary.
    const QString Program = QCoreApplication::applicationDirPath() + QStringLiteral("/../examples/pimview");
    ASSERT_TRUE(QFile::exists(Program)) << Program.toStdString();
    QTemporaryDir Dir;
    const QString Good = Dir.filePath(QStringLiteral("good.pim"));
    MakeDocument(2)->SaveToFile(Good);
    const QString Damaged = Dir.filePath(QStringLiteral("damaged.pim"));
    {
        QFile F(Damaged);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("not a document at all");
    }
    // A document that lost its last bytes: it lists pages it no longer holds.
    const QString Cut = Dir.filePath(QStringLiteral("cut.pim"));
    ASSERT_TRUE(QFile::copy(Good, Cut));
    ASSERT_TRUE(QFile::resize(Cut, QFileInfo(Good).size() - 10));
    // Runs the program on one file, waits up to 60 seconds, and returns the exit code. The trimmed
    // standard error is handed back through Errors.
    auto Run = [&](const QString& File, QString& Errors) {
        QProcess P;
        P.start(Program, {File});
        EXPECT_TRUE(P.waitForFinished(60000));
        Errors = QString::fromLocal8Bit(P.readAllStandardError()).trimmed();
        return P.exitCode();
    };
    QString Errors;
    EXPECT_EQ(Run(Good, Errors), 0) << Errors.toStdString();
    // For the junk file, a missing file and the cut file, the program must exit with 1 and end its
    // error output with the same message a direct load raises.
    for (const QString& Bad : {Damaged, Dir.filePath(QStringLiteral("missing.pim")), Cut}) {
        const QString Expected = LoadError(Bad);
        ASSERT_FALSE(Expected.isEmpty());
        EXPECT_EQ(Run(Bad, Errors), 1);
        EXPECT_TRUE(Errors.endsWith(Expected)) << Errors.toStdString();
    }
    // A named pipe would keep a reader waiting for its other end: it is refused at once, named.
    const QString Pipe = Dir.filePath(QStringLiteral("pipe.pim"));
    // Creates a named pipe that only the owner may read and write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    // The program must refuse the pipe and exit 1 instead of blocking while it waits for a writer.
    EXPECT_EQ(Run(Pipe, Errors), 1);
    EXPECT_TRUE(Errors.endsWith(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(Pipe)))
        << Errors.toStdString();
}

} // namespace
