/*
 * Tests that a recorded page document plays back onto device contexts, export filters and
 * printers. Each test records drawing into a TPimPimFile between BeginDoc and EndDoc, then replays
 * one page with PlayPage. The target is either a recording device context, whose call log is
 * compared with expected strings, or an image, whose inked area is measured. The printing fixture
 * installs a one-printer fake list and a handler for a custom page-mark record, so each played
 * page appends its number to Pages in the order the printer gets it. Both fixtures reset the
 * custom record types around every test so that handlers added in one test do not reach the next.
 */
#include "host/devicecontext.h"
#include "host/exceptions.h"
#include "host/forms.h"
#include "host/graphic.h"
#include "host/pdfprinter.h"
#include "host/streams.h"
#include "host/tempfiles.h"
#include "output/PimFile.h"
#include "output/PimSetup.h"
#include "output/PimUtil.h"
#include "output/PimXport.h"
#include "support/fakeprinter.h"
#include "support/logfilter.h"

#include "support/devices.h"
#include "support/pixelprobe.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Capabilities of a page 8 inches wide and 11 high at Ppi pixels per inch on both axes, with the
// physical size equal to the resolution size. At 96 this gives 768 by 1056 pixels. The device
// technology is left to the caller.
TDeviceCaps ScreenCaps(int Ppi) {
    TDeviceCaps C;
    C.LogPixelsX = C.LogPixelsY = Ppi;
    C.HorzRes = C.PhysicalWidth = 8 * Ppi;
    C.VertRes = C.PhysicalHeight = 11 * Ppi;
    return C;
}

// What a page played into a recording device of the given resolution called, without the clean-up
// selections the player makes at the end of every page.
QStringList Played(TPimPimFile& F, int Page, int Ppi = 96, int Technology = DT_RASDISPLAY) {
    // The technology chooses screen or paper rules: later tests show they differ for fills scaled
    // to nothing and for bar widths given in inches.
    TDeviceCaps Caps = ScreenCaps(Ppi);
    Caps.Technology = Technology;
    auto DC = DeviceContext::CreateRecording(Caps);
    F.PlayPage(DC.get(), Page);
    QStringList Calls = DC->Log()->Calls;
    // Only the trailing run of stock selections is dropped, so a stock selection made mid-page
    // still shows in the result.
    while (!Calls.isEmpty() && Calls.last().startsWith(QStringLiteral("SelectObject stock")))
        Calls.removeLast();
    return Calls;
}

// One recorded page with text, lines, a fill, a rectangle with a wide pen and aligned text.
void RecordDrawing(TPimPimFile& F) {
    // A 10 point font plays as height -13 at 96 pixels per inch (10 x 96 / 72 = 13.3) and as -27
    // at 192 (26.7 rounded), which the two resolution tests expect.
    F.SetFont(MakeFont(QStringLiteral("Arial"), 10, fsBold, clRed));
    F.SetPen(MakePen(clBlue, 2));
    F.SetBrush(MakeBrush(clYellow, bsSolid));
    // The alignment value is played back unchanged as the argument of SetTextAlign.
    F.SetTextAlign(24);
    F.Textout(15, 30, QStringLiteral("Total"));
    F.MoveTo(5, 7);
    F.LineTo(50, 7);
    F.FillRect(TRect{10, 10, 21, 21});
    F.Rectangle(10, 40, 60, 70);
    const char16_t Text[] = u"abc";
    // The text goes in with an explicit count of 3, so the string's terminator is not recorded.
    F.ExtTextout(3, 4, 6, TRect{1, 2, 30, 12}, Text, 3);
}

// A BMP file of a 10 x 5 picture.
TMemoryStream& SmallBmp(TMemoryStream& S) {
    // Written as a BMP through an in-memory buffer, so the stream gets the full file, headers
    // included.
    QImage Image(10, 5, QImage::Format_RGB32);
    Image.fill(Qt::green);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "BMP");
    // No resolution of its own: the player's pixels per inch size it.
    std::fill_n(Bytes.data() + 38, 8, '\0');
    S.WriteBuffer(Bytes.constData(), Bytes.size());
    return S;
}

// A blue 30 x 15 PNG picture.
void LoadBluePng(TPngImage& Graphic) {
    QImage Image(30, 15, QImage::Format_RGB32);
    Image.fill(Qt::blue);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    TMemoryStream Png;
    Png.WriteBuffer(Bytes.constData(), Bytes.size());
    // WriteBuffer leaves the position at the end, and loading reads from the current position, so
    // the stream is rewound first.
    Png.SetPosition(0);
    Graphic.LoadFromStream(Png);
}

// One recorded page with the drawing records the first page leaves out: text by count, round and
// elliptic shapes, shading, a centred line held inside its outer box, bitmaps, a check box, a pie
// and a polygon with a wide pen, and two bar codes.
void RecordEveryOtherDrawing(TPimPimFile& F) {
    F.SetFont(MakeFont(QStringLiteral("Arial"), 10));
    F.SetPen(MakePen(clBlue, 2));
    F.SetBrush(MakeBrush(clBlack, bsSolid));
    F.PTextout(5, 6, u"pq", 2);
    F.RoundRect(1, 2, 31, 22, 6, 4);
    F.Ellipse(3, 4, 13, 14);
    F.ShadeRect(TRect{0, 0, 30, 30}, spMedium);
    F.SetTextAlign(TA_CENTER);
    // The centred box 40..100 lies inside the outer box 20..200; the expected calls show the first
    // letter starting at the outer box's scaled left edge.
    F.TextJustify(TRect{40, 50, 100, 60}, 25, 50, QStringLiteral("Wide"), true, TRect{20, 50, 200, 60});
    F.SetTextAlign(TA_LEFT);
    TMemoryStream Bmp;
    // SmallBmp fills Bmp and returns it, and the same stream then feeds StretchDrawBitmap, so both
    // bitmap records carry the same bytes. The export test shows both with one byte count.
    F.DrawBitmap(10, 20, &SmallBmp(Bmp));
    F.StretchDrawBitmap(TRect{30, 20, 50, 30}, &Bmp);
    F.DrawCheckBox(TRect{0, 100, 10, 110}, acsCross, clRed, 1);
    F.DrawShapeType(dtPie, 0, 120, 40, 160, 40, 120, 0, 160);
    const TPoint Points[] = {{1, 1}, {20, 5}, {9, 30}};
    F.PolyDrawType(ptPolygon, Points, 3);
    // Bar widths here are in pixels (the inches flag is false), so they scale with the page like
    // any coordinate.
    F.Print3of9Barcode(10, 200, 0, 5, 1, 2, false, false, QStringLiteral("1"));
    F.Print2of5Barcode(30, 200, 4, 0, 1, 3, false, true, QStringLiteral("12"));
}

// Every page carries a record of type 700 with its number, which the handler notes when the page
// plays: the order in which pages reach the printer.
constexpr int16_t PageMark = 700;

class PimPlayback : public ::testing::Test {
protected:
    // The custom record handlers outlive a single document, so each test starts from the built-in
    // set.
    void SetUp() override { PimResetRecordTypes(); }
    void TearDown() override {
        PimResetRecordTypes();
        // DuplexNewJob is a setting outside any document, and some printing tests turn it on.
        DuplexNewJob = false;
    }
};

