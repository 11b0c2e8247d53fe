/*
 * Drives the viewer through a scripted user session. RunViewerSession builds a TSession, whose Run
 * copies the document into the folder, points PimViewerDir there and hooks PimViewEvent so the
 * viewer reports itself, queues a zero-time timer and then shows the copy with PimFileView. The
 * timer fires inside the viewer's modal loop and runs Steps in a fixed order. Before each click
 * that opens a modal window, a step queues that window's answer in FScript, then checks the
 * outcome with Expect or Fault. Later steps rely on earlier ones: Save writes copy.pim, which
 * OpenADamagedFile cuts short and OpenTheCopy reopens. Once the viewer closes, Run restores the
 * globals, checks the folder and returns the collected faults.
 */
#include "viewsession.h"
#include "examplejobs.h"
#include "uidriver.h"

#include "host/exceptions.h"
#include "host/forms.h"
#include "host/streams.h"
#include "output/PimFile.h"
#include "viewer/PimPrev.h"
#include "viewer/PimView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <memory>

namespace {

// The pages of a PDF file as its page objects count them; -1 when the file cannot be read.
int PdfPages(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) return -1;
    const QByteArray Bytes = File.readAll();
    int Pages = 0;
    // A "/Type /Page" match counts only when the byte after its 11 characters is not "s", which
    // leaves out the "/Type /Pages" nodes of the page tree; a file written with other spacing
    // counts 0.
    for (qsizetype At = Bytes.indexOf("/Type /Page"); At >= 0; At = Bytes.indexOf("/Type /Page", At + 1))
        if (Bytes.mid(At + 11, 1) != "s") ++Pages;
    return Pages;
}

// The page count of a document file, or 0 when it does not load.
int DocumentPages(const QString& FileName) {
    // Only Exception is caught, so a damaged file and a document of no pages both give 0; Run
    // treats anything below 1 as unreadable.
    try {
        TPimPimFile Doc;
        Doc.LoadFromFile(FileName);
        return Doc.PageCount();
    } catch (const Exception&) {
        return 0;
    }
}

// Where a user clicks a radio button or a check box: on its mark, at its left.
QPoint Indicator(const QWidget* Button) {
    // A fixed 8 pixels in from the left edge, at half the height: for a button 20 pixels high, (8,
    // 10).
    return QPoint(8, Button->height() / 2);
}

// Returns the first top-level widget that has this object name and is visible, or null. Hidden
// windows of the same name are skipped, so a status window left over from an earlier print is not
// taken.
QWidget* VisibleWindow(const QString& Name) {
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName() == Name && W->isVisible()) return W;
    return nullptr;
}

// Holds one session: the folder it works in, the answers queued for modal windows in FScript, and
// the viewer that the PimViewEvent hook hands over. Step, Expect, Fault and Faults come from the
// privately inherited TSessionRecord.
class TSession : TSessionRecord {
public:
    TSession(const QString& FileName, const QString& Folder, std::function<void(const QString&)> Log)
        : TSessionRecord(std::move(Log)), FFileName(FileName), FFolder(Folder) {}

    QStringList Run();

private:
    QString File(const QString& Name) const { return QDir(FFolder).filePath(Name); }

    // Null until the hook has set FViewer, or when no child of the viewer's widget has this object
    // name and type.
    template <class T = QWidget> T* Find(const char* Name) const {
        return FViewer ? FViewer->Widget()->findChild<T*>(QString::fromLatin1(Name)) : nullptr;
    }
    // Empty when the label cannot be found, so a page check then fails and does not crash.
    QString PageLabel() const {
        auto* Label = Find<QLabel>("PageNum");
        return Label ? Label->text() : QString();
    }
    // Chooses Entry from the menu Menu of the menu bar: the menu opened with a click on its title,
    // the entry clicked. False when the entry was not there to choose (missing or off).
    bool Choose(const char* Menu, const char* Entry);
    // The print dialog filled in as a user does and its Print button clicked; for a range the dialog
    // refuses, then its Cancel button.
    TModalScript::TStep PrintDialog(const QString& From, const QString& To, int Copies, bool Collate = false,
                                    bool Refused = false);
    // Pending events are handled after the click, so the label and windows it changes are current
    // before the caller checks them.
    void ClickTool(const char* Name);
    // Runs Act at every pass of the event loop, while a print run pumps it too, until Act is done.
    void WhilePrinting(const std::function<bool()>& Act, const std::function<void()>& Start);

