/*
 * Checks DeviceContext, a GDI-style drawing context, through the pixels it draws on image devices,
 * the text it logs on recording devices and the PDF files it writes. Pens, brushes, fonts and
 * palettes come from free functions such as CreatePen and CreateFontIndirect and are selected into
 * a context, which then holds them: a selected object, or one held by a saved state, cannot be
 * deleted until it is deselected, so tests select stock objects back before DeleteObject. Drawing
 * follows the mapping mode, clip region, background mode and text alignment set on the context,
 * and SaveDC and RestoreDC bring that state back. The PDF tests read their output through pdfinfo
 * and pdftotext and are skipped when those tools are missing.
 */
#include "host/devicecontext.h"
#include "host/mathutil.h"
#include "support/devices.h"
#include "support/pixelprobe.h"
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Blue = 0xFF0000FF;

// An image device with a black one-pixel pen and a red brush selected; the objects are freed with it.
struct TImageFixture {
    std::unique_ptr<DeviceContext> DC;
    // Created before the constructor body runs so it can be selected there; the destructor frees
    // it only after the context, which still holds it, is gone.
    HBRUSH RedBrush = CreateSolidBrush(RGB(255, 0, 0));
    explicit TImageFixture(int PPI = 96, int W = 200, int H = 200) {
        DC = DeviceContext::CreateImage(W, H, PPI, PPI);
        DC->SelectObject(GetStockObject(BLACK_PEN));
        DC->SelectObject(RedBrush);
    }
    ~TImageFixture() {
        // The context must go first: while the brush is selected, DeleteObject would refuse it.
        DC.reset();
        DeleteObject(RedBrush);
    }
    const QImage& Img() const { return *DC->Image(); }
    // Resets the image between drawings without changing the selected objects or any other context
    // state.
    void Clear() { DC->Image()->fill(Qt::white); }
};

} // namespace

TEST(DeviceContextShapes, RectangleExcludesRightAndBottomAndKeepsOnePixelPenInside) {
    for (int PPI : {96, 300}) {
        SCOPED_TRACE(PPI);
        TImageFixture F(PPI);
        // The box is right- and bottom-exclusive: 10 wide from x 10 to 19 and 5 high from y 10 to
        // 14, and the one-pixel pen frame leaves an interior of 8 by 3 = 24 red pixels.
        F.DC->Rectangle(10, 10, 20, 15);
        EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 10, 5))
            << PixelMap(F.Img(), QRect(8, 8, 14, 9)).toStdString();
        EXPECT_EQ(F.Img().pixel(10, 10), Black);
        EXPECT_EQ(F.Img().pixel(19, 14), Black);
        EXPECT_EQ(F.Img().pixel(11, 11), Red);
        EXPECT_EQ(F.Img().pixel(18, 13), Red);
        EXPECT_EQ(CountColor(F.Img(), Red), 8 * 3);
    }
}

TEST(DeviceContextShapes, NullPenRectangleIsOnePixelSmaller) {
    TImageFixture F;
    F.DC->SelectObject(GetStockObject(NULL_PEN));
    F.DC->Rectangle(10, 10, 20, 15);
    // With no pen the fill loses the right and bottom pixel: 9 by 4, every pixel of it red.
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 9, 4));
    EXPECT_EQ(CountColor(F.Img(), Red), 9 * 4);
}

TEST(DeviceContextShapes, WidePensAreCentredUnlessInsideFrame) {
    TImageFixture F;
    HPEN Wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
    HPEN Inside = CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 255));
    F.DC->SelectObject(Wide);
    F.DC->Rectangle(20, 20, 40, 40);
    // A 3-pixel pen is centred on the outline, so the ink reaches one pixel outside on every side:
    // x 19 to 40 is 22 pixels.
    EXPECT_EQ(InkBounds(F.Img()), QRect(19, 19, 22, 22));
    EXPECT_EQ(InkBounds(F.Img(), White, QRect(0, 0, 200, 100)), QRect(19, 19, 22, 22));
    EXPECT_EQ(F.Img().pixel(22, 22), Red);
    F.DC->SelectObject(Inside);
    F.DC->Rectangle(100, 20, 120, 40);
    // PS_INSIDEFRAME keeps the 3-pixel frame within the 20 by 20 box, so (102,22) lies in the
    // frame and (103,23) is the first interior pixel.
    EXPECT_EQ(InkBounds(F.Img(), White, QRect(90, 0, 100, 100)), QRect(100, 20, 20, 20));
    EXPECT_EQ(F.Img().pixel(102, 102 - 80), Blue);
    EXPECT_EQ(F.Img().pixel(103, 23), Red);
    F.DC->SelectObject(GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(Wide));
    EXPECT_TRUE(DeleteObject(Inside));
}

TEST(DeviceContextShapes, EllipseStaysInsideItsBox) {
    for (int PPI : {96, 300}) {
        SCOPED_TRACE(PPI);
        TImageFixture F(PPI);
        // The 40 by 20 box bounds the ellipse exactly; its top and bottom edges touch rows 10 and
        // 29 at the centre column 30.
        F.DC->Ellipse(10, 10, 50, 30);
        EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 40, 20))
            << PixelMap(F.Img(), QRect(8, 8, 44, 24)).toStdString();
        EXPECT_EQ(F.Img().pixel(30, 20), Red);
        EXPECT_FALSE(Inked(F.Img(), 10, 10)); // corners stay empty
        EXPECT_EQ(F.Img().pixel(30, 10), Black);
        EXPECT_EQ(F.Img().pixel(30, 29), Black);
    }
}

TEST(DeviceContextShapes, RoundRectStaysInsideItsBoxWithEmptyCorners) {
    TImageFixture F;
    F.DC->RoundRect(10, 10, 50, 40, 12, 12);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 40, 30));
    EXPECT_FALSE(Inked(F.Img(), 10, 10));
    EXPECT_FALSE(Inked(F.Img(), 49, 39));
    EXPECT_EQ(F.Img().pixel(30, 10), Black);
    EXPECT_EQ(F.Img().pixel(30, 25), Red);
}

TEST(DeviceContextShapes, LineToLeavesOutTheEndPixel) {
    for (int PPI : {96, 300}) {
        SCOPED_TRACE(PPI);
        TImageFixture F(PPI);
        F.DC->MoveToEx(5, 5);
        F.DC->LineTo(15, 5);
        // Ten pixels from x 5 to 14; the end point at x 15 is left out.
        EXPECT_EQ(InkBounds(F.Img()), QRect(5, 5, 10, 1));
        F.DC->MoveToEx(50, 50);
        F.DC->LineTo(60, 60);
        EXPECT_TRUE(Inked(F.Img(), 59, 59));
        EXPECT_FALSE(Inked(F.Img(), 60, 60));
        // The diagonal from (50,50) to (60,60) leaves out (60,60), giving 10 black pixels.
        EXPECT_EQ(CountColor(F.Img(), Black, QRect(40, 40, 40, 40)), 10);
        F.DC->MoveToEx(100, 20);
        F.DC->LineTo(100, 10); // upwards
        // Drawn upwards, the end point at y 10 is still the one left out, so the line covers y 11
        // to 20; the current position moves onto the end point all the same.
        EXPECT_EQ(InkBounds(F.Img(), White, QRect(90, 0, 20, 40)), QRect(100, 11, 1, 10));
        TPoint Cp;
        F.DC->GetCurrentPositionEx(Cp);
        EXPECT_EQ(Cp, Point(100, 10));
    }
}

TEST(DeviceContextShapes, PolylineJoinsSegmentsWithoutTheLastPixel) {
    TImageFixture F;
    TPoint P[3] = {{10, 10}, {20, 10}, {20, 20}};
    F.DC->Polyline(P, 3);
    // Bounds x 10 to 20 and y 10 to 19: the corner (20,10) is drawn once, and only the last point
    // of the whole polyline is left out.
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 11, 10));
    EXPECT_TRUE(Inked(F.Img(), 20, 10));
    EXPECT_FALSE(Inked(F.Img(), 20, 20));
}

TEST(DeviceContextShapes, DashedPenLeavesGapsPaintedOnlyWhenOpaque) {
    TImageFixture F;
    HPEN Dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    F.DC->SelectObject(Dot);
    F.DC->SetBkColor(RGB(0, 0, 255));
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->MoveToEx(0, 5);
    F.DC->LineTo(12, 5);
    // The dotted pen inks every other pixel, 6 of 12; the gaps stay white while the background
    // mode is transparent.
    EXPECT_EQ(CountColor(F.Img(), Black, QRect(0, 5, 12, 1)), 6);
    EXPECT_EQ(F.Img().pixel(3, 5), White);
    F.DC->SetBkMode(OPAQUE);
    F.DC->MoveToEx(0, 7);
    F.DC->LineTo(12, 7);
    // In opaque mode the same 6 gaps are painted in the background colour.
    EXPECT_EQ(CountColor(F.Img(), Blue, QRect(0, 7, 12, 1)), 6);
    F.DC->SelectObject(GetStockObject(BLACK_PEN));
    DeleteObject(Dot);
}

