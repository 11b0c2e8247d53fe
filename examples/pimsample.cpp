// The main job: draws a sample document of three pages through the drawing surface, records it to
// <out>/sample.pim, loads that file back, prints it on the "PDF file" printer to <out>/sample.pdf and
// plays its first page into a 96 pixels-per-inch image, <out>/sample-page1.png.
#include "examplejobs.h"
#include "host/exceptions.h"
#include "host/graphic.h"
#include "host/streams.h"
#include "output/PimFile.h"
#include "output/PimOut.h"
#include "output/PimSetup.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <cstdio>
#include <memory>

namespace {

// The document is recorded at 96 units per inch on the A4 paper of the "PDF file" printer: 794 x 1123
// units, half an inch of margin all round.
constexpr int Left = 48;
// Right and Bottom lie 48 units (half an inch at 96 units per inch) in from the far edges of the
// 794 x 1123 page, so every page draws within 48..746 across and up to 1075 down.
constexpr int Right = 746;
constexpr int Bottom = 1075;

// Font, Pen and Brush build a value from its settings so a drawing call can take one inline; a
// caller who passes only the first arguments gets no style and black, a solid pen, or a solid
// brush.
TFont Font(const QString& Name, int Size, TFontStyles Style = 0, TColor Color = clBlack) {
    TFont F;
    F.SetName(Name);
    F.SetSize(Size);
    F.SetStyle(Style);
    F.SetColor(Color);
    return F;
}

TPen Pen(TColor Color, int Width, TPenStyle Style = psSolid) {
    TPen P;
    P.SetColor(Color);
    P.SetWidth(Width);
    P.SetStyle(Style);
    return P;
}

TBrush Brush(TColor Color, TBrushStyle Style = bsSolid) {
    TBrush B;
    B.SetColor(Color);
    B.SetStyle(Style);
    return B;
}

// Heading and footer common to every page.
void PageFrame(TPimCanvas& C, int Page, const QString& Title) {
    // Draws the heading at y 40 with a rule at 76, and the footer rule at Bottom - 24 (1051) with
    // its texts at Bottom - 18 (1057). Alignment goes back to left and top at the end, so each
    // page's own drawing starts from that state. "of 3" matches the three pages Record draws.
    C.SetTextAlign(TA_LEFT | TA_TOP);
    // A clear brush, so the texts drawn after it have no background filled behind them.
    C.SetBrush(Brush(clWhite, bsClear));
    C.SetFont(Font(QStringLiteral("Arial"), 20, fsBold, clNavy));
    C.Textout(Left, 40, Title);
    C.SetPen(Pen(clNavy, 2));
    C.MoveTo(Left, 76);
    C.LineTo(Right, 76);
    C.SetPen(Pen(clGray, 1));
    C.MoveTo(Left, Bottom - 24);
    C.LineTo(Right, Bottom - 24);
    C.SetFont(Font(QStringLiteral("Arial"), 8, 0, clGray));
    C.Textout(Left, Bottom - 18, QStringLiteral("Sample document"));
    C.SetTextAlign(TA_RIGHT | TA_TOP);
    C.Textout(Right, Bottom - 18, QStringLiteral("Page %1 of 3").arg(Page));
    C.SetTextAlign(TA_LEFT | TA_TOP);
}

void FontsPage(TPimCanvas& C) {
    PageFrame(C, 1, QStringLiteral("Fonts, sizes and styles"));
    // One column per face, one line per size.
    int Y = 92;
    const struct {
        const char* Name;
        TColor Color;
    } Faces[] = {{"Arial", clBlack}, {"Times New Roman", clMaroon}, {"Courier New", clGreen}};
    int X = Left;
    for (const auto& Face : Faces) {
        int LineY = Y;
        for (int Size : {8, 10, 12, 14, 18}) {
            C.SetFont(Font(QString::fromLatin1(Face.Name), Size, 0, Face.Color));
            C.Textout(X, LineY, QStringLiteral("%1 %2").arg(QString::fromLatin1(Face.Name)).arg(Size));
            LineY += Size * 2;
        }
        X += 240;
    }
    // Y moves 118 past the first line to 210, below the column's last line at 180.
    Y += 118;
    const struct {
        const char* Text;
        TFontStyles Style;
    } Styles[] = {{"Bold", fsBold},
                  {"Italic", fsItalic},
                  {"Underline", fsUnderline},
                  {"Strike out", fsStrikeOut},
                  {"Bold italic", TFontStyles(fsBold | fsItalic)}};
    // Five styles spaced 130 apart, at x 48, 178, 308, 438 and 568.
    X = Left;
    for (const auto& S : Styles) {
        C.SetFont(Font(QStringLiteral("Times New Roman"), 14, S.Style, clBlack));
        C.Textout(X, Y, QString::fromLatin1(S.Text));
        X += 130;
    }
    Y += 40;

    // Every alignment against a guide line through the anchor point.
    C.SetFont(Font(QStringLiteral("Arial"), 11, fsBold, clBlack));
    C.Textout(Left, Y, QStringLiteral("Alignment"));
    Y += 26;
    C.SetPen(Pen(clRed, 1, psDot));
    // The vertical guide runs from 4 units above the first line to 92 below it, so it passes
    // through all three lines (22 apart) and the top/baseline/bottom row.
    const int Anchor = 408;
    C.MoveTo(Anchor, Y - 4);
    C.LineTo(Anchor, Y + 92);
    C.SetFont(Font(QStringLiteral("Arial"), 12, 0, clBlack));
    const struct {
        uint16_t Flags;
        const char* Text;
    } Aligns[] = {{TA_LEFT | TA_TOP, "left aligned at the line"},
                  {TA_CENTER | TA_TOP, "centred on the line"},
                  {TA_RIGHT | TA_TOP, "right aligned at the line"}};
    for (const auto& A : Aligns) {
        C.SetTextAlign(A.Flags);
        C.Textout(Anchor, Y, QString::fromLatin1(A.Text));
        Y += 22;
    }
    // The horizontal guide at Y + 16 is the anchor y of all three texts that follow, so the line
    // shows how each alignment puts the text against the same point.
    C.SetPen(Pen(clRed, 1, psDot));
    C.MoveTo(Left, Y + 16);
    C.LineTo(Right, Y + 16);
    C.SetTextAlign(TA_LEFT | TA_TOP);
    C.Textout(Left, Y + 16, QStringLiteral("top"));
    C.SetTextAlign(TA_LEFT | TA_BASELINE);
    C.Textout(Left + 120, Y + 16, QStringLiteral("baseline"));
    C.SetTextAlign(TA_LEFT | TA_BOTTOM);
    C.Textout(Left + 260, Y + 16, QStringLiteral("bottom"));
    C.SetTextAlign(TA_LEFT | TA_TOP);
    Y += 50;

    // Angles
    C.SetFont(Font(QStringLiteral("Arial"), 11, fsBold, clBlack));
    C.Textout(Left, Y, QStringLiteral("Angles"));
    // All eight labels start at the same point (CX, CY) and turn by 45-degree steps. The leading
    // spaces move each text away from the centre, so they fan out like spokes.
    const int CX = 250, CY = Y + 110;
    C.SetFont(Font(QStringLiteral("Arial"), 12, 0, clPurple));
    for (int Angle : {0, 45, 90, 135, 180, 225, 270, 315}) {
        C.SetFontAngle(Angle);
        C.Textout(CX, CY, QStringLiteral("    %1 degrees").arg(Angle));
    }
    // The angle is set back to 0 so later text runs level. A small filled purple circle, 7 units
    // across, marks the shared centre.
    C.SetFontAngle(0);
    C.SetBrush(Brush(clPurple));
    C.SetPen(Pen(clPurple, 1));
    C.Ellipse(CX - 3, CY - 3, CX + 4, CY + 4);
    C.SetBrush(Brush(clWhite, bsClear));
    Y += 240;

    // Justified text: every line but the paragraph's last is stretched to the right edge.
    C.SetFont(Font(QStringLiteral("Arial"), 11, fsBold, clBlack));
    C.Textout(Left, Y, QStringLiteral("Justified text"));
    Y += 26;
    C.SetFont(Font(QStringLiteral("Times New Roman"), 12, 0, clBlack));
    const char* const Lines[] = {
        "A banded report is made of bands that repeat for every record of its data: a title at the",
        "start, a header and a footer on each page, group headers and footers where a value changes,",
        "and a detail band for each record. Every band prints its labels, pictures and shapes where",
        "they were placed, and the report engine breaks pages wherever the next band does not fit.",
    };
    // The lines are justified to x 648, which is 600 units from Left. Full is the block of all
    // four 20-unit lines (80 units tall) and is passed with each single line.
    const int JustifyRight = Left + 600;
    const TRect Full{Left, Y, JustifyRight, Y + 4 * 20};
    for (int i = 0; i < 4; ++i) {
        const TRect Line{Left, Y, JustifyRight, Y + 20};
        // The fifth argument is true only for the fourth line, the paragraph's last, which the
        // comment above says is not stretched.
        C.TextJustify(Line, Left, Y, QString::fromLatin1(Lines[i]), i == 3, Full);
        Y += 20;
    }
}

void ShapesPage(TPimCanvas& C) {
    PageFrame(C, 2, QStringLiteral("Shapes, lines and shading"));
    C.SetFont(Font(QStringLiteral("Arial"), 10, 0, clBlack));
    int Y = 100;
    // Lines of every width, drawn as open figures so the width follows the resolution, and of
    // every style.
    for (int W = 1; W <= 5; ++W) {
        C.SetPen(Pen(clBlack, W));
        const TPoint Line[] = {{Left, Y}, {Left + 300, Y}};
        C.Polyline(Line, 2);
        Y += 14;
    }
    // The pen styles fill a second column from x 428 to Right, on the same five rows (y 100 to
    // 156) as the widths.
    Y = 100;
    const TPenStyle Styles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};
    for (TPenStyle S : Styles) {
        C.SetPen(Pen(clBlue, 1, S));
        C.MoveTo(Left + 380, Y);
        C.LineTo(Right, Y);
        Y += 14;
    }