class PimPrinting : public PimPlayback {
protected:
    void SetUp() override {
        PimPlayback::SetUp();
        std::vector<std::unique_ptr<TFakePrinter>> L;
        L.push_back(TFakePrinter::Office());
        Printers = std::make_unique<TFakePrinterList>(std::move(L));
        // Fake points into the list Printers owns, so it is valid only until TearDown resets
        // Printers.
        Fake = (*Printers)[0];
        // Reads the page number that Document writes right after the mark, so the read keeps the
        // stream in step for the records that follow.
        PimAddRecordType(PageMark,
                         [this](DeviceContext*, TPimPimFile* F) { Pages.push_back(F->ReadSmallInt()); });
    }
    void TearDown() override {
        // Fake dangles from here on.
        Printers.reset();
        PimPlayback::TearDown();
    }

    // Pages with the duplex settings given, one per page, and the copies of the document.
    std::shared_ptr<TPimPimFile> Document(const std::vector<int>& Duplex, int Copies = 1,
                                          bool Collated = true) {
        auto F = std::make_shared<TPimPimFile>();
        TPimPrinterSetup* Setup = F->PimPrinterSetup();
        Setup->SetCopies(Copies);
        Setup->SetCollatedCopies(Collated);
        for (size_t i = 0; i < Duplex.size(); ++i) {
            // The duplex is set before BeginDoc or NewPage, so each page records its own value. A
            // later test shows page i getting Duplex[i] at the printer.
            Setup->SetDuplex(Duplex[i]);
            if (i == 0)
                F->BeginDoc();
            else
                F->NewPage();
            F->WriteType(uint16_t(PageMark));
            // Pages are numbered from 1, the same numbering PlayPage and SendPages take.
            F->WriteSmallInt(int(i) + 1);
            F->Textout(10, 10, QStringLiteral("Page %1").arg(i + 1));
        }
        F->EndDoc();
        return F;
    }

    std::shared_ptr<TPimPimFile> Pages5(int Copies = 1, bool Collated = true) {
        return Document({1, 1, 1, 1, 1}, Copies, Collated);
    }

    // Counted across every job, since collated duplex copies and duplex changes can split one send
    // into several jobs.
    int PrintedPages() const {
        int N = 0;
        for (const TFakeJob& J : Fake->Jobs)
            N += int(J.Pages.size());
        return N;
    }

    std::unique_ptr<TFakePrinterList> Printers;
    TFakePrinter* Fake = nullptr;
    std::vector<int> Pages;
};

} // namespace

TEST_F(PimPlayback, PlayingAtTheRecordedResolutionGivesTheRecordedCalls) {
    TPimPimFile F;
    F.BeginDoc();
    RecordDrawing(F);
    F.EndDoc();
    // At the document's own 96 pixels per inch every coordinate and width comes back as recorded.
    // The pen is selected again around the Rectangle even at an unchanged width.
    EXPECT_EQ(Played(F, 1), QStringList({
                                "SelectObject font \"Arial\" -13 0 700 0 0 0 1 esc=0",
                                "SetTextColor 0x0000FF",
                                "SelectObject pen 0 2 0xFF0000",
                                "SelectObject brush 0 0x00FFFF 0",
                                "SetBkColor 0x00FFFF",
                                "SetBkMode 2",
                                "SetTextAlign 24",
                                "TextOut 15 30 \"Total\"",
                                "MoveToEx 5 7",
                                "LineTo 50 7",
                                "FillRect 10 10 21 21 brush 0 0x00FFFF 0",
                                "SelectObject pen 0 2 0xFF0000",
                                "Rectangle 10 40 60 70",
                                "SelectObject pen 0 2 0xFF0000",
                                "ExtTextOut 3 4 6 1 2 30 12 \"abc\"",
                            }));
}

TEST_F(PimPlayback, PlayingAtAnotherResolutionOrZoomScalesCoordinatesFontsAndPens) {
    TPimPimFile F;
    F.BeginDoc();
    RecordDrawing(F);
    F.EndDoc();
    // Same calls as at 96, with every coordinate doubled and the font at -27. The pen around the
    // Rectangle doubles to 4, while the pen selected first keeps its recorded 2.
    const QStringList Expected({
        "SelectObject font \"Arial\" -27 0 700 0 0 0 1 esc=0",
        "SetTextColor 0x0000FF",
        "SelectObject pen 0 2 0xFF0000",
        "SelectObject brush 0 0x00FFFF 0",
        "SetBkColor 0x00FFFF",
        "SetBkMode 2",
        "SetTextAlign 24",
        "TextOut 30 60 \"Total\"",
        "MoveToEx 10 14",
        "LineTo 100 14",
        "FillRect 20 20 42 42 brush 0 0x00FFFF 0",
        "SelectObject pen 0 4 0xFF0000",
        "Rectangle 20 80 120 140",
        "SelectObject pen 0 2 0xFF0000",
        "ExtTextOut 6 8 6 2 4 60 24 \"abc\"",
    });
    EXPECT_EQ(Played(F, 1, 192), Expected);
    // A zoom of 200 on a 96 pixel device must give exactly the calls that 192 pixels per inch gave
    // at the recorded zoom.
    F.SetHorzScale(200);
    F.SetVertScale(200);
    EXPECT_EQ(Played(F, 1, 96), Expected);
}

TEST_F(PimPlayback, ExportingHandsEveryRecordToTheFilterInsteadOfTheDevice) {
    TPimPimFile F;
    F.BeginDoc();
    RecordDrawing(F);
    F.EndDoc();
    TLogFilter Filter;
    // The filter is set after recording and before playing, along with a zoom of 200, so its calls
    // carry the doubled values.
    F.SetExporting(true);
    F.SetExportFilter(&Filter);
    F.SetHorzScale(200);
    F.SetVertScale(200);
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    F.PlayPage(DC.get(), 1);
    // The filter gets each record's own method with scaled numbers, not device calls: font height
    // -27 as at twice the resolution, and text at 30 60 for 15 30.
    EXPECT_EQ(Filter.Calls, QStringList({
                                "SetLogFont Arial -27 10 bold",
                                "SetPen 2",
                                "SetBrush 65535",
                                "SetTextAlign 24",
                                "Textout 30 60 Total",
                                "MoveTo 10 14",
                                "LineTo 100 14",
                                "FillRect 20 20 42 42",
                                "Rectangle 20 80 120 140",
                                "ExtTextout 6 8 6 2 60 abc",
                            }));
    // Only keeps the logged calls whose names are listed; an empty result means no drawing call
    // reached the device while exporting.
    EXPECT_TRUE(DC->Log()
                    ->Only({QStringLiteral("TextOut"), QStringLiteral("Rectangle"),
                            QStringLiteral("FillRect"), QStringLiteral("LineTo")})
                    .isEmpty());
    // Without a device context the filter still gets the page.
    Filter.Calls.clear();
    F.PlayPage(nullptr, 1);
    // The count matches the ten filter calls above: the page is still read and handed on with no
    // device at all.
    EXPECT_EQ(Filter.Calls.size(), 10);
}