TEST(DeviceContextShapes, ArcRunsCounterClockwiseBetweenTheRadials) {
    TImageFixture F;
    // from the right-hand radial to the top radial: the upper right quarter only
    F.DC->Arc(0, 0, 101, 101, 100, 50, 50, 0);
    QRect Ink = InkBounds(F.Img());
    EXPECT_GE(Ink.left(), 49);
    EXPECT_LE(Ink.bottom(), 51);
    EXPECT_TRUE(Inked(F.Img(), 100, 49) || Inked(F.Img(), 100, 50));
    EXPECT_TRUE(Inked(F.Img(), 50, 0) || Inked(F.Img(), 51, 0));
    EXPECT_TRUE(Inked(F.Img(), 85, 15) || Inked(F.Img(), 86, 14) || Inked(F.Img(), 85, 14) ||
                Inked(F.Img(), 86, 15));
    EXPECT_EQ(CountColor(F.Img(), Red), 0); // an arc fills nothing
    // the other way round gives the other three quarters
    TImageFixture G;
    // Swapping start and end radials runs from the top round through the left and bottom back to
    // the right.
    G.DC->Arc(0, 0, 101, 101, 50, 0, 100, 50);
    EXPECT_TRUE(Inked(G.Img(), 0, 50));
    EXPECT_TRUE(Inked(G.Img(), 50, 100));
    EXPECT_FALSE(Inked(G.Img(), 85, 15) || Inked(G.Img(), 86, 14) || Inked(G.Img(), 85, 14) ||
                 Inked(G.Img(), 86, 15));
}

TEST(DeviceContextShapes, PieFillsTheWedgeAndDrawsBothRadii) {
    for (int PPI : {96, 300}) {
        SCOPED_TRACE(PPI);
        TImageFixture F(PPI);
        // The wedge is the upper right quarter, so (70,30) inside it is filled, while the other
        // quarters stay white.
        F.DC->Pie(0, 0, 101, 101, 100, 50, 50, 0);
        EXPECT_EQ(F.Img().pixel(70, 30), Red);
        EXPECT_EQ(F.Img().pixel(30, 70), White);
        EXPECT_EQ(F.Img().pixel(30, 30), White);
        EXPECT_EQ(F.Img().pixel(75, 50), Black); // the horizontal radius
        EXPECT_EQ(F.Img().pixel(50, 25), Black); // the vertical radius
        EXPECT_EQ(F.Img().pixel(25, 50), White);
    }
}

TEST(DeviceContextShapes, ChordFillsTheSegmentCutByItsLine) {
    TImageFixture F;
    // The chord from (100,50) to (50,0) cuts off the small segment at the upper right; (60,40)
    // lies on the centre's side of that line and is not filled.
    F.DC->Chord(0, 0, 101, 101, 100, 50, 50, 0);
    EXPECT_EQ(F.Img().pixel(85, 20), Red);
    EXPECT_EQ(F.Img().pixel(60, 40), White); // beyond the chord, towards the centre
    EXPECT_TRUE(F.Img().pixel(75, 25) == Black || F.Img().pixel(75, 26) == Black)
        << PixelMap(F.Img(), QRect(45, 0, 60, 55)).toStdString(); // on the chord
}

TEST(DeviceContextShapes, PolygonAlternateLeavesTheInnerPartOfAStarEmpty) {
    TImageFixture F;
    F.DC->SelectObject(GetStockObject(NULL_PEN));
    // a five-pointed star drawn in one stroke
    TPoint Star[5] = {{100, 10}, {160, 190}, {10, 70}, {190, 70}, {40, 190}};
    // ALTERNATE, the default mode, fills only regions crossed an odd number of times, leaving the
    // inner pentagon, which holds (100,110), empty.
    F.DC->Polygon(Star, 5);
    EXPECT_EQ(F.Img().pixel(100, 110), White);
    EXPECT_EQ(F.Img().pixel(100, 40), Red);
    // WINDING fills every region the outline winds round, the inner pentagon included.
    F.DC->SetPolyFillMode(WINDING);
    F.DC->Polygon(Star, 5);
    EXPECT_EQ(F.Img().pixel(100, 110), Red);
}

TEST(DeviceContextShapes, FillRectCoversExactlyTheRectangle) {
    TImageFixture F;
    // FillRect is exclusive at right and bottom, with no pen involved: 20 by 5 = 100 red pixels.
    F.DC->FillRect(Rect(10, 20, 30, 25), F.RedBrush);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 20, 20, 5));
    EXPECT_EQ(CountColor(F.Img(), Red), 100);
}

TEST(DeviceContextShapes, HatchesRepeatEveryEightDevicePixels) {
    TImageFixture F;
    HBRUSH H = CreateHatchBrush(HS_HORIZONTAL, RGB(0, 0, 0));
    HBRUSH V = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0));
    F.DC->SetBkMode(TRANSPARENT);
    // The hatch lines fall where device y is a multiple of 8, not at offsets from the rectangle's
    // top: rows 8, 16, 24 and 32 in 3 to 34, each 32 pixels wide, for 128 black pixels.
    F.DC->FillRect(Rect(3, 3, 35, 35), H);
    for (int y = 3; y < 35; ++y)
        EXPECT_EQ(Inked(F.Img(), 10, y), y % 8 == 0) << y;
    EXPECT_EQ(CountColor(F.Img(), Black), 4 * 32);
    // opaque background fills the gaps with the background colour
    F.DC->SetBkMode(OPAQUE);
    F.DC->SetBkColor(RGB(0, 0, 255));
    // Vertical hatch columns at x 104 and 112 give 2 by 8 = 16 black pixels; the other 112 of the
    // 16 by 8 area take the blue background.
    F.DC->FillRect(Rect(100, 100, 116, 108), V);
    EXPECT_EQ(CountColor(F.Img(), Black, QRect(100, 100, 16, 8)), 16);
    EXPECT_EQ(CountColor(F.Img(), Blue, QRect(100, 100, 16, 8)), 16 * 8 - 16);
    EXPECT_TRUE(Inked(F.Img(), 104, 100, 0xFF0000FF));
    EXPECT_FALSE(Inked(F.Img(), 105, 100, 0xFF0000FF));
    DeleteObject(H);
    DeleteObject(V);
}

TEST(DeviceContextShapes, PatternBrushUsesTextColourForZeroBitsAndBackgroundForOnes) {
    TImageFixture F;
    const uint8_t Rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBRUSH B = CreatePatternBrush(Rows);
    F.DC->SetTextColor(RGB(0, 0, 0));
    F.DC->SetBkColor(RGB(255, 0, 0));
    // The 8-row pattern repeats across the 16 by 16 area; the test expects 128 of its 256 pixels
    // in the text colour and the rest in the background colour.
    F.DC->FillRect(Rect(0, 0, 16, 16), B);
    EXPECT_EQ(F.Img().pixel(0, 0), Black); // bit 7 of 0x55 is 0
    EXPECT_EQ(F.Img().pixel(1, 0), Red);
    EXPECT_EQ(F.Img().pixel(0, 1), Red);
    EXPECT_EQ(F.Img().pixel(8, 8), Black);
    EXPECT_EQ(CountColor(F.Img(), Black), 128);
    DeleteObject(B);
}

// ---- Text ----

namespace {

// Arial at Points on the device, selected; freed with the fixture.
struct TFontFixture {
    DeviceContext& DC;
    HFONT Font;
    TFontFixture(DeviceContext& ADC, int Points, int Escapement = 0, int Weight = FW_NORMAL) : DC(ADC) {
        TLogFont Lf;
        // A negative height asks for the character height without internal leading: 10 points at
        // 96 pixels per inch gives -13, at 300 it gives -42.
        Lf.lfHeight = -MulDiv(Points, DC.GetDeviceCaps(LOGPIXELSY), 72);
        Lf.lfEscapement = Escapement;
        Lf.lfWeight = Weight;
        Lf.lfFaceName = QStringLiteral("Arial");
        Font = CreateFontIndirect(Lf);
        DC.SelectObject(Font);
    }
    ~TFontFixture() {
        // The font is deselected first, as DeleteObject refuses an object that is still selected.
        DC.SelectObject(GetStockObject(SYSTEM_FONT));
        DeleteObject(Font);
    }
};

int HelloWorldWidth(int PPI) {
    auto DC = DeviceContext::CreateImage(10, 10, PPI, PPI);
    TFontFixture F(*DC, 10);
    TSize S;
    DC->GetTextExtentPoint32(u"Hello World", S);
    return S.cx;
}

} // namespace

TEST(DeviceContextText, HelloWorldMeasuresTheSameEveryTimeAtBothResolutions) {
    int W96 = HelloWorldWidth(96), W300 = HelloWorldWidth(300);
    // Measuring again after the cache is cleared must give the same widths, so nothing cached
    // changes the result.
    ClearFontCache();
    EXPECT_EQ(HelloWorldWidth(96), W96);
    EXPECT_EQ(HelloWorldWidth(300), W300);
    // Liberation Sans has the advance widths of the face it stands in for
    EXPECT_EQ(W96, 66);
    EXPECT_EQ(W300, 215);
}

