/*
 * Tests TVyrPageSetup against a fake printer list that holds either one office printer or none,
 * built at the start of each test. Settings go out to the printer setup that PimPrinterSetup
 * exposes with WriteToAPS, and come back with ReadFromAPS or SetPimPrinterSetup. Other tests cover
 * named and custom sizes under orientation, unit changes that rescale every length, margin
 * refusals, refreshes sent to an owning page, Assign, and which published properties are stored.
 * The fixture calls PimClearPrinterInfoCache around each test so each test starts from the same
 * cache state.
 */
#include "host/classes.h"
#include "host/exceptions.h"
#include "host/properties.h"
#include "output/PimSetup.h"
#include "report/PSetup.h"
#include "support/fakeprinter.h"
#include "support/reportfixture.h"

#include <gtest/gtest.h>

namespace {

// A page that counts what its setup asks of it.
class TCountingPage : public TComponent, public TVyrPageSetupHost {
public:
    // Has no owner; tests drive the setup's behaviour by setting this page's state flags
    // (designing, reading, loading) themselves.
    TCountingPage() : TComponent(nullptr) {}
    // Counts each change notice the setup sends, so a test can assert exactly how many refreshes a
    // run of setter calls caused.
    void PageSetupChanged() override { ++Refreshes; }
    int Refreshes = 0;
};

// Builds a one-printer list from the office fake and sets the left margin of each of its papers to
// the inches times 2540, rounded to nearest: 0.25 gives 635.5, truncated to 635, and 0.6 gives
// 1524.5, truncated to 1524.
std::vector<std::unique_ptr<TFakePrinter>> OfficeOnly(double LeftBorderInches = 0.25) {
    std::vector<std::unique_ptr<TFakePrinter>> List;
    List.push_back(TFakePrinter::Office());
    for (TPrinterPaper& Paper : List.back()->Caps.Papers)
        Paper.Margins.setLeft(int(LeftBorderInches * 2540 + 0.5));
    return List;
}

class PageSetup : public ::testing::Test {
protected:
    // PimClearPrinterInfoCache runs before and after each test, so no test starts with what an
    // earlier test left in that cache.
    void SetUp() override { PimClearPrinterInfoCache(); }
    void TearDown() override { PimClearPrinterInfoCache(); }
};

// Every value from First to Last goes into a printer setup and comes back into a setup that holds
// Other, which is not the use-current value, so that it takes the printer setup's.
template <class T>
void ExpectRoundTrip(T First, T Last, void (TVyrPageSetup::*Set)(T), T (TVyrPageSetup::*Get)() const,
                     T Other) {
    // Counts as int because the enum has no increment. Each value is set on A and written out; B
    // first holds Other, then takes A's printer setup and must report the value A wrote.
    for (int i = First; i <= Last; ++i) {
        TVyrPageSetup A, B;
        (A.*Set)(T(i));
        A.WriteToAPS();
        (B.*Set)(Other);
        // The expectation below shows the printer setup's value replaces the Other value B held.
        B.SetPimPrinterSetup(A.PimPrinterSetup());
        EXPECT_EQ(int((B.*Get)()), i);
    }
}

// Width and height must both match within 1e-9; What labels the failing case.
void ExpectSize(const TVyrPageSetup& S, double Width, double Height, const char* What) {
    EXPECT_NEAR(S.Width(), Width, 1e-9) << What;
    EXPECT_NEAR(S.Height(), Height, 1e-9) << What;
}

} // namespace

