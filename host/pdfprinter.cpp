/*
 * Writes print jobs as PDF files with Qt's QPdfWriter. TPdfFilePrinter is a printer backend: it
 * picks the target file (its set port, or a free name in the documents folder) and hands each
 * job's begin, page, end and abort to a TPdfJobWriter. The job writer owns three objects: a file
 * stream, a QIODevice that gathers the writer's output into 64 KiB blocks for that stream, and the
 * QPdfWriter on top. Each page's layout is built from device figures in pixels, turned into
 * millimetres. A static registration adds this printer to the machine's printer list at rank 1000.
 */
#include "host/pdfprinter.h"

#include "host/exceptions.h"
#include "host/streams.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStandardPaths>

namespace {

QPageLayout LayoutFor(const TDeviceCaps& Caps) {
    // Pixels to millimetres, for example 5100 pixels at 600 dpi gives 5100 × 25.4 / 600 = 215.9
    // mm; a resolution of zero gives 0 rather than dividing by it.
    auto Mm = [](int Pixels, int Dpi) { return Dpi > 0 ? Pixels * 25.4 / Dpi : 0.0; };
    const QSizeF Paper(Mm(Caps.PhysicalWidth, Caps.LogPixelsX), Mm(Caps.PhysicalHeight, Caps.LogPixelsY));
    // Left and top are the printable area's offsets; right and bottom are what remains past the
    // printable size. Width 5100, offset 100 and HorzRes 4900 leave 100 pixels on the right, about
    // 4.23 mm at 600 dpi.
    const QMarginsF Margins(Mm(Caps.PhysicalOffsetX, Caps.LogPixelsX),
                            Mm(Caps.PhysicalOffsetY, Caps.LogPixelsY),
                            Mm(Caps.PhysicalWidth - Caps.PhysicalOffsetX - Caps.HorzRes, Caps.LogPixelsX),
                            Mm(Caps.PhysicalHeight - Caps.PhysicalOffsetY - Caps.VertRes, Caps.LogPixelsY));
    // The margins put the painter's origin on the corner of the printable area, where the printer
    // has it; no minimum is imposed on them.
    return QPageLayout(QPageSize(Paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       QPageLayout::Portrait, Margins, QPageLayout::Millimeter, QMarginsF());
}

QString SafeFileTitle(const QString& Title) {
    // Path separators, colons and control characters become underscores, so "  a/b: c " gives
    // "a_b_ c"; a title that trims to nothing gives "Untitled".
    QString S = Title.trimmed();
    for (QChar& C : S)
        if (C == u'/' || C == u'\\' || C == u':' || C.unicode() < 32) C = u'_';
    return S.isEmpty() ? QStringLiteral("Untitled") : S;
}

// The first of "<title>.pdf", "<title> (2).pdf", ... in Folder that names nothing yet, not even a
// link to a file that is gone.
QString FreeFileName(const QString& Folder, const QString& Title) {
    const QString Base = SafeFileTitle(Title);
    for (int N = 1;; ++N) {
        const QString Name = QDir(Folder).filePath(N == 1 ? Base + QStringLiteral(".pdf")
                                                          : QStringLiteral("%1 (%2).pdf").arg(Base).arg(N));
        const QFileInfo Info(Name);
        // exists() follows a link and reports false for a dangling one, hence the separate
        // isSymLink test; the loop has no bound and ends only at a free name.
        if (!Info.exists() && !Info.isSymLink()) return Name;
    }
}

// The file of a job as a Qt device for the PDF writer. A PDF is written in many small pieces; they
// reach the file in large blocks.
class TWholeFileDevice : public QIODevice {
public:
    explicit TWholeFileDevice(TWholeFileStream& File) : FFile(File) {
        // The device is open from birth, so the PDF writer is handed a device ready for writing;
        // Unbuffered keeps QIODevice from buffering on top of FBuffer.
        QIODevice::open(WriteOnly | Unbuffered);
    }
    // Destroying the device pushes out the last partial block, which is why End resets it before
    // committing the file.
    ~TWholeFileDevice() override { Flush(); }
    bool isSequential() const override { return true; }
    void close() override {
        Flush();
        QIODevice::close();
    }

protected:
    // Write-only: every read fails.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Len) override {
        FBuffer.append(Data, Len);
        // Output is sent once at least 64 KiB has gathered, so one large write goes out whole in a
        // single call.
        if (FBuffer.size() >= BlockSize) Flush();
        return Len;
    }

private:
    static constexpr qsizetype BlockSize = 64 * 1024;
    // A failed write is kept by the file and raised when the job ends.
    void Flush() {
        if (!FBuffer.isEmpty()) FFile.Write(FBuffer.constData(), FBuffer.size());
        FBuffer.clear();
    }
    TWholeFileStream& FFile;
    QByteArray FBuffer;
};

} // namespace