    // Figures with solid and hatched brushes.
    Y = 190;
    C.SetPen(Pen(clBlack, 2));
    C.SetBrush(Brush(clYellow));
    C.Rectangle(Left, Y, Left + 140, Y + 90);
    C.SetBrush(Brush(clAqua));
    C.RoundRect(Left + 170, Y, Left + 310, Y + 90, 30, 30);
    C.SetBrush(Brush(clLime));
    C.Ellipse(Left + 340, Y, Left + 480, Y + 90);
    C.SetBrush(Brush(clRed, bsDiagCross));
    C.Rectangle(Left + 510, Y, Left + 650, Y + 90);
    Y += 120;
    C.SetBrush(Brush(clFuchsia));
    // Pie, Chord and Arc each take a bounding box and then two points. Here the pie's points are
    // both on the box's right edge, the chord's are 20 units down its sides, and the arc's are the
    // middles of its sides.
    C.Pie(Left, Y, Left + 140, Y + 110, Left + 140, Y, Left + 140, Y + 110);
    C.SetBrush(Brush(clSkyBlue));
    C.Chord(Left + 170, Y, Left + 310, Y + 110, Left + 310, Y + 20, Left + 170, Y + 20);
    C.SetPen(Pen(clMaroon, 3));
    C.Arc(Left + 340, Y, Left + 480, Y + 110, Left + 480, Y + 55, Left + 340, Y + 55);
    C.SetPen(Pen(clNavy, 2));
    C.SetBrush(Brush(clCream));
    // A ten-point star centred on x 600, alternating outer and inner corners, 110 units tall.
    const TPoint Star[] = {{600, Y},      {620, Y + 40},  {665, Y + 40}, {630, Y + 65}, {645, Y + 110},
                           {600, Y + 82}, {555, Y + 110}, {570, Y + 65}, {535, Y + 40}, {580, Y + 40}};
    C.Polygon(Star, 10);
    Y += 140;
    C.SetPen(Pen(clGreen, 2));
    TPoint Wave[13];
    // Thirteen points 55 apart span x 48 to 708. Even indexes sit 40 lower than odd ones, which
    // makes a zigzag.
    for (int i = 0; i < 13; ++i)
        Wave[i] = TPoint{Left + i * 55, Y + (i % 2 ? 0 : 40)};
    C.Polyline(Wave, 13);
    Y += 70;

