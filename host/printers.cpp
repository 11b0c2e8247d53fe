/*
 * Keeps the process-wide printer: the list of backends, the chosen printer and its device mode,
 * and the device contexts that paint during a job or only measure outside one. The list comes from
 * a factory if one is set, otherwise from machine sources joined in rank order, and it is read on
 * first use and dropped by Refresh. Device figures are derived from a device mode and the
 * backend's capabilities: a resolution, a paper size and margins turned into pixels, then enlarged
 * by the mode's scale. A job runs BeginDoc, any number of NewPage calls, then EndDoc or Abort. The
 * printing flag decides which calls are allowed, and while it is set the mode copied at BeginDoc
 * governs the pages.
 */
#include "host/printers.h"

#include "host/exceptions.h"
#include "host/mathutil.h"

#include <QDir>

#include <algorithm>
#include <utility>

// Texts of the exceptions raised below.
const char* const SNoDefaultPrinter = "There is no default printer currently selected";
const char* const SPrinterIndexError = "Printer index out of range";
const char* const SPrinting = "Printing in progress";
const char* const SNotPrinting = "Printer is not currently printing";

TPrinterBackend::~TPrinterBackend() = default;

namespace {

TPrinterListFactory& Factory() {
    // Empty until SetPrinterListFactory sets it; while set, it replaces every machine source.
    static TPrinterListFactory F;
    return F;
}

struct TPrinterSource {
    // Sources are listed in ascending rank.
    int Rank;
    TPrinterListFactory Make;
};

// Filled while the library loads, before anything reads it.
std::vector<TPrinterSource>& Sources() {
    static std::vector<TPrinterSource> List;
    return List;
}

// Letter, for a device mode that names no paper the printer has and no size of its own.
const TPrinterPaper FallbackPaper{dmPaperLetter, QStringLiteral("Letter"), QPoint(2159, 2794), QString(),
                                  QMargins()};

QMargins Landscape(const QMargins& M) {
    // The page turns a quarter counter-clockwise: the portrait's left edge becomes the bottom.
    return QMargins(M.top(), M.right(), M.bottom(), M.left());
}

} // namespace

void AddMachinePrinterSource(int Rank, TPrinterListFactory Source) {
    auto& List = Sources();
    // upper_bound places a new source after those of equal rank, so equal ranks keep their order
    // of registration.
    auto At = std::upper_bound(List.begin(), List.end(), Rank,
                               [](int R, const TPrinterSource& S) { return R < S.Rank; });
    List.insert(At, TPrinterSource{Rank, std::move(Source)});
}

TPrinterBackends MachinePrinters(int& DefaultIndex) {
    DefaultIndex = -1;
    TPrinterBackends List;
    for (const TPrinterSource& Source : Sources()) {
        int SourceDefault = -1;
        TPrinterBackends Part = Source.Make(SourceDefault);
        // The first source that names a valid default wins, shifted past the printers listed
        // before it: after a source of three printers, a source whose default is 1 gives index 4.
        if (DefaultIndex < 0 && SourceDefault >= 0 && SourceDefault < int(Part.size()))
            DefaultIndex = int(List.size()) + SourceDefault;
        for (auto& Backend : Part)
            List.push_back(std::move(Backend));
    }
    // With no default named, the first printer is the default; an empty list keeps -1.
    if (DefaultIndex < 0 && !List.empty()) DefaultIndex = 0;
    return List;
}

void SetPrinterListFactory(TPrinterListFactory Value) {
    Factory() = std::move(Value);
    // The list is dropped so the next use reads it from the new factory; Refresh raises while a
    // job runs.
    Printer().Refresh();
}

TPrinter& Printer() {
    // Never destroyed: a device context still held at exit must not outlive the drawing objects'
    // table it refers to. Refresh is the way back to a clean state.
    static TPrinter* P = new TPrinter;
    return *P;
}