    void LookThrough();
    void Save();
    void PrintPages();
    void RefuseARangePastTheEnd();
    void AbortALongPrint();
    void OpenADamagedFile();
    void CloseTheDocument();
    void OpenTheCopy();
    void CloseWhilePrinting();
    void CheckTheFolder();
    void Steps();

    QString FFileName;
    QString FFolder;
    TModalScript FScript;
    // Set by the PimViewEvent hook that Run installs; null before the viewer is shown.
    TPimViewer* FViewer = nullptr;
    // The page count of FFileName, read at the start of Run; every step derives its expected
    // labels and PDF sizes from it.
    int FPages = 0;
};

// Looks up the menu bar and the popup by object name, clicks the centre of the popup's title in
// the bar, and lets ChooseFromPopup click the entry. A menu freed during its own event is reported
// as a fault, and the choice is still returned.
bool TSession::Choose(const char* Menu, const char* Entry) {
    auto* Bar = Find<QMenuBar>("MainMenu1");
    auto* Popup = Find<QMenu>(Menu);
    if (!Bar || !Popup) return false;
    const QPoint At = Bar->actionGeometry(Popup->menuAction()).center();
    const TMenuChoice Choice = ChooseFromPopup([&] { ClickView(Bar, At); }, {QString::fromLatin1(Entry)});
    if (Choice.FreedInOwnEvent)
        Fault(QStringLiteral("%1: the menu was freed inside its own event").arg(Entry));
    return Choice.Chosen;
}

TModalScript::TStep TSession::PrintDialog(const QString& From, const QString& To, int Copies, bool Collate,
                                          bool Refused) {
    // Everything is captured by value, because TModalScript runs the step later, once the dialog
    // is shown, after this call has returned.
    return [From, To, Copies, Collate, Refused](QWidget* Dialog) {
        auto* Pages = Dialog->findChild<QRadioButton*>(QStringLiteral("rangePages"));
        auto* Start = Dialog->findChild<QLineEdit*>(QStringLiteral("StartRange"));
        auto* End = Dialog->findChild<QLineEdit*>(QStringLiteral("EndRange"));
        auto* CopiesEdit = Dialog->findChild<QLineEdit*>(QStringLiteral("Copies"));
        auto* Collated = Dialog->findChild<QCheckBox*>(QStringLiteral("CollatedCopies"));
        auto* Print = Dialog->findChild<QPushButton*>(QStringLiteral("btnPrint"));
        auto* Cancel = Dialog->findChild<QPushButton*>(QStringLiteral("btnCancel"));
        // When any control is missing, the dialog is only closed, and none of the clicks below
        // happen.
        if (!Pages || !Start || !End || !CopiesEdit || !Collated || !Print || !Cancel) {
            Dialog->close();
            return;
        }
        // An empty From leaves the range choice as the dialog has it; the long prints use this to
        // print every page.
        if (!From.isEmpty()) {
            ClickThroughWindow(Pages, Indicator(Pages));
            TypeInto(Start, From);
            TypeInto(End, To);
        }
        TypeInto(CopiesEdit, QString::number(Copies));
        // A click toggles the box, so it is clicked only when its state differs from Collate.
        if (Collated->isChecked() != Collate) ClickThroughWindow(Collated, Indicator(Collated));
        ClickThroughWindow(Print);
        // The refusal that Print shows is answered by the script's next step, which the caller
        // queues right after this one. Cancel then closes the dialog.
        if (Refused) ClickThroughWindow(Cancel);
    };
}

void TSession::ClickTool(const char* Name) {
    ClickThroughWindow(Find<QToolButton>(Name));
    HandlePendingEvents();
}