// Twice the resolution or a zoom of 200 doubles every coordinate, pen width, font and picture
// alike: the page plays the same either way on paper. A bitmap without a resolution of its own
// takes the document's, lowered by the zoom.
TEST_F(PimPlayback, EveryOtherDrawingRecordPlaysAtTwiceTheResolutionOrTheZoom) {
    TPimPimFile F;
    F.BeginDoc();
    RecordEveryOtherDrawing(F);
    F.EndDoc();
    QStringList Expected({
        "SelectObject font \"Arial\" -27 0 400 0 0 0 1 esc=0",
        "SetTextColor 0x000000",
        "SelectObject pen 0 2 0xFF0000",
        "SelectObject brush 0 0x000000 0",
        "SetBkColor 0x000000",
        "SetBkMode 2",
        "TextOut 10 12 \"pq\"",
        "SelectObject pen 0 4 0xFF0000",
        "RoundRect 2 4 62 44 12 8",
        "SelectObject pen 0 2 0xFF0000",
        "SelectObject pen 0 4 0xFF0000",
        "Ellipse 6 8 26 28",
        "SelectObject pen 0 2 0xFF0000",
        "SetBkMode 1",
        "FillRect 0 0 60 60 brush pattern FBF7BEDFFB7DEFBF",
        "SetTextAlign 6",
        // Centred on x = 50, the line would begin left of its outer box: it begins at the box.
        "SetTextAlign 0",
        "SetTextAlign 1",
        "MoveToEx 40 100",
        "TextOut 40 100 \"W\"",
    });
    // Tail is compared only after the three letters that follow the first of "Wide" are skipped.
    const QStringList Tail({
        "SetTextAlign 0",
        "SetTextAlign 6",
        "SetTextAlign 0",
        "SaveDC",
        "SetStretchBltMode 3",
        "StretchDIBits 20 40 21 11 0 0 10 5 10 5 0x00CC0020",
        "RestoreDC -1",
        "SaveDC",
        "SetStretchBltMode 3",
        "StretchDIBits 60 40 41 21 0 0 10 5 10 5 0x00CC0020",
        "RestoreDC -1",
        "SelectObject pen 0 2 0x0000FF",
        "SetROP2 13",
        "MoveToEx 2 202",
        "LineTo 19 219",
        "MoveToEx 19 202",
        "LineTo 2 219",
        "SelectObject pen 0 2 0xFF0000",
        "SelectObject pen 0 4 0xFF0000",
        "Pie 0 240 80 320 80 240 0 320",
        "SelectObject pen 0 2 0xFF0000",
        "SelectObject pen 0 4 0xFF0000",
        "Polygon 3 2,2 40,10 18,60",
        "SelectObject pen 0 2 0xFF0000",
        // "*1*" in Code 39, narrow 2 and wide 4, each character followed by its narrow gap.
        "FillRect 20 400 22 410",
        "FillRect 26 400 28 410",
        "FillRect 30 400 34 410",
        "FillRect 36 400 40 410",
        "FillRect 42 400 44 410",
        "FillRect 46 400 50 410",
        "FillRect 52 400 54 410",
        "FillRect 58 400 60 410",
        "FillRect 62 400 64 410",
        "FillRect 66 400 70 410",
        "FillRect 72 400 74 410",
        "FillRect 78 400 80 410",
        "FillRect 82 400 86 410",
        "FillRect 88 400 92 410",
        "FillRect 94 400 96 410",
        // "12" in 2 of 5 running down, narrow 2 and wide 6: start, the pair, stop.
        "FillRect 60 400 68 402",
        "FillRect 60 404 68 406",
        "FillRect 60 408 68 414",
        "FillRect 60 416 68 418",
        "FillRect 60 424 68 426",
        "FillRect 60 428 68 430",
        "FillRect 60 432 68 438",
        "FillRect 60 444 68 450",
        "FillRect 60 452 68 454",
    });
    // The letters after the first follow the font's own advances.
    const auto Check = [&](const QStringList& Got) {
        // Expected holds the calls up to and including the first letter "W" of the justified text.
        const qsizetype Letters = Expected.size();
        ASSERT_GT(Got.size(), Letters + 3);
        EXPECT_EQ(Got.mid(0, Letters), Expected);
        // The letters 'i', 'd' and 'e' take three calls whose positions come from the font's
        // advances, so they are skipped rather than compared.
        const QStringList Rest = Got.mid(Letters + 3);
        QStringList Shown = Rest;
        for (QString& L : Shown)
            if (L.startsWith(QStringLiteral("FillRect")) && L.endsWith(QStringLiteral("brush 0 0x000000 0")))
                L.chop(QStringLiteral(" brush 0 0x000000 0").size());
        EXPECT_EQ(Shown, Tail);
    };
    // A printer device is used here, so the bars follow paper rules. With pixel widths those rules
    // still double them with the page.
    Check(Played(F, 1, 192, DT_RASPRINTER));
    F.SetHorzScale(200);
    F.SetVertScale(200);
    Check(Played(F, 1, 96, DT_RASPRINTER));

    // Rich text on a screen covers twice the pixels at twice the zoom, and the same at twice the
    // resolution.
    TPimPimFile R;
    R.BeginDoc();
    R.SetFont(MakeFont(QStringLiteral("Arial"), 10));
    TMemoryStream Rtf;
    const QByteArray Text("{\\rtf1 Hello world}");
    Rtf.WriteBuffer(Text.constData(), Text.size());
    R.RtfDraw(TRect{10, 20, 150, 60}, &Rtf, 0, -1, true);
    R.EndDoc();
    // One document replayed into fresh images, with the zoom set before each play; InkBounds gives
    // the rectangle of drawn pixels.
    const auto Ink = [&](int Ppi, int Zoom) {
        auto DC = DeviceContext::CreateImage(400, 200, Ppi, Ppi);
        R.SetHorzScale(Zoom);
        R.SetVertScale(Zoom);
        R.PlayPage(DC.get(), 1);
        return InkBounds(*DC->Image());
    };
    const QRect Plain = Ink(96, 100), Zoomed = Ink(96, 200), Fine = Ink(192, 100);
    ASSERT_FALSE(Plain.isEmpty());
    // Allowances of 2 or 3 pixels absorb rounding in the rich-text layout, which is measured, not
    // logged.
    EXPECT_NEAR(Zoomed.left(), 2 * Plain.left(), 2);
    EXPECT_NEAR(Zoomed.top(), 2 * Plain.top(), 2);
    EXPECT_NEAR(Zoomed.width(), 2 * Plain.width(), 3);
    EXPECT_NEAR(Zoomed.height(), 2 * Plain.height(), 3);
    // Twice the resolution at a zoom of 100 must land within a pixel or two of twice the zoom at
    // 96.
    EXPECT_NEAR(Fine.left(), Zoomed.left(), 1);
    EXPECT_NEAR(Fine.width(), Zoomed.width(), 2);
}

// Widths in thousandths of an inch are the printer's to convert; a screen scales them with the page.
TEST_F(PimPlayback, BarWidthsInInchesKeepTheirSizeOnPaperOnly) {
    TPimPimFile F;
    F.BeginDoc();
    F.SetBrush(MakeBrush(clBlack, bsSolid));
    F.Print2of5Barcode(10, 10, 0, 20, 10, 30, true, false, QStringLiteral("12"));
    F.EndDoc();
    F.SetHorzScale(200);
    F.SetVertScale(200);
    const auto Bars = [&](int Technology) {
        QStringList Boxes;
        for (const QString& Call : Played(F, 1, 96, Technology))
            if (Call.startsWith(QStringLiteral("FillRect"))) Boxes << Call.section(QLatin1Char(' '), 1, 4);
        return Boxes.join(QLatin1Char('|'));
    };
    // 10 thousandths at 96 pixels per inch are one pixel on paper; on a screen the 20 they become
    // at twice the zoom are two.
    EXPECT_EQ(Bars(DT_RASPRINTER), "20 20 21 60|22 20 23 60|24 20 27 60|28 20 29 60|32 20 33 60|34 20 35 60|"
                                   "36 20 39 60|42 20 45 60|46 20 47 60");
    // On a screen the same widths are taken as page units and doubled with the zoom, to 2 and 6
    // pixels.
    EXPECT_EQ(Bars(DT_RASDISPLAY), "20 20 22 60|24 20 26 60|28 20 34 60|36 20 38 60|44 20 46 60|48 20 50 60|"
                                   "52 20 58 60|64 20 70 60|72 20 74 60");
}

