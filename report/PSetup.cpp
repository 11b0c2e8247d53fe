/*
 * Translates page-setup choices to and from the printer's own numbers, declares how preview and
 * page settings are stored in forms, and keeps a page's size, margins and options in step with a
 * TPimPrinterSetup. Each enumeration has a pair of functions: one gives the printer number of a
 * value, the other maps a printer number back to a value. TVyrPageSetup keeps lengths in its
 * chosen unit. WriteToAPS pushes them into the printer setup in inches, and LoadSettings then
 * applies them with SetData. CopySettings calls GetData and then ReadFromAPS to pull the printer's
 * values back. Setters check ranges and margin room, then tell the owning page through PageRefresh
 * while it is being designed.
 */
#include "report/PSetup.h"

#include "host/exceptions.h"
#include "host/mathutil.h"
#include "host/properties.h"
#include "output/PimSetup.h"
#include "output/PimUtil.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The printer number given to psCustom, ordinal 4 in PaperIds.
constexpr int PaperUser = 256;
// The printer's landscape number; WriteToAPS writes 1 for portrait, and OrientationOf reads every
// other number as portrait.
constexpr int OrientLandscape = 2;

// The printer's paper number of each size, by ordinal.
// clang-format off
constexpr std::array<int, VyrPaperSizeCount> PaperIds = {
    1, 7, 5, 9, PaperUser, 2, 3, 4, 6, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26,
    0, // psUseCurrent
    27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70,
    75, 76, 77, 78, 79, 80, 81, 82, 83,
    88, 89, 90,
    93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
    109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
};
// clang-format on

// Bin numbers by ordinal of TVyrPaperSource up to psLargeFmt.
constexpr std::array<int, 12> BinIds = {1, 2, 7, 4, 5, 6, 14, 3, 9, 11, 8, 10};
// The bin a psOverride source falls back to when SourceNum is not positive; it is also psAuto's
// entry in BinIds.
constexpr int BinAuto = 7;

// Numbers for pqHigh through pqDraft in ordinal order, so pqHigh gives -4 and pqDraft gives -1.
constexpr std::array<int, 4> QualityIds = {-4, -3, -2, -1};

// Only the landscape number gives poLandscape; 0, 1 and anything else give poPortrait, so this
// never yields poUseCurrent.
TVyrPaperOrientation OrientationOf(int Id) {
    return Id == OrientLandscape ? poLandscape : poPortrait;
}

// Names of the enumerations as stored forms write them.
TEnumInfo Names(const char* Type, std::initializer_list<const char*> Values) {
    // A value's position in Values becomes its ordinal, so each list must follow its enumeration's
    // declaration order.
    QStringList L;
    for (const char* V : Values)
        L << QString::fromLatin1(V);
    return TEnumInfo(QString::fromLatin1(Type), L);
}

// Built once on first call. Its names must stay in TVyrPaperSize order, which is also the order of
// PaperIds.
const TEnumInfo& PaperSizeNames() {
    // clang-format off
    static const TEnumInfo N = Names("TVyrPaperSize", {
        "psLetter", "psExecutive", "psLegal", "psA4", "psCustom", "psLetterSmall", "psTabloid", "psLedger",
        "psStatement", "psA3", "psA4Small", "psA5", "psB4", "psB5", "psFolio", "psQuarto", "ps10x14",
        "ps11x17", "psNote", "psEnv_9", "psEnv_10", "psEnv_11", "psEnv_12", "psEnv_14", "psCSheet",
        "psDSheet", "psESheet", "psUseCurrent", "psENV_DL", "psENV_C5", "psENV_C3", "psENV_C4", "psENV_C6",
        "psENV_C65", "psENV_B4", "psENV_B5", "psENV_B6", "psENV_ITALY", "psENV_MONARCH", "psENV_PERSONAL",
        "psFANFOLD_US", "psFANFOLD_STD_GERMAN", "psFANFOLD_LGL_GERMAN", "psISO_B4", "psJAPANESE_POSTCARD",
        "ps9X11", "ps10X11", "ps15X11", "psENV_INVITE", "psLETTER_EXTRA", "psLEGAL_EXTRA",
        "psTABLOID_EXTRA", "psA4_EXTRA", "psLETTER_TRANSVERSE", "psA4_TRANSVERSE",
        "psLETTER_EXTRA_TRANSVERSE", "psA_PLUS", "psB_PLUS", "psLETTER_PLUS", "psA4_PLUS",
        "psA5_TRANSVERSE", "psB5_TRANSVERSE", "psA3_EXTRA", "psA5_EXTRA", "psB5_EXTRA", "psA2",
        "psA3_TRANSVERSE", "psA3_EXTRA_TRANSVERSE", "psDBL_JAPANESE_POSTCARD", "psA6", "psLETTER_ROTATED",
        "psA3_ROTATED", "psA4_ROTATED", "psA5_ROTATED", "psB4_JIS_ROTATED", "psB5_JIS_ROTATED",
        "psJAPANESE_POSTCARD_ROTATED", "psDBL_JAPANESE_POSTCARD_ROTATED", "psA6_ROTATED", "psB6_JIS",
        "psB6_JIS_ROTATED", "ps12X11", "psP16K", "psP32K", "psP32KBIG", "psPENV_1", "psPENV_2",
        "psPENV_3", "psPENV_4", "psPENV_5", "psPENV_6", "psPENV_7", "psPENV_8", "psPENV_9", "psPENV_10",
        "psPENV_1_ROTATED", "psPENV_2_ROTATED", "psPENV_3_ROTATED", "psPENV_4_ROTATED",
        "psPENV_5_ROTATED", "psPENV_6_ROTATED", "psPENV_7_ROTATED", "psPENV_8_ROTATED",
        "psPENV_9_ROTATED", "psPENV_10_ROTATED"});
    // clang-format on
    return N;
}