// A zero-interval timer fires at each pass of the event loop. Start's print run pumps events
// itself, so Act gets its chance while printing goes on. The timer lives on this stack frame and
// is stopped before the frame ends.
void TSession::WhilePrinting(const std::function<bool()>& Act, const std::function<void()>& Start) {
    QTimer During;
    bool Done = false;
    QObject::connect(&During, &QTimer::timeout, [&] {
        // Once Act has succeeded, later timeouts do nothing.
        if (Done) return;
        Done = Act();
        if (Done) During.stop();
    });
    During.start(0);
    Start();
    During.stop();
    Expect(Done, QStringLiteral("the print run gave no chance to act meanwhile"));
}

void TSession::LookThrough() {
    Step(QStringLiteral("open a copy of ") + FFileName);
    const QString First = QStringLiteral("Page: 1/%1").arg(FPages);
    Expect(PageLabel() == First, QStringLiteral("the document opened shows \"%1\"").arg(PageLabel()));
    Step(QStringLiteral("next page, last page, first page"));
    ClickTool("NextPage");
    // For a one-page document, Next stays on page 1 ("Page: 1/1"); for five pages it shows "Page:
    // 2/5".
    Expect(PageLabel() == QStringLiteral("Page: %1/%2").arg(std::min(2, FPages)).arg(FPages),
           QStringLiteral("the next page shows \"%1\"").arg(PageLabel()));
    ClickTool("LastPage");
    Expect(PageLabel() == QStringLiteral("Page: %1/%1").arg(FPages),
           QStringLiteral("the last page shows \"%1\"").arg(PageLabel()));
    ClickTool("firstpage");
    Expect(PageLabel() == First, QStringLiteral("the first page shows \"%1\"").arg(PageLabel()));
}

void TSession::Save() {
    // A new name without its extension: the file is the document file of that name.
    Step(QStringLiteral("save as copy"));
    // The answer is queued before the click, because Save opens the file dialog while the click is
    // still running.
    FScript.Then(TModalScript::ChooseFile(QStringLiteral("copy")));
    Expect(Choose("File1", "Save1"), QStringLiteral("Save was not offered"));
    Expect(DocumentPages(File(QStringLiteral("copy.pim"))) == FPages,
           QStringLiteral("copy.pim was not saved whole"));
    Expect(!QFile::exists(File(QStringLiteral("copy"))),
           QStringLiteral("the save wrote a file without extension"));

    // Over an earlier file: the question names the file that would be replaced.
    const QByteArray Earlier("an earlier file the user keeps");
    WriteWholeFile(File(QStringLiteral("kept.pim")), Earlier);
    const QString Question = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                 .arg(File(QStringLiteral("kept.pim")));
    // In the first pass the user types "kept" and refuses. In the second pass the user types
    // "kept.v2" and agrees. Even so, kept.pim is the file expected to be replaced, and neither
    // kept nor kept.v2 may appear, so the save is expected to put .pim in place of the typed
    // ending.
    for (const bool Replace : {false, true}) {
        Step(Replace ? QStringLiteral("save as kept.v2 over kept.pim, agreed")
                     : QStringLiteral("save as kept over kept.pim, refused"));
        // The texts shown so far are counted, so only the windows of this pass are searched for
        // the question.
        const qsizetype Asked = FScript.Shown.size();
        FScript.Then(TModalScript::ChooseFile(Replace ? QStringLiteral("kept.v2") : QStringLiteral("kept")));
        FScript.Then(TModalScript::Press(Replace ? QMessageBox::Yes : QMessageBox::No));
        Expect(Choose("File1", "Save1"), QStringLiteral("Save was not offered"));
        Expect(FScript.Shown.mid(Asked).contains(Question),
               QStringLiteral("no question before replacing kept.pim (%1)")
                   .arg(FScript.Shown.mid(Asked).join(u'|')));
        QFile Kept(File(QStringLiteral("kept.pim")));
        // A file that cannot be opened reads as empty, which then differs from Earlier.
        const QByteArray Now = Kept.open(QIODevice::ReadOnly) ? Kept.readAll() : QByteArray();
        if (Replace)
            Expect(DocumentPages(File(QStringLiteral("kept.pim"))) == FPages,
                   QStringLiteral("kept.pim was not replaced"));
        else
            Expect(Now == Earlier, QStringLiteral("kept.pim was replaced although the user said No"));
    }
    Expect(!QFile::exists(File(QStringLiteral("kept"))) && !QFile::exists(File(QStringLiteral("kept.v2"))),
           QStringLiteral("a save wrote a file the user did not mean"));
}