// Printer records met on a page leave their settings with the document: the last page played
// decides its printer setup and printer info.
TEST_F(PimPlayback, PrinterRecordsMetWhilePlayingTakeThePagesSettings) {
    TPimPimFile F;
    // Copies is set to 2 before BeginDoc, so it is part of the setup in force when the first page
    // starts.
    F.PimPrinterSetup()->SetCopies(2);
    F.BeginDoc();
    TPimFilePrinterInfo Info;
    Info.Orientation = 2;
    Info.PaperSize = 9;
    Info.Length = 11.69;
    Info.Width = 8.27;
    Info.Scale = 75;
    Info.Copies = 4;
    Info.CollatedCopies = true;
    F.WritePrinterInfo(Info);
    F.Textout(1, 1, QStringLiteral("after the info"));
    // Changed to 3 before NewPage, so the second page starts under 3 copies.
    F.PimPrinterSetup()->SetCopies(3);
    F.NewPage();
    F.EndDoc();
    // After EndDoc the setup reads 2, the value in force at the first page.
    ASSERT_EQ(F.PimPrinterSetup()->Copies(), 2);
    // The second page has no drawing, but playing it still applies its recorded setup.
    EXPECT_EQ(Played(F, 2), QStringList());
    EXPECT_EQ(F.PimPrinterSetup()->Copies(), 3);
    EXPECT_EQ(Played(F, 1), QStringList({"TextOut 1 1 \"after the info\""}));
    // Playing page 1 brings back 2: whichever page played last sets the copies.
    EXPECT_EQ(F.PimPrinterSetup()->Copies(), 2);
    // The info written mid-page is read back while page 1 plays; each field must survive the round
    // trip.
    const TPimFilePrinterInfo& Got = F.PimFilePrinterInfo;
    EXPECT_EQ(Got.Orientation, 2);
    EXPECT_EQ(Got.PaperSize, 9);
    EXPECT_DOUBLE_EQ(Got.Length, 11.69);
    EXPECT_DOUBLE_EQ(Got.Width, 8.27);
    EXPECT_EQ(Got.Scale, 75);
    EXPECT_EQ(Got.Copies, 4);
    EXPECT_TRUE(Got.CollatedCopies);
}

// Exporting hands pictures, rich text, bar codes, check boxes, shapes and polygons to the filter,
// scaled; a filter that draws for itself gets nothing and the page goes to its device context.
TEST_F(PimPlayback, ExportingRoutesEveryOtherRecordUnlessTheFilterDrawsItself) {
    TPngImage Graphic;
    LoadBluePng(Graphic);
    TPimPimFile F;
    F.BeginDoc();
    RecordEveryOtherDrawing(F);
    F.Draw(10, 20, &Graphic);
    F.StretchDraw(TRect{0, 0, 50, 40}, &Graphic);
    TMemoryStream Rtf;
    Rtf.WriteBuffer("{\\rtf1 Hi}", 10);
    F.RtfDraw(TRect{10, 70, 110, 90}, &Rtf, 1, 5, true);
    F.DrawCheckBox(TRect{0, 100, 10, 110}, acsCheck, clGreen, 3);
    F.EndDoc();
    F.SetHorzScale(200);
    F.SetVertScale(200);
    // The calls played with no export, kept to compare with a filter that draws for itself.
    const QStringList Unrouted = Played(F, 1, 96);

    TLogFilter Filter;
    F.SetExporting(true);
    F.SetExportFilter(&Filter);
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    F.PlayPage(DC.get(), 1);
    TMemoryStream Bmp;
    const int64_t BmpSize = SmallBmp(Bmp).Size();
    // Every record arrives at the filter scaled by the zoom of 200. For instance, the check box 0
    // 100 10 110 with width 1 becomes 0 200 20 220 with width 2, and the PNG draws come as
    // StretchDraw with the picture's own 30 by 15 size.
    EXPECT_EQ(Filter.Calls, QStringList({
                                "SetLogFont Arial -27 10 plain",
                                "SetPen 2",
                                "SetBrush 0",
                                "PTextout 10 12 pq",
                                "RoundRect 2 4 62 44 12 8",
                                "Ellipse 6 8 26 28",
                                "ShadeRect 0 0 60 60 4",
                                "SetTextAlign 6",
                                "TextJustify 80 100 200 120 50 100 Wide 1 40 100 400 120",
                                "SetTextAlign 0",
                                QStringLiteral("DrawBitmap 20 40 %1 bytes").arg(BmpSize),
                                QStringLiteral("StretchDrawBitmap 60 40 100 60 %1 bytes").arg(BmpSize),
                                "DrawCheckBox 0 200 20 220 0 255 2",
                                "DrawShapeType 2 0 240 80 320 80 240 0 320",
                                "PolyDrawType 0 2,2 40,10 18,60",
                                "Print3of9Barcode 20 400 0 10 2 4 0 0 1",
                                "Print2of5Barcode 60 400 8 0 2 6 0 1 12",
                                "StretchDraw 20 40 80 70 of 30x15",
                                "StretchDraw 0 0 100 80 of 30x15",
                                "RtfDraw 20 140 220 180 {\\rtf1 Hi} 1 5 1",
                                "DrawCheckBox 0 200 20 220 1 32768 6",
                            }));
    EXPECT_TRUE(DC->Log()
                    ->Only({"TextOut", "RoundRect", "Ellipse", "FillRect", "StretchDIBits", "Pie", "Polygon",
                            "LineTo", "ExtTextOut"})
                    .isEmpty());

    TLogFilter Graphic2;
    // A filter that exports graphics itself makes the player draw to the device as if there were
    // no filter.
    Graphic2.SetGraphicExport(true);
    F.SetExportFilter(&Graphic2);
    // The device sees exactly the calls of the unexported play, and the filter gets none.
    EXPECT_EQ(Played(F, 1, 96), Unrouted);
    EXPECT_TRUE(Graphic2.Calls.isEmpty());
}

TEST_F(PimPlayback, TextInABoxIsOpaqueOnlyAfterAVisibleBrush) {
    TPimPimFile F;
    F.BeginDoc();
    F.TextRect(TRect{0, 0, 50, 10}, 1, 1, QStringLiteral("none"));
    F.SetBrush(MakeBrush(clWhite, bsClear));
    F.TextRect(TRect{0, 0, 50, 10}, 1, 1, QStringLiteral("clear"));
    F.SetBrush(MakeBrush(clWhite, bsSolid));
    F.TextRect(TRect{0, 0, 50, 10}, 1, 1, QStringLiteral("solid"));
    F.EndDoc();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    F.PlayPage(DC.get(), 1);
    // Only the third number changes: 4 with no brush or a clear brush, 6 once a solid brush has
    // been selected.
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("ExtTextOut")}),
              QStringList({"ExtTextOut 1 1 4 0 0 50 10 \"none\"", "ExtTextOut 1 1 4 0 0 50 10 \"clear\"",
                           "ExtTextOut 1 1 6 0 0 50 10 \"solid\""}));
}