// The lambda runs during static initialisation of this unit, and registers the stored properties
// of both classes as a side effect of setting this constant. The name tables are static so they
// outlive the call.
const bool PropertiesDeclared = [] {
    static const TEnumInfo ModalNames = Names("TVyrModalPreview", {"mpModal", "mpNonModal", "mpDefault"});
    static const TEnumInfo OwnerNames = Names("TVyrPreviewOwner", {"poFormOwned", "poAppOwned", "poDefault"});
    static const TEnumInfo StyleNames =
        Names("TVyrFormStyle", {"pfsNormal", "pfsMDIChild", "pfsStayOnTop", "pfsDefault"});
    static const TEnumInfo StateNames = Names("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    static const TEnumInfo ZoomNames = Names("TPimZoom", {"az200", "az150", "az100", "az75", "az50", "az25",
                                                          "az10", "azWidth", "azHeight", "azPage"});
    using S = TVyrPreviewSettings;
    DeclareProperties<S>()
        .Enumeration("ModalPreview", ModalNames, &S::ModalPreview, &S::SetModalPreview)
        .Default(mpDefault)
        .Enumeration("PreviewOwner", OwnerNames, &S::PreviewOwner, &S::SetPreviewOwner)
        .Default(poDefault)
        .Enumeration("FormStyle", StyleNames, &S::FormStyle, &S::SetFormStyle)
        .Default(pfsDefault)
        .Enumeration("WindowState", StateNames, &S::WindowState, &S::SetWindowState)
        .Default(wsMaximized)
        .Enumeration("Zoom", ZoomNames, &S::Zoom, &S::SetZoom)
        .Default(az100);

    static const TEnumInfo OrientationNames =
        Names("TVyrPaperOrientation", {"poPortrait", "poLandscape", "poUseCurrent"});
    static const TEnumInfo SourceNames = Names(
        "TVyrPaperSource", {"psUpper", "psLower", "psAuto", "psManual", "psEnvelope", "psEnvelopeManual",
                            "psCassette", "psMiddle", "psSmallFmt", "psLargeCapacity", "psTractor",
                            "psLargeFmt", "ppsUseCurrent", "psOverride"});
    static const TEnumInfo DuplexNames =
        Names("TVyrPaperDuplex", {"pdSimplex", "pdDuplexLongEdge", "pdDuplexShortEdge", "pdUseCurrent"});
    static const TEnumInfo QualityNames =
        Names("TVyrPrintQuality", {"pqHigh", "pqMedium", "pqLow", "pqDraft", "pqCustom", "pqUseCurrent"});
    static const TEnumInfo TrueTypeNames = Names(
        "TVyrTrueTypeOption", {"ttBitmap", "ttDownLoad", "ttSubDev", "ttDownLoadOutline", "ttUseCurrent"});
    static const TEnumInfo UnitNames =
        Names("TVyrUnits", {"unitInches", "unitMiliMeters", "unitCentiMeters"});
    static const TEnumInfo DestinationNames =
        Names("TVyrDestination", {"destPrinter", "destScreen", "destFile"});
    using P = TVyrPageSetup;
    // Copies takes the same 0 to VyrMaxCopies range that SetCopies enforces. Height and Width
    // declare no default.
    DeclareProperties<P>()
        .Enumeration("Orientation", OrientationNames, &P::Orientation, &P::SetOrientation)
        .Default(poUseCurrent)
        .Enumeration("Size", PaperSizeNames(), &P::Size, &P::SetSize)
        .Default(psUseCurrent)
        .Enumeration("Source", SourceNames, &P::Source, &P::SetSource)
        .Default(ppsUseCurrent)
        .Integer("SourceNum", &P::SourceNum, &P::SetSourceNum)
        .Default(0)
        .Enumeration("Duplex", DuplexNames, &P::Duplex, &P::SetDuplex)
        .Default(pdUseCurrent)
        .Integer("Copies", &P::Copies, &P::SetCopies)
        .Range(0, VyrMaxCopies)
        .Default(1)
        .Float("Height", &P::Height, &P::SetHeight)
        .Float("Width", &P::Width, &P::SetWidth)
        .Enumeration("PrintQuality", QualityNames, &P::PrintQuality, &P::SetPrintQuality)
        .Default(pqUseCurrent)
        .Enumeration("TrueTypeOption", TrueTypeNames, &P::TrueTypeOption, &P::SetTrueTypeOption)
        .Default(ttUseCurrent)
        // Margins are stored among the named extras, where a margin of a half is left out.
        .Float("LeftMargin", &P::LeftMargin, &P::SetLeftMargin)
        .Stored(false)
        .Float("RightMargin", &P::RightMargin, &P::SetRightMargin)
        .Stored(false)
        .Float("TopMargin", &P::TopMargin, &P::SetTopMargin)
        .Stored(false)
        .Float("BottomMargin", &P::BottomMargin, &P::SetBottomMargin)
        .Stored(false)
        .Boolean("Color", &P::Color, &P::SetColor)
        .Default(true)
        .Enumeration("Units", UnitNames, &P::Units, &P::SetUnits)
        .Default(unitInches)
        .Integer("RangeStart", &P::RangeStart, &P::SetRangeStart)
        .Default(0)
        .Integer("RangeEnd", &P::RangeEnd, &P::SetRangeEnd)
        .Default(0)
        .Enumeration("Destination", DestinationNames, &P::Destination, &P::SetDestination)
        .Default(destScreen)
        .Boolean("AdjustMargin", &P::AdjustMargin, &P::SetAdjustMargin)
        .Default(true)
        .Object("PreviewSettings", &P::PreviewSettings)
        .Boolean("TextDriverCompatibility", &P::TextDriverCompatibility, &P::SetTextDriverCompatibility)
        .Default(false)
        .Boolean("DirectPrinter", &P::DirectPrinter, &P::SetDirectPrinter)
        .Default(false)
        .Boolean("CollatedCopies", &P::CollatedCopies, &P::SetCollatedCopies)
        .Default(true)
        .String("FormName", &P::FormName, &P::SetFormName)
        .Default(QString());
    return true;
}();

} // namespace