// The printer's pages as a surface for its device context: the backend's paint device, and a new
// page from the backend whenever the device context asks for one.
class TPrinterSurface : public TDeviceSurface {
public:
    explicit TPrinterSurface(TPrinter& Owner) : FOwner(Owner) {}
    TDeviceCaps Caps() const override { return FOwner.FPageCaps; }
    QPaintDevice* PaintDevice() override { return FOwner.Backend()->PaintDevice(); }
    bool IsRaster() const override { return false; }
    double Zoom() const override { return FOwner.FPageZoom; }
    bool NewPage() override {
        // The owner asks the backend for the page and updates the figures and zoom this surface
        // reports.
        FOwner.AdvancePage();
        return true;
    }

private:
    TPrinter& FOwner;
};

// Nothing to paint on: the printer's figures for measuring outside a job.
class TPrinterInfoSurface : public TDeviceSurface {
public:
    explicit TPrinterInfoSurface(TPrinter& Owner) : FOwner(Owner) {}
    TDeviceCaps Caps() const override { return FOwner.FInfoCaps; }
    QPaintDevice* PaintDevice() override { return nullptr; }
    bool IsRaster() const override { return false; }

private:
    TPrinter& FOwner;
};

TPrinter::TPrinter() = default;

TPrinter::~TPrinter() {
    // The device contexts go before the backend's job is abandoned.
    FHandle.reset();
    FInfoHandle.reset();
    if (FPrinting && !FBackends.empty()) {
        try {
            FBackends[CurrentIndex()]->Abort();
        } catch (...) {
            // Going away: a job that cannot be abandoned is dropped as it stands.
        }
    }
}

void TPrinter::SetPrinters(TPrinterBackends Printers, int DefaultIndex) {
    // Replacing the list during a job is refused.
    CheckPrinting(false);
    FInfoHandle.reset();
    FBackends = std::move(Printers);
    FNames.clear();
    for (const auto& B : FBackends)
        FNames.append(B->Name());
    // A default out of range means no default.
    FDefaultIndex = (DefaultIndex >= 0 && DefaultIndex < int(FBackends.size())) ? DefaultIndex : -1;
    // The selection falls back to following the default.
    FPrinterIndex = -1;
    FDeviceMode.reset();
    FListRead = true;
}

void TPrinter::Refresh() {
    CheckPrinting(false);
    FInfoHandle.reset();
    FBackends.clear();
    FNames.clear();
    FDefaultIndex = -1;
    FPrinterIndex = -1;
    FDeviceMode.reset();
    // The next call that needs the list reads it again.
    FListRead = false;
}

void TPrinter::EnsureList() {
    if (FListRead) return;
    int DefaultIndex = -1;
    // A set factory takes precedence over the machine sources.
    TPrinterBackends List = Factory() ? Factory()(DefaultIndex) : MachinePrinters(DefaultIndex);
    SetPrinters(std::move(List), DefaultIndex);
}

const QStringList& TPrinter::Printers() {
    EnsureList();
    return FNames;
}

int TPrinter::CurrentIndex() {
    EnsureList();
    if (FPrinterIndex >= 0) return FPrinterIndex;
    // With no printer chosen and no default, there is no printer to use, so this raises; an empty
    // list always ends here.
    if (FDefaultIndex < 0) throw Exception(QString::fromLatin1(SNoDefaultPrinter));
    return FDefaultIndex;
}

int TPrinter::PrinterIndex() {
    return CurrentIndex();
}

void TPrinter::SetPrinterIndex(int Value) {
    CheckPrinting(false);
    EnsureList();
    int Resolved = Value;
    // -1 selects the default; it is stored as -1, so the selection keeps following the default
    // rather than a fixed index.
    if (Value == -1) {
        if (FDefaultIndex < 0) throw Exception(QString::fromLatin1(SNoDefaultPrinter));
        Resolved = FDefaultIndex;
    } else if (Value < 0 || Value >= int(FBackends.size())) {
        throw Exception(QString::fromLatin1(SPrinterIndexError));
    }
    const int Old = FPrinterIndex >= 0 ? FPrinterIndex : FDefaultIndex;
    // The device mode is kept when the resolved printer stays the same: with default 2 and printer
    // 2 chosen, SetPrinterIndex(-1) keeps it.
    if (Resolved != Old) FDeviceMode.reset();
    FPrinterIndex = Value;
}