TPdfJobWriter::TPdfJobWriter() = default;

TPdfJobWriter::~TPdfJobWriter() {
    // An unfinished job is abandoned, never committed.
    if (Active()) Abort();
}

void TPdfJobWriter::Begin(const QString& FileName, const QString& Title, const TDeviceCaps& Caps) {
    // The figures are checked before the file stream is made, so a bad page size creates nothing
    // on disk.
    if (Caps.LogPixelsX <= 0 || Caps.LogPixelsY <= 0 || Caps.PhysicalWidth <= 0 || Caps.PhysicalHeight <= 0)
        throw Exception(QStringLiteral("The printer reports no page size"));
    // A folder that takes no file fails here, with the file's name, rather than when the first page
    // is painted.
    FFile = std::make_unique<TWholeFileStream>(FileName);
    FFileName = FileName;
    FDevice = std::make_unique<TWholeFileDevice>(*FFile);
    FWriter = std::make_unique<QPdfWriter>(FDevice.get());
    FWriter->setTitle(Title);
    FWriter->setCreator(QStringLiteral("pimrun"));
    // The writer's resolution is the printer's horizontal dpi, so painter units match the pixel
    // figures in Caps.
    FWriter->setResolution(Caps.LogPixelsX);
    FWriter->setPageLayout(LayoutFor(Caps));
}

QPaintDevice* TPdfJobWriter::Device() const {
    return FWriter.get();
}

void TPdfJobWriter::NewPage(const TDeviceCaps& Caps) {
    // Outside a job a new page is ignored.
    if (!Active()) return;
    // The layout is set before newPage so that the page being started takes the current figures.
    FWriter->setPageLayout(LayoutFor(Caps));
    FWriter->newPage();
}

void TPdfJobWriter::End() {
    // The writer goes before the device it writes to, and the device before the file, so every
    // buffered byte reaches the stream before Commit.
    FWriter.reset();
    FDevice.reset();
    // Moving the stream out empties FFile first: if Commit raises, the stream is still destroyed
    // on unwinding and no later call finds it.
    std::unique_ptr<TWholeFileStream> File = std::move(FFile);
    if (File) File->Commit();
}

void TPdfJobWriter::Abort() {
    FWriter.reset();
    FDevice.reset();
    FFile.reset();
}

TPdfFilePrinter::TPdfFilePrinter() = default;
TPdfFilePrinter::~TPdfFilePrinter() = default;

QString TPdfFilePrinter::Name() const {
    return QStringLiteral("PDF file");
}
QString TPdfFilePrinter::Driver() const {
    return QStringLiteral("pdf");
}