// Ordinals past the table give 0, the number psUseCurrent has. For example, psA4 is ordinal 3 and
// gives 9.
int VyrPaperSizeId(TVyrPaperSize Size) {
    return Size < VyrPaperSizeCount ? PaperIds[Size] : 0;
}

// A linear search returns the first ordinal whose number matches, so 9 gives psA4 and 256 gives
// psCustom. Zero, negative and unlisted numbers all give psUseCurrent.
TVyrPaperSize VyrPaperSizeOf(int Id) {
    if (Id <= 0) return psUseCurrent;
    for (int i = 0; i < VyrPaperSizeCount; ++i)
        if (PaperIds[size_t(i)] == Id) return TVyrPaperSize(i);
    return psUseCurrent;
}

// A psOverride source passes SourceNum through when it is positive. Ordinals 0 to 11 use BinIds,
// so psManual (3) gives 4. Any other value, such as ppsUseCurrent, gives 0.
int VyrPaperSourceId(TVyrPaperSource Source, int SourceNum) {
    if (Source == psOverride) return SourceNum > 0 ? SourceNum : BinAuto;
    if (Source < BinIds.size()) return BinIds[Source];
    return 0;
}

// A number found in BinIds gives that source and leaves SourceNum untouched. Any other positive
// number is kept in SourceNum as psOverride, so VyrPaperSourceId hands it back. For example, 15
// gives psOverride with SourceNum 15.
TVyrPaperSource VyrPaperSourceOf(int Id, int& SourceNum) {
    if (Id <= 0) return ppsUseCurrent;
    for (size_t i = 0; i < BinIds.size(); ++i)
        if (BinIds[i] == Id) return TVyrPaperSource(i);
    SourceNum = Id;
    return psOverride;
}