    // Every shade and a filled rectangle.
    C.SetBrush(Brush(clWhite, bsClear));
    C.SetPen(Pen(clBlack, 1));
    const TPimShadePercent Shades[] = {spVeryDark, spDark, spMedDark, spMedium, spMedLight, spLight};
    int X = Left;
    // Six 100 x 60 shade boxes spaced 115 apart, the last ending at 723, before Right. Each
    // outline is one unit larger on its right and bottom than the shaded rect.
    for (TPimShadePercent S : Shades) {
        C.ShadeRect(TRect{X, Y, X + 100, Y + 60}, S);
        C.Rectangle(X, Y, X + 101, Y + 61);
        X += 115;
    }
    Y += 90;
    C.SetBrush(Brush(clSilver));
    C.FillRect(TRect{Left, Y, Right, Y + 24});
    C.SetBrush(Brush(clWhite, bsClear));
    C.Textout(Left + 8, Y + 4, QStringLiteral("A filled band behind a line of text"));
    Y += 50;

    // Check boxes, crossed and ticked.
    X = Left;
    // Line width is Size / 8 + 1, so 12, 18, 24 and 36 give 2, 3, 4 and 5. Each mark's rect is one
    // unit inside its frame on the right and bottom. The ticked box sits 60 units to the right of
    // the crossed one.
    for (int Size : {12, 18, 24, 36}) {
        C.SetPen(Pen(clBlack, 1));
        C.Rectangle(X, Y, X + Size, Y + Size);
        C.DrawCheckBox(TRect{X, Y, X + Size - 1, Y + Size - 1}, acsCross, clRed, Size / 8 + 1);
        C.Rectangle(X + 60, Y, X + 60 + Size, Y + Size);
        C.DrawCheckBox(TRect{X + 60, Y, X + 60 + Size - 1, Y + Size - 1}, acsCheck, clGreen, Size / 8 + 1);
        X += 170;
    }
}