void TSession::PrintPages() {
    Step(QStringLiteral("print pages 1 to 2 on the PDF file printer"));
    // The print output goes to pages.pdf; a one-page document is expected to give one page, a
    // longer one two.
    UsePdfPrinter(File(QStringLiteral("pages.pdf")));
    FScript.Then(PrintDialog(QStringLiteral("1"), QStringLiteral("2"), 1));
    ClickTool("sendprinter");
    Expect(PdfPages(File(QStringLiteral("pages.pdf"))) == std::min(2, FPages),
           QStringLiteral("pages.pdf holds %1 pages").arg(PdfPages(File(QStringLiteral("pages.pdf")))));
}

void TSession::RefuseARangePastTheEnd() {
    // The range starts at page 200 or just past the end, whichever is later: 10 pages give 200 to
    // 300, 250 pages give 251 to 351.
    const int From = std::max(200, FPages + 1);
    Step(QStringLiteral("print pages %1 to %2: refused").arg(From).arg(From + 100));
    UsePdfPrinter(File(QStringLiteral("none.pdf")));
    const qsizetype Before = FScript.Shown.size();
    FScript.Then(PrintDialog(QString::number(From), QString::number(From + 100), 1, false, true));
    FScript.Then(TModalScript::Press(QMessageBox::Ok));
    ClickTool("sendprinter");
    const QString Refusal =
        QStringLiteral("Page %1 lies past the last page of the document, page %2.").arg(From).arg(FPages);
    Expect(FScript.Shown.mid(Before).contains(Refusal),
           QStringLiteral("the range past the end was not refused (%1)")
               .arg(FScript.Shown.mid(Before).join(u'|')));
    Expect(!QFile::exists(File(QStringLiteral("none.pdf"))), QStringLiteral("the refused range printed"));
}

void TSession::AbortALongPrint() {
    Step(QStringLiteral("print 200 copies, aborted from the status window"));
    UsePdfPrinter(File(QStringLiteral("long.pdf")));
    QString Copy;
    // An empty range means all pages, with 200 collated copies, so the run lasts long enough to be
    // aborted midway.
    FScript.Then(PrintDialog(QString(), QString(), 200, true));
    FScript.Then(TModalScript::Press(QMessageBox::Yes)); // Abort Report? Yes: the pages are discarded
    WhilePrinting(
        [&] {
            QWidget* Status = VisibleWindow(QStringLiteral("PimPreviewStatus"));
            auto* CopyNumber = Status ? Status->findChild<QLabel*>(QStringLiteral("CopyNumber")) : nullptr;
            // False keeps the timer trying until the status window shows its copy label.
            if (!CopyNumber || !CopyNumber->isVisible()) return false;
            Copy = CopyNumber->text();
            ClickThroughWindow(Status->findChild<QPushButton*>(QStringLiteral("AbortButton")));
            return true;
        },
        [&] { ClickTool("sendprinter"); });
    // The abort must land during the first of the 200 copies.
    Expect(Copy == QStringLiteral("1 of 200"),
           QStringLiteral("the status window showed copy \"%1\"").arg(Copy));
    Expect(FScript.Titles.contains(QStringLiteral("Abort Report?")), QStringLiteral("Abort asked nothing"));
    Expect(FViewer->ViewerMode() == 0, QStringLiteral("the viewer still prints after the abort"));
    Expect(!QFile::exists(File(QStringLiteral("long.pdf"))),
           QStringLiteral("the aborted print left long.pdf"));
}