QString TPrinter::DefaultPrinter() {
    EnsureList();
    return FDefaultIndex >= 0 ? FNames[FDefaultIndex] : QString();
}

TPrinterBackend* TPrinter::Backend() {
    return FBackends[CurrentIndex()].get();
}

void TPrinter::GetPrinter(QString& Device, QString& Driver, QString& Port) {
    TPrinterBackend* B = Backend();
    Device = B->Name();
    Driver = B->Driver();
    Port = B->Port();
}

TDeviceMode& TPrinter::DeviceMode() {
    TPrinterBackend* B = Backend();
    // Built on first use from the backend's defaults, tagged with the printer's name.
    if (!FDeviceMode) {
        FDeviceMode = std::make_unique<TDeviceMode>(B->DefaultDeviceMode());
        FDeviceMode->DeviceName = B->Name();
    }
    return *FDeviceMode;
}

void TPrinter::ResetDeviceMode() {
    FDeviceMode.reset();
}

void TPrinter::ApplyDeviceMode() {
    // Outside a job DeviceMode already governs, so only a running job needs the copy; its next
    // page takes the new figures.
    if (FPrinting) FJobMode = DeviceMode();
}

TPrinterCapabilities TPrinter::Capabilities() {
    return Backend()->Capabilities();
}

TDeviceCaps TPrinter::DeviceCaps() {
    TPrinterBackend* B = Backend();
    const TDeviceMode& Mode = FPrinting ? FJobMode : DeviceMode();
    return ScaledDeviceCaps(PrinterDeviceCaps(Mode, B->Capabilities()), Mode);
}

DeviceContext* TPrinter::Handle() {
    if (FPrinting) return FHandle.get();
    // Outside a job the handle only measures, with the figures of the current device mode.
    const TDeviceCaps Caps = DeviceCaps();
    const auto Same = [](const TDeviceCaps& A, const TDeviceCaps& B) {
        return A.LogPixelsX == B.LogPixelsX && A.LogPixelsY == B.LogPixelsY &&
               A.PhysicalWidth == B.PhysicalWidth && A.PhysicalHeight == B.PhysicalHeight &&
               A.PhysicalOffsetX == B.PhysicalOffsetX && A.PhysicalOffsetY == B.PhysicalOffsetY &&
               A.HorzRes == B.HorzRes && A.VertRes == B.VertRes;
    };
    if (!FInfoHandle) {
        FInfoCaps = Caps;
        FInfoHandle = std::make_unique<DeviceContext>(std::make_unique<TPrinterInfoSurface>(*this));
    } else if (!Same(Caps, FInfoCaps)) {
        // The same object with new figures, so that whoever holds it keeps a valid handle.
        FInfoCaps = Caps;
        FInfoHandle->ResetDC();
    }
    return FInfoHandle.get();
}

void TPrinter::CheckPrinting(bool Value) const {
    if (FPrinting == Value) return;
    throw Exception(QString::fromLatin1(Value ? SNotPrinting : SPrinting));
}

void TPrinter::BeginDoc() {
    CheckPrinting(false);
    TPrinterBackend* B = Backend();
    FJobMode = DeviceMode();
    // The backend gets unscaled figures for the real sheet; the device context gets the scaled
    // ones below.
    const TDeviceCaps Caps = PrinterDeviceCaps(FJobMode, B->Capabilities());
    FAborted = false;
    FPageNumber = 1;
    B->BeginDoc(FTitle, FJobMode, Caps);
    // Printing is marked only after the backend has started, so a backend that raises leaves the
    // printer idle.
    FPrinting = true;
    FPageCaps = ScaledDeviceCaps(Caps, FJobMode);
    FPageZoom = DeviceModeScale(FJobMode) / 100.0;
    FHandle = std::make_unique<DeviceContext>(std::make_unique<TPrinterSurface>(*this));
}