TEST_F(PageSetup, EverySettingTravelsToThePrinterSetupAndBack) {
    // One office printer whose papers have the default 0.25 in left border.
    TFakePrinterList Printers(OfficeOnly());
    // A few numbers of each block of the paper list, and the user size.
    const std::pair<TVyrPaperSize, int> Ids[] = {
        {psLetter, 1},      {psExecutive, 7},        {psA4, 9},
        {psCustom, 256},    {psESheet, 26},          {psENV_DL, 27},
        {psENV_INVITE, 47}, {psLETTER_EXTRA, 50},    {psA2, 66},
        {psA6, 70},         {psLETTER_ROTATED, 75},  {psA6_ROTATED, 83},
        {psB6_JIS, 88},     {ps12X11, 90},           {psP16K, 93},
        {psPENV_10, 105},   {psPENV_1_ROTATED, 109}, {psPENV_10_ROTATED, 118}};
    // Checks the number each size maps to at the edges of each block; for example psCustom maps to
    // 256 and psLetter to 1.
    for (const auto& [Size, Id] : Ids)
        EXPECT_EQ(VyrPaperSizeId(Size), Id) << int(Size);

    // Every size except psUseCurrent must survive a write from A and a read into B. B starts at
    // Letter, so a size that is lost shows up as Letter.
    for (int i = 0; i < VyrPaperSizeCount; ++i) {
        if (i == psUseCurrent) continue;
        TVyrPageSetup A, B;
        A.SetSize(TVyrPaperSize(i));
        A.WriteToAPS();
        B.SetSize(psLetter);
        B.SetPimPrinterSetup(A.PimPrinterSetup());
        EXPECT_EQ(B.Size(), TVyrPaperSize(i)) << i;
    }
    // Source runs from psUpper to psLargeFmt with psOverride as B's starting value; duplex,
    // quality and TrueType ranges follow the same pattern.
    ExpectRoundTrip(psUpper, psLargeFmt, &TVyrPageSetup::SetSource, &TVyrPageSetup::Source, psOverride);
    ExpectRoundTrip(pdSimplex, pdDuplexShortEdge, &TVyrPageSetup::SetDuplex, &TVyrPageSetup::Duplex,
                    pdSimplex);
    ExpectRoundTrip(pqHigh, pqCustom, &TVyrPageSetup::SetPrintQuality, &TVyrPageSetup::PrintQuality, pqHigh);
    ExpectRoundTrip(ttBitmap, ttDownLoadOutline, &TVyrPageSetup::SetTrueTypeOption,
                    &TVyrPageSetup::TrueTypeOption, ttBitmap);

    // A bin the list does not name is kept by number and sent back.
    TVyrPageSetup S;
    // Bin number 260 matches no source name, so the read gives psOverride and keeps 260 in
    // SourceNum.
    S.SetSource(psUpper);
    S.PimPrinterSetup()->SetSource(260);
    S.ReadFromAPS();
    EXPECT_EQ(S.Source(), psOverride);
    EXPECT_EQ(S.SourceNum(), 260);
    // The printer's bin is overwritten with 1 so the write must send SourceNum, 260, rather than
    // keep the printer's value.
    S.PimPrinterSetup()->SetSource(1);
    S.WriteToAPS();
    EXPECT_EQ(S.PimPrinterSetup()->Source(), 260);
    // With SourceNum 0 and Source still psOverride, the write sends 7 instead.
    S.SetSourceNum(0);
    S.WriteToAPS();
    EXPECT_EQ(S.PimPrinterSetup()->Source(), 7);

    // An unknown paper number leaves the size; a copy count of 0 leaves the printer's alone.
    S.SetSize(psA4);
    // 49 falls in the gap between 47 and 50 in the list above, so ReadFromAPS leaves the size at
    // psA4.
    S.PimPrinterSetup()->SetPaperSize(49);
    S.ReadFromAPS();
    EXPECT_EQ(S.Size(), psA4);
    TVyrPageSetup C;
    // ClearSettings empties the printer setup; a copy count of 0 is not written, so the copies
    // flag stays unset after the write.
    C.SetCopies(0);
    C.PimPrinterSetup()->ClearSettings();
    C.WriteToAPS();
    EXPECT_FALSE(C.PimPrinterSetup()->PrintSet(apsCopies));
    C.PimPrinterSetup()->SetCopies(5);
    // With Copies at 0 the read keeps 0 although the printer says 5; once Copies is 2, the read
    // takes the printer's 5.
    C.ReadFromAPS();
    EXPECT_EQ(C.Copies(), 0);
    C.SetCopies(2);
    C.ReadFromAPS();
    EXPECT_EQ(C.Copies(), 5);

    // The printer's resolution, per unit of the page.
    C.SetUnits(unitMiliMeters);
    // The office fake reports 600 pixels per inch, so in millimetres PixelsPerUnit is 600 / 25.4,
    // about 23.62, while PixelsPerInch stays 600.
    C.ReadFromAPS();
    EXPECT_DOUBLE_EQ(C.PixelsPerUnit(), 600 / 25.4);
    EXPECT_EQ(C.PixelsPerInch(), 600);
}

