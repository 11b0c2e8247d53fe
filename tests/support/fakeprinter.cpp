/*
 * Stands in for a printer backend in tests and records what the printing code asks of it.
 * Capabilities and DefaultDeviceMode return the public Caps and Defaults, which a test can replace
 * before use. BeginDoc opens a new entry in Jobs, and NewPage, EndDoc and Abort act on the newest
 * one, so they expect BeginDoc to have run first. Each recorded step can be made to throw through
 * FailAt. TFakePrinterList hands the printers to Printer() for its lifetime and keeps raw pointers
 * to them so tests can inspect the jobs.
 */
#include "support/fakeprinter.h"

#include "host/exceptions.h"

// The plain printer has one Letter paper with no margins, one resolution and a single copy, and
// its default mode sets only orientation, paper and copies.
TFakePrinter::TFakePrinter(const QString& Name) : FName(Name) {
    Caps.Papers = {
        {dmPaperLetter, QStringLiteral("Letter"), QPoint(2159, 2794), QStringLiteral("letter"), {}}};
    Caps.Resolutions = {QPoint(300, 300)};
    Caps.MaxCopies = 1;
    Caps.DefaultResolution = 300;
    Defaults.Fields = dmfOrientation | dmfPaperSize | dmfCopies;
    Defaults.Orientation = dmOrientPortrait;
    Defaults.PaperSize = dmPaperLetter;
    Defaults.Copies = 1;
}

TFakePrinter::~TFakePrinter() = default;

std::unique_ptr<TFakePrinter> TFakePrinter::Office(const QString& Name) {
    auto P = std::make_unique<TFakePrinter>(Name);
    const QMargins Quarter(635, 635, 635, 635); // a quarter inch in hundredths of a millimetre
    P->Caps.Papers = {
        {dmPaperLetter, QStringLiteral("Letter"), QPoint(2159, 2794), QStringLiteral("letter"), Quarter},
        {dmPaperLegal, QStringLiteral("Legal"), QPoint(2159, 3556), QStringLiteral("legal"), Quarter},
        {dmPaperA4, QStringLiteral("A4 210 x 297 mm"), QPoint(2100, 2970), QStringLiteral("a4"), Quarter},
        {260, QStringLiteral("Envelope #10"), QPoint(1048, 2413), QStringLiteral("env10"), Quarter},
        {dmPaperUser, QStringLiteral("User Defined"), QPoint(2159, 2794), QString(), Quarter},
    };
    P->Caps.Bins = {
        {dmBinAuto, QStringLiteral("Automatically Select"), QStringLiteral("auto")},
        {dmBinUpper, QStringLiteral("Tray 1"), QStringLiteral("tray-1")},
        {261, QStringLiteral("Manual Paper Feed"), QStringLiteral("manual")},
    };
    P->Caps.Resolutions = {QPoint(300, 300), QPoint(600, 600), QPoint(1200, 1200)};
    P->Caps.MaxCopies = 999;
    P->Caps.Duplex = true;
    P->Caps.DefaultResolution = 600;
    TDeviceMode& D = P->Defaults;
    // Only members whose flag is in Fields count, so TFakeJob's Copies, Collate and Duplex fall
    // back to their defaults for any flag missing here.
    D.Fields = dmfOrientation | dmfPaperSize | dmfFormName | dmfScale | dmfCopies | dmfDefaultSource |
               dmfPrintQuality | dmfColor | dmfDuplex | dmfYResolution | dmfTTOption | dmfCollate;
    D.Orientation = dmOrientPortrait;
    D.PaperSize = dmPaperLetter;
    D.FormName = QStringLiteral("Letter");
    D.Scale = 100;
    D.Copies = 1;
    D.DefaultSource = dmBinAuto;
    D.PrintQuality = 600;
    D.Color = dmColorColor;
    D.Duplex = dmDupSimplex;
    D.YResolution = 600;
    D.TTOption = dmTTDownload;
    D.Collate = 0;
    return P;
}

// Does nothing unless the armed point matches; FailWith, when set, is thrown in preference to an
// Exception carrying FailMessage.
void TFakePrinter::Fail(TFailPoint Point) const {
    if (FailAt != Point) return;
    if (FailWith) std::rethrow_exception(FailWith);
    throw Exception(FailMessage);
}

TPrinterCapabilities TFakePrinter::Capabilities() {
    // Counted before the failure check, so a read that throws still adds one.
    ++CapabilityReads;
    Fail(fpCapabilities);
    return Caps;
}

TDeviceMode TFakePrinter::DefaultDeviceMode() {
    return Defaults;
}

QPaintDevice* TFakePrinter::PaintDevice() {
    return FPrinting ? &Jobs.back().Picture : nullptr;
}

void TFakePrinter::BeginDoc(const QString& Title, const TDeviceMode& Mode, const TDeviceCaps& PageCaps) {
    // The check comes before the push, so a failed BeginDoc records no job and leaves printing
    // off.
    Fail(fpBeginDoc);
    // The job starts with its first page already recorded, so a three-page document yields
    // BeginDoc plus two NewPage calls.
    Jobs.push_back({Title, Mode, {{Mode, PageCaps}}, QPicture(), false, false});
    FPrinting = true;
}

void TFakePrinter::NewPage(const TDeviceMode& Mode, const TDeviceCaps& PageCaps) {
    Fail(fpNewPage);
    Jobs.back().Pages.push_back({Mode, PageCaps});
}

void TFakePrinter::EndDoc() {
    // Printing ends and the job is marked ended before the failure check, so a failing EndDoc
    // still leaves a finished job.
    FPrinting = false;
    Jobs.back().Ended = true;
    Fail(fpEndDoc);
}

void TFakePrinter::Abort() {
    FPrinting = false;
    Jobs.back().Aborted = true;
}

TFakePrinterList::TFakePrinterList(std::vector<std::unique_ptr<TFakePrinter>> Printers, int DefaultIndex) {
    TPrinterBackends List;
    for (auto& P : Printers) {
        // The pointers are taken before ownership moves to Printer(), and they stay usable only
        // while it holds the backends.
        FPrinters.push_back(P.get());
        List.push_back(std::move(P));
    }
    Printer().SetPrinters(std::move(List), DefaultIndex);
}

TFakePrinterList::TFakePrinterList() {
    // An index of -1 pairs with the empty list, so no printer is the default.
    Printer().SetPrinters({}, -1);
}

TFakePrinterList::~TFakePrinterList() {
    // A run left open is aborted first, so no job is still in progress when the list is refreshed.
    if (Printer().Printing()) Printer().Abort();
    Printer().SetTitle(QString());
    Printer().Refresh();
}