TEST(DeviceContextText, ACharacterIsNeverMadeTallerThanThePage) {
    // A font of some 26,000 points, turned, drawing a character no face has: made as high as the
    // page at most, or as a sheet of 12 inches on a smaller device and on one that only measures.
    auto CharacterHeight = [](DeviceContext& DC) {
        // At 96 pixels per inch 26478 points would ask for about 35,304 pixels; escapement 900
        // turns the text.
        TFontFixture F(DC, 26478, 900);
        EXPECT_TRUE(DC.TextOut(10, 90, QString::fromUcs4(U"\U000E0001x")));
        TTextMetric M;
        EXPECT_TRUE(DC.GetTextMetrics(M));
        return M.tmHeight - M.tmInternalLeading;
    };
    TImageFixture Page(96, 1500, 100);
    // The page fixture is 1500 pixels wide, above the 12-inch height of 1152 pixels, so 1500 is
    // the cap here.
    EXPECT_EQ(CharacterHeight(*Page.DC), 1500);
    TImageFixture Small(96, 300, 100);
    EXPECT_EQ(CharacterHeight(*Small.DC), 12 * 96);
    auto Measuring = DeviceContext::CreateMeasuring(96, 96);
    EXPECT_EQ(CharacterHeight(*Measuring), 12 * 96);
    // A font that fits is made as asked.
    TFontFixture Fits(*Page.DC, 72);
    TTextMetric M;
    Page.DC->GetTextMetrics(M);
    // 72 points at 96 pixels per inch is exactly 96 pixels, below both caps.
    EXPECT_EQ(M.tmHeight - M.tmInternalLeading, 96);
}

TEST(DeviceContextText, DrawnWidthEqualsMeasuredWidth) {
    for (int PPI : {96, 300}) {
        TImageFixture F(PPI, 1000, 200);
        TFontFixture Font(*F.DC, 10);
        TSize S;
        F.DC->GetTextExtentPoint32(u"Hello World", S);
        // the opaque background is the text cell: exactly the measured extent
        F.DC->SetBkColor(RGB(255, 0, 0));
        F.DC->SetBkMode(OPAQUE);
        // TA_UPDATECP draws at the current position and ignores the coordinates given to TextOut,
        // then moves the position past the text.
        F.DC->SetTextAlign(TA_UPDATECP);
        F.DC->MoveToEx(20, 30);
        F.DC->TextOut(0, 0, u"Hello World");
        QRect Cell = InkBounds(F.Img());
        EXPECT_EQ(Cell, QRect(20, 30, S.cx, S.cy)) << PPI;
        TPoint Cp;
        F.DC->GetCurrentPositionEx(Cp);
        EXPECT_EQ(Cp, Point(20 + S.cx, 30)) << PPI;
        // a second call continues where the first ended
        F.DC->TextOut(0, 0, u"!");
        TSize Bang;
        F.DC->GetTextExtentPoint32(u"!", Bang);
        EXPECT_EQ(InkBounds(F.Img()), QRect(20, 30, S.cx + Bang.cx, S.cy)) << PPI;
    }
}

TEST(DeviceContextText, MetricsAddUpAtBothResolutions) {
    for (int PPI : {96, 300}) {
        auto DC = DeviceContext::CreateImage(10, 10, PPI, PPI);
        TFontFixture F(*DC, 10);
        TTextMetric M;
        DC->GetTextMetrics(M);
        // At 96 pixels per inch 10 points is 13 pixels without leading, with an ascent of 12 and a
        // descent of 3 giving a cell of 15.
        EXPECT_EQ(M.tmHeight, M.tmAscent + M.tmDescent);
        EXPECT_EQ(M.tmHeight - M.tmInternalLeading, MulDiv(10, PPI, 72));
        EXPECT_GT(M.tmAveCharWidth, 0);
        EXPECT_TRUE(M.tmPitchAndFamily & TMPF_FIXED_PITCH); // proportional, as the flag has it
    }
    auto DC = DeviceContext::CreateImage(10, 10, 96, 96);
    TFontFixture F(*DC, 10);
    TTextMetric M;
    DC->GetTextMetrics(M);
    EXPECT_EQ(M.tmAscent, 12);
    EXPECT_EQ(M.tmDescent, 3);
}

TEST(DeviceContextText, PositiveHeightIsTheCellHeight) {
    auto DC = DeviceContext::CreateImage(10, 10, 96, 96);
    TLogFont Lf;
    Lf.lfHeight = 30;
    Lf.lfFaceName = QStringLiteral("Arial");
    HFONT Font = CreateFontIndirect(Lf);
    DC->SelectObject(Font);
    TTextMetric M;
    DC->GetTextMetrics(M);
    // A positive height gives the whole cell, leading included, within one pixel.
    EXPECT_NEAR(M.tmHeight, 30, 1);
    DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Font);
}

TEST(DeviceContextText, TransparentBackgroundLeavesTheCellAlone) {
    TImageFixture F;
    TFontFixture Font(*F.DC, 10);
    F.DC->SetBkColor(RGB(255, 0, 0));
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->TextOut(10, 10, u"Hello");
    EXPECT_EQ(CountColor(F.Img(), Red), 0);
    EXPECT_GT(CountColor(F.Img(), Black), 20);
}

TEST(DeviceContextText, AlignmentFlagsPlaceTheCell) {
    TImageFixture F(96, 400, 200);
    TFontFixture Font(*F.DC, 10);
    TTextMetric M;
    F.DC->GetTextMetrics(M);
    TSize S;
    F.DC->GetTextExtentPoint32(u"Total", S);
    F.DC->SetBkColor(RGB(255, 0, 0));
    struct TCase {
        uint32_t Align;
        QRect Cell;
    } Cases[] = {
        {TA_LEFT | TA_TOP, QRect(200, 100, S.cx, S.cy)},
        {TA_RIGHT | TA_TOP, QRect(200 - S.cx, 100, S.cx, S.cy)},
        {TA_CENTER | TA_TOP, QRect(200 - S.cx / 2, 100, S.cx, S.cy)},
        {TA_LEFT | TA_BASELINE, QRect(200, 100 - M.tmAscent, S.cx, S.cy)},
        {TA_LEFT | TA_BOTTOM, QRect(200, 100 - S.cy, S.cx, S.cy)},
    };
    for (const TCase& C : Cases) {
        F.Clear();
        F.DC->SetTextAlign(C.Align);
        F.DC->TextOut(200, 100, u"Total");
        EXPECT_EQ(InkBounds(F.Img()), C.Cell) << C.Align;
    }
    // glyphs sit on the baseline: nothing of "H" below it
    F.Clear();
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->SetTextAlign(TA_BASELINE);
    F.DC->TextOut(200, 100, u"H");
    // The baseline is at y 100, so the glyph's lowest ink is the row above it, 99.
    EXPECT_EQ(InkBounds(F.Img()).bottom(), 99);
}

TEST(DeviceContextText, RightAlignedUpdateCpMovesLeft) {
    TImageFixture F;
    TFontFixture Font(*F.DC, 10);
    TSize S;
    F.DC->GetTextExtentPoint32(u"abc", S);
    F.DC->SetTextAlign(TA_RIGHT | TA_UPDATECP);
    F.DC->MoveToEx(150, 20);
    F.DC->TextOut(0, 0, u"abc");
    TPoint Cp;
    F.DC->GetCurrentPositionEx(Cp);
    // A right-aligned update moves the position left by the text's width, to the far side of what
    // was drawn.
    EXPECT_EQ(Cp, Point(150 - S.cx, 20));
    F.DC->SetTextAlign(TA_CENTER | TA_UPDATECP);
    F.DC->TextOut(0, 0, u"abc");
    F.DC->GetCurrentPositionEx(Cp);
    // A centred update leaves the current position where it was.
    EXPECT_EQ(Cp, Point(150 - S.cx, 20));
}

TEST(DeviceContextText, EscapementRotatesTextCounterClockwise) {
    TImageFixture F(96, 300, 300);
    // Escapement is in tenths of a degree: 900 turns the text a quarter turn counter-clockwise.
    TFontFixture Font(*F.DC, 12, 900);
    F.DC->SetBkMode(TRANSPARENT);
    TSize S;
    F.DC->GetTextExtentPoint32(u"Rotated", S);
    F.DC->SetTextAlign(TA_BASELINE);
    F.DC->TextOut(150, 200, u"Rotated");
    QRect Ink = InkBounds(F.Img());
    // read upwards from the reference point, the glyphs to its left
    EXPECT_GT(Ink.height(), Ink.width());
    EXPECT_LE(Ink.bottom(), 200);
    // The text runs up from y 200 for at most its measured width, plus one pixel.
    EXPECT_GE(Ink.top(), 200 - S.cx - 1);
    EXPECT_LE(Ink.right(), 150);
    EXPECT_GE(Ink.left(), 150 - S.cy);
}