// A small picture made here, so the sample needs no file of its own.
QImage Picture() {
    // A 120 x 80 image: a radial gradient around its centre, from yellow to blue at radius 70,
    // with a white circle of radius 25 drawn over it.
    QImage Image(120, 80, QImage::Format_RGB32);
    QPainter P(&Image);
    QRadialGradient G(60, 40, 70);
    G.setColorAt(0, QColor(255, 220, 80));
    G.setColorAt(1, QColor(30, 60, 160));
    P.fillRect(Image.rect(), G);
    P.setPen(QPen(Qt::white, 3));
    P.drawEllipse(QPoint(60, 40), 25, 25);
    // Painting is ended before the image is returned, so the painter is no longer working on it.
    P.end();
    return Image;
}

// Encodes Image in memory with the Qt format name given ("BMP", "PNG") and appends the bytes to
// Stream. The position goes back to 0 so whatever reads the stream next starts at the encoded
// image.
void WriteImage(const QImage& Image, const char* Format, TMemoryStream& Stream) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, Format);
    Stream.WriteBuffer(Bytes.constData(), Bytes.size());
    Stream.SetPosition(0);
}

void PicturesPage(TPimCanvas& C) {
    PageFrame(C, 3, QStringLiteral("Pictures and bar codes"));
    C.SetFont(Font(QStringLiteral("Arial"), 10, 0, clBlack));
    const QImage Image = Picture();
    TMemoryStream Bmp;
    WriteImage(Image, "BMP", Bmp);
    C.Textout(Left, 96, QStringLiteral("Bitmap at its size"));
    C.DrawBitmap(Left, 116, &Bmp);
    C.Textout(Left + 180, 96, QStringLiteral("Bitmap stretched"));
    // The stretched copy is 240 x 160, twice the picture's 120 x 80.
    C.StretchDrawBitmap(TRect{Left + 180, 116, Left + 420, 276}, &Bmp);
    TMemoryStream Png;
    WriteImage(Image, "PNG", Png);
    // The PNG bytes are loaded into a graphic object and drawn through Draw, unlike the BMP
    // stream, which is handed to the canvas directly.
    TPngImage Graphic;
    Graphic.LoadFromStream(Png);
    C.Textout(Left + 480, 96, QStringLiteral("Picture"));
    C.Draw(Left + 480, 116, &Graphic);

    // Labels on a clear background; the bars are filled with the brush in force.
    C.SetBrush(Brush(clWhite, bsClear));
    C.Textout(Left, 320, QStringLiteral("Code 39"));
    // Code 39 marks the start and stop of a symbol with "*", so the caption shows them around the
    // encoded text.
    C.Textout(Left, 404, QStringLiteral("*PIM-2026*"));
    C.Textout(Left + 400, 320, QStringLiteral("Interleaved 2 of 5"));
    C.Textout(Left + 400, 404, QStringLiteral("0123456789"));
    C.Textout(Left, 460, QStringLiteral("Code 39, vertical"));
    C.SetBrush(Brush(clBlack));
    C.Print3of9Barcode(Left, 340, 0, 60, 10, 25, true, false, QStringLiteral("PIM-2026"));
    C.Print2of5Barcode(Left + 400, 340, 0, 60, 10, 25, true, false, QStringLiteral("0123456789"));
    // Differs from the first Code 39 call only in its text, two size arguments (50 and 0 in place
    // of 0 and 60) and its last flag. The label above calls this the vertical form.
    C.Print3of9Barcode(Left, 480, 50, 0, 10, 25, true, true, QStringLiteral("42"));

    TMemoryStream Rtf;
    // In RTF the colour table's first entry is empty, so \cf1 picks the first listed colour, red
    // 192.
    const QByteArray Text(
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}{\\colortbl;\\red192\\green0\\blue0;}"
        "\\f0\\fs24 Rich text: "
        "{\\b bold}, {\\i italic} and {\\cf1 coloured} words in one paragraph.}");
    Rtf.WriteBuffer(Text.constData(), Text.size());
    C.SetFont(Font(QStringLiteral("Times New Roman"), 12, 0, clBlack));
    C.SetBrush(Brush(clWhite, bsClear));
    C.RtfDraw(TRect{Left + 200, 480, Right, 560}, &Rtf, 0, -1, true);
}

