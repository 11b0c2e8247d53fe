/*
 * Tests the global Printer() object against fake printer backends and against the PDF file
 * printer. Each test first installs a printer list, either with a TFakePrinterList or with
 * SetPrinters, and then drives Printer() through device mode edits, device caps queries and
 * BeginDoc/NewPage/EndDoc/Abort jobs. The fake printers keep every job in their Jobs vector, and
 * the tests read those jobs after the job ends to check pages, copies, paper and drawing. The PDF
 * tests check the written file directly, and use pdfinfo and pdftotext when they are installed.
 * They also check how unnamed jobs get a free file name in the documents folder.
 */
#include "host/devicecontext.h"
#include "host/exceptions.h"
#include "host/pdfprinter.h"
#include "host/printers.h"
#include "support/fakeprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Office Laser sits at index 0 and Label Printer at index 1; the tests pass one of these indexes
// to TFakePrinterList as the default printer.
std::vector<std::unique_ptr<TFakePrinter>> TwoPrinters() {
    std::vector<std::unique_ptr<TFakePrinter>> L;
    L.push_back(TFakePrinter::Office());
    L.push_back(std::make_unique<TFakePrinter>(QStringLiteral("Label Printer")));
    return L;
}

// Catches only Exception and its subclasses, so any other throw still fails the test. When F
// throws nothing, the sentinel text cannot equal any expected message, so the EXPECT_EQ that
// compares it fails visibly.
QString MessageOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return QStringLiteral("<no exception>");
}

// If the program cannot start or runs past the 30 second wait, the output read here is empty or
// partial, so the caller's contains() checks fail rather than hang.
QString Tool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    P.waitForFinished(30000);
    return QString::fromUtf8(P.readAllStandardOutput());
}

} // namespace

// An empty TFakePrinterList leaves Printer() with no printers at all, so every call that needs a
// current printer has to report that there is no default.
TEST(Printers, WithNoPrinterEveryPathGivesTheMessage) {
    TFakePrinterList None;
    EXPECT_EQ(Printer().PrinterCount(), 0);
    EXPECT_TRUE(Printer().DefaultPrinter().isEmpty());
    const QString NoDefault = QString::fromLatin1(SNoDefaultPrinter);
    EXPECT_EQ(MessageOf([] { Printer().PrinterIndex(); }), NoDefault);
    EXPECT_EQ(MessageOf([] { Printer().DeviceMode(); }), NoDefault);
    EXPECT_EQ(MessageOf([] { Printer().DeviceCaps(); }), NoDefault);
    EXPECT_EQ(MessageOf([] { Printer().Capabilities(); }), NoDefault);
    EXPECT_EQ(MessageOf([] { Printer().BeginDoc(); }), NoDefault);
    // Index -1 asks for the default printer, so it fails in the same way as the getters above.
    EXPECT_EQ(MessageOf([] { Printer().SetPrinterIndex(-1); }), NoDefault);
    // Index 0 is a concrete index and is out of range in an empty list, so it gives the index
    // error rather than the missing-default message.
    EXPECT_EQ(MessageOf([] { Printer().SetPrinterIndex(0); }), QString::fromLatin1(SPrinterIndexError));
    // EndDoc is checked for a running job before anything else, so with no printers it reports
    // that nothing is printing.
    EXPECT_EQ(MessageOf([] { Printer().EndDoc(); }), QString::fromLatin1(SNotPrinting));
    EXPECT_FALSE(Printer().Printing());
}