TEST_F(PimPlayback, AFillScaledToNothingShowsOnAScreenButNotOnPaper) {
    TPimPimFile F;
    F.BeginDoc();
    F.SetBrush(MakeBrush(clRed, bsSolid));
    // The rectangle has zero width: left and right are both 10.
    F.FillRect(TRect{10, 10, 10, 30});
    F.EndDoc();
    auto Screen = DeviceContext::CreateRecording(ScreenCaps(96));
    F.PlayPage(Screen.get(), 1);
    EXPECT_EQ(Screen->Log()->Only({QStringLiteral("FillRect")}),
              QStringList({"FillRect 10 10 11 30 brush 0 0x0000FF 0"}));
    TDeviceCaps Paper = ScreenCaps(96);
    Paper.Technology = DT_RASPRINTER;
    auto Printer = DeviceContext::CreateRecording(Paper);
    F.PlayPage(Printer.get(), 1);
    EXPECT_EQ(Printer->Log()->Only({QStringLiteral("FillRect")}),
              QStringList({"FillRect 10 10 10 30 brush 0 0x0000FF 0"}));
}

TEST_F(PimPlayback, APictureIsPlacedAndSizedAtTheDeviceResolution) {
    TPngImage Graphic;
    LoadBluePng(Graphic);
    TPimPimFile F;
    F.BeginDoc();
    F.Draw(10, 20, &Graphic);
    F.StretchDraw(TRect{0, 0, 50, 40}, &Graphic);
    F.EndDoc();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(192));
    F.PlayPage(DC.get(), 1);
    const QStringList Drawn = DC->Log()->Only({QStringLiteral("StretchDIBits")});
    ASSERT_EQ(Drawn.size(), 2);
    // At 192 pixels per inch the 30 by 15 picture at 10,20 is drawn 60 by 30 at 20,40; the source
    // stays its own 30 by 15.
    EXPECT_TRUE(Drawn[0].startsWith(QStringLiteral("StretchDIBits 20 40 60 30 0 0 30 15")))
        << Drawn[0].toStdString();
    // StretchDraw doubles the target rectangle 0 0 50 40 to 0 0 100 80, again from the full 30 by
    // 15 source.
    EXPECT_TRUE(Drawn[1].startsWith(QStringLiteral("StretchDIBits 0 0 100 80 0 0 30 15")))
        << Drawn[1].toStdString();
}

TEST_F(PimPlayback, CustomRecordsPlayThroughTheFirstHandlerOfTheirType) {
    QStringList Seen;
    PimAddRecordType(500, [&](DeviceContext* DC, TPimPimFile* F) {
        const int X = F->ReadSmallInt();
        Seen << QStringLiteral("first %1").arg(X);
        // PlayX maps a recorded x to the device: 40 becomes 80 at 192 pixels per inch.
        DC->TextOut(F->PlayX(X), 0, u"custom");
    });
    // A second handler for the same type is never called; the first one added wins.
    PimAddRecordType(500, [&](DeviceContext*, TPimPimFile*) { Seen << QStringLiteral("second"); });
    // Adding a handler for 21 does not divert the page's Textout: "after" still plays and this
    // handler is never called.
    PimAddRecordType(21, [&](DeviceContext*, TPimPimFile*) { Seen << QStringLiteral("text handler"); });
    TPimPimFile F;
    F.BeginDoc();
    F.WriteType(500);
    F.WriteSmallInt(40);
    F.Textout(1, 2, QStringLiteral("after"));
    F.EndDoc();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(192));
    F.PlayPage(DC.get(), 1);
    EXPECT_EQ(Seen, QStringList({"first 40"}));
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("TextOut")}),
              QStringList({"TextOut 80 0 \"custom\"", "TextOut 2 4 \"after\""}));
}

TEST_F(PimPlayback, AnUnknownRecordEndsItsPageWithoutReadingTheNext) {
    TPimPimFile F;
    F.BeginDoc();
    F.Textout(1, 1, QStringLiteral("before"));
    // Type 600 has no handler, so playback stops here and the bytes after it are not read as
    // records.
    F.WriteType(600);
    F.WriteLongInt(0x00150015); // would read as two Textout records if taken for records
    F.NewPage();
    F.Textout(2, 2, QStringLiteral("page two"));
    F.EndDoc();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    F.PlayPage(DC.get(), 1);
    // Only the text before the unknown record plays on page 1.
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("TextOut")}), QStringList({"TextOut 1 1 \"before\""}));
    DC->Log()->Clear();
    F.PlayPage(DC.get(), 2);
    // Page 2 starts from its own recorded position, so the unknown record on page 1 does not
    // disturb it.
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("TextOut")}), QStringList({"TextOut 2 2 \"page two\""}));
}

TEST_F(PimPlayback, AFailedPageLeavesTheDocumentBeingRecordedIntact) {
    TPimPimFile F;
    F.BeginDoc();
    F.SetFont(MakeFont(QStringLiteral("Arial"), 10));
    F.SetPen(MakePen(clRed, 3));
    F.Rectangle(0, 0, 10, 10);
    // A selection of object index 99 on a page that never made that many objects.
    F.WriteType(TPimPimFile::rtSelectObject);
    F.WriteSmallInt(99);
    F.NewPage();
    const int64_t End = F.Stream()->Size();
    // Recording is at the end of the stream, and playback must return it there.
    ASSERT_EQ(F.Stream()->Position(), End);
    // Counts the live graphics objects, so a leak of those made before the failure would show.
    const int Objects = GdiObjectCount();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    try {
        F.PlayPage(DC.get(), 1);
        FAIL() << "no error";
    } catch (const EListError& E) {
        // The bad index surfaces as a list error that names the index.
        EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (99)"));
    }
    // Position and object count come back to what they were, so recording can go on after the
    // exception.
    EXPECT_EQ(F.Stream()->Position(), End);
    EXPECT_EQ(GdiObjectCount(), Objects);
    F.Textout(0, 0, QStringLiteral("still recording"));
    F.EndDoc();
    DC->Log()->Clear();
    F.PlayPage(DC.get(), 2);
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("TextOut")}), QStringList({"TextOut 0 0 \"still recording\""}));
}

TEST_F(PimPlayback, WhileRecordingOnlyFinishedPagesPlay) {
    TPimPimFile F;
    F.BeginDoc();
    F.Textout(0, 0, QStringLiteral("one"));
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    // Page 1 is still open before NewPage, so nothing plays.
    F.PlayPage(DC.get(), 1);
    EXPECT_TRUE(DC->Log()->Calls.isEmpty());
    F.NewPage();
    F.Textout(0, 0, QStringLiteral("two"));
    const int64_t Pos = F.Stream()->Position();
    // After NewPage, page 1 is finished and plays, while the open page 2 still gives nothing.
    F.PlayPage(DC.get(), 1);
    F.PlayPage(DC.get(), 2);
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("TextOut")}), QStringList({"TextOut 0 0 \"one\""}));
    // Playing must leave the write position where recording left it.
    EXPECT_EQ(F.Stream()->Position(), Pos);
    F.EndDoc();
}