void TSession::OpenADamagedFile() {
    Step(QStringLiteral("open a damaged file"));
    const QString Damaged = File(QStringLiteral("damaged.pim"));
    {
        QFile Copy(File(QStringLiteral("copy.pim")));
        const QByteArray Bytes = Copy.open(QIODevice::ReadOnly) ? Copy.readAll() : QByteArray();
        // The copy saved earlier, minus its last 10 bytes.
        WriteWholeFile(Damaged, Bytes.left(Bytes.size() - 10));
    }
    QString Expected;
    // The loader's own message for the damaged file, so the viewer's error box can be compared
    // with it. It stays empty when the load does not throw, and the check below then fails.
    try {
        TPimPimFile().LoadFromFile(Damaged);
    } catch (const Exception& E) {
        Expected = E.Message();
    }
    const std::shared_ptr<TPimPimFile> Shown = FViewer->CurrentPreview()->PimFile();
    // Moving off page 1 (to page 2, when there is one) lets the check see whether a failed open
    // reset the page.
    FViewer->CurrentPreview()->SetPage(std::min(2, FPages));
    const QString Label = PageLabel();
    const qsizetype Before = FScript.Shown.size();
    FScript.Then(TModalScript::ChooseFile(QStringLiteral("damaged.pim")));
    FScript.Then(TModalScript::Press(QMessageBox::Ok));
    Expect(Choose("File1", "Open1"), QStringLiteral("Open was not offered"));
    const QStringList Told = FScript.Shown.mid(Before);
    // Exactly two texts are expected from the open, and the second must begin with the loader's
    // message.
    Expect(!Expected.isEmpty() && Told.size() == 2 && Told[1].startsWith(Expected),
           QStringLiteral("the damaged file was told as \"%1\"").arg(Told.join(u'|')));
    Expect(FViewer->CurrentPreview()->PimFile() == Shown && PageLabel() == Label,
           QStringLiteral("a failed open left \"%1\" on screen").arg(PageLabel()));
    // The document from before the failed open is still shown, so both actions must stay enabled.
    Expect(Find<QAction>("Save1")->isEnabled() && Find<QAction>("Print1")->isEnabled(),
           QStringLiteral("a failed open left Save or Print off"));
}

void TSession::CloseTheDocument() {
    Step(QStringLiteral("close the document"));
    Expect(Choose("File1", "Close1"), QStringLiteral("Close was not offered"));
    Expect(PageLabel() == QStringLiteral("Page: 0/0"),
           QStringLiteral("with no document the label reads \"%1\"").arg(PageLabel()));
    Step(QStringLiteral("print and save with no document"));
    // Choose returns false for an entry that is off, which is what this check wants.
    Expect(!Choose("File1", "Print1"), QStringLiteral("Print is offered with no document"));
    Expect(!Choose("File1", "Save1"), QStringLiteral("Save is offered with no document"));
    Expect(!Find<QToolButton>("sendprinter")->isEnabled(),
           QStringLiteral("the print button works with no document"));
    // Clicking the disabled button must open nothing; any window it did open would be listed as
    // unexpected at the end of Run.
    ClickTool("sendprinter");
}

void TSession::OpenTheCopy() {
    Step(QStringLiteral("open copy.pim"));
    FScript.Then(TModalScript::ChooseFile(QStringLiteral("copy.pim")));
    Expect(Choose("File1", "Open1"), QStringLiteral("Open was not offered"));
    Expect(PageLabel() == QStringLiteral("Page: 1/%1").arg(FPages),
           QStringLiteral("the copy opened shows \"%1\"").arg(PageLabel()));
}

void TSession::CloseWhilePrinting() {
    Step(QStringLiteral("print 200 copies, and close the window meanwhile"));
    UsePdfPrinter(File(QStringLiteral("stopped.pdf")));
    FScript.Then(PrintDialog(QString(), QString(), 200, true));
    QWidget* Window = FViewer->Widget();
    WhilePrinting(
        [&] {
            QWidget* Status = VisibleWindow(QStringLiteral("PimPreviewStatus"));
            auto* Page = Status ? Status->findChild<QLabel*>(QStringLiteral("PageNumber")) : nullptr;
            // The close is sent only once the status window reports page 2 (page 1 for a one-page
            // document), so some output already exists.
            if (!Page || Page->text().toInt() < std::min(2, FPages)) return false;
            // The window manager's close, as the window system hands it over.
            QCloseEvent Close;
            QApplication::sendEvent(Window->windowHandle(), &Close);
            return true;
        },
        [&] { ClickTool("sendprinter"); });
    const int Printed = PdfPages(File(QStringLiteral("stopped.pdf")));
    // Some but not all output is expected: for 3 pages, anywhere from 1 to 599 PDF pages.
    Expect(Printed > 0 && Printed < 200 * FPages,
           QStringLiteral("closing the window left a print of %1 pages").arg(Printed));
}