std::vector<TPrinterPaper> StandardPapers() {
    // Inches to tenths of a millimetre, rounded: 8.5 × 254 = 2159 and 11 × 254 = 2794, the same
    // unit as the metric sizes such as A4's 2100 × 2970.
    auto Inch = [](double W, double L) { return QPoint(int(W * 254 + 0.5), int(L * 254 + 0.5)); };
    // Each entry gives the paper code, the display name, the size, a media name and empty margins,
    // so the whole sheet is printable; Custom has no media name and Letter's size.
    return {
        {1, QStringLiteral("Letter"), Inch(8.5, 11), QStringLiteral("na_letter_8.5x11in"), {}},
        {5, QStringLiteral("Legal"), Inch(8.5, 14), QStringLiteral("na_legal_8.5x14in"), {}},
        {7, QStringLiteral("Executive"), Inch(7.25, 10.5), QStringLiteral("na_executive_7.25x10.5in"), {}},
        {3, QStringLiteral("Tabloid"), Inch(11, 17), QStringLiteral("na_ledger_11x17in"), {}},
        {8, QStringLiteral("A3"), QPoint(2970, 4200), QStringLiteral("iso_a3_297x420mm"), {}},
        {9, QStringLiteral("A4"), QPoint(2100, 2970), QStringLiteral("iso_a4_210x297mm"), {}},
        {11, QStringLiteral("A5"), QPoint(1480, 2100), QStringLiteral("iso_a5_148x210mm"), {}},
        {70, QStringLiteral("A6"), QPoint(1050, 1480), QStringLiteral("iso_a6_105x148mm"), {}},
        {13, QStringLiteral("B5 (JIS)"), QPoint(1820, 2570), QStringLiteral("jis_b5_182x257mm"), {}},
        {20,
         QStringLiteral("Envelope #10"),
         Inch(4.125, 9.5),
         QStringLiteral("na_number-10_4.125x9.5in"),
         {}},
        {27, QStringLiteral("Envelope DL"), QPoint(1100, 2200), QStringLiteral("iso_dl_110x220mm"), {}},
        {28, QStringLiteral("Envelope C5"), QPoint(1620, 2290), QStringLiteral("iso_c5_162x229mm"), {}},
        {256, QStringLiteral("Custom"), Inch(8.5, 11), QString(), {}},
    };
}

TPrinterCapabilities TPdfFilePrinter::Capabilities() {
    TPrinterCapabilities C;
    C.Papers = StandardPapers();
    C.Resolutions = {QPoint(300, 300), QPoint(600, 600), QPoint(1200, 1200)};
    // One copy per job and no duplex.
    C.MaxCopies = 1;
    C.Duplex = false;
    C.DefaultResolution = Resolution;
    return C;
}

TDeviceMode TPdfFilePrinter::DefaultDeviceMode() {
    TDeviceMode M;
    M.Fields = dmfOrientation | dmfPaperSize | dmfFormName | dmfScale | dmfCopies | dmfPrintQuality |
               dmfColor | dmfYResolution | dmfCollate;
    M.Orientation = dmOrientPortrait;
    // A US imperial locale gets Letter, any other gets A4; code and form name are set together so
    // both lookups in FindModePaper find the same paper.
    const bool Us = QLocale::system().measurementSystem() == QLocale::ImperialUSSystem;
    M.PaperSize = Us ? dmPaperLetter : dmPaperA4;
    M.SetFormName(Us ? QStringLiteral("Letter") : QStringLiteral("A4"));
    M.Scale = 100;
    M.Copies = 1;
    M.PrintQuality = Resolution;
    M.YResolution = Resolution;
    M.Color = dmColorColor;
    M.Collate = 1;
    return M;
}

void TPdfFilePrinter::BeginDoc(const QString& Title, const TDeviceMode&, const TDeviceCaps& Caps) {
    QString Target = FFileName;
    // With no port set, the documents folder is used, or the home folder if there is none, created
    // if missing.
    if (Target.isEmpty()) {
        QString Dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (Dir.isEmpty()) Dir = QDir::homePath();
        QDir().mkpath(Dir);
        Target = FreeFileName(Dir, Title);
    }
    FJob.Begin(Target, Title, Caps);
    // Recorded only after Begin succeeds, so a failed start keeps the previous job's file name.
    FLastFileName = Target;
}

void TPdfFilePrinter::NewPage(const TDeviceMode&, const TDeviceCaps& Caps) {
    FJob.NewPage(Caps);
}

void TPdfFilePrinter::EndDoc() {
    FJob.End();
}

void TPdfFilePrinter::Abort() {
    FJob.Abort();
}

namespace {
// The "PDF file" printer closes the machine's printer list, after every spooler's queues.
[[maybe_unused]] const bool PdfFilePrinterListed =
    (AddMachinePrinterSource(1000,
                             [](int& DefaultIndex) {
                                 // This source names no default printer, so the machine list takes
                                 // its default from another source or falls back to its first
                                 // entry.
                                 DefaultIndex = -1;
                                 TPrinterBackends List;
                                 List.push_back(std::make_unique<TPdfFilePrinter>());
                                 return List;
                             }),
     true);
} // namespace