// pdSimplex gives 1, pdDuplexLongEdge 2 and pdDuplexShortEdge 3; pdUseCurrent gives 0.
int VyrDuplexId(TVyrPaperDuplex Duplex) {
    return Duplex <= pdDuplexShortEdge ? int(Duplex) + 1 : 0;
}

// Every number other than 2 or 3 reads as simplex, 0 included, so this never yields pdUseCurrent.
TVyrPaperDuplex VyrDuplexOf(int Id) {
    if (Id == 2) return pdDuplexLongEdge;
    if (Id == 3) return pdDuplexShortEdge;
    return pdSimplex;
}

// pqCustom and pqUseCurrent both give 0, as they are past pqDraft.
int VyrPrintQualityId(TVyrPrintQuality Quality) {
    return Quality <= pqDraft ? QualityIds[Quality] : 0;
}

// A number outside QualityIds, such as a positive resolution, reads as pqCustom; this never yields
// pqUseCurrent.
TVyrPrintQuality VyrPrintQualityOf(int Id) {
    for (size_t i = 0; i < QualityIds.size(); ++i)
        if (QualityIds[i] == Id) return TVyrPrintQuality(i);
    return pqCustom;
}

// The ordinal plus one, from ttBitmap = 1 to ttDownLoadOutline = 4; ttUseCurrent gives 0.
int VyrTrueTypeId(TVyrTrueTypeOption Option) {
    return Option <= ttDownLoadOutline ? int(Option) + 1 : 0;
}

// 2 and every unlisted number read as ttDownLoad.
TVyrTrueTypeOption VyrTrueTypeOf(int Id) {
    switch (Id) {
    case 1:
        return ttBitmap;
    case 3:
        return ttSubDev;
    case 4:
        return ttDownLoadOutline;
    default:
        return ttDownLoad;
    }
}

// ---------------------------------------------------------------------------------------------------
// Preview settings

TVyrPreviewSettings::TVyrPreviewSettings() = default;
TVyrPreviewSettings::~TVyrPreviewSettings() = default;