TEST_F(PageSetup, WithoutPrinterTheCurrentPaperIsLetter) {
    // With no printers the current paper falls back to Letter: paper number 1, length 11 in, and a
    // resolution of 300 per unit.
    TFakePrinterList None;
    TVyrPageSetup S;
    EXPECT_FALSE(S.AnyPrinters());
    // A write with nothing set still fills the printer setup with Letter.
    S.WriteToAPS();
    EXPECT_EQ(S.Size(), psLetter);
    EXPECT_EQ(S.PimPrinterSetup()->PaperSize(), 1);
    EXPECT_DOUBLE_EQ(S.PimPrinterSetup()->Length(), 11);
    TVyrPageSetup R;
    R.ReadFromAPS();
    EXPECT_EQ(R.Size(), psLetter);
    EXPECT_EQ(R.PixelsPerUnit(), 300);
}

// The printer setup always takes inches: 254 by 127 mm and 25.4 by 12.7 cm both arrive as length
// 10 and width 5. A5 writes its table size, 210 by 148 mm, divided by 25.4.
TEST_F(PageSetup, WithoutPrinterSizesInAnyUnitReachThePrinterSetupInInches) {
    TFakePrinterList None;
    const struct {
        TVyrUnits Units;
        TVyrPaperSize Size;
        double Height, Width;       // in Units
        double Length, WidthInches; // in the printer setup
        int PaperSize;
    } Cases[] = {
        {unitMiliMeters, psCustom, 254, 127, 10, 5, 256},
        {unitCentiMeters, psCustom, 25.4, 12.7, 10, 5, 256},
        {unitInches, psCustom, 10, 5, 10, 5, 256},
        {unitMiliMeters, psA5, 0, 0, 210 / 25.4, 148 / 25.4, 11},
    };
    for (const auto& C : Cases) {
        TVyrPageSetup S;
        S.SetUnits(C.Units);
        S.SetSize(C.Size);
        // Only a custom size takes an explicit height and width; a named size takes its numbers
        // from the table.
        if (C.Size == psCustom) {
            S.SetHeight(C.Height);
            S.SetWidth(C.Width);
        }
        S.WriteToAPS();
        EXPECT_EQ(S.PimPrinterSetup()->PaperSize(), C.PaperSize) << C.Units << " " << C.Size;
        EXPECT_NEAR(S.PimPrinterSetup()->Length(), C.Length, 1e-9) << C.Units << " " << C.Size;
        EXPECT_NEAR(S.PimPrinterSetup()->Width(), C.WidthInches, 1e-9) << C.Units << " " << C.Size;
    }
}

// Named sizes come from a table and are swapped for landscape. Legal landscape is 14 by 8.5 in,
// which becomes 14 × 25.4 = 355.6 by 8.5 × 25.4 = 215.9 after the switch to millimetres.
TEST_F(PageSetup, NamedSizesTakeTheTableInEitherOrientationAndCustomSizesStayAsTheyAre) {
    TFakePrinterList Printers(OfficeOnly());
    TVyrPageSetup S;
    S.SetOrientation(poLandscape);
    S.SetSize(psLegal);
    ExpectSize(S, 14, 8.5, "legal landscape");
    S.SetUnits(unitMiliMeters);
    ExpectSize(S, 355.6, 215.9, "legal landscape in mm");
    // Moving between named sizes keeps landscape: A3 becomes 420 wide by 297 high, and A2 comes
    // back as 594 by 420.
    S.SetSize(psA2);
    S.SetSize(psA3);
    ExpectSize(S, 420, 297, "A3 landscape");
    S.SetSize(psA2);
    ExpectSize(S, 594, 420, "A2 landscape again");
    S.SetSize(psEnv_12);
    // In landscape the #12 envelope is 11 by 4.5 in, shown here in millimetres.
    ExpectSize(S, 11 * 25.4, 4.5 * 25.4, "#12 envelope");
    // A custom size keeps its numbers at every switch.
    S.SetWidth(100);
    S.SetHeight(150);
    S.SetSize(psCustom);
    ExpectSize(S, 100, 150, "custom");
    EXPECT_TRUE(S.StoreHW());
    // A pass through psUseCurrent leaves the custom numbers alone.
    S.SetSize(psUseCurrent);
    S.SetSize(psCustom);
    ExpectSize(S, 100, 150, "custom again");

    // The printer holds Letter; an A4 page turned keeps A4.
    TVyrPageSetup A;
    // The office printer holds Letter, yet A4 stays 210 by 297 and turns to 297 by 210.
    A.SetUnits(unitMiliMeters);
    A.SetSize(psA4);
    ExpectSize(A, 210, 297, "A4");
    A.SetOrientation(poLandscape);
    ExpectSize(A, 297, 210, "A4 turned");
    A.SetOrientation(poPortrait);
    ExpectSize(A, 210, 297, "A4 turned back");
    // The printer's own paper follows the printer.
    A.SetSize(psUseCurrent);
    A.SetOrientation(poLandscape);
    ExpectSize(A, 279.4, 215.9, "the printer's Letter turned");
}