void TPrinter::AdvancePage() {
    TPrinterBackend* B = Backend();
    const TDeviceCaps Caps = PrinterDeviceCaps(FJobMode, B->Capabilities());
    B->NewPage(FJobMode, Caps);
    ++FPageNumber;
    // Tells NewPage that the device context has already asked for the next page.
    FAdvanced = true;
    // A device mode applied during the job gives the new page other figures.
    FPageCaps = ScaledDeviceCaps(Caps, FJobMode);
    FPageZoom = DeviceModeScale(FJobMode) / 100.0;
    if (FHandle) FHandle->ResetDC();
}

void TPrinter::NewPage() {
    CheckPrinting(true);
    // The device context ends the page it paints and asks its surface for the next; a device
    // context that has nothing to paint on leaves that to us.
    FAdvanced = false;
    // A device context that paints asks its surface for the next page, which calls AdvancePage and
    // sets FAdvanced; otherwise the page is advanced here.
    FHandle->NewPage();
    if (!FAdvanced) AdvancePage();
}

void TPrinter::EndDoc() {
    CheckPrinting(true);
    // The job is over whether or not the spooler takes it, so a failed submission never leaves
    // the printer object stuck in the printing state.
    FPrinting = false;
    std::unique_ptr<DeviceContext> Job = std::move(FHandle);
    // The device context finishes painting before the backend ends its document, so the PDF
    // writer's painter has ended when the file is committed.
    Job->EndDoc();
    Job.reset();
    TPrinterBackend* Done = Backend();
    Done->EndDoc();
    ++FEndedJobs;
    FLastJobPrinter = Done->Name();
    FLastJobFile = Done->LastJobFile();
}

QString TPrinter::LastJobPlace() const {
    // A backend that wrote no file is named by its printer.
    if (FLastJobFile.isEmpty()) return QStringLiteral("The report was printed on %1").arg(FLastJobPrinter);
    return QStringLiteral("The report was printed into the file %1")
        .arg(QDir::toNativeSeparators(FLastJobFile));
}

void TPrinter::Abort() {
    CheckPrinting(true);
    FPrinting = false;
    // The device context is dropped before the backend abandons its job.
    FAborted = true;
    FHandle.reset();
    Backend()->Abort();
}

const TPrinterPaper* FindModePaper(const TDeviceMode& Mode, const TPrinterCapabilities& Caps) {
    // The paper code is matched first, then the form name regardless of case; nullptr if neither
    // matches.
    if (Mode.Has(dmfPaperSize))
        for (const TPrinterPaper& P : Caps.Papers)
            if (P.Number == uint16_t(Mode.PaperSize)) return &P;
    if (Mode.Has(dmfFormName) && !Mode.FormName.isEmpty())
        for (const TPrinterPaper& P : Caps.Papers)
            if (P.Name.compare(Mode.FormName, Qt::CaseInsensitive) == 0) return &P;
    return nullptr;
}