TEST(Printers, IndexMinusOneIsTheDefaultAndChangingPrinterReadsItsDefaults) {
    // The second argument makes Label Printer the default, so index -1 resolves to it and
    // PrinterIndex reports 1.
    TFakePrinterList List(TwoPrinters(), 1);
    EXPECT_EQ(Printer().Printers(),
              QStringList({QStringLiteral("Office Laser"), QStringLiteral("Label Printer")}));
    EXPECT_EQ(Printer().DefaultPrinter(), QStringLiteral("Label Printer"));
    EXPECT_EQ(Printer().PrinterIndex(), 1);
    EXPECT_EQ(Printer().DeviceMode().DeviceName, QStringLiteral("Label Printer"));

    // Selecting index 0 loads the Office printer's defaults into the device mode, which include
    // 600 for PrintQuality.
    Printer().SetPrinterIndex(0);
    // DeviceMode returns a reference, so assigning Copies through Mode changes the mode in force
    // without any further call.
    TDeviceMode& Mode = Printer().DeviceMode();
    EXPECT_EQ(Mode.PrintQuality, 600);
    Mode.Copies = 7;
    Printer().SetPrinterIndex(0);
    EXPECT_EQ(Printer().DeviceMode().Copies, 7) << "selecting the same printer keeps the edits";
    // ResetDeviceMode reads the printer's defaults again, which brings Copies back from 7 to 1.
    Printer().ResetDeviceMode();
    EXPECT_EQ(Printer().DeviceMode().Copies, 1);

    Printer().DeviceMode().Copies = 5;
    // Moving to index 1 and then back to 0 loads the defaults again, so the Copies = 5 edit is
    // lost.
    Printer().SetPrinterIndex(1);
    Printer().SetPrinterIndex(0);
    EXPECT_EQ(Printer().DeviceMode().Copies, 1) << "another printer in between drops the edits";
    QString Device, Driver, Port;
    // GetPrinter fills all three out-parameters for the current printer; the fake gives "fake" as
    // its driver and "FILE:" as its port.
    Printer().GetPrinter(Device, Driver, Port);
    EXPECT_EQ(Device, QStringLiteral("Office Laser"));
    EXPECT_EQ(Driver, QStringLiteral("fake"));
    EXPECT_EQ(Port, QStringLiteral("FILE:"));
}

TEST(Printers, DeviceCapsFollowPaperOrientationAndResolution) {
    TFakePrinterList List(TwoPrinters(), 0);
    TDeviceMode& Mode = Printer().DeviceMode();
    TDeviceCaps C = Printer().DeviceCaps();
    // Letter at 600 dpi with a quarter inch all round.
    EXPECT_EQ(C.LogPixelsX, 600);
    EXPECT_EQ(C.LogPixelsY, 600);
    // Letter is 8.5 by 11 inches, which gives 5100 by 6600 at 600 dpi. A quarter-inch margin is
    // 150 pixels, so HorzRes = 5100 - 2*150 = 4800 and VertRes = 6600 - 300 = 6300.
    EXPECT_EQ(C.PhysicalWidth, 5100);
    EXPECT_EQ(C.PhysicalHeight, 6600);
    EXPECT_EQ(C.PhysicalOffsetX, 150);
    EXPECT_EQ(C.PhysicalOffsetY, 150);
    EXPECT_EQ(C.HorzRes, 4800);
    EXPECT_EQ(C.VertRes, 6300);

    // Landscape swaps width and height to 6600 by 5100, and HorzRes becomes 6600 - 300 = 6300.
    Mode.Orientation = dmOrientLandscape;
    C = Printer().DeviceCaps();
    EXPECT_EQ(C.PhysicalWidth, 6600);
    EXPECT_EQ(C.PhysicalHeight, 5100);
    EXPECT_EQ(C.HorzRes, 6300);

    Mode.Orientation = dmOrientPortrait;
    Mode.PaperSize = dmPaperA4;
    Mode.PrintQuality = 300;
    Mode.YResolution = 150;
    // The printer does not offer 300 by 150, so the Y resolution is not honoured and LogPixelsY
    // stays at 300.
    EXPECT_EQ(Printer().DeviceCaps().LogPixelsY, 300) << "only a pair the printer offers";
    // Once the fake lists the pair among its resolutions, the next DeviceCaps uses 300 across and
    // 150 down.
    List[0]->Caps.Resolutions.push_back(QPoint(300, 150));
    C = Printer().DeviceCaps();
    EXPECT_EQ(C.LogPixelsX, 300);
    EXPECT_EQ(C.LogPixelsY, 150);
    EXPECT_EQ(C.PhysicalWidth, 2480);  // 210 mm at 300 dpi
    EXPECT_EQ(C.PhysicalHeight, 1754); // 297 mm at 150 dpi
    // A quarter inch at 150 dpi is 37.5 pixels, which the expected value rounds to 38. The two
    // sizes above round in the same way: 210/25.4*300 is about 2480.3, and 297/25.4*150 is about
    // 1753.9.
    EXPECT_EQ(C.PhysicalOffsetY, 38);

    // The user size takes the device mode's own length and width.
    Mode.PrintQuality = 600;
    Mode.YResolution = 600;
    Mode.PaperSize = dmPaperUser;
    Mode.Fields |= dmfPaperLength | dmfPaperWidth;
    // The length and width are in tenths of a millimetre: 2540 is 254 mm, or 10 inches, which
    // makes 6000 at 600 dpi. 1270 is 5 inches, which makes 3000. PaperWidth maps to PhysicalWidth.
    Mode.PaperLength = 1270;
    Mode.PaperWidth = 2540;
    C = Printer().DeviceCaps();
    EXPECT_EQ(C.PhysicalWidth, 6000);
    EXPECT_EQ(C.PhysicalHeight, 3000);

    // A paper the printer lacks is looked up by its form name.
    Mode.Fields &= ~uint32_t(dmfPaperLength | dmfPaperWidth);
    Mode.PaperSize = 999;
    Mode.FormName = QStringLiteral("legal");
    // Legal is 14 inches long, which is 8400 pixels at 600 dpi.
    EXPECT_EQ(Printer().DeviceCaps().PhysicalHeight, 8400);
}