TEST_F(PimPlayback, ObjectsSelectedOnOnePageDoNotReachAnother) {
    TPimPimFile F;
    F.BeginDoc();
    F.FillRect(TRect{0, 0, 5, 5});
    F.TextJustify(TRect{0, 0, 50, 10}, 0, 0, QStringLiteral("a b"), false, TRect{0, 0, 50, 10});
    F.NewPage();
    F.SetFont(MakeFont(QStringLiteral("Arial"), 10));
    F.SetBrush(MakeBrush(clRed, bsSolid));
    F.FillRect(TRect{0, 0, 5, 5});
    F.EndDoc();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    // Page 2 selects its own brush, so its fill plays.
    F.PlayPage(DC.get(), 2);
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("FillRect")}).size(), 1);
    DC->Log()->Clear();
    F.PlayPage(DC.get(), 1);
    // Played afterwards, page 1 has no brush or font of its own. Its fill and justified text draw
    // nothing, which shows that page 2's selections do not carry over.
    EXPECT_TRUE(DC->Log()->Only({QStringLiteral("FillRect"), QStringLiteral("TextOut")}).isEmpty());
}

TEST_F(PimPlayback, RichTextBeforeAnyFontAndAZeroResolutionStillPlay) {
    TPimPimFile F;
    // Zero pixels per inch is stored as the document's resolution before any page is recorded.
    F.SetPixelsPerInchX(0);
    F.SetPixelsPerInchY(0);
    F.BeginDoc();
    TMemoryStream Rtf;
    const QByteArray Text("{\\rtf1 Hello}");
    Rtf.WriteBuffer(Text.constData(), Text.size());
    F.RtfDraw(TRect{0, 0, 200, 50}, &Rtf, 0, -1, true);
    F.Rectangle(1, 2, 3, 4);
    F.EndDoc();
    // A vertical zoom of 0 is set as well, so playing must survive both zeros.
    F.SetVertScale(0);
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    EXPECT_NO_THROW(F.PlayPage(DC.get(), 1));
    // The rectangle still comes through with its recorded coordinates.
    EXPECT_TRUE(DC->Log()->Calls.contains(QStringLiteral("Rectangle 1 2 3 4")));

    TPimPimFile G;
    G.BeginDoc();
    // Same rich text with the default resolution, drawn into a real image and with no font ever
    // set.
    G.RtfDraw(TRect{0, 0, 200, 50}, &Rtf, 0, -1, true);
    G.EndDoc();
    auto Image = DeviceContext::CreateImage(300, 100, 96, 96);
    EXPECT_NO_THROW(G.PlayPage(Image.get(), 1));
}

TEST_F(PimPlayback, AFontRecordOfAnyHeightIsMadeNoTallerThanThePaper) {
    TPimPimFile F;
    F.BeginDoc();
    TLogFont Turned;
    Turned.lfEscapement = 900;
    // A height of 65535 is far beyond any page, with the text turned by an escapement of 900.
    F.SetLogFont(MakeFont(QStringLiteral("Arial"), 65535), Turned);
    F.Textout(10, 500, QString::fromUcs4(U"\U000E0001"));
    F.EndDoc();
    // 64 inches at 96 pixels per inch; the page device bounds it further to its own page.
    EXPECT_EQ(Played(F, 1).first().toStdString(), "SelectObject font \"Arial\" -6144 0 400 0 0 0 1 esc=900");
    auto Page = DeviceContext::CreateImage(816, 1056, 96, 96);
    EXPECT_NO_THROW(F.PlayPage(Page.get(), 1));
}

TEST_F(PimPlayback, DamagedPagesRaiseTheReadErrorOrEndCleanly) {
    TPimPimFile F;
    F.BeginDoc();
    RecordDrawing(F);
    F.TextJustify(TRect{0, 0, 200, 20}, 0, 0, QStringLiteral("a b c"), false, TRect{0, 0, 200, 20});
    const TPoint Points[] = {{1, 1}, {20, 5}, {9, 30}};
    F.PolyDrawType(ptPolygon, Points, 3);
    F.DrawShapeType(dtPie, 0, 0, 40, 40, 40, 0, 0, 40);
    F.DrawCheckBox(TRect{0, 0, 10, 10}, acsCheck, clRed, 2);
    F.ShadeRect(TRect{0, 0, 30, 30}, spMedium);
    F.Print3of9Barcode(10, 10, 0, 30, 1, 3, false, false, QStringLiteral("AB12"));
    F.EndDoc();
    const int64_t Size = F.Stream()->Size();
    // Damage is kept after the start of page 0, so the document's leading bytes stay readable.
    const int64_t Start = F.PagePosition(0)->Pos;
    QByteArray Page(int(Size), '\0');
    F.Stream()->SetPosition(0);
    F.Stream()->ReadBuffer(Page.data(), Size);
    auto DC = DeviceContext::CreateRecordingImage(ScreenCaps(96));
    uint32_t Seed = 12345;
    // A fixed-seed linear congruential generator, so every run damages the same bytes. The low 8
    // bits are dropped because they vary least.
    auto Next = [&Seed] {
        Seed = Seed * 1103515245u + 12345u;
        return Seed >> 8;
    };
    for (int Round = 0; Round < 300; ++Round) {
        QByteArray Damaged = Page;
        for (int i = 0; i < 3; ++i)
            Damaged[int(Start + Next() % uint32_t(Size - Start))] = char(Next() & 0xFF);
        F.Stream()->SetPosition(0);
        // The damaged copy goes back over the stream from the start; its length equals the
        // original, so nothing beyond it is left.
        F.Stream()->WriteBuffer(Damaged.constData(), Damaged.size());
        F.Stream()->SetPosition(0);
        try {
            F.PlayPage(DC.get(), 1);
        } catch (const Exception&) {
        }
        // Whether the page threw or ended, playback must leave the stream at the position it found
        // it in.
        EXPECT_EQ(F.Stream()->Position(), 0);
        DC->Log()->Clear();
    }
}

TEST_F(PimPlayback, ADeviceContextSinkPlaysTheClampedPage) {
    TPimPimFile F;
    F.BeginDoc();
    F.Textout(0, 0, QStringLiteral("one"));
    F.NewPage();
    F.Textout(0, 0, QStringLiteral("two"));
    F.EndDoc();
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96));
    TPimDeviceContext Sink;
    Sink.SetDC(DC.get());
    // Page 9 is past the last page and plays page 2; page 0 plays page 1, so the log shows "two"
    // then "one".
    F.SendPage(&Sink, 9);
    F.SendPage(&Sink, 0);
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("TextOut")}),
              QStringList({"TextOut 0 0 \"two\"", "TextOut 0 0 \"one\""}));
}

TEST_F(PimPlayback, AFilerRefusesWhatIsNotADocumentAndLetsGoWithoutFreeing) {
    TPimFiler Filer;
    auto Doc = std::make_shared<TPimPimFile>();
    Filer.SetPimFile(Doc);
    TMemoryStream Junk;
    const QByteArray Bytes(300, 'x');
    Junk.WriteBuffer(Bytes.constData(), Bytes.size());
    Junk.SetPosition(0);
    try {
        // 300 bytes of 'x' are long enough to read a header, which is then rejected by its
        // contents.
        Filer.LoadFromStream(Junk);
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("ERROR: not an PIM file"));
    }
    TMemoryStream Short;
    Short.WriteBuffer("PIM", 3);
    Short.SetPosition(0);
    // Three bytes are shorter than the header, which also fails.
    EXPECT_THROW(Filer.LoadFromStream(Short), Exception);
    // Neither failed load replaces the document the filer already held.
    EXPECT_EQ(Filer.PimFile(), Doc);
    Filer.SetPimFile(nullptr);
    // Clearing the filer drops only its share: the test's pointer is the last owner left.
    EXPECT_EQ(Doc.use_count(), 1);
}