// Runs once with no owner and once owned by a page that is not reading, so the conversion does not
// depend on having a page.
TEST_F(PageSetup, UnitsConvertEveryLengthBothWaysUnlessAFormIsRead) {
    TFakePrinterList None;
    TCountingPage Page;
    for (TComponent* Owner : {static_cast<TComponent*>(nullptr), static_cast<TComponent*>(&Page)}) {
        TVyrPageSetup S;
        S.SetPage(Owner);
        S.SetSize(psCustom);
        S.SetWidth(8.5);
        S.SetHeight(11);
        S.SetLeftMargin(0.25);
        S.SetTopMargin(0.75);
        S.SetRightMargin(1);
        S.SetBottomMargin(1.25);
        // 600 per inch becomes 600 / 25.4 per millimetre, while PixelsPerInch stays 600.
        S.SetPixelsPerUnit(600);
        // 8.5 in becomes 215.9 mm and 1.25 in becomes 31.75 mm; 11 in is 27.94 cm. Converting back
        // to inches restores every length within 1e-9.
        S.SetUnits(unitMiliMeters);
        EXPECT_NEAR(S.Width(), 215.9, 1e-9);
        EXPECT_NEAR(S.BottomMargin(), 31.75, 1e-9);
        EXPECT_EQ(S.PixelsPerInch(), 600);
        S.SetUnits(unitCentiMeters);
        EXPECT_NEAR(S.Height(), 27.94, 1e-9);
        S.SetUnits(unitInches);
        EXPECT_NEAR(S.Width(), 8.5, 1e-9);
        EXPECT_NEAR(S.Height(), 11, 1e-9);
        EXPECT_NEAR(S.LeftMargin(), 0.25, 1e-9);
        EXPECT_NEAR(S.TopMargin(), 0.75, 1e-9);
        EXPECT_NEAR(S.RightMargin(), 1, 1e-9);
        EXPECT_NEAR(S.BottomMargin(), 1.25, 1e-9);
        EXPECT_NEAR(S.PixelsPerUnit(), 600, 1e-9);
    }
    // A form being read names its unit after or before its lengths, in that unit.
    Page.IncludeState(csReading | csLoading);
    TVyrPageSetup R;
    R.SetPage(&Page);
    R.SetUnits(unitMiliMeters);
    EXPECT_EQ(R.Units(), unitMiliMeters);
    EXPECT_EQ(R.Width(), 8.5);
    EXPECT_EQ(Page.Refreshes, 0);
}