// Settings are made before BeginDoc. The canvas is taken only after BeginDoc, and NewPage between
// the page functions gives the three pages that the footers count. EndDoc finishes the file.
void Record(const QString& FileName) {
    TPimOutput Output;
    Output.SetDestination(adPimFile);
    Output.SetFileName(FileName);
    Output.SetCreateFile(true);
    Output.SetDescription(QStringLiteral("Sample document"));
    Output.PimPrinterSetup()->SetPaperSize(dmPaperA4);
    Output.PimPrinterSetup()->SetOrientation(dmOrientPortrait);
    Output.BeginDoc();
    TPimCanvas& C = *Output.PimCanvas();
    FontsPage(C);
    Output.NewPage();
    ShapesPage(C);
    Output.NewPage();
    PicturesPage(C);
    Output.EndDoc();
}

} // namespace

int main(int argc, char** argv) {
    // Unless a platform is already chosen, Qt runs offscreen, so the job needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    // The output folder is the first argument, else "out". mkpath creates it along with any
    // missing parents.
    const QDir Out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("out"));
    QDir().mkpath(Out.path());
    const QString PimName = Out.filePath(QStringLiteral("sample.pim"));
    const QString PdfName = Out.filePath(QStringLiteral("sample.pdf"));
    const QString PngName = Out.filePath(QStringLiteral("sample-page1.png"));
    try {
        // The PDF printer is chosen before recording, since the recorded paper is that printer's
        // A4.
        UsePdfPrinter(PdfName);
        Record(PimName);

        // The file is read back to count its pages and to replay them, first to last, onto the
        // printer.
        auto Doc = std::make_shared<TPimPimFile>();
        Doc->LoadFromFile(PimName);
        std::printf("wrote %s (%d pages, %lld bytes)\n", qPrintable(PimName), Doc->PageCount(),
                    FileSize(PimName));

        TPimPrinter Print;
        Doc->SendPages(&Print, 1, Doc->PageCount());
        Print.RaiseFailure();
        std::printf("wrote %s (%d pages printed on \"PDF file\", %lld bytes)\n", qPrintable(PdfName),
                    Doc->PageCount(), FileSize(PdfName));

        // Only page 1 is written as an image. Its pixel size is reported.
        const QSize Picture = WritePagePicture(*Doc, 1, PngName);
        std::printf("wrote %s (page 1, %d x %d pixels at 96 pixels per inch)\n", qPrintable(PngName), Picture.width(),
                    Picture.height());
    } catch (const Exception& E) {
        // An Exception from any step ends the run with its message and exit code 1.
        std::fprintf(stderr, "pimsample: %s\n", qPrintable(E.Message()));
        return 1;
    }
    return 0;
}