TEST_F(PimPrinting, AFilerLoadsADocumentAndSendsItsPages) {
    auto F = Pages5();
    TMemoryStream Saved;
    F->SaveToStream(Saved);
    Saved.SetPosition(0);
    TPimFiler Filer;
    Filer.LoadFromStream(Saved);
    ASSERT_TRUE(Filer.PimFile());
    EXPECT_EQ(Filer.PimFile()->PageCount(), 5);
    TPimPrinter P;
    // A range of 4 to 9 on five pages prints 4 and 5; the end is clamped to the last page.
    Filer.SendPages(&P, 4, 9);
    EXPECT_EQ(Pages, std::vector<int>({4, 5}));

    // A file cut short drops the half-read document and passes the error on.
    TMemoryStream Cut;
    Saved.SetPosition(0);
    // Only the header and 20 bytes are copied, so the saved document is cut short.
    Cut.CopyFrom(Saved, PimFileHeaderSize + 20);
    Cut.SetPosition(0);
    EXPECT_THROW(Filer.LoadFromStream(Cut), Exception);
    // The failed load leaves the filer with no document at all, not a half-read one.
    EXPECT_FALSE(Filer.PimFile());
}

TEST_F(PimPrinting, PrintingAStoredFilePrintsEveryPageAndReportsErrors) {
    const QString FileName = PimGetTempFile(QStringLiteral("Pim"));
    Pages5()->SaveToFile(FileName);
    // Printing from a file sends every page in order as one job that is ended.
    PimFilePrint(FileName);
    EXPECT_EQ(Pages, std::vector<int>({1, 2, 3, 4, 5}));
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_TRUE(Fake->Jobs[0].Ended);

    // The printer's error at the end of the job keeps its class, so that a full disk is a write
    // error to the caller as it is to the printer.
    Fake->FailAt = TFakePrinter::fpEndDoc;
    const QString Full = QStringLiteral("Cannot write file \"out.pdf\". No space left on device");
    // One plain error and one write error, each thrown by the fake printer when the job ends.
    for (const auto& Error : {std::make_exception_ptr(Exception(Fake->FailMessage)),
                              std::make_exception_ptr(EWriteError(Full))}) {
        Fake->FailWith = Error;
        try {
            PimFilePrint(FileName);
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            try {
                std::rethrow_exception(Error);
            } catch (const Exception& Given) {
                // The caught error must have the dynamic type and message of the one the printer
                // threw.
                EXPECT_EQ(typeid(E), typeid(Given));
                EXPECT_EQ(E.Message(), Given.Message());
            }
        }
    }
    QFile::remove(FileName);
    // The file is gone, so printing fails with the open error.
    EXPECT_THROW(PimFilePrint(FileName), EFOpenError);
}

TEST_F(PimPrinting, APageRangePrintsOnlyItsPages) {
    auto F = Pages5();
    TPimPrinter P;
    F->SendPages(&P, 2, 3);
    EXPECT_EQ(Pages, std::vector<int>({2, 3}));
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_EQ(Fake->Jobs[0].Pages.size(), 2u);
    EXPECT_TRUE(Fake->Jobs[0].Ended);

    Pages.clear();
    // An end of 99 is clamped to the five pages there are.
    F->SendPages(&P, 1, 99);
    EXPECT_EQ(Pages, std::vector<int>({1, 2, 3, 4, 5}));
    Pages.clear();
    // Page 0 sends page 1.
    F->SendPage(&P, 0);
    EXPECT_EQ(Pages, std::vector<int>({1}));
}

TEST_F(PimPrinting, ADocumentBeingRecordedPrintsItsFinishedPagesUnderItsTitle) {
    auto F = std::make_shared<TPimPimFile>();
    F->SetDescription(QStringLiteral("Weekly sales"));
    F->BeginDoc();
    for (int Page = 1; Page <= 5; ++Page) {
        if (Page > 1) F->NewPage();
        F->WriteType(uint16_t(PageMark));
        F->WriteSmallInt(Page);
    }
    TPimPrinter P;
    // While the fifth page is still open, only the four finished pages print.
    F->SendPages(&P, 1, 99);
    EXPECT_EQ(Pages, std::vector<int>({1, 2, 3, 4}));
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    // The job takes the document's description as its title, and the description is left
    // unchanged.
    EXPECT_EQ(Fake->Jobs[0].Title, QStringLiteral("Weekly sales"));
    EXPECT_EQ(F->Description(), QStringLiteral("Weekly sales"));
    F->EndDoc();
}

TEST_F(PimPrinting, UncollatedCopiesRepeatEachPage) {
    auto F = Pages5(2, false);
    TPimPrinter P;
    F->SendPages(&P, 2, 3);
    // Uncollated copies repeat each page in place: 2, 2, 3, 3.
    EXPECT_EQ(Pages, std::vector<int>({2, 2, 3, 3}));
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_EQ(Fake->Jobs[0].Pages.size(), 4u);
    // The copies are made by sending pages again, so the job asks the printer for just one copy.
    EXPECT_EQ(Fake->Jobs[0].Copies(), 1);
}

TEST_F(PimPrinting, CollatedCopiesRepeatTheRangeInANewJobWhenDuplex) {
    auto F = Pages5(2, true);
    TPimPrinter P;
    // Simplex collated copies stay in one job of four pages.
    F->SendPages(&P, 2, 3);
    EXPECT_EQ(Pages, std::vector<int>({2, 3, 2, 3}));
    EXPECT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_EQ(PrintedPages(), 4);

    Fake->Jobs.clear();
    Pages.clear();
    auto D = Document({2, 2, 2, 2, 2}, 2, true);
    D->SendPages(&P, 2, 3);
    EXPECT_EQ(Pages, std::vector<int>({2, 3, 2, 3}));
    // With duplex 2, each collated copy of the range gets its own job of two pages.
    ASSERT_EQ(Fake->Jobs.size(), 2u);
    EXPECT_EQ(Fake->Jobs[0].Pages.size(), 2u);
    EXPECT_EQ(Fake->Jobs[1].Pages.size(), 2u);
    EXPECT_EQ(Fake->Jobs[1].Duplex(), 2);
}

TEST_F(PimPrinting, ADuplexChangeStartsANewJobOnlyWhenAsked) {
    auto F = Document({1, 2, 2, 1});
    TPimPrinter P;
    F->SendPages(&P, 1, 4);
    // With DuplexNewJob off, duplex changes stay within one job.
    EXPECT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_EQ(PrintedPages(), 4);

    Fake->Jobs.clear();
    DuplexNewJob = true;
    F->SendPages(&P, 1, 4);
    // With it on, the settings 1, 2, 2, 1 split into jobs of 1, 2 and 1 pages, each carrying its
    // duplex, and every job is ended.
    ASSERT_EQ(Fake->Jobs.size(), 3u);
    EXPECT_EQ(Fake->Jobs[0].Pages.size(), 1u);
    EXPECT_EQ(Fake->Jobs[1].Pages.size(), 2u);
    EXPECT_EQ(Fake->Jobs[1].Duplex(), 2);
    EXPECT_EQ(Fake->Jobs[2].Pages.size(), 1u);
    EXPECT_EQ(Fake->Jobs[2].Duplex(), 1);
    for (const TFakeJob& J : Fake->Jobs)
        EXPECT_TRUE(J.Ended);
}