// A change of units that would take a length past its limit is refused whole: nothing is converted,
// the unit stays.
TEST_F(PageSetup, AChangeOfUnitsThatWouldTakeALengthPastItsLimitChangesNothing) {
    TFakePrinterList None;
    // Puts all six lengths and the unit in one string, so even a partial conversion makes it
    // differ from the string taken before.
    const auto Lengths = [](const TVyrPageSetup& S) {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 unit %7")
            .arg(S.Width())
            .arg(S.Height())
            .arg(S.LeftMargin())
            .arg(S.TopMargin())
            .arg(S.RightMargin())
            .arg(S.BottomMargin())
            .arg(S.Units());
    };
    // Each length in turn is the one that would pass 10,000 millimetres. A margin that large needs
    // a larger paper first.
    const std::vector<void (TVyrPageSetup::*)(double)> Margins = {
        &TVyrPageSetup::SetLeftMargin, &TVyrPageSetup::SetTopMargin, &TVyrPageSetup::SetRightMargin,
        &TVyrPageSetup::SetBottomMargin};
    // Cases 0 and 1 make the width or height 400 in, which is 10160 mm. Cases 2 to 5 give one
    // margin 394 in, which is 10007.6 mm.
    for (size_t Which = 0; Which < 2 + Margins.size(); ++Which) {
        TVyrPageSetup S;
        S.SetSize(psCustom);
        S.SetWidth(800);
        S.SetHeight(800);
        // The margin is set while the paper is 800 in so it fits. The paper then shrinks to 300 or
        // 400, because a shrinking paper is accepted under its margins.
        if (Which >= 2) (S.*Margins[Which - 2])(394);
        S.SetWidth(Which == 0 ? 400 : 300);
        S.SetHeight(Which == 1 ? 400 : 300);
        const QString Before = Lengths(S);
        try {
            // Must throw EPropertyError with the range text; the string comparison below then
            // shows nothing was converted.
            S.SetUnits(unitMiliMeters);
            ADD_FAILURE() << "length " << Which
                          << " was converted past the limit: " << Lengths(S).toStdString();
        } catch (const EPropertyError& E) {
            EXPECT_TRUE(E.Message().endsWith(QStringLiteral(" is not within the range 0..10000")))
                << E.Message().toStdString();
        }
        EXPECT_EQ(Lengths(S), Before) << Which;
        // Centimetres take them.
        S.SetUnits(unitCentiMeters);
        EXPECT_EQ(S.Units(), unitCentiMeters);
    }
}

// Margins that leave nothing of the paper would make a run of empty pages. Growing one that far is
// refused; the paper may still change under them, and a margin that does not grow is taken, so that
// margins come down one at a time in any order.
TEST_F(PageSetup, AMarginIsRefusedWhenItGrowsUntilTheMarginsTakeThePaper) {
    TFakePrinterList None;
    TVyrPageSetup S;
    S.SetSize(psCustom);
    // Returns the exception message, or an empty string when the setter accepts the value.
    const auto Refusal = [&](void (TVyrPageSetup::*Set)(double), double Value) {
        try {
            (S.*Set)(Value);
        } catch (const EPropertyError& E) {
            return E.Message();
        }
        return QString();
    };
    // Each margin names itself, its value and what it leaves of the paper.
    const struct {
        void (TVyrPageSetup::*Set)(double);
        double Value;
        const char* Refused;
    } Grown[] = {
        {&TVyrPageSetup::SetTopMargin, 10.5,
         "TopMargin 10.5 is refused: with BottomMargin 0.5 the margins leave "
         "nothing of the paper's Height of 11 in to print on."},
        {&TVyrPageSetup::SetBottomMargin, 12,
         "BottomMargin 12 is refused: with TopMargin 0.5 the margins leave "
         "nothing of the paper's Height of 11 in to print on."},
        {&TVyrPageSetup::SetLeftMargin, 8,
         "LeftMargin 8 is refused: with RightMargin 0.5 the margins leave "
         "nothing of the paper's Width of 8.5 in to print on."},
        {&TVyrPageSetup::SetRightMargin, 8.25,
         "RightMargin 8.25 is refused: with LeftMargin 0.5 the margins "
         "leave nothing of the paper's Width of 8.5 in to print on."},
    };
    // Each grown margin plus its opposite 0.5 reaches or passes the paper: 10.5 + 0.5 = 11 equals
    // the height, so a total that equals the paper counts as leaving nothing. 8.25 + 0.5 = 8.75
    // passes the 8.5 width.
    for (const auto& G : Grown)
        EXPECT_EQ(Refusal(G.Set, G.Value), QLatin1String(G.Refused));
    // After the refusals all four margins still hold their starting 0.5.
    EXPECT_EQ(QStringLiteral("%1 %2 %3 %4")
                  .arg(S.LeftMargin())
                  .arg(S.TopMargin())
                  .arg(S.RightMargin())
                  .arg(S.BottomMargin()),
              QStringLiteral("0.5 0.5 0.5 0.5"));
    // 10.4 + 0.5 = 10.9 leaves 0.1 in of the 11 in height, so this margin is taken.
    EXPECT_EQ(Refusal(&TVyrPageSetup::SetTopMargin, 10.4), QString());
    EXPECT_NO_THROW(S.CheckMarginsFit(QStringLiteral("Page1")));
    // In millimetres the top margin is 10.4 × 25.4 = 264.16, the bottom is 12.7 and the height is
    // 279.4. A bottom of 16 would total 280.16, past the height.
    S.SetUnits(unitMiliMeters);
    EXPECT_EQ(
        Refusal(&TVyrPageSetup::SetBottomMargin, 16),
        QStringLiteral("BottomMargin 16 is refused: with TopMargin 264.16 the margins leave nothing of the "
                       "paper's Height of 279.4 mm to print on."));

    // A smaller paper under the margins is taken; the run's start tells what is left.
    S.SetHeight(200);
    try {
        S.CheckMarginsFit(QStringLiteral("Page1"));
        ADD_FAILURE() << "no room left passes";
    } catch (const EPropertyError& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("The margins of Page1 leave nothing of the paper's Height of 200 mm to "
                                 "print on: TopMargin 264.16, BottomMargin 12.7."));
    }
    // Either margin comes down first.
    EXPECT_EQ(Refusal(&TVyrPageSetup::SetBottomMargin, 5), QString());
    EXPECT_EQ(Refusal(&TVyrPageSetup::SetTopMargin, 210), QString());
    EXPECT_EQ(Refusal(&TVyrPageSetup::SetTopMargin, 10), QString());
    EXPECT_NO_THROW(S.CheckMarginsFit(QStringLiteral("Page1")));
    // Left and right margins are 12.7 mm each, 25.4 in all, which is more than a 20 mm width.
    S.SetWidth(20);
    EXPECT_THROW(S.CheckMarginsFit(QStringLiteral("Page1")), EPropertyError);

    // A form may name its margins before its paper: nothing is refused while it is read.
    TCountingPage Page;
    // While the page is reading, a top margin of 20 is taken although it is past the default 11 in
    // height. The later height of 40 leaves room, since 20 + 10 = 30.
    Page.IncludeState(csReading | csLoading);
    TVyrPageSetup R;
    R.SetPage(&Page);
    R.SetTopMargin(20);
    R.SetBottomMargin(10);
    R.SetHeight(40);
    EXPECT_EQ(R.TopMargin(), 20);
    EXPECT_NO_THROW(R.CheckMarginsFit(QStringLiteral("Page1")));
}