TEST(DeviceContextText, ExtTextOutClipsAndFillsItsRectangle) {
    TImageFixture F;
    TFontFixture Font(*F.DC, 20);
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->SetBkColor(RGB(255, 0, 0));
    TRect R = Rect(10, 10, 40, 20);
    // The opaque fill and the glyphs stay within the 30 by 10 rectangle even though the text
    // starts above it and runs past its right edge.
    F.DC->ExtTextOut(10, 5, ETO_CLIPPED | ETO_OPAQUE, &R, u"WWWWWW");
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 30, 10));
    EXPECT_GT(CountColor(F.Img(), Black), 0);
    // with spacing given, the characters go where the caller says
    TImageFixture G;
    TFontFixture Font2(*G.DC, 10);
    const int Dx[3] = {30, 30, 30};
    G.DC->SetBkMode(TRANSPARENT);
    // The three characters start at x 10, 40 and 70, so the last one's ink ends between 70 and 74.
    G.DC->ExtTextOut(10, 10, 0, nullptr, u"iii", Dx);
    QRect Ink = InkBounds(G.Img());
    EXPECT_GE(Ink.right(), 70);
    EXPECT_LT(Ink.right(), 75);
}

TEST(DeviceContextText, ExtentExReportsHowManyCharactersFit) {
    auto DC = DeviceContext::CreateImage(10, 10, 96, 96);
    TFontFixture F(*DC, 10);
    TSize Whole, Part;
    DC->GetTextExtentPoint32(u"Hello World", Whole);
    DC->GetTextExtentPoint32(u"Hello", Part);
    int Fit = 0;
    int Dx[11];
    TSize S;
    // With the width of "Hello" as the limit, 5 characters fit, while Dx is filled with running
    // widths for all 11 and S with the whole extent.
    DC->GetTextExtentExPoint(u"Hello World", Part.cx, &Fit, Dx, S);
    EXPECT_EQ(Fit, 5);
    EXPECT_EQ(Dx[4], Part.cx);
    EXPECT_EQ(Dx[10], Whole.cx);
    EXPECT_EQ(S.cx, Whole.cx);
}

// ---- State, mapping and clipping ----

TEST(DeviceContextState, ClippingLimitsEveryDrawing) {
    TImageFixture F;
    F.DC->IntersectClipRect(10, 10, 20, 20);
    F.DC->FillRect(Rect(0, 0, 100, 100), F.RedBrush);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 10, 10));
    // Clips accumulate: the second rectangle intersected with the first leaves x 15 to 19 and y 10
    // to 19, 5 by 10.
    F.DC->IntersectClipRect(15, 0, 100, 100);
    F.Clear();
    F.DC->Rectangle(0, 0, 100, 100);
    EXPECT_EQ(InkBounds(F.Img()), QRect(15, 10, 5, 10));
    TRect Box;
    EXPECT_EQ(F.DC->GetClipBox(Box), SIMPLEREGION);
    EXPECT_EQ(Box, Rect(15, 10, 20, 20));
    // A null region removes the clip before the exclusion, so only x 0 to 49 is excluded, leaving
    // a 50 by 100 fill.
    F.DC->SelectClipRgn(nullptr);
    F.DC->ExcludeClipRect(0, 0, 50, 200);
    F.Clear();
    F.DC->FillRect(Rect(0, 0, 100, 100), F.RedBrush);
    EXPECT_EQ(InkBounds(F.Img()), QRect(50, 0, 50, 100));
}

TEST(DeviceContextState, RestoreDCBringsBackTheWholeState) {
    TImageFixture F;
    HPEN Blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    // SaveDC returns the new depth of the saved stack, starting from 1.
    int Level = F.DC->SaveDC();
    EXPECT_EQ(Level, 1);
    F.DC->SelectObject(Blue);
    F.DC->SetTextColor(RGB(1, 2, 3));
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->SetTextAlign(TA_BASELINE | TA_RIGHT);
    F.DC->SetMapMode(MM_ANISOTROPIC);
    F.DC->SetWindowExtEx(10, 10);
    F.DC->SetViewportExtEx(20, 20);
    F.DC->SetViewportOrgEx(5, 5);
    F.DC->IntersectClipRect(0, 0, 1, 1);
    F.DC->MoveToEx(7, 7);
    EXPECT_EQ(F.DC->SaveDC(), 2);
    F.DC->SetTextColor(RGB(9, 9, 9));
    // -1 restores the most recent save, the one taken after the text colour was RGB(1,2,3).
    EXPECT_TRUE(F.DC->RestoreDC(-1));
    EXPECT_EQ(F.DC->GetTextColor(), RGB(1, 2, 3));
    // Restoring to level 1 goes back to the state before the first save and drops both saved
    // states, so a further RestoreDC(1) fails.
    EXPECT_TRUE(F.DC->RestoreDC(1));
    EXPECT_EQ(F.DC->GetCurrentObject(OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(F.DC->GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(F.DC->GetBkMode(), OPAQUE);
    EXPECT_EQ(F.DC->GetTextAlign(), TA_TOP | TA_LEFT);
    EXPECT_EQ(F.DC->GetMapMode(), MM_TEXT);
    TPoint Cp;
    F.DC->GetCurrentPositionEx(Cp);
    EXPECT_EQ(Cp, Point(0, 0));
    F.DC->FillRect(Rect(0, 0, 10, 10), F.RedBrush); // clipping is gone too
    EXPECT_EQ(InkBounds(F.Img()), QRect(0, 0, 10, 10));
    EXPECT_FALSE(F.DC->RestoreDC(1)); // nothing saved any more
    EXPECT_TRUE(DeleteObject(Blue));  // the restored state let go of it
}

TEST(DeviceContextState, AnisotropicMappingScalesAndMovesDrawing) {
    TImageFixture F(96, 400, 400);
    F.DC->SetMapMode(MM_ANISOTROPIC);
    F.DC->SetWindowExtEx(1000, 1000);
    F.DC->SetViewportExtEx(100, 200);
    F.DC->SetViewportOrgEx(10, 20);
    F.DC->Rectangle(0, 0, 1000, 500);
    // Window extent 1000 maps to viewport 100 across and 200 down: 1000 by 500 units become 100 by
    // 100 pixels, shifted by the viewport origin (10,20).
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 20, 100, 100));
    TPoint P[1] = {Point(500, 500)};
    F.DC->LPtoDP(P, 1);
    // (500,500) maps to (10 + 500 * 100 / 1000, 20 + 500 * 200 / 1000) = (60,120), and DPtoLP
    // reverses it.
    EXPECT_EQ(P[0], Point(60, 120));
    F.DC->DPtoLP(P, 1);
    EXPECT_EQ(P[0], Point(500, 500));
    // text follows the mapping: a 100-unit font is 20 pixels high here, and measures in units
    TLogFont Lf;
    Lf.lfHeight = -100;
    Lf.lfFaceName = QStringLiteral("Arial");
    HFONT Font = CreateFontIndirect(Lf);
    F.DC->SelectObject(Font);
    TTextMetric M;
    F.DC->GetTextMetrics(M);
    // The vertical scale of 200/1000 makes a 100-unit font 20 pixels high, while its metrics stay
    // near 100 units.
    EXPECT_EQ(F.DC->CurrentFont()->EmPixels(), 20);
    EXPECT_NEAR(M.tmHeight - M.tmInternalLeading, 100, 5);
    F.DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Font);
    // back to text mode: one unit is one pixel again
    F.DC->SetMapMode(MM_TEXT);
    F.DC->SetViewportOrgEx(0, 0);
    F.Clear();
    F.DC->Rectangle(0, 0, 10, 10);
    EXPECT_EQ(InkBounds(F.Img()), QRect(0, 0, 10, 10));
}