TEST_F(PimPrinting, EachPageTakesItsRecordedSettingsUnlessTheyAreIgnored) {
    auto F = Document({1, 2, 2});
    TPimPrinter P;
    F->SendPages(&P, 1, 3);
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    ASSERT_EQ(Fake->Jobs[0].Pages.size(), 3u);
    // Each printed page gets the duplex that was set when it was recorded.
    EXPECT_EQ(Fake->Jobs[0].Pages[0].Mode.Duplex, 1);
    EXPECT_EQ(Fake->Jobs[0].Pages[1].Mode.Duplex, 2);
    EXPECT_EQ(Fake->Jobs[0].Pages[2].Mode.Duplex, 2);

    Fake->Jobs.clear();
    // Resets the printer's mode first, so the default duplex of 1 is not left over from the first
    // send.
    Printer().ResetDeviceMode();
    P.SetIgnorePrinterSettings(true);
    F->SendPages(&P, 1, 3);
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    for (const TFakePage& Page : Fake->Jobs[0].Pages)
        EXPECT_EQ(Page.Mode.Duplex, 1);
}

TEST_F(PimPrinting, StatusComesForEveryPageAndAbortAbandonsTheJob) {
    auto F = Pages5();
    TPimPrinter P;
    std::vector<int> Status;
    // Once abandoned, the run hands the window system nothing more: what was waiting still waits.
    bool Pumped = false;
    P.OnStatus = [&](TPimPrinter* Sender) {
        Status.push_back(Sender->PageNumber());
        // The check on AbortPrinting makes the abort and the timer happen once, even though the
        // status for page 2 could come again.
        if (Sender->PageNumber() == 2 && !Sender->AbortPrinting()) {
            Sender->SetAbortPrinting(true);
            QTimer::singleShot(0, [&Pumped] { Pumped = true; });
        }
    };
    F->SendPages(&P, 1, 3);
    // The queued timer has not run, so sending pumped no events after the abort.
    EXPECT_FALSE(Pumped);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Pumped);
    // Status is reported for every page of the range, twice for pages 1 and 3, but only page 1
    // reached the printer before the abort.
    EXPECT_EQ(Status, std::vector<int>({1, 1, 2, 3, 3}));
    EXPECT_EQ(Pages, std::vector<int>({1}));
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_TRUE(Fake->Jobs[0].Aborted);
    // The aborted job is marked so, and the printer is no longer printing.
    EXPECT_FALSE(Printer().Printing());
}

TEST_F(PimPrinting, StopEndsTheJobWithThePagesPrintedSoFar) {
    auto F = Pages5(2, true);
    TPimPrinter P;
    P.OnStatus = [&](TPimPrinter* Sender) {
        // Stop is asked once three pages have played.
        if (Pages.size() == 3) Sender->SetStopPrinting(true);
    };
    F->SendPages(&P, 1, 5);
    EXPECT_EQ(Pages, std::vector<int>({1, 2, 3}));
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    EXPECT_TRUE(Fake->Jobs[0].Ended);
    EXPECT_FALSE(Fake->Jobs[0].Aborted);
    // Stopping ends the job normally with the three pages already sent, not aborted.
    EXPECT_EQ(Fake->Jobs[0].Pages.size(), 3u);
}

TEST_F(PimPrinting, AFailingPageClosesThePrintJob) {
    PimAddRecordType(701,
                     [](DeviceContext*, TPimPimFile*) { throw Exception(QStringLiteral("page broke")); });
    auto F = std::make_shared<TPimPimFile>();
    F->BeginDoc();
    F->Textout(0, 0, QStringLiteral("fine"));
    F->NewPage();
    F->WriteType(701);
    F->EndDoc();
    TPimPrinter P;
    // The page's error reaches the caller of SendPages.
    EXPECT_THROW(F->SendPages(&P, 1, 2), Exception);
    EXPECT_FALSE(Printer().Printing());
    ASSERT_EQ(Fake->Jobs.size(), 1u);
    // Either way the job is closed, and the printer is not left printing.
    EXPECT_TRUE(Fake->Jobs[0].Aborted || Fake->Jobs[0].Ended);
    // SetOrigin reports false once the failed send is over.
    EXPECT_FALSE(F->SetOrigin());
    // The printer is free for the next job.
    Pages.clear();
    // A fresh send on the same printer works and prints its page.
    Pages5()->SendPages(&P, 1, 1);
    EXPECT_EQ(Pages, std::vector<int>({1}));
}

TEST_F(PimPrinting, ThePrinterFailingAtTheEndLeavesItsMessage) {
    auto F = Pages5();
    Fake->FailAt = TFakePrinter::fpEndDoc;
    TPimPrinter P;
    // Unlike PimFilePrint, this send does not throw when the job end fails; the printer's message
    // is kept in ExceptionText instead.
    F->SendPages(&P, 1, 2);
    EXPECT_EQ(P.ExceptionText(), Fake->FailMessage);
    EXPECT_FALSE(Printer().Printing());
}

namespace {

// The pages of a PDF file, counted from its page objects.
int PdfPages(const QString& FileName) {
    QFile F(FileName);
    // A file that cannot be opened counts as -1 pages, which no case expects.
    if (!F.open(QIODevice::ReadOnly)) return -1;
    // The \b keeps the page-tree objects, typed "/Pages", out of the count.
    return int(
        QString::fromLatin1(F.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
}

} // namespace

TEST_F(PimPrinting, AFilePrinterTakesEveryCopyAndEveryNewJobIntoItsOneFile) {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("copies.pdf"));
    auto Pdf = std::make_unique<TPdfFilePrinter>();
    Pdf->SetFileName(Name);
    TPrinterBackends L;
    L.push_back(std::move(Pdf));
    // A single PDF file printer replaces the fake list for this test.
    Printer().SetPrinters(std::move(L), 0);
    const struct {
        const char* What;
        std::shared_ptr<TPimPimFile> Doc;
        bool NewJobs;
        int Pages;
    } Cases[] = {
        {"two collated copies of three pages", Document({1, 1, 1}, 2, true), false, 6},
        {"two uncollated copies of three pages", Document({1, 1, 1}, 2, false), false, 6},
        {"three collated copies of pages printed on both sides", Document({2, 2}, 3, true), false, 6},
        {"pages whose duplex changes, a new job asked for each change", Document({1, 2, 2, 1}), true, 4},
    };
    for (const auto& C : Cases) {
        // Only the last case asks for a new job at each duplex change.
        DuplexNewJob = C.NewJobs;
        Pages.clear();
        const int Ended = Printer().EndedJobs();
        TPimPrinter P;
        C.Doc->SendPages(&P, 1, 99);
        EXPECT_TRUE(P.ExceptionText().isEmpty()) << C.What;
        EXPECT_EQ(int(Pages.size()), C.Pages) << C.What;
        // Each send must end exactly one job at the printer, however many copies or duplex jobs it
        // makes.
        EXPECT_EQ(Printer().EndedJobs(), Ended + 1) << C.What;
        // The file holds all the pages of that send, copies and split jobs included: three pages
        // twice gives 6.
        EXPECT_EQ(PdfPages(Name), C.Pages) << C.What;
    }
    // No other file was left next to the output.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"copies.pdf"});
}