TEST_F(PageSetup, ADesignedPageIsRefreshedOnlyForChanges) {
    TFakePrinterList None;
    TCountingPage Page;
    TVyrPageSetup S;
    S.SetPage(&Page);
    S.SetLeftMargin(1);
    // The page is not designing yet, so the change sends no refresh.
    EXPECT_EQ(Page.Refreshes, 0); // not designed
    Page.SetDesigning(true);
    // While designing, setting LeftMargin to the 1 it already holds, together with these Color and
    // TrueType settings, sends no refresh.
    S.SetLeftMargin(1);
    S.SetColor(false);
    S.SetTrueTypeOption(ttBitmap);
    EXPECT_EQ(Page.Refreshes, 0);
    // Margin, size, orientation and units each change, and the page gets one refresh for each:
    // four in all.
    S.SetLeftMargin(2);
    S.SetSize(psA4);
    S.SetOrientation(poLandscape);
    S.SetUnits(unitCentiMeters);
    EXPECT_EQ(Page.Refreshes, 4);
    Page.IncludeState(csLoading);
    // Once the page is loading, a change of height sends no refresh.
    S.SetHeight(3);
    EXPECT_EQ(Page.Refreshes, 4);
}

TEST_F(PageSetup, MarginsGrowToTheUnprintableBorderOfNamedSizesOnly) {
    // Every office paper gets a 0.6 in left border.
    TFakePrinterList Printers(OfficeOnly(0.6));
    TVyrPageSetup S;
    S.SetSize(psLetter);
    // For Letter, CopySettings raises LeftMargin from 0.5 to the 0.6 border, while RightMargin
    // stays 0.5.
    S.CopySettings();
    EXPECT_NEAR(S.LeftPrint(), 0.6, 1e-9);
    EXPECT_NEAR(S.LeftMargin(), 0.6, 1e-9);
    EXPECT_EQ(S.RightMargin(), 0.5);
    TVyrPageSetup C;
    // A custom size survives a write and a read, and its left margin stays 0.5, not the border.
    C.SetSize(psCustom);
    C.WriteToAPS();
    C.ReadFromAPS();
    EXPECT_EQ(C.Size(), psCustom);
    EXPECT_EQ(C.LeftMargin(), 0.5);
}