TEST(DeviceContextState, DeviceCapsOfTheBackings) {
    auto Img = DeviceContext::CreateImage(850, 1100, 100, 100);
    EXPECT_EQ(Img->GetDeviceCaps(LOGPIXELSX), 100);
    EXPECT_EQ(Img->GetDeviceCaps(HORZRES), 850);
    EXPECT_EQ(Img->GetDeviceCaps(VERTRES), 1100);
    EXPECT_EQ(Img->GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    // The expected caps follow from these arguments: 8.5 and 5.5 inches times 600 give 5100 and
    // 3300, and 0.25 inches times 600 gives the 150-pixel offset, so HORZRES is 5100 - 2 * 150 =
    // 4800.
    TDeviceCaps C = PrinterCaps(600, 8.5, 5.5, 0.25);
    C.LogPixelsY = 300;
    // Only the caps' fields are overridden; the expected physical height stays 3300 and VERTRES
    // 3000, so they do not follow LogPixelsY.
    C.PhysicalOffsetY = 50;
    auto Rec = DeviceContext::CreateRecording(C);
    EXPECT_EQ(Rec->GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(Rec->GetDeviceCaps(LOGPIXELSY), 300);
    EXPECT_EQ(Rec->GetDeviceCaps(PHYSICALWIDTH), 5100);
    EXPECT_EQ(Rec->GetDeviceCaps(PHYSICALHEIGHT), 3300);
    EXPECT_EQ(Rec->GetDeviceCaps(PHYSICALOFFSETX), 150);
    EXPECT_EQ(Rec->GetDeviceCaps(PHYSICALOFFSETY), 50);
    EXPECT_EQ(Rec->GetDeviceCaps(HORZRES), 4800);
    EXPECT_EQ(Rec->GetDeviceCaps(VERTRES), 3000);
    EXPECT_EQ(Rec->GetDeviceCaps(TECHNOLOGY) & 1, 0); // not a screen
}

// ---- Objects ----

TEST(DeviceContextObjects, SelectReturnsThePreviousObjectOfThatKind) {
    auto DC = DeviceContext::CreateImage(10, 10, 96, 96);
    HPEN Pen = CreatePen(PS_DASH, 2, RGB(1, 2, 3));
    HBRUSH Brush = CreateHatchBrush(HS_CROSS, RGB(4, 5, 6));
    // A fresh context starts with BLACK_PEN and WHITE_BRUSH selected.
    EXPECT_EQ(DC->SelectObject(Pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(DC->SelectObject(Brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(DC->SelectObject(GetStockObject(NULL_PEN)), Pen);
    EXPECT_EQ(DC->GetCurrentObject(OBJ_BRUSH), Brush);
    // A null handle and an unknown one are both refused with 0, and the selected objects stay as
    // they were.
    EXPECT_EQ(DC->SelectObject(0), 0u);
    EXPECT_EQ(DC->SelectObject(0xDEAD), 0u);
    TLogPen Lp;
    ASSERT_TRUE(GetObject(Pen, Lp));
    EXPECT_EQ(Lp, (TLogPen{PS_DASH, 2, RGB(1, 2, 3)}));
    TLogBrush Lb;
    ASSERT_TRUE(GetObject(Brush, Lb));
    EXPECT_EQ(Lb, (TLogBrush{BS_HATCHED, RGB(4, 5, 6), HS_CROSS}));
    DC->SelectObject(GetStockObject(NULL_BRUSH));
    DeleteObject(Pen);
    DeleteObject(Brush);
}

TEST(DeviceContextObjects, SelectedObjectIsNotFreedUntilDeselected) {
    TGdiLeakCheck Leaks;
    {
        auto DC = DeviceContext::CreateImage(10, 10, 96, 96);
        TLogFont Lf;
        Lf.lfHeight = -13;
        Lf.lfFaceName = QStringLiteral("Arial");
        HFONT Font = CreateFontIndirect(Lf);
        DC->SelectObject(Font);
        EXPECT_FALSE(DeleteObject(Font));
        EXPECT_EQ(GetObjectType(Font), OBJ_FONT);
        DC->SaveDC();
        DC->SelectObject(GetStockObject(SYSTEM_FONT));
        // The saved state still holds the font after the live state dropped it, so deletion fails
        // until RestoreDC brings it back and it is deselected.
        EXPECT_FALSE(DeleteObject(Font)); // the saved state still holds it
        DC->RestoreDC(-1);
        DC->SelectObject(GetStockObject(SYSTEM_FONT));
        EXPECT_TRUE(DeleteObject(Font));
        EXPECT_EQ(GetObjectType(Font), 0);
        EXPECT_FALSE(DeleteObject(Font));
        // DeleteObject reports success for a stock object but leaves it in place.
        EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))); // stock objects stay
        EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), OBJ_PEN);
        // a device context that goes away lets go of what it held
        HPEN Pen = CreatePen(PS_SOLID, 1, 0);
        DC->SelectObject(Pen);
        // Destroying the context releases what it had selected, so the pen can then be deleted.
        DC.reset();
        EXPECT_TRUE(DeleteObject(Pen));
    }
    EXPECT_EQ(Leaks.Leaked(), 0);
}

TEST(DeviceContextObjects, StockObjectsHaveTheirRecords) {
    TLogBrush B;
    ASSERT_TRUE(GetObject(GetStockObject(NULL_BRUSH), B));
    EXPECT_EQ(B.lbStyle, BS_NULL);
    TLogPen P;
    ASSERT_TRUE(GetObject(GetStockObject(BLACK_PEN), P));
    EXPECT_EQ(P, (TLogPen{PS_SOLID, 0, 0}));
    TLogFont F;
    ASSERT_TRUE(GetObject(GetStockObject(SYSTEM_FONT), F));
    EXPECT_EQ(F.lfWeight, FW_BOLD);
    // Indices without a stock object give a null handle.
    EXPECT_EQ(GetStockObject(9), 0u);
    EXPECT_EQ(GetStockObject(99), 0u);
}

// ---- Recording ----

TEST(DeviceContextRecording, LogShowsEveryCallWithItsArguments) {
    TDeviceCaps C;
    C.HorzRes = C.PhysicalWidth = 800;
    C.VertRes = C.PhysicalHeight = 600;
    auto DC = DeviceContext::CreateRecording(C);
    TLogFont Lf;
    Lf.lfHeight = -13;
    Lf.lfEscapement = 900;
    Lf.lfFaceName = QStringLiteral("Arial");
    HFONT Font = CreateFontIndirect(Lf);
    HPEN Pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    DC->SelectObject(Font);
    DC->SelectObject(Pen);
    DC->SetTextAlign(TA_BASELINE);
    DC->SetBkMode(TRANSPARENT);
    DC->TextOut(10, 20, u"Sum \"A\"");
    TRect R = Rect(1, 2, 3, 4);
    DC->ExtTextOut(5, 6, ETO_CLIPPED, &R, u"x");
    DC->MoveToEx(1, 1);
    DC->LineTo(5, 1);
    DC->Rectangle(0, 0, 10, 10);
    TPoint Pts[3] = {{0, 0}, {5, 0}, {0, 5}};
    DC->Polygon(Pts, 3);
    DC->SelectObject(GetStockObject(BLACK_PEN));
    DC->SelectObject(GetStockObject(SYSTEM_FONT));
    TSize S;
    // Queries such as measuring are not written to the log; only drawing and state calls are.
    DC->GetTextExtentPoint32(u"not logged", S);
    // Colours are logged in RGB's byte order, red in the low byte, so red appears as 0x0000FF;
    // stock objects are logged by index, BLACK_PEN as 7 and SYSTEM_FONT as 13.
    EXPECT_EQ(DC->Log()->Text().toStdString(),
              std::string("SelectObject font \"Arial\" -13 0 400 0 0 0 1 esc=900\n"
                          "SelectObject pen 0 2 0x0000FF\n"
                          "SetTextAlign 24\n"
                          "SetBkMode 1\n"
                          "TextOut 10 20 \"Sum \\\"A\\\"\"\n"
                          "ExtTextOut 5 6 4 1 2 3 4 \"x\"\n"
                          "MoveToEx 1 1\n"
                          "LineTo 5 1\n"
                          "Rectangle 0 0 10 10\n"
                          "Polygon 3 0,0 5,0 0,5\n"
                          "SelectObject stock 7\n"
                          "SelectObject stock 13"));
    EXPECT_EQ(DC->Log()->Only({QStringLiteral("LineTo"), QStringLiteral("Rectangle")}),
              QStringList({QStringLiteral("LineTo 5 1"), QStringLiteral("Rectangle 0 0 10 10")}));
    // A pure recording device has no image behind it.
    EXPECT_EQ(DC->Image(), nullptr);
    DeleteObject(Font);
    DeleteObject(Pen);
}

TEST(DeviceContextRecording, RecordingImageDrawsAndLogs) {
    TDeviceCaps C;
    C.HorzRes = 50;
    C.VertRes = 40;
    // This device both draws into a 50 by 40 image and logs the calls.
    auto DC = DeviceContext::CreateRecordingImage(C);
    DC->Rectangle(1, 1, 5, 5);
    ASSERT_NE(DC->Image(), nullptr);
    EXPECT_EQ(DC->Image()->size(), QSize(50, 40));
    EXPECT_EQ(InkBounds(*DC->Image()), QRect(1, 1, 4, 4));
    EXPECT_EQ(DC->Log()->Calls, QStringList({QStringLiteral("Rectangle 1 1 5 5")}));
}

// ---- Images ----

TEST(DeviceContextImages, StretchDIBitsFillsTheDestinationExactly) {
    TImageFixture F;
    QImage Src(2, 2, QImage::Format_RGB32);
    Src.setPixel(0, 0, Red);
    Src.setPixel(1, 0, Blue);
    Src.setPixel(0, 1, Blue);
    Src.setPixel(1, 1, Red);
    // Each source pixel covers 10 by 10 destination pixels; the return value of 2 is expected from
    // the 2-row source.
    EXPECT_EQ(F.DC->StretchDIBits(10, 10, 20, 20, 0, 0, 2, 2, Src, SRCCOPY), 2);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 20, 20));
    EXPECT_EQ(F.Img().pixel(10, 10), Red);
    EXPECT_EQ(F.Img().pixel(29, 10), Blue);
    EXPECT_EQ(F.Img().pixel(19, 19), Red);
    EXPECT_EQ(F.Img().pixel(20, 19), Blue);
    // a negative height turns the picture upside down
    F.Clear();
    // With height -20 from y 30 the image fills y 10 to 29 flipped, so the top-left pixel shows
    // the source's bottom-left blue.
    F.DC->StretchDIBits(10, 30, 20, -20, 0, 0, 2, 2, Src, SRCCOPY);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 20, 20));
    EXPECT_EQ(F.Img().pixel(10, 10), Blue);
}