TDeviceCaps PrinterDeviceCaps(const TDeviceMode& Mode, const TPrinterCapabilities& Caps) {
    TDeviceCaps D;
    D.Technology = DT_RASPRINTER;
    D.BitsPixel = 24;
    // A printer with no default resolution is taken as 300 dpi.
    const int DefaultDpi = Caps.DefaultResolution > 0 ? Caps.DefaultResolution : 300;
    const bool DpiGiven = Mode.Has(dmfPrintQuality) && Mode.PrintQuality > 0;
    D.LogPixelsX = DpiGiven ? Mode.PrintQuality : DefaultDpi;
    // A y resolution of its own only where the printer offers that pair.
    D.LogPixelsY = D.LogPixelsX;
    // A mode of 600 by 300 keeps its 300 only if the printer lists that pair; the PDF printer
    // lists only equal pairs.
    if (DpiGiven && Mode.Has(dmfYResolution) && Mode.YResolution > 0 &&
        std::find(Caps.Resolutions.begin(), Caps.Resolutions.end(), QPoint(D.LogPixelsX, Mode.YResolution)) !=
            Caps.Resolutions.end())
        D.LogPixelsY = Mode.YResolution;

    const TPrinterPaper* Paper = FindModePaper(Mode, Caps);
    QPoint Size;
    QMargins Margins;
    const bool OwnSize =
        Mode.Has(dmfPaperLength) && Mode.Has(dmfPaperWidth) && Mode.PaperLength > 0 && Mode.PaperWidth > 0;
    // The mode's own size counts when no paper matches or the matched paper is the user-defined
    // code; margins still come from a matched paper.
    if (OwnSize && (!Paper || Paper->Number == dmPaperUser)) {
        Size = QPoint(Mode.PaperWidth, Mode.PaperLength);
        if (Paper) Margins = Paper->Margins;
    } else {
        // Otherwise the matched paper, else the printer's first, else Letter.
        if (!Paper) Paper = Caps.Papers.empty() ? &FallbackPaper : &Caps.Papers.front();
        Size = Paper->Size;
        Margins = Paper->Margins;
    }
    if (Mode.Has(dmfOrientation) && Mode.Orientation == dmOrientLandscape) {
        Size = QPoint(Size.y(), Size.x());
        Margins = Landscape(Margins);
    }

    // Sizes are in tenths of a millimetre, 254 to the inch: A4's 2100 at 600 dpi gives 2100 × 600
    // / 254, about 4961 pixels.
    D.PhysicalWidth = MulDiv(Size.x(), D.LogPixelsX, 254);
    D.PhysicalHeight = MulDiv(Size.y(), D.LogPixelsY, 254);
    // Margins are divided by 2540, so they are taken in hundredths of a millimetre.
    D.PhysicalOffsetX = MulDiv(Margins.left(), D.LogPixelsX, 2540);
    D.PhysicalOffsetY = MulDiv(Margins.top(), D.LogPixelsY, 2540);
    // The printable width is the sheet less both margins.
    D.HorzRes = D.PhysicalWidth - D.PhysicalOffsetX - MulDiv(Margins.right(), D.LogPixelsX, 2540);
    D.VertRes = D.PhysicalHeight - D.PhysicalOffsetY - MulDiv(Margins.bottom(), D.LogPixelsY, 2540);
    return D;
}

int DeviceModeScale(const TDeviceMode& Mode) {
    // An unset or non-positive scale means 100 percent.
    return Mode.Has(dmfScale) && Mode.Scale > 0 ? Mode.Scale : 100;
}

TDeviceCaps ScaledDeviceCaps(const TDeviceCaps& Paper, const TDeviceMode& Mode) {
    const int Scale = DeviceModeScale(Mode);
    // At full scale the figures pass unchanged.
    if (Scale == 100) return Paper;
    TDeviceCaps D = Paper;
    // Pixel counts grow by 100 / Scale while the resolution stays: at 50 percent a 4961-pixel
    // width reports 9922, so a page drawn at full size fits on the sheet at half size.
    auto Grow = [Scale](int Pixels) { return MulDiv(Pixels, 100, Scale); };
    D.PhysicalWidth = Grow(Paper.PhysicalWidth);
    D.PhysicalHeight = Grow(Paper.PhysicalHeight);
    D.PhysicalOffsetX = Grow(Paper.PhysicalOffsetX);
    D.PhysicalOffsetY = Grow(Paper.PhysicalOffsetY);
    D.HorzRes = Grow(Paper.HorzRes);
    D.VertRes = Grow(Paper.VertRes);
    return D;
}