TEST_F(PageSetup, AssignCopiesEverySettingAndCopiesStayInRange) {
    TFakePrinterList None;
    TCountingPage Page;
    TVyrPageSetup A;
    A.SetPage(&Page);
    A.SetUnits(unitMiliMeters);
    A.SetOrientation(poLandscape);
    A.SetSize(psCustom);
    A.SetSource(psOverride);
    A.SetSourceNum(300);
    A.SetDuplex(pdDuplexShortEdge);
    A.SetCopies(9999);
    A.SetHeight(100);
    A.SetWidth(200);
    A.SetPixelsPerUnit(12.5);
    A.SetPrintQuality(pqDraft);
    A.SetLeftMargin(1);
    A.SetTopMargin(2);
    A.SetBottomMargin(3);
    A.SetRightMargin(4);
    A.SetColor(false);
    A.SetRangeStart(2);
    A.SetRangeEnd(5);
    A.SetDestination(destFile);
    A.SetPreviewStream(psMemory);
    A.SetTrueTypeOption(ttSubDev);
    A.SetAdjustMargin(false);
    A.SetTextDriverCompatibility(true);
    A.SetDirectPrinter(true);
    A.SetCollatedCopies(false);
    A.SetFormName(QStringLiteral("Wide"));
    A.PreviewSettings()->SetModalPreview(mpModal);
    A.PreviewSettings()->SetPreviewOwner(poAppOwned);
    A.PreviewSettings()->SetFormStyle(pfsStayOnTop);
    A.PreviewSettings()->SetWindowState(wsNormal);
    A.PreviewSettings()->SetZoom(azWidth);

    TVyrPageSetup B;
    // Assign carries every property set above, including the owning page and the preview settings,
    // and sends the page no refresh.
    B.Assign(&A);
    EXPECT_EQ(B.Page(), &Page);
    EXPECT_EQ(B.Units(), unitMiliMeters);
    EXPECT_EQ(B.Orientation(), poLandscape);
    EXPECT_EQ(B.Size(), psCustom);
    EXPECT_TRUE(B.StoreHW());
    EXPECT_EQ(B.Source(), psOverride);
    EXPECT_EQ(B.SourceNum(), 300);
    EXPECT_EQ(B.Duplex(), pdDuplexShortEdge);
    EXPECT_EQ(B.Copies(), 9999);
    EXPECT_EQ(B.Height(), 100);
    EXPECT_EQ(B.Width(), 200);
    EXPECT_EQ(B.PixelsPerUnit(), 12.5);
    EXPECT_EQ(B.PrintQuality(), pqDraft);
    EXPECT_EQ(B.LeftMargin(), 1);
    EXPECT_EQ(B.TopMargin(), 2);
    EXPECT_EQ(B.BottomMargin(), 3);
    EXPECT_EQ(B.RightMargin(), 4);
    EXPECT_FALSE(B.Color());
    EXPECT_EQ(B.RangeStart(), 2);
    EXPECT_EQ(B.RangeEnd(), 5);
    EXPECT_EQ(B.Destination(), destFile);
    EXPECT_EQ(B.PreviewStream(), psMemory);
    EXPECT_EQ(B.TrueTypeOption(), ttSubDev);
    EXPECT_FALSE(B.AdjustMargin());
    EXPECT_TRUE(B.TextDriverCompatibility());
    EXPECT_TRUE(B.DirectPrinter());
    EXPECT_FALSE(B.CollatedCopies());
    EXPECT_EQ(B.FormName(), "Wide");
    EXPECT_EQ(B.PreviewSettings()->ModalPreview(), mpModal);
    EXPECT_EQ(B.PreviewSettings()->PreviewOwner(), poAppOwned);
    EXPECT_EQ(B.PreviewSettings()->FormStyle(), pfsStayOnTop);
    EXPECT_EQ(B.PreviewSettings()->WindowState(), wsNormal);
    EXPECT_EQ(B.PreviewSettings()->Zoom(), azWidth);
    EXPECT_EQ(Page.Refreshes, 0);

    // Copies outside 0 to 9999 raises ERangeError and keeps the old value.
    EXPECT_THROW(A.SetCopies(10000), ERangeError);
    EXPECT_THROW(A.SetCopies(-1), ERangeError);
    EXPECT_EQ(A.Copies(), 9999);
    TVyrPreviewSettings Other;
    // Assigning from a different class throws.
    EXPECT_THROW(B.Assign(&Other), Exception);
}