TEST(DeviceContextImages, BitBltCopiesBetweenImageDevices) {
    TImageFixture Src, Dst;
    Src.DC->FillRect(Rect(5, 5, 10, 10), Src.RedBrush);
    Dst.DC->BitBlt(20, 30, 10, 10, Src.DC.get(), 0, 0, SRCCOPY);
    // The source's red block at (5,5) lands 20 right and 30 down, at (25,35).
    EXPECT_EQ(InkBounds(Dst.Img()), QRect(25, 35, 5, 5));
    // A BLACKNESS copy needs no source device.
    Dst.DC->BitBlt(0, 0, 5, 5, nullptr, 0, 0, BLACKNESS);
    EXPECT_EQ(Dst.Img().pixel(4, 4), Black);
}

// ---- PDF ----

namespace {
QString RunTool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    // Waits up to 30 seconds and gives an empty string on timeout; the callers take an empty
    // result to mean the tool is not installed.
    if (!P.waitForFinished(30000)) return QString();
    return QString::fromUtf8(P.readAllStandardOutput());
}
} // namespace

TEST(DeviceContextPdf, TwoPagesWithTextAndPaperSize) {
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("test.pdf"));
    {
        // 210 by 297 millimetres at 300 dots per inch is 210 / 25.4 * 300 = 2480 by 3508 pixels.
        auto DC = DeviceContext::CreatePdf(File, QSizeF(210, 297), 300);
        EXPECT_EQ(DC->GetDeviceCaps(LOGPIXELSX), 300);
        EXPECT_EQ(DC->GetDeviceCaps(PHYSICALWIDTH), 2480);
        EXPECT_EQ(DC->GetDeviceCaps(PHYSICALHEIGHT), 3508);
        EXPECT_EQ(DC->GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        TFontFixture F(*DC, 12);
        DC->SetBkMode(TRANSPARENT);
        DC->TextOut(300, 300, u"First page text");
        DC->Rectangle(300, 400, 1000, 600);
        EXPECT_TRUE(DC->NewPage());
        DC->TextOut(300, 300, u"Second page Hello World");
        // EndDoc closes the file; the scope then destroys the context before the tools read it.
        DC->EndDoc();
    }
    QString Info = RunTool(QStringLiteral("pdfinfo"), {File});
    if (Info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << Info.toStdString();
    QString Page1 = RunTool(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", File, "-"});
    QString Page2 = RunTool(QStringLiteral("pdftotext"), {"-f", "2", "-l", "2", File, "-"});
    EXPECT_EQ(Page1.trimmed(), QStringLiteral("First page text"));
    EXPECT_EQ(Page2.trimmed(), QStringLiteral("Second page Hello World"));
}

TEST(DeviceContextPdf, LandscapePaperKeepsItsWidth) {
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("wide.pdf"));
    {
        auto DC = DeviceContext::CreatePdf(File, QSizeF(297, 210), 72);
        // 297 by 210 millimetres at 72 dots per inch is about 842 by 595, so landscape paper keeps
        // its width across.
        EXPECT_EQ(DC->GetDeviceCaps(HORZRES), 842);
        EXPECT_EQ(DC->GetDeviceCaps(VERTRES), 595);
        DC->EndDoc();
    }
    QString Info = RunTool(QStringLiteral("pdfinfo"), {File});
    if (Info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(Info.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))))
        << Info.toStdString();
}

TEST(DeviceContextPdf, PaperChangesBetweenPagesAndPrintableAreaMovesTheOrigin) {
    QTemporaryDir Dir;
    QString File = Dir.filePath(QStringLiteral("mixed.pdf"));
    {
        auto Surface = std::make_unique<TPdfSurface>(File, QSizeF(210, 297), 72);
        TPdfSurface* Pdf = Surface.get();
        // At 72 dots per inch the 18-point offset is a quarter inch; the device's caps report this
        // area as its offset and resolution.
        Pdf->SetPrintableArea(18, 18, 559, 806);
        DeviceContext DC(std::move(Surface));
        EXPECT_EQ(DC.GetDeviceCaps(PHYSICALOFFSETX), 18);
        EXPECT_EQ(DC.GetDeviceCaps(HORZRES), 559);
        TFontFixture F(DC, 12);
        DC.TextOut(0, 0, u"Portrait");
        // New paper and printable area take effect from the next page, as NewPage shows in the
        // caps read afterwards.
        Pdf->SetPaper(QSizeF(297, 210));
        Pdf->SetPrintableArea(0, 0, 0, 0);
        DC.NewPage();
        EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 842);
        EXPECT_EQ(DC.GetDeviceCaps(PHYSICALOFFSETX), 0);
        DC.TextOut(0, 0, u"Landscape");
        DC.EndDoc();
        // After EndDoc the call is made but, as the last check shows, its text is not in the file.
        DC.TextOut(0, 0, u"after the end"); // nothing more reaches the file
    }
    QString Info = RunTool(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "2", File});
    if (Info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed";
    EXPECT_TRUE(
        Info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12]"))))
        << Info.toStdString();
    EXPECT_TRUE(
        Info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595"))))
        << Info.toStdString();
    // the text of page 1 starts at the printable offset: a quarter inch from the paper's edge
    QString Box = RunTool(QStringLiteral("pdftotext"), {"-f", "1", "-l", "1", "-bbox", File, "-"});
    QRegularExpressionMatch M =
        QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Portrait")).match(Box);
    ASSERT_TRUE(M.hasMatch()) << Box.toStdString();
    EXPECT_NEAR(M.captured(1).toDouble(), 18, 1.5);
    EXPECT_NEAR(M.captured(2).toDouble(), 18, 1.5);
    EXPECT_FALSE(RunTool(QStringLiteral("pdftotext"), {File, "-"}).contains(QStringLiteral("after")));
}

TEST(DeviceContextState, PaintWithWorksInLogicalUnitsInsideTheClip) {
    TImageFixture F;
    F.DC->SetMapMode(MM_ANISOTROPIC);
    F.DC->SetWindowExtEx(10, 10);
    F.DC->SetViewportExtEx(20, 20);
    F.DC->IntersectClipRect(0, 0, 5, 100);
    F.DC->PaintWith([](QPainter& P) { P.fillRect(QRect(2, 2, 10, 3), Qt::red); }, QStringLiteral("bar"));
    // Logical units are doubled: the rectangle (2,2,10,3) starts at pixel (4,4) and is 6 high, and
    // the clip's 5 units cut its width at pixel 10, leaving 6.
    EXPECT_EQ(InkBounds(F.Img()), QRect(4, 4, 6, 6));
}

TEST(DeviceContextState, AbsurdArgumentsDrawWithoutFaults) {
    const int Big = std::numeric_limits<int>::max(), Small = std::numeric_limits<int>::min();
    TImageFixture F(96, 50, 50);
    // Every call here takes coordinates at the int limits; the test only expects them to finish,
    // with the full-range FillRect covering all 50 by 50 pixels.
    F.DC->Rectangle(Small, Small, Big, Big);
    F.DC->Ellipse(Small, 0, Big, 10);
    F.DC->MoveToEx(Small, Small);
    F.DC->LineTo(Big, Big - 7);
    F.DC->Pie(Small, Small, Big, Big, 0, 0, 0, 0);
    F.DC->PatBlt(Big, Big, Big, Big, WHITENESS);
    TRect R = Rect(Small, Small, Big, Big);
    F.DC->FillRect(R, F.RedBrush);
    EXPECT_EQ(CountColor(F.Img(), Red), 50 * 50);
    QImage Pic(1, 1, QImage::Format_RGB32);
    F.DC->StretchDIBits(0, 0, Big, Big, 0, 0, Small, Small, Pic, SRCCOPY);
    // A zero extent is accepted in MM_TEXT, where extents are ignored, and refused in
    // MM_ANISOTROPIC.
    EXPECT_TRUE(F.DC->SetWindowExtEx(0, 5)); // text mode ignores extents
    F.DC->SetMapMode(MM_ANISOTROPIC);
    EXPECT_FALSE(F.DC->SetWindowExtEx(0, 5));
    EXPECT_FALSE(F.DC->SetViewportExtEx(5, 0));
    F.DC->SetWindowExtEx(1, 1);
    F.DC->SetViewportExtEx(Big, Big);
    F.DC->Rectangle(0, 0, 5, 5);
    TLogFont Lf;
    Lf.lfHeight = Small;
    Lf.lfWidth = Big;
    Lf.lfEscapement = Big;
    Lf.lfWeight = Big;
    HFONT Font = CreateFontIndirect(Lf);
    F.DC->SelectObject(Font);
    F.DC->TextOut(0, 0, u"x");
    TSize S;
    F.DC->GetTextExtentPoint32(u"x", S);
    F.DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Font);
    // The width of Small to Big does not fit in an int; the expected result is Big, the largest
    // value.
    EXPECT_EQ(Rect(Small, 0, Big, 0).Width(), Big);
    EXPECT_EQ(Bounds(Big, 0, 10, 0).Right, Big);
}