void TSession::CheckTheFolder() {
    // Nothing but what the session meant to write: no part file of an aborted or stopped print.
    QStringList Files = QDir(FFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // Hidden files are listed too, and the sorted list must match exactly, so none.pdf, long.pdf,
    // copy, kept.v2 or any leftover part file counts as a fault.
    const QStringList Meant = {"copy.pim", "damaged.pim", "document.pim",
                               "kept.pim", "pages.pdf",   "stopped.pdf"};
    Expect(Files == Meant, QStringLiteral("the folder holds %1").arg(Files.join(QStringLiteral(", "))));
}

// The order matters. Save makes copy.pim, which the damaged-file and open steps use. The last
// print needs the reopened document, and it ends by closing the window.
void TSession::Steps() {
    LookThrough();
    Save();
    PrintPages();
    RefuseARangePastTheEnd();
    AbortALongPrint();
    OpenADamagedFile();
    CloseTheDocument();
    OpenTheCopy();
    CloseWhilePrinting();
}

QStringList TSession::Run() {
    QDir().mkpath(FFolder);
    FPages = DocumentPages(FFileName);
    // An unreadable or empty document ends the session with one fault, before any window opens.
    if (FPages < 1) return {QStringLiteral("cannot read ") + FFileName};
    // The user works in the folder: the document is a copy there, which the save dialog starts
    // beside, and the open dialog starts there too.
    const QString Document = File(QStringLiteral("document.pim"));
    // QFile::copy does not overwrite an existing file, so an earlier document.pim is removed
    // first.
    QFile::remove(Document);
    if (!QFile::copy(FFileName, Document))
        return {QStringLiteral("cannot copy ") + FFileName + QStringLiteral(" into ") + FFolder};
    // PimViewerDir and PimViewEvent are globals; they are saved here and restored after the
    // showing, faults or not.
    const QString DirBefore = PimViewerDir;
    PimViewerDir = FFolder;
    const TPimViewEvent Before = PimViewEvent;
    // The hook records the viewer as it is shown, which is what Find and every step work through.
    PimViewEvent = [this](TPimViewer* Viewer) { FViewer = Viewer; };
    bool Stepped = false;
    // The first modal window is the viewer itself, which the steps work.
    FScript.Then([](QWidget*) {});
    // The steps run inside the viewer's modal loop, as a user's clicks do.
    QTimer::singleShot(0, [&] {
        Stepped = true;
        if (!FViewer) {
            Fault(QStringLiteral("no viewer was shown"));
            return;
        }
        // A timer's slot: nothing may leave it through Qt.
        try {
            Steps();
        } catch (...) {
            Fault(QStringLiteral("the session stopped: ") +
                  TApplication::ExceptionMessage(std::current_exception()));
        }
        // The modal loop ends the showing once this step is over.
        if (FViewer->ModalResult() == mrNone) {
            Fault(QStringLiteral("closing the window did not close the viewer"));
            FViewer->Close();
        }
    });
    try {
        PimFileView(Document);
    } catch (const Exception& E) {
        Fault(QStringLiteral("pimview refused ") + Document + QStringLiteral(": ") + E.Message());
    }
    PimViewEvent = Before;
    PimViewerDir = DirBefore;
    Expect(Stepped, QStringLiteral("the viewer closed before the session began"));
    CheckTheFolder();
    // Unexpected lists the windows that appeared with no queued answer; Pending counts the answers
    // that were never used.
    for (const QString& Window : FScript.Unexpected)
        Fault(QStringLiteral("a window nobody expected: ") + Window);
    if (FScript.Pending() > 0)
        Fault(QStringLiteral("%1 windows expected were never shown").arg(FScript.Pending()));
    return Faults();
}

} // namespace

// Each call builds a fresh session, so no state carries over between runs.
QStringList RunViewerSession(const QString& FileName, const QString& Folder,
                             const std::function<void(const QString& Step)>& Log) {
    return TSession(FileName, Folder, Log).Run();
}