TEST(Printers, FakeJobRecordsPagesCopiesAndModeChangedWhileRunning) {
    TFakePrinterList List(TwoPrinters(), 0);
    TFakePrinter* Fake = List[0];
    TDeviceMode& Mode = Printer().DeviceMode();
    Mode.Copies = 2;
    Mode.Collate = 1;
    Mode.Duplex = dmDupVertical;
    // The title is kept by the fake job and read back after EndDoc.
    Printer().SetTitle(QStringLiteral("Invoices"));
    Printer().BeginDoc();
    EXPECT_TRUE(Printer().Printing());
    DeviceContext* Dc = Printer().Handle();
    // StartLog records the device context's calls, so the drawing and page-break order can be
    // checked below.
    Dc->StartLog();
    Dc->MoveToEx(0, 0);
    Dc->LineTo(100, 100);

    // An edit alone changes nothing for the running job; applied, it holds from the next page.
    Mode.PaperSize = dmPaperLegal;
    // Page 2 starts here while the mode in force is still Letter. The ApplyDeviceMode after it
    // applies Legal from page 3 onwards, even though DeviceCaps reports 8400 straight away.
    Printer().NewPage();
    Printer().ApplyDeviceMode();
    EXPECT_EQ(Printer().DeviceCaps().PhysicalHeight, 8400);
    EXPECT_EQ(Dc->GetDeviceCaps(PHYSICALHEIGHT), 6600) << "the page under way keeps its paper";
    Dc->Rectangle(10, 10, 50, 50);
    Dc->NewPage(); // the device context's own page break reaches the printer too
    EXPECT_EQ(Dc->GetDeviceCaps(PHYSICALHEIGHT), 8400);
    EXPECT_EQ(Printer().PageNumber(), 3);
    EXPECT_EQ(Printer().Handle(), Dc) << "one device context for the whole job";
    EXPECT_EQ(Dc->GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(Dc->GetDeviceCaps(PHYSICALOFFSETX), 150);
    EXPECT_EQ(Dc->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    // Only keeps the named entries. The first NewPage in the log comes from Printer().NewPage and
    // the second from Dc->NewPage, so both kinds of page break are logged on the same context.
    EXPECT_EQ(
        Dc->Log()->Only({QStringLiteral("LineTo"), QStringLiteral("NewPage"), QStringLiteral("Rectangle")}),
        QStringList({QStringLiteral("LineTo 100 100"), QStringLiteral("NewPage"),
                     QStringLiteral("Rectangle 10 10 50 50"), QStringLiteral("NewPage")}));
    Printer().EndDoc();
    EXPECT_FALSE(Printer().Printing());

    // One BeginDoc/EndDoc pair makes exactly one job. Its settings come from the mode at BeginDoc:
    // 2 copies, collated, vertical duplex.
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    const TFakeJob& Job = Fake->Jobs[0];
    EXPECT_EQ(Job.Title, QStringLiteral("Invoices"));
    EXPECT_TRUE(Job.Ended);
    EXPECT_EQ(Job.Copies(), 2);
    EXPECT_TRUE(Job.Collate());
    EXPECT_EQ(Job.Duplex(), dmDupVertical);
    // Pages 1 and 2 were started under Letter and page 3 under Legal, and each page records its
    // own mode and caps.
    ASSERT_EQ(Job.Pages.size(), 3u);
    EXPECT_EQ(Job.Pages[0].Mode.PaperSize, dmPaperLetter);
    EXPECT_EQ(Job.Pages[1].Mode.PaperSize, dmPaperLetter);
    EXPECT_EQ(Job.Pages[2].Mode.PaperSize, dmPaperLegal);
    EXPECT_EQ(Job.Pages[2].Caps.PhysicalHeight, 8400);
    EXPECT_GT(Job.Picture.size(), 0u);
}

// A job at Scale 50 draws its pages at half size on the paper it asked for, and the area the
// system measures doubles; a Scale applied while the job runs holds from the next page.
TEST(Printers, ScaleShrinksWhatIsDrawnAndGrowsTheMeasuredArea) {
    TFakePrinterList List(TwoPrinters(), 0);
    TFakePrinter* Fake = List[0];
    TDeviceMode& Mode = Printer().DeviceMode();
    // Full is taken before any job at the default Scale, so it is the reference for the doubled
    // values below.
    const TDeviceCaps Full = Printer().DeviceCaps();

    // The first job draws at full size, so its picture's bounding rect equals the drawn rectangle:
    // 600,1200 with a size of 1200 by 1800.
    Printer().BeginDoc();
    Printer().Handle()->Rectangle(600, 1200, 1800, 3000);
    Printer().EndDoc();

    Printer().BeginDoc();
    // Scale is set after BeginDoc and applied before NewPage, so only page 2 of this job is drawn
    // at half size.
    Mode.Scale = 50;
    Printer().ApplyDeviceMode();
    Printer().NewPage();
    DeviceContext* Dc = Printer().Handle();
    Dc->Rectangle(600, 1200, 1800, 3000);
    // Only the resolution stays the same; every size and offset is twice the Full value. Drawing
    // in those doubled units and halving them fits the same paper.
    const int Measured[] = {Dc->GetDeviceCaps(LOGPIXELSX),     Dc->GetDeviceCaps(PHYSICALWIDTH),
                            Dc->GetDeviceCaps(PHYSICALHEIGHT), Dc->GetDeviceCaps(PHYSICALOFFSETX),
                            Dc->GetDeviceCaps(HORZRES),        Dc->GetDeviceCaps(VERTRES)};
    Printer().EndDoc();

    const int Doubled[] = {Full.LogPixelsX,          2 * Full.PhysicalWidth, 2 * Full.PhysicalHeight,
                           2 * Full.PhysicalOffsetX, 2 * Full.HorzRes,       2 * Full.VertRes};
    EXPECT_TRUE(std::equal(std::begin(Measured), std::end(Measured), std::begin(Doubled)));
    // Scale stays at 50 in the device mode after EndDoc, so DeviceCaps outside a job keeps the
    // doubled area.
    EXPECT_EQ(Printer().DeviceCaps().HorzRes, 2 * Full.HorzRes) << "measured outside a job as well";
    ASSERT_EQ(Fake->Jobs.size(), 2u);
    ASSERT_EQ(Fake->Jobs[1].Pages.size(), 2u);
    EXPECT_EQ(Fake->Jobs[1].Pages[1].Caps.PhysicalWidth, Full.PhysicalWidth) << "the paper stays";
    EXPECT_EQ(Fake->Jobs[0].Picture.boundingRect(), QRect(600, 1200, 1200, 1800));
    // Half of 600,1200 and of 1200 by 1800 gives 300,600 and 600 by 900. Page 1 of this job has no
    // drawing, so the rect comes from page 2 alone.
    EXPECT_EQ(Fake->Jobs[1].Picture.boundingRect(), QRect(300, 600, 600, 900));
}

TEST(Printers, FailuresOnDemandLeaveThePrinterReady) {
    TFakePrinterList List(TwoPrinters(), 0);
    TFakePrinter* Fake = List[0];
    // FailAt makes the fake throw its FailMessage at the chosen step. A failing BeginDoc leaves no
    // job running.
    Fake->FailAt = TFakePrinter::fpBeginDoc;
    EXPECT_EQ(MessageOf([] { Printer().BeginDoc(); }), Fake->FailMessage);
    EXPECT_FALSE(Printer().Printing());

    Fake->FailAt = TFakePrinter::fpEndDoc;
    Printer().BeginDoc();
    // With a job running, a second BeginDoc and a change of printer are both refused with
    // SPrinting.
    EXPECT_EQ(MessageOf([] { Printer().BeginDoc(); }), QString::fromLatin1(SPrinting));
    EXPECT_EQ(MessageOf([] { Printer().SetPrinterIndex(1); }), QString::fromLatin1(SPrinting));
    // EndDoc reports the backend's failure but still ends the job, as the Printing check after it
    // shows.
    EXPECT_EQ(MessageOf([] { Printer().EndDoc(); }), Fake->FailMessage);
    EXPECT_FALSE(Printer().Printing());

    Fake->FailAt = TFakePrinter::fpNone;
    Printer().BeginDoc();
    Printer().Abort();
    EXPECT_TRUE(Printer().Aborted());
    EXPECT_FALSE(Printer().Printing());
    // Three BeginDoc calls were made but only two jobs are recorded, so the failed BeginDoc added
    // none. Jobs[1] is the aborted one, marked Aborted and not Ended.
    ASSERT_EQ(Fake->Jobs.size(), 2u);
    EXPECT_TRUE(Fake->Jobs[1].Aborted);
    EXPECT_FALSE(Fake->Jobs[1].Ended);
}

TEST(Printers, PdfFilePrinterWritesEachPageWithItsPaper) {
    QTemporaryDir Dir;
    auto Pdf = std::make_unique<TPdfFilePrinter>();
    // P is kept as a raw pointer because ownership moves into Printer() through SetPrinters. P
    // stays usable for as long as the printer list is not replaced.
    TPdfFilePrinter* P = Pdf.get();
    P->SetFileName(Dir.filePath(QStringLiteral("out.pdf")));
    TPrinterBackends L;
    L.push_back(std::move(Pdf));
    Printer().SetPrinters(std::move(L), 0);

    TDeviceMode& Mode = Printer().DeviceMode();
    Mode.PaperSize = dmPaperA4;
    Printer().SetTitle(QStringLiteral("Two pages"));
    Printer().BeginDoc();
    DeviceContext* Dc = Printer().Handle();
    TLogFont Lf;
    Lf.lfHeight = -100;
    Lf.lfFaceName = QStringLiteral("Arial");
    // A font of height -100 selected into the printer's context. The old object is selected back
    // before EndDoc, and DeleteObject is expected to succeed afterwards.
    const HFONT Font = CreateFontIndirect(Lf);
    const HGDIOBJ Old = Dc->SelectObject(Font);
    Dc->TextOut(100, 200, u"First page");
    // The mode is changed and applied before NewPage, so page 2 is written as Letter landscape
    // while page 1 keeps A4.
    Mode.PaperSize = dmPaperLetter;
    Mode.Orientation = dmOrientLandscape;
    Printer().ApplyDeviceMode();
    Printer().NewPage();
    Dc->TextOut(100, 200, u"Second page");
    Dc->SelectObject(Old);
    Printer().EndDoc();
    EXPECT_TRUE(DeleteObject(Font));
    // The written name is read before Refresh.
    const QString Written = P->LastFileName();
    Printer().Refresh();

    EXPECT_EQ(Written, Dir.filePath(QStringLiteral("out.pdf")));
    QFile F(Written);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // Every PDF file starts with the "%PDF-" header. This is checked before the skip, so it runs
    // even without poppler.
    EXPECT_TRUE(F.read(5) == "%PDF-");
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed (Debian package poppler-utils)";
    const QString Info =
        Tool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("2"), F.fileName()});
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
    // PDF sizes are in points of 1/72 inch: A4 gives 595 x 842, and Letter landscape gives 11*72
    // by 8.5*72 = 792 x 612.
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 842"))));
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+792 x 612"))));
    // The job title is expected in pdfinfo's output, taken from the file's metadata.
    EXPECT_TRUE(Info.contains(QStringLiteral("Two pages")));
    // The "-" argument makes pdftotext write the text to standard output, which Tool captures.
    const QString Text = Tool(QStringLiteral("pdftotext"), {F.fileName(), QStringLiteral("-")});
    EXPECT_TRUE(Text.contains(QStringLiteral("First page")));
    EXPECT_TRUE(Text.contains(QStringLiteral("Second page")));
}