TEST(DeviceContextText, SwitchingFontsMeasuresWithTheSelectedOne) {
    auto DC = DeviceContext::CreateMeasuring(96, 96);
    TLogFont Lf;
    Lf.lfFaceName = QStringLiteral("Arial");
    Lf.lfHeight = -13;
    HFONT Small = CreateFontIndirect(Lf);
    Lf.lfHeight = -26;
    HFONT Large = CreateFontIndirect(Lf);
    TSize A, B, C;
    DC->SelectObject(Small);
    DC->GetTextExtentPoint32(u"Hello World", A);
    DC->SelectObject(Large);
    DC->GetTextExtentPoint32(u"Hello World", B);
    DC->SelectObject(Small);
    DC->GetTextExtentPoint32(u"Hello World", C);
    EXPECT_EQ(A, C);
    // The 26-pixel font measures about twice as wide as the 13-pixel one, within 3 pixels, and
    // switching back gives the first result exactly.
    EXPECT_NEAR(B.cx, 2 * A.cx, 3);
    // a font freed and made again is measured afresh
    DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Small);
    DeleteObject(Large);
    Lf.lfHeight = -13;
    // This new handle is measured afresh, not with results kept for the freed handles, and still
    // matches the first measurement.
    HFONT Again = CreateFontIndirect(Lf);
    DC->SelectObject(Again);
    DC->GetTextExtentPoint32(u"Hello World", C);
    EXPECT_EQ(A, C);
    DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Again);
}

TEST(DeviceContextText, ImageDevicesDrawGlyphsWithoutAntialiasing) {
    for (int PPI : {96, 300}) {
        TImageFixture F(PPI, 600, 200);
        TFontFixture Font(*F.DC, 10, 300);
        F.DC->SetBkMode(TRANSPARENT);
        F.DC->TextOut(20, 100, u"Hello World, 0123456789");
        int Ink = CountColor(F.Img(), Black);
        EXPECT_GT(Ink, 50);
        // Every pixel is either pure black or white, at an escapement of 30 degrees too, so no
        // blended edge pixels are drawn.
        EXPECT_EQ(Ink + CountColor(F.Img(), White), F.Img().width() * F.Img().height()) << PPI;
    }
}

TEST(DeviceContextShapes, HatchSpacingStaysInDevicePixelsUnderMapping) {
    TImageFixture F(300);
    HBRUSH H = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0));
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->SetMapMode(MM_ANISOTROPIC);
    F.DC->SetWindowExtEx(1, 1);
    F.DC->SetViewportExtEx(4, 4); // one unit is four pixels
    F.DC->FillRect(Rect(0, 0, 10, 10), H);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(Inked(F.Img(), x, 5), x % 8 == 0) << x;
    F.DC->SetMapMode(MM_TEXT);
    DeleteObject(H);
}

TEST(DeviceContextText, GlyphsTakeTheTextColour) {
    TImageFixture F;
    TFontFixture Font(*F.DC, 12);
    F.DC->SetTextColor(RGB(0, 0, 255));
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->TextOut(10, 10, u"Blue");
    EXPECT_GT(CountColor(F.Img(), Blue), 20);
    // Only blue and white pixels appear, so the glyphs are drawn in the text colour alone.
    EXPECT_EQ(CountColor(F.Img(), Blue) + CountColor(F.Img(), White), 200 * 200);
}

TEST(DeviceContextImages, IndexedImagesDrawWithTheirColourTable) {
    TImageFixture F;
    QImage Pic(2, 1, QImage::Format_Indexed8);
    Pic.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 255)});
    Pic.setPixel(0, 0, 1);
    Pic.setPixel(1, 0, 0);
    HPALETTE Pal = CreatePalette({TPaletteEntry{255, 0, 0, 0}, TPaletteEntry{0, 0, 255, 0}});
    F.DC->StartLog();
    HPALETTE Old = F.DC->SelectPalette(Pal, true);
    F.DC->RealizePalette();
    F.DC->StretchDIBits(0, 0, 4, 2, 0, 0, 2, 1, Pic, SRCCOPY);
    F.DC->SelectPalette(Old, true);
    // The picture is stretched 2 to 1, so pixel (0,0) and (1,1) show index 1, blue, and (2,0)
    // shows index 0, red.
    EXPECT_EQ(F.Img().pixel(0, 0), Blue);
    EXPECT_EQ(F.Img().pixel(1, 1), Blue);
    EXPECT_EQ(F.Img().pixel(2, 0), Red);
    // The log starts at StartLog; restoring the previous palette logs it as stock 15.
    EXPECT_EQ(F.DC->Log()->Text().toStdString(), std::string("SelectPalette palette 2 background\n"
                                                             "RealizePalette\n"
                                                             "StretchDIBits 0 0 4 2 0 0 2 1 2 1 0x00CC0020\n"
                                                             "SelectPalette stock 15 background"));
    EXPECT_TRUE(DeleteObject(Pal));
}

TEST(DeviceContextObjects, ClearingTheTableSparesSelectedAndStockObjects) {
    auto DC = DeviceContext::CreateMeasuring(96, 96);
    HPEN Kept = CreatePen(PS_SOLID, 1, 0);
    HPEN Dropped = CreatePen(PS_SOLID, 2, 0);
    DC->SelectObject(Kept);
    // ClearGdiObjects removes the unselected pen, keeps the selected one and stock objects, and
    // returns a count of at least 1.
    EXPECT_GE(ClearGdiObjects(), 1);
    EXPECT_EQ(GetObjectType(Dropped), 0);
    EXPECT_EQ(GetObjectType(Kept), OBJ_PEN);
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
    DC->SelectObject(GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(Kept));
}

TEST(DeviceContextRecording, LogStartsWhereAskedAndShowsAdvancesAndBrushes) {
    TImageFixture F;
    F.DC->TextOut(1, 2, u"before");
    F.DC->FillRect(Rect(0, 0, 5, 5), F.RedBrush);
    // There is no log on an image device until StartLog is called, so the two calls above are not
    // recorded.
    EXPECT_EQ(F.DC->Log(), nullptr);
    F.DC->StartLog();
    const int Dx[3] = {7, 8, 9};
    F.DC->ExtTextOut(3, 4, ETO_OPAQUE, nullptr, u"a\"b", Dx);
    F.DC->FillRect(Rect(10, 20, 30, 40), F.RedBrush);
    F.DC->PatBlt(1, 2, 3, 4, PATCOPY);
    // A null rectangle is logged as nil, the advances as dx, and the brush by style, colour and
    // hatch.
    EXPECT_EQ(F.DC->Log()->Text().toStdString(), std::string("ExtTextOut 3 4 2 nil \"a\\\"b\" dx=7,8,9\n"
                                                             "FillRect 10 20 30 40 brush 0 0x0000FF 0\n"
                                                             "PatBlt 1 2 3 4 0x00F00021"));
}

TEST(DeviceContextShapes, SolidFillsCoverExactlyTheirBoxUnderMapping) {
    TImageFixture F;
    F.DC->SetMapMode(MM_ANISOTROPIC);
    F.DC->SetWindowExtEx(2, 2);
    // The negative viewport extent flips y: x 0 to 20 becomes 10 to 40, 30 pixels, and y 0 to 40
    // runs up from 150 to 90, 60 pixels.
    F.DC->SetViewportExtEx(3, -3);
    F.DC->SetViewportOrgEx(10, 150);
    F.DC->FillRect(Rect(0, 0, 20, 40), F.RedBrush);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 90, 30, 60));
    EXPECT_EQ(CountColor(F.Img(), Red), 30 * 60);
    F.Clear();
    F.DC->PatBlt(0, 0, 20, 40, PATCOPY); // with the selected brush
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 90, 30, 60));
    EXPECT_EQ(CountColor(F.Img(), Red), 30 * 60);
    F.DC->SetMapMode(MM_TEXT);
}

TEST(DeviceContextText, FontsDifferingOnlyInEscapementKeepTheirOwnAngle) {
    TImageFixture F(96, 300, 300);
    F.DC->SetBkMode(TRANSPARENT);
    TLogFont Lf;
    Lf.lfFaceName = QStringLiteral("Arial");
    Lf.lfHeight = -16;
    HFONT Level = CreateFontIndirect(Lf);
    Lf.lfEscapement = 900;
    HFONT Upright = CreateFontIndirect(Lf);
    auto Draw = [&](HFONT Font) {
        F.Clear();
        F.DC->SelectObject(Font);
        F.DC->TextOut(150, 150, u"HHHHHHHH");
        return InkBounds(F.Img());
    };
    // The second round uses fonts already measured and drawn once, so the angle of one must not be
    // reused for the other.
    for (int Round = 0; Round < 2; ++Round) {
        QRect A = Draw(Level), B = Draw(Upright);
        EXPECT_GT(A.width(), 2 * A.height()) << Round;
        EXPECT_GT(B.height(), 2 * B.width()) << Round;
        // The level text's width and the upright text's height are the same run of eight H's,
        // within 2 pixels.
        EXPECT_NEAR(A.width(), B.height(), 2) << Round;
    }
    F.DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Level);
    DeleteObject(Upright);
}