TEST_F(PageSetup, OnlyMarginsOtherThanAHalfAreStoredAndAStoredResolutionIsDropped) {
    TFakePrinterList None;
    TVyrPageSetup S;
    S.SetLeftMargin(0.25);
    TPropertyCollector Collector;
    // The collector sees the four margins and PixelsPerUnit, in that order. Only a margin other
    // than 0.5 has data, so only LeftMargin at 0.25 does.
    Collector.Collect(&S);
    ASSERT_EQ(Collector.Entries.size(), 5u);
    const char* Names[] = {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "PixelsPerUnit"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(Collector.Entries[i].Name, Names[i]);
        EXPECT_EQ(Collector.Entries[i].HasData, i == 0) << Names[i];
    }
    EXPECT_EQ(Collector.Entries[0].Value.toDouble(), 0.25);

    // A stored resolution of 72 is applied but dropped: R keeps 300, and RightMargin, which has no
    // data, reads 0.5.
    Collector.Entries[4].HasData = true;
    Collector.Entries[4].Value = 72.0;
    TVyrPageSetup R;
    Collector.Apply(&R);
    EXPECT_EQ(R.LeftMargin(), 0.25);
    EXPECT_EQ(R.RightMargin(), 0.5);
    EXPECT_EQ(R.PixelsPerUnit(), 300);
}

TEST_F(PageSetup, PublishedPropertiesComeInStreamOrderAndOnlyChangedOnesAreStored) {
    TFakePrinterList None;
    TVyrPageSetup S;
    // Lists published names in stream order; with StoredOnly it keeps only those IsStoredProp says
    // will be written.
    const auto Names = [](TPersistent* Object, bool StoredOnly) {
        QStringList Result;
        for (const TPropInfo* Info : GetPropList(Object)->Published())
            if (!StoredOnly || IsStoredProp(ErasedPointer(Object), *Info)) Result << Info->Name;
        return Result;
    };
    EXPECT_EQ(Names(&S, false).join(u' '),
              "Orientation Size Source SourceNum Duplex Copies Height Width PrintQuality TrueTypeOption "
              "LeftMargin RightMargin TopMargin BottomMargin Color Units RangeStart RangeEnd Destination "
              "AdjustMargin PreviewSettings TextDriverCompatibility DirectPrinter CollatedCopies FormName");
    // A fresh setup stores only Height, Width and PreviewSettings, and its preview settings store
    // nothing.
    EXPECT_EQ(Names(&S, true).join(u' '), "Height Width PreviewSettings");
    EXPECT_EQ(Names(S.PreviewSettings(), false).join(u' '),
              "ModalPreview PreviewOwner FormStyle WindowState Zoom");
    EXPECT_TRUE(Names(S.PreviewSettings(), true).isEmpty());

    // Properties are set by name: enums by their identifier, and a nested property by a dotted
    // path.
    SetPropValue(&S, QStringLiteral("Size"), QStringLiteral("psENV_DL"));
    SetPropValue(&S, QStringLiteral("Copies"), 0);
    SetPropValue(&S, QStringLiteral("LeftMargin"), 0.25);
    SetPropValue(&S, QStringLiteral("Units"), QStringLiteral("unitCentiMeters"));
    SetPropValue(&S, QStringLiteral("PreviewSettings.Zoom"), QStringLiteral("azPage"));
    SetPropValue(&S, QStringLiteral("CollatedCopies"), false);
    EXPECT_EQ(S.Size(), psENV_DL);
    EXPECT_EQ(S.Copies(), 0);
    EXPECT_EQ(S.PreviewSettings()->Zoom(), azPage);
    // Each property that moved off its default joins the stored list. LeftMargin stays out, since
    // margins go through the separate entries the collector test checks.
    EXPECT_EQ(Names(&S, true).join(u' '), "Size Copies Height Width Units PreviewSettings CollatedCopies");
    EXPECT_EQ(Names(S.PreviewSettings(), true).join(u' '), "Zoom");
    // Copies of 10000 is out of range, and psA9 is not a size name; both throw.
    EXPECT_THROW(SetPropValue(&S, QStringLiteral("Copies"), 10000), EPropertyError);
    EXPECT_THROW(SetPropValue(&S, QStringLiteral("Size"), QStringLiteral("psA9")), Exception);
}