TEST(Printers, AbortedPdfJobLeavesNoFile) {
    QTemporaryDir Dir;
    auto Pdf = std::make_unique<TPdfFilePrinter>();
    Pdf->SetFileName(Dir.filePath(QStringLiteral("gone.pdf")));
    TPrinterBackends L;
    L.push_back(std::move(Pdf));
    Printer().SetPrinters(std::move(L), 0);
    Printer().BeginDoc();
    Printer().Handle()->Rectangle(10, 10, 100, 100);
    // Abort after drawing must remove the output, so nothing is left at the file name that was
    // set.
    Printer().Abort();
    Printer().Refresh();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("gone.pdf"))));
}

TEST(Printers, HandleOutsideAJobAnswersForTheDeviceModeInForce) {
    TFakePrinterList List(TwoPrinters(), 0);
    // Outside a job, Handle gives a context whose caps follow the mode in force: Letter at 600 dpi
    // with 6300 printable rows.
    DeviceContext* Dc = Printer().Handle();
    EXPECT_EQ(Dc->GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(Dc->GetDeviceCaps(PHYSICALHEIGHT), 6600);
    EXPECT_EQ(Dc->GetDeviceCaps(VERTRES), 6300);
    EXPECT_EQ(Printer().Handle(), Dc);
    // Editing the mode keeps the same context pointer but changes its answers, so a caller holding
    // it sees the new paper at once.
    Printer().DeviceMode().PaperSize = dmPaperLegal;
    EXPECT_EQ(Printer().Handle(), Dc) << "a holder of the handle keeps a valid one";
    EXPECT_EQ(Dc->GetDeviceCaps(PHYSICALHEIGHT), 8400);
    Printer().BeginDoc();
    // A running job has its own context. After EndDoc, Handle returns the earlier one again.
    EXPECT_NE(Printer().Handle(), Dc);
    Printer().EndDoc();
    EXPECT_EQ(Printer().Handle(), Dc);
    TSize Size;
    // Text can be measured on the handle outside a job, which gives a positive width.
    EXPECT_TRUE(Printer().Handle()->GetTextExtentPoint32(u"Total", Size));
    EXPECT_GT(Size.cx, 0);

    TFakePrinterList None;
    // With the printers removed, even Handle needs a default printer and throws.
    EXPECT_EQ(MessageOf([] { Printer().Handle(); }), QString::fromLatin1(SNoDefaultPrinter));
}

TEST(Printers, APdfFilePrinterNamesAFreeFileUnlessGivenOneAndTellsWhereEachJobWent) {
    // The documents folder of a home of the test's own.
    QTemporaryDir Home;
    // HOME and XDG_CONFIG_HOME are redirected so that DocumentsLocation lies inside the temporary
    // home, and the ASSERT below checks this. Both old values are kept so they can be restored
    // afterwards.
    const QByteArray OldHome = qgetenv("HOME"), OldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(Home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home.filePath(QStringLiteral(".config"))));
    const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(Documents.startsWith(Home.path())) << Documents.toStdString();
    QDir().mkpath(Documents);
    // Sales.pdf already exists and Sales (2).pdf is a dangling link, so the first free name for a
    // job titled Sales is Sales (3).pdf.
    const QString Earlier = QDir(Documents).filePath(QStringLiteral("Sales.pdf"));
    {
        QFile F(Earlier);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("earlier");
    }
    // A link to a file that is gone still takes its name.
    ASSERT_TRUE(QFile::link(QDir(Documents).filePath(QStringLiteral("gone.pdf")),
                            QDir(Documents).filePath(QStringLiteral("Sales (2).pdf"))));

    auto Pdf = std::make_unique<TPdfFilePrinter>();
    TPdfFilePrinter* P = Pdf.get();
    TPrinterBackends L;
    L.push_back(std::move(Pdf));
    Printer().SetPrinters(std::move(L), 0);
    // Runs one small job under Title and returns the file the printer reports for it.
    auto Job = [](const QString& Title) {
        Printer().SetTitle(Title);
        Printer().BeginDoc();
        Printer().Handle()->Rectangle(10, 10, 100, 100);
        Printer().EndDoc();
        return Printer().LastJobFile();
    };
    // EndedJobs is a running count, so it is compared against the value taken here.
    const int Ended = Printer().EndedJobs();
    const QString Third = QDir(Documents).filePath(QStringLiteral("Sales (3).pdf"));
    EXPECT_EQ(Job(QStringLiteral("Sales")), Third);
    EXPECT_EQ(Job(QStringLiteral("Sales")), QDir(Documents).filePath(QStringLiteral("Sales (4).pdf")));
    EXPECT_EQ(Printer().LastJobPlace(), QStringLiteral("The report was printed into the file %1")
                                            .arg(QDir(Documents).filePath(QStringLiteral("Sales (4).pdf"))));
    // The expected name shows the outer spaces dropped and the slash and colon each turned into an
    // underscore.
    EXPECT_EQ(Job(QStringLiteral(" /Q3: ")), QDir(Documents).filePath(QStringLiteral("_Q3_.pdf")));
    EXPECT_EQ(Printer().EndedJobs(), Ended + 3);
    // A name set by the program is written as set, over what stood there.
    P->SetFileName(Earlier);
    EXPECT_EQ(Job(QStringLiteral("Sales")), Earlier);
    QFile F(Earlier);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_TRUE(F.read(5) == "%PDF-");
    EXPECT_TRUE(QFileInfo::exists(Third));
    Printer().Refresh();
    qputenv("HOME", OldHome);
    // isNull tells an unset variable from an empty one, so the variable is removed again only if
    // it was unset before.
    if (OldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", OldConfig);

    // A printer of paper says its name.
    TFakePrinterList List(TwoPrinters(), 0);
    Printer().BeginDoc();
    Printer().EndDoc();
    // For a paper printer, LastJobPlace gives the printer's name instead of a file.
    EXPECT_EQ(Printer().LastJobPlace(), QStringLiteral("The report was printed on Office Laser"));
}