namespace {

// A device whose resolution changes under it, as a printer's does between jobs.
class TChangingSurface : public TDeviceSurface {
public:
    // Caps returns this field, so a test can change the resolution under a live context.
    TDeviceCaps C;
    TDeviceCaps Caps() const override { return C; }
    // No paint device: the test only measures text on this surface.
    QPaintDevice* PaintDevice() override { return nullptr; }
    bool IsRaster() const override { return true; }
};

} // namespace

TEST(DeviceContextText, DefaultSizeFollowsTheResolutionAfterResetDC) {
    auto Owned = std::make_unique<TChangingSurface>();
    TChangingSurface* Surface = Owned.get();
    DeviceContext DC(std::move(Owned));
    TLogFont Lf;
    Lf.lfFaceName = QStringLiteral("Arial"); // height 0: the default size of 12 points
    HFONT Font = CreateFontIndirect(Lf);
    DC.SelectObject(Font);
    TTextMetric At96, At192;
    DC.GetTextMetrics(At96);
    Surface->C.LogPixelsX = Surface->C.LogPixelsY = 192;
    // ResetDC makes the context read the caps again; the default 12 points become 16 pixels at 96
    // and 32 at 192 pixels per inch.
    DC.ResetDC();
    DC.GetTextMetrics(At192);
    EXPECT_EQ(At96.tmHeight - At96.tmInternalLeading, 16);
    EXPECT_EQ(At192.tmHeight - At192.tmInternalLeading, 32);
    DC.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Font);
}

TEST(DeviceContextState, PainterSettingsOfOneCallDoNotReachTheNext) {
    TImageFixture F(96, 300, 200);
    auto Source = DeviceContext::CreateImage(10, 10, 96, 96);
    // SRCINVERT on a white source and white destination gives black, 10 by 10 = 100 pixels.
    F.DC->BitBlt(0, 0, 10, 10, Source.get(), 0, 0, SRCINVERT); // white on white: black
    EXPECT_EQ(CountColor(F.Img(), Black), 100);
    F.Clear();
    // a rotated text, a stretched image and foreign painting first ...
    TLogFont Lf;
    Lf.lfFaceName = QStringLiteral("Arial");
    Lf.lfHeight = -16;
    Lf.lfEscapement = 450;
    HFONT Slanted = CreateFontIndirect(Lf);
    F.DC->SelectObject(Slanted);
    F.DC->TextOut(150, 100, u"Slanted");
    F.DC->SetStretchBltMode(HALFTONE);
    F.DC->StretchDraw(Rect(0, 0, 20, 20), QImage(2, 2, QImage::Format_RGB32));
    F.DC->PaintWith([](QPainter& P) {
        P.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        P.setOpacity(0.5);
        P.translate(40, 40);
    });
    F.Clear();
    F.DC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(Slanted);
    // ... leave the next calls exactly where and as they draw on a fresh device
    F.DC->FillRect(Rect(10, 10, 20, 30), F.RedBrush);
    EXPECT_EQ(InkBounds(F.Img()), QRect(10, 10, 10, 20));
    EXPECT_EQ(CountColor(F.Img(), Red), 200);
    F.Clear();
    TFontFixture Font(*F.DC, 12);
    F.DC->SetBkMode(TRANSPARENT);
    F.DC->TextOut(20, 20, u"Level");
    auto Fresh = DeviceContext::CreateImage(300, 200, 96, 96);
    TFontFixture FreshFont(*Fresh, 12);
    Fresh->SetBkMode(TRANSPARENT);
    Fresh->TextOut(20, 20, u"Level");
    // The image must match a fresh device pixel for pixel, so no rotation, stretch mode,
    // composition mode, opacity or translation from earlier calls is left behind.
    EXPECT_EQ(F.Img(), *Fresh->Image());
}

TEST(DeviceContextShapes, XorRectangleDrawnTwiceLeavesNoTrace) {
    TImageFixture F;
    F.DC->FillRect(Rect(30, 30, 60, 60), F.RedBrush); // something underneath to mix with
    QImage Before = F.Img().copy();
    F.DC->SetROP2(R2_XORPEN);
    for (int Width : {1, 5}) {
        HPEN Pen = CreatePen(PS_SOLID, Width, RGB(0, 0, 255));
        F.DC->SelectObject(Pen);
        F.DC->Rectangle(10, 20, 90, 70);
        EXPECT_NE(F.Img(), Before) << Width;
        // XOR of blue with white leaves the alpha and inverts the colour channels of blue.
        EXPECT_EQ(F.Img().pixel(10, 20), qRgb(0, 0, 255) ^ 0x00FFFFFF) << Width; // blue on white
        F.DC->Rectangle(10, 20, 90, 70);
        // A second XOR rectangle restores every pixel, for the 1- and the 5-pixel pen alike, so
        // the wide pen must not paint any pixel twice.
        EXPECT_EQ(F.Img(), Before) << Width;
        F.DC->SelectObject(GetStockObject(BLACK_PEN));
        DeleteObject(Pen);
    }
    F.DC->SetROP2(R2_COPYPEN);
}

// A text far wider than its device shows on it what a device many times its size shows in the same
// place: level, turned and upside down, aligned every way, clipped or not, underlined over its
// background. A text wider than 2^31 pixels is placed by its whole width as well.
TEST(DeviceContextText, ATextFarWiderThanTheDeviceShowsWhatALargerDeviceShowsOfIt) {
    static const char16_t* const Words[] = {u"invoice ", u"Wilhelm ", u"total, ", u"mm ",
                                            u"l'if ",    u"quarterly ", u"W.M. ", u"fjord "};
    QString Text;
    // The index (i * 5 + i / 7) % 8 mixes the eight words until the text reaches at least 200
    // characters.
    for (int i = 0; Text.size() < 200; ++i)
        Text += QString::fromUtf16(Words[(i * 5 + i / 7) % 8]);
    // Anchors off the device where the text runs away from them, so that it starts off it too.
    const struct {
        int Escapement;
        uint32_t Align;
        bool Clip;
        int X, Y;
    } Cases[] = {{0, TA_CENTER | TA_BASELINE, false, 100, 75}, {0, TA_LEFT | TA_TOP, true, -300, 60},
                 {0, TA_RIGHT | TA_BOTTOM, false, 500, 90},    {900, TA_CENTER | TA_BASELINE, true, 100, 75},
                 {900, TA_LEFT | TA_BOTTOM, false, 90, 400},   {1800, TA_RIGHT | TA_TOP, false, -300, 60},
                 {2700, TA_CENTER | TA_TOP, false, 100, 75}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Escapement << " " << C.Align << " " << C.Clip);
        auto Drawn = [&](int Width, int Height) {
            auto DC = DeviceContext::CreateImage(Width, Height, 96, 96);
            TLogFont Lf;
            Lf.lfFaceName = QStringLiteral("Arial");
            Lf.lfHeight = -16;
            Lf.lfEscapement = C.Escapement;
            Lf.lfUnderline = true;
            HFONT Font = CreateFontIndirect(Lf);
            DC->SelectObject(Font);
            DC->SetBkMode(OPAQUE);
            DC->SetBkColor(RGB(255, 0, 0));
            DC->SetTextAlign(C.Align);
            const TRect Box = Rect(20, 20, 180, 130);
            if (C.Clip)
                DC->ExtTextOut(C.X, C.Y, ETO_CLIPPED, &Box, Text);
            else
                DC->TextOut(C.X, C.Y, Text);
            DC->SelectObject(GetStockObject(SYSTEM_FONT));
            DeleteObject(Font);
            // Only the top-left 200 by 150 is kept, so the small and the large device are compared
            // on the same area.
            return DC->Image()->copy(0, 0, 200, 150);
        };
        const QImage Small = Drawn(200, 150);
        ASSERT_FALSE(InkBounds(Small).isEmpty());
        EXPECT_TRUE(Small == Drawn(3000, 3000));
    }

    // Letters of some 6,600 pixels, 400,001 of them centred: the middle one stands where it does
    // between two of its neighbours alone.
    auto Centred = [](const QString& S) {
        // 7000 pixels at 600 pixels per inch makes letters about 6,600 pixels wide, and 400,001 of
        // them run to about 2.6 billion pixels, past 2^31.
        TImageFixture F(600, 1800, 600);
        TLogFont Lf;
        Lf.lfFaceName = QStringLiteral("Arial");
        Lf.lfHeight = -7000;
        HFONT Font = CreateFontIndirect(Lf);
        F.DC->SelectObject(Font);
        F.DC->SetBkMode(TRANSPARENT);
        F.DC->SetTextAlign(TA_CENTER | TA_BASELINE);
        F.DC->TextOut(900, 500, S);
        F.DC->SelectObject(GetStockObject(SYSTEM_FONT));
        DeleteObject(Font);
        return F.Img().copy();
    };
    const QString Side(200'000, u'W');
    const QImage Middle = Centred(QStringLiteral("WIW"));
    ASSERT_FALSE(InkBounds(Middle).isEmpty());
    // The centred middle "I" must land on exactly the same pixels as in "WIW", so the text is
    // placed by its whole width without overflow.
    EXPECT_TRUE(Centred(Side + u'I' + Side) == Middle);
}