// Copies the five preview fields from another TVyrPreviewSettings; any other source goes to the
// base Assign.
void TVyrPreviewSettings::Assign(const TPersistent* Source) {
    if (const auto* S = dynamic_cast<const TVyrPreviewSettings*>(Source)) {
        FModalPreview = S->FModalPreview;
        FPreviewOwner = S->FPreviewOwner;
        FFormStyle = S->FFormStyle;
        FWindowState = S->FWindowState;
        FZoom = S->FZoom;
        return;
    }
    TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------------------------------
// Page setup

TVyrPageSetupHost::~TVyrPageSetupHost() = default;

// The printer setup is filled by GetData here, as CopySettings fills it before reading, so it
// holds data before any ReadFromAPS or WriteToAPS runs.
TVyrPageSetup::TVyrPageSetup()
    : FUM(std::make_unique<TVyrUnitMaster>()), FPreviewSettings(std::make_unique<TVyrPreviewSettings>()),
      FPimPrinterSetup(std::make_unique<TPimPrinterSetup>()) {
    FPimPrinterSetup->GetData();
}

TVyrPageSetup::~TVyrPageSetup() = default;

// SetPimPrinterSetup runs first because it calls ReadFromAPS, which overwrites page fields from
// the printer. The copies that follow then replace those fields with Source's own values, so
// Source's values win. Assigning to itself returns at once.
void TVyrPageSetup::Assign(const TPersistent* Source) {
    const auto* S = dynamic_cast<const TVyrPageSetup*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    if (S == this) return;
    SetPimPrinterSetup(S->FPimPrinterSetup.get());
    FOrientation = S->FOrientation;
    FSize = S->FSize;
    FSource = S->FSource;
    FSourceNum = S->FSourceNum;
    FDuplex = S->FDuplex;
    FCopies = S->FCopies;
    FHeight = S->FHeight;
    FWidth = S->FWidth;
    FPixelsPerUnit = S->FPixelsPerUnit;
    FLeftMargin = S->FLeftMargin;
    FTopMargin = S->FTopMargin;
    FBottomMargin = S->FBottomMargin;
    FRightMargin = S->FRightMargin;
    FColor = S->FColor;
    FUnits = S->FUnits;
    FRangeStart = S->FRangeStart;
    FRangeEnd = S->FRangeEnd;
    FDestination = S->FDestination;
    FAnyPrinters = S->FAnyPrinters;
    FPreviewStream = S->FPreviewStream;
    FPrintQuality = S->FPrintQuality;
    FTrueTypeOption = S->FTrueTypeOption;
    FLeftPrint = S->FLeftPrint;
    FTopPrint = S->FTopPrint;
    FBottomPrint = S->FBottomPrint;
    FRightPrint = S->FRightPrint;
    FAdjustMargin = S->FAdjustMargin;
    FTextDriverCompatibility = S->FTextDriverCompatibility;
    FDirectPrinter = S->FDirectPrinter;
    FCollatedCopies = S->FCollatedCopies;
    FFormName = S->FFormName;
    FStoreHW = S->FStoreHW;
    FPreviewSettings->Assign(S->FPreviewSettings.get());
    FPage = S->FPage;
}

// Margins are written only when they differ from 0.5, and they are read back through their
// setters, so the range and growth checks apply while loading.
void TVyrPageSetup::DefineProperties(TFiler* Filer) {
    TPersistent::DefineProperties(Filer);
    // The stored flag is worked out once, when the property is defined, from the margin's value at
    // that moment.
    const auto Margin = [this, Filer](const char* Name, double TVyrPageSetup::*Field,
                                      void (TVyrPageSetup::*Setter)(double)) {
        Filer->DefineProperty(
            QString::fromLatin1(Name), [this, Setter](const QVariant& V) { (this->*Setter)(V.toDouble()); },
            [this, Field] { return QVariant(this->*Field); }, this->*Field != 0.5);
    };
    Margin("LeftMargin", &TVyrPageSetup::FLeftMargin, &TVyrPageSetup::SetLeftMargin);
    Margin("RightMargin", &TVyrPageSetup::FRightMargin, &TVyrPageSetup::SetRightMargin);
    Margin("TopMargin", &TVyrPageSetup::FTopMargin, &TVyrPageSetup::SetTopMargin);
    Margin("BottomMargin", &TVyrPageSetup::FBottomMargin, &TVyrPageSetup::SetBottomMargin);
    // Older forms stored the resolution; it is the printer's, so the stored value is dropped.
    Filer->DefineProperty(
        QStringLiteral("PixelsPerUnit"), [](const QVariant&) {}, nullptr, false);
}

// Pushes the page's values into the printer setup, then SetData applies them. CopySettings runs
// the same two steps in reverse order and direction.
void TVyrPageSetup::LoadSettings() {
    WriteToAPS();
    FPimPrinterSetup->SetData();
}

void TVyrPageSetup::CopySettings() {
    FPimPrinterSetup->GetData();
    ReadFromAPS();
}

// Fields left at a UseCurrent value, and copies of 0, leave the printer's own setting alone.
// Colour is written as 2 and monochrome as 1.
void TVyrPageSetup::WriteToAPS() {
    TPimPrinterSetup& P = *FPimPrinterSetup;
    const bool NoPrinter = PagePrinterless();
    // With no printer there is no current paper to use, so the size falls back to psLetter.
    if (NoPrinter && FSize == psUseCurrent) FSize = psLetter;
    if (FOrientation != poUseCurrent) P.SetOrientation(FOrientation == poLandscape ? OrientLandscape : 1);
    if (FSize != psUseCurrent) {
        P.SetPaperSize(VyrPaperSizeId(FSize));
        if (FSize != psCustom && NoPrinter) {
            P.SetLength(1.0);
            P.SetWidth(1.0);
        }
        // A custom size, or any size when there is no printer, sends the page's own height and
        // width to the printer setup, converted to inches.
        if (FSize == psCustom || NoPrinter) {
            P.SetLength(ToInches(FHeight));
            P.SetWidth(ToInches(FWidth));
        }
    }
    if (FCopies != 0) P.SetCopies(FCopies);
    if (FSource != ppsUseCurrent) P.SetSource(VyrPaperSourceId(FSource, FSourceNum));
    if (FTrueTypeOption != ttUseCurrent) P.SetTTOption(VyrTrueTypeId(FTrueTypeOption));
    P.SetCollatedCopies(FCollatedCopies);
    if (!FFormName.isEmpty()) P.SetFormName(FFormName);
    if (FPrintQuality != pqUseCurrent) P.SetPrintQuality(VyrPrintQualityId(FPrintQuality));
    P.SetColor(FColor ? 2 : 1);
    if (FDuplex != pdUseCurrent) P.SetDuplex(VyrDuplexId(FDuplex));
}

// Only fields not left at UseCurrent take the printer's values. The paper's height and width are
// taken for any size but psCustom.
void TVyrPageSetup::ReadFromAPS() {
    const TPimPrinterSetup& P = *FPimPrinterSetup;
    const bool NoPrinter = PagePrinterless();
    if (NoPrinter && FSize == psUseCurrent) FSize = psLetter;
    if (FOrientation != poUseCurrent) FOrientation = OrientationOf(P.Orientation());
    if (FSize != psUseCurrent) {
        const TVyrPaperSize Mapped = VyrPaperSizeOf(P.PaperSize());
        // A paper number the table lacks keeps the size the page already has.
        if (Mapped != psUseCurrent) FSize = Mapped;
    }
    if (FSize != psCustom) {
        FHeight = FromInches(P.Length());
        FWidth = FromInches(P.Width());
    }
    if (FSource != ppsUseCurrent) FSource = VyrPaperSourceOf(P.Source(), FSourceNum);
    if (FDuplex != pdUseCurrent) FDuplex = VyrDuplexOf(P.Duplex());
    if (FPrintQuality != pqUseCurrent) FPrintQuality = VyrPrintQualityOf(P.PrintQuality());
    if (!NoPrinter) {
        const int Ppi = P.PixelsPerInchX();
        // Stores pixels per page unit: for example, 600 pixels per inch in millimetres is 600 × (1
        // / 25.4) ≈ 23.6.
        if (Ppi > 0) FPixelsPerUnit = Ppi * FUM->ToIn(1.0, FUnits);
    }
    FColor = P.Color() == 2;
    // The printer's count is clamped into 0 to VyrMaxCopies before it is narrowed to
    // TVyrPaperCopies.
    if (FCopies != 0) FCopies = TVyrPaperCopies(std::clamp<int32_t>(P.Copies(), 0, VyrMaxCopies));
    if (FTrueTypeOption != ttUseCurrent) FTrueTypeOption = VyrTrueTypeOf(P.TTOption());
    FCollatedCopies = P.CollatedCopies();
    FFormName = P.FormName();
    FLeftPrint = FromInches(P.LeftPrintArea());
    FTopPrint = FromInches(P.TopPrintArea());
    FRightPrint = FromInches(P.RightPrintArea());
    FBottomPrint = FromInches(P.BottomPrintArea());
    // Margins smaller than the printable offsets are raised to them through the setters, so the
    // setters' checks apply; custom pages are left as they are.
    if (FAdjustMargin && FSize != psCustom) {
        if (FLeftMargin < FLeftPrint) SetLeftMargin(FLeftPrint);
        if (FRightMargin < FRightPrint) SetRightMargin(FRightPrint);
        if (FTopMargin < FTopPrint) SetTopMargin(FTopPrint);
        if (FBottomMargin < FBottomPrint) SetBottomMargin(FBottomPrint);
    }
}

// Copies the other printer setup and then reads it back, so the page's fields follow the new
// printer values.
void TVyrPageSetup::SetPimPrinterSetup(const TPimPrinterSetup* Value) {
    FPimPrinterSetup->Assign(Value);
    ReadFromAPS();
}

// A null target is ignored.
void TVyrPageSetup::GetPimPrinterSetup(TPimPrinterSetup* Value) const {
    if (Value) Value->Assign(FPimPrinterSetup.get());
}

// The page is told only when it is designing, not loading, and implements TVyrPageSetupHost.
void TVyrPageSetup::PageRefresh() {
    if (!FPage || FPage->HasState(csLoading) || !FPage->HasState(csDesigning)) return;
    if (auto* Host = dynamic_cast<TVyrPageSetupHost*>(FPage)) Host->PageSetupChanged();
}

// With the size at UseCurrent, the page takes the printer's paper and swaps its sides when the
// requested orientation differs. For example, a portrait printer with 8.5 × 11 paper and landscape
// requested gives width 11 and height 8.5. Named sizes take the table's dimensions, and custom
// pages keep theirs.
void TVyrPageSetup::SetOrientation(TVyrPaperOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    if (FSize == psUseCurrent) {
        // The printer's paper as the printer holds it, turned when the page asks otherwise.
        const TPimPrinterSetup& P = *FPimPrinterSetup;
        FHeight = FromInches(P.Length());
        FWidth = FromInches(P.Width());
        if (Value != poUseCurrent && Value != OrientationOf(P.Orientation())) std::swap(FHeight, FWidth);
    } else if (FSize != psCustom) {
        TakeTableSize(Value == poUseCurrent ? OrientationOf(FPimPrinterSetup->Orientation()) : Value);
    }
    PageRefresh();
}

// Takes the table's dimensions in the current orientation. Only psCustom marks height and width to
// be stored. While the form is being read, the page is not refreshed.
void TVyrPageSetup::SetSize(TVyrPaperSize Value) {
    if (Value == FSize) return;
    FSize = Value;
    TakeTableSize(FOrientation);
    FStoreHW = Value == psCustom;
    if (!PageReading()) PageRefresh();
}

void TVyrPageSetup::SetSource(TVyrPaperSource Value) {
    if (Value == FSource) return;
    FSource = Value;
    PageRefresh();
}

void TVyrPageSetup::SetDuplex(TVyrPaperDuplex Value) {
    if (Value == FDuplex) return;
    FDuplex = Value;
    PageRefresh();
}

// The range is checked before comparing, so an out-of-range value throws even when nothing would
// change.
void TVyrPageSetup::SetCopies(int Value) {
    if (Value < 0 || Value > VyrMaxCopies) throw ERangeError(QStringLiteral("Range check error"));
    if (Value == FCopies) return;
    FCopies = TVyrPaperCopies(Value);
    PageRefresh();
}

// The range check runs even when the value equals the current one.
void TVyrPageSetup::SetHeight(double Value) {
    CheckPageLength(Value);
    if (Value == FHeight) return;
    FHeight = Value;
    PageRefresh();
}

void TVyrPageSetup::SetWidth(double Value) {
    CheckPageLength(Value);
    if (Value == FWidth) return;
    FWidth = Value;
    PageRefresh();
}

void TVyrPageSetup::SetPixelsPerUnit(double Value) {
    if (Value == FPixelsPerUnit) return;
    FPixelsPerUnit = Value;
    PageRefresh();
}

int TVyrPageSetup::PixelsPerInch() const {
    return int(Round(FPixelsPerUnit * FUM->InTo(1.0, FUnits)));
}

void TVyrPageSetup::SetPrintQuality(TVyrPrintQuality Value) {
    if (Value == FPrintQuality) return;
    FPrintQuality = Value;
    PageRefresh();
}

// Every margin setter checks the range first; the growth check refuses only increases, so
// shrinking a margin is always allowed.
void TVyrPageSetup::SetLeftMargin(double Value) {
    CheckPageLength(Value);
    CheckMarginGrowth("LeftMargin", Value, FLeftMargin, "RightMargin", FRightMargin, "Width", FWidth);
    if (Value == FLeftMargin) return;
    FLeftMargin = Value;
    PageRefresh();
}

void TVyrPageSetup::SetTopMargin(double Value) {
    CheckPageLength(Value);
    CheckMarginGrowth("TopMargin", Value, FTopMargin, "BottomMargin", FBottomMargin, "Height", FHeight);
    if (Value == FTopMargin) return;
    FTopMargin = Value;
    PageRefresh();
}

void TVyrPageSetup::SetBottomMargin(double Value) {
    CheckPageLength(Value);
    CheckMarginGrowth("BottomMargin", Value, FBottomMargin, "TopMargin", FTopMargin, "Height", FHeight);
    if (Value == FBottomMargin) return;
    FBottomMargin = Value;
    PageRefresh();
}

void TVyrPageSetup::SetRightMargin(double Value) {
    CheckPageLength(Value);
    CheckMarginGrowth("RightMargin", Value, FRightMargin, "LeftMargin", FLeftMargin, "Width", FWidth);
    if (Value == FRightMargin) return;
    FRightMargin = Value;
    PageRefresh();
}

void TVyrPageSetup::SetColor(bool Value) {
    FColor = Value;
}

// All six page lengths are checked in the new unit before any is changed, so a refused conversion
// leaves the page untouched. The printable offsets are converted as well.
void TVyrPageSetup::SetUnits(TVyrUnits Value) {
    if (Value == FUnits) return;
    // A form being read stores its lengths in the unit it names, whatever order they come in.
    if (!PageReading()) {
        const TVyrUnits Old = FUnits;
        for (double Length : {FWidth, FHeight, FLeftMargin, FTopMargin, FRightMargin, FBottomMargin})
            CheckPageLength(FUM->UnitToUnit(Length, Old, Value));
        for (double* Length : {&FWidth, &FHeight, &FLeftMargin, &FTopMargin, &FRightMargin, &FBottomMargin,
                               &FLeftPrint, &FTopPrint, &FRightPrint, &FBottomPrint})
            *Length = FUM->UnitToUnit(*Length, Old, Value);
        // Multiplying by the size of one new unit in old units keeps the pixel density. For
        // example, going from inches to millimetres turns 600 into 600 / 25.4 ≈ 23.6.
        FPixelsPerUnit *= FUM->UnitToUnit(1.0, Value, Old);
    }
    FUnits = Value;
    PageRefresh();
}

// Asks the printer setup each time, rather than using the FAnyPrinters field.
bool TVyrPageSetup::AnyPrinters() const {
    return FPimPrinterSetup->PrinterCount() > 0;
}

void TVyrPageSetup::SetTrueTypeOption(TVyrTrueTypeOption Value) {
    FTrueTypeOption = Value;
}

// Accepts lengths from 0 up to VyrMaxPageLength.
void TVyrPageSetup::CheckPageLength(double Value) {
    CheckFloatPropRange(Value, 0, VyrMaxPageLength);
}

// Throws only when the margin grows, the page is not being read, and the margin plus its opposite
// reaches the length. For example, a width of 8.5 with a right margin of 1 refuses a left margin
// of 7.5.
void TVyrPageSetup::CheckMarginGrowth(const char* Name, double Value, double Old, const char* Opposite,
                                      double OppositeValue, const char* Length, double LengthValue) const {
    if (Value <= Old || PageReading() || Value + OppositeValue < LengthValue) return;
    throw EPropertyError(QStringLiteral("%1 %2 is refused: with %3 %4 the margins %5.")
                             .arg(QLatin1String(Name), QString::number(Value), QLatin1String(Opposite),
                                  QString::number(OppositeValue), NothingLeft(Length, LengthValue)));
}

// Checks top and bottom first, then left and right, and throws on the first pair that leaves no
// room, even when the margins did not grow.
void TVyrPageSetup::CheckMarginsFit(const QString& PageName) const {
    const auto Check = [&](const char* A, double AValue, const char* B, double BValue, const char* Length,
                           double LengthValue) {
        if (AValue + BValue < LengthValue) return;
        throw EPropertyError(QStringLiteral("The margins of %1 %2: %3 %4, %5 %6.")
                                 .arg(PageName, NothingLeft(Length, LengthValue), QLatin1String(A),
                                      QString::number(AValue), QLatin1String(B), QString::number(BValue)));
    };
    Check("TopMargin", FTopMargin, "BottomMargin", FBottomMargin, "Height", FHeight);
    Check("LeftMargin", FLeftMargin, "RightMargin", FRightMargin, "Width", FWidth);
}

QString TVyrPageSetup::NothingLeft(const char* Length, double Value) const {
    // The unit symbol follows FUnits, falling back to inches for any value past unitCentiMeters.
    static const char* const Symbols[] = {"in", "mm", "cm"};
    return QStringLiteral("leave nothing of the paper's %1 of %2 %3 to print on")
        .arg(QLatin1String(Length), QString::number(Value),
             QLatin1String(FUnits <= unitCentiMeters ? Symbols[FUnits] : Symbols[0]));
}

bool TVyrPageSetup::PageReading() const {
    return FPage && FPage->HasState(csReading);
}

bool TVyrPageSetup::PagePrinterless() const {
    return FPimPrinterSetup->PrinterCount() == 0;
}

// The named size's dimensions in the given orientation; a size the paper table lacks keeps the
// dimensions it has, unturned, so that switching back and forth never exchanges a custom page.
void TVyrPageSetup::TakeTableSize(TVyrPaperOrientation Orient) {
    double X = 0;
    double Y = 0;
    // Everything but poLandscape, poUseCurrent included, is looked up in the portrait orientation.
    const int Turn = Orient == poLandscape ? OrientLandscape : 1;
    if (FSize == psCustom) return;
    if (FUnits == unitInches)
        PimPaperSizeInch(Turn, VyrPaperSizeId(FSize), X, Y);
    else {
        // The paper table is read in millimetres and converted to the page's unit whenever that
        // unit is not inches.
        PimPaperSizeMM(Turn, VyrPaperSizeId(FSize), X, Y);
        X = FUM->MMTo(X, FUnits);
        Y = FUM->MMTo(Y, FUnits);
    }
    if (X <= 0 || Y <= 0) return;
    FWidth = X;
    FHeight = Y;
}

// Converts inches, as the printer setup gives them, into the page's current unit.
double TVyrPageSetup::FromInches(double Inches) const {
    return FUM->InTo(Inches, FUnits);
}

// Converts a length in the page's unit into inches for the printer setup.
double TVyrPageSetup::ToInches(double Value) const {
    return FUM->ToIn(Value, FUnits);
}
