// The page's generation passes: what a pass prepares before its first record and releases after
// the last.
#include "host/forms.h"
#include "host/mathutil.h"
#include "output/PimOut.h"
#include "output/PimSetup.h"
#include "report/PimDS.h"
#include "report/PimPage.h"
#include "report/VyrRtf.h"
#include "report/VyrVar.h"

#include <QVarLengthArray>
#include <algorithm>

namespace {

// True only for database and total variables, the ones that read the data set. InitReport starts
// these after DataStart has placed the data on its first record, and every other variable before
// it.
bool StartsWithData(const TVyrVar* Var) {
    return dynamic_cast<const TVyrDBVar*>(Var) || dynamic_cast<const TVyrTotalvar*>(Var);
}

} // namespace

// Returns true when the pass should go on to its records. It returns false when DataStart failed,
// when starting the data variables marked the generation failed, when FNoDataQuit meets an empty
// data set, or when OnNoData raised an Exception and a report is there to keep it. In each of
// these cases except the FNoDataQuit one, FGenerationFailed is set.
bool TVyrPage::InitReport() {
    // Left set by the previous run, it would keep this run's variables from running before the
    // data has even started.
    FDataIsFinished = false;
    // Failure flags from the previous run are cleared here; Run and UnInitReport read them
    // afterwards.
    FStatusMuted = false;
    FGenerationFailed = false;
    FRtf.reset();
    // Rich text output is continuous: CheckHeight never breaks a page, and FyPos is not advanced
    // by printed bands.
    FContinuous = FOutputType == otRichText;
    if (FContinuous) {
        // An empty file name falls back to a default name.
        FRtf = std::make_unique<TVyrRtfFile>(FRtfFile.isEmpty() ? QStringLiteral("PimRtf.rtf") : FRtfFile);
        FRtf->SetPageSetup(FPageSetup.get());
    }
    FPrintDataList.clear();
    FPrintList.clear();
    FUpdateBandLevelList.clear();
    // Flags a failed run left behind would silence the sections of this one.
    FGroupPageState = 0;
    if (FBands)
        for (TVyrBand* B : *FBands) B->SetContinued(false);
    // -1 means no group is open; PrintNewPageRepeats treats any level outside 0..group count-1 as
    // no group.
    FAtGroupLevel = -1;
    FLastPagePos = 0;
    FFirstNewPage = true;
    FAbortPrinting = false;
    // Bands are ordered before the lists are built, because MakeBandList lists a band's companions
    // in FBands order.
    OrderBands();
    FPageSetup->SetUnits(unitInches);
    // The band lists are built once and kept across passes. UnInitReport clears FHasLists, so the
    // next run builds them again.
    if (!FHasLists) {
        MakeList();
        FHasLists = true;
    }
    // FPFHeight sums the visible page footer bands. For example, bands of 40 and 20 give 60, the
    // room CheckHeight keeps free at the bottom of each page.
    FPFHeight = 0;
    if (const TVyrBandList* Foot = ListOf(FPageFoot))
        for (TVyrBand* B : *Foot)
            if (B->Visible()) FPFHeight += B->Height();
    Position(0, 0);

    // Levels are numbered 0, 1, 2… in the order of FLevels.
    if (FLevels) {
        int i = 0;
        for (TVyrLevel* Level : *FLevels)
            Level->SetLevel(i++);
    }
    // Runs over a copy of the variable list. A variable is set running only while data remains,
    // but it is initialized either way.
    auto StartVars = [this](bool WithData) {
        if (!FVars) return;
        const std::vector<TVyrVar*> Vars = *FVars;
        for (TVyrVar* Var : Vars) {
            if (StartsWithData(Var) != WithData) continue;
            if (!FDataIsFinished) Var->SetRunning(true);
            Var->Initialize();
        }
    };
    // The order matters: plain variables start first, DataStart then positions the data, and then
    // the data variables start so that they see the first record.
    StartVars(false);
    DataStart();
    // A run whose data cannot be read fails: no document, and Run raises why.
    auto Failed = [this] {
        FPrinting = false;
        FGenerationFailed = true;
        return false;
    };
    if (FDataStartFailed) return Failed();
    StartVars(true);
    // GenerationFailed can have been set while the data variables started. Such a pass prints
    // nothing either.
    if (GenerationFailed()) return Failed();

    if (!FDataIsFinished) return true;
    bool Result = true;
    // With FNoDataQuit an empty data set ends the run with false, but OnNoData is still called.
    if (FNoDataQuit) {
        FPrinting = false;
        Result = false;
    }
    if (OnNoData) {
        try {
            OnNoData(this);
        } catch (const Exception&) {
            // The run stops here; its report raises the error once the pass has ended.
            FPrinting = false;
            FGenerationFailed = true;
            // Without a report there is nowhere to keep the failure, so it goes straight to the
            // caller.
            if (!FReport) throw;
            FReport->KeepFailure(std::current_exception());
            return false;
        }
    }
    return Result;
}

// Closes a run in this order: the data finish, the variables stop, the band lists are dropped, the
// data sources close, and last the rich text file is aborted or closed.
void TVyrPage::UnInitReport() {
    DataFinish();
    if (FVars) {
        const std::vector<TVyrVar*> Vars = *FVars;
        for (TVyrVar* Var : Vars)
            Var->SetRunning(false);
    }
    FPageList.clear();
    FMainList.clear();
    FHasLists = false;
    // Moved out first, so that FRtf is already empty if Abort or Close throws, and the file object
    // is freed at the end of this scope either way.
    std::unique_ptr<TVyrRtfFile> Rtf = std::move(FRtf);
    if (FCloseDataSources) FDataSourceManager->CloseDataSources();
    // A failed run writes no file, as it prints no document. Closed here rather than by freeing, so
    // that a file that cannot be written is reported.
    if (Rtf && GenerationFailed())
        Rtf->Abort();
    else if (Rtf)
        Rtf->Close();
}

namespace {

// Sets a section flag for as long as the section prints, also when it ends by an exception.
class TSection {
public:
    // The flag is set with OR on entry and cleared with AND of its complement on leaving, whether
    // the scope ends normally or by an exception.
    TSection(TVyrGroupPageState& State, TVyrGroupPageState Flag) : FState(State), FFlag(Flag) { FState |= Flag; }
    ~TSection() { FState &= static_cast<TVyrGroupPageState>(~FFlag); }
    TSection(const TSection&) = delete;
    TSection& operator=(const TSection&) = delete;

private:
    TVyrGroupPageState& FState;
    TVyrGroupPageState FFlag;
};

// Sub bands, sub data bands and data head bands are listed under the band their Band() names, not
// as lists of their own in the main order.
bool IsAttachedKind(const TVyrBand* Band) {
    return dynamic_cast<const TVyrSubBand*>(Band) || dynamic_cast<const TVyrSubDataBand*>(Band) ||
           dynamic_cast<const TVyrDataHeadBand*>(Band);
}

TVyrLevel* BandLevel(const TVyrBand* Band) {
    return Band ? Band->UpdateLevel() : nullptr;
}

} // namespace

// Builds one list in FPageList for each band reachable from the main bands and the overlays.
// FMainList receives the main bands in print order: head, page head, group headers in group order,
// detail, group footers in the same order, page foot, foot. Null entries are dropped from
// FMainList only after listing, since MakeBandList ignores null.
void TVyrPage::MakeList() {
    FPageList.clear();
    FMainList.clear();
    std::vector<TVyrBand*> Main;
    Main.push_back(FHead);
    Main.push_back(FPageHead);
    if (FGroups)
        for (TVyrGroup* G : *FGroups) Main.push_back(G->Header());
    Main.push_back(FDetail);
    if (FGroups)
        for (TVyrGroup* G : *FGroups) Main.push_back(G->Footer());
    Main.push_back(FPageFoot);
    Main.push_back(FFoot);
    for (TVyrBand* B : Main) MakeBandList(B);
    FOverLayList.clear();
    // Overlays are taken from all bands, whatever they are attached to.
    if (FBands)
        for (TVyrBand* B : *FBands)
            if (dynamic_cast<TVyrOverlayBand*>(B)) FOverLayList.push_back(B);
    for (TVyrBand* B : FOverLayList) MakeBandList(B);
    // A layout missing a main band or a group band prints without it.
    for (TVyrBand* B : Main)
        if (B) FMainList.push_back(B);
}

// Creates Band's list, then recursively the lists of its companions. FListing holds only the chain
// of bands being listed at the moment, so a band met again on another branch gets a new list, and
// its ListPos then points to that newer list.
void TVyrPage::MakeBandList(TVyrBand* Band) {
    // Bands attached to each other in a circle would be listed for ever; each is listed once.
    if (!Band || std::find(FListing.begin(), FListing.end(), Band) != FListing.end()) return;
    FListing.push_back(Band);
    auto List = std::make_unique<std::vector<TVyrBand*>>();
    std::vector<TVyrBand*>* Members = List.get();
    FPageList.push_back(std::move(List));
    // The position is the index of the new list; companions listed later get higher positions.
    Band->SetListPos(static_cast<int>(FPageList.size()) - 1);
    if (FBands)
        for (TVyrBand* B : *FBands)
            if (B == Band || (IsAttachedKind(B) && B->Band() == Band)) Members->push_back(B);
    // A band missing from FBands still heads its own list.
    if (std::find(Members->begin(), Members->end(), Band) == Members->end()) Members->insert(Members->begin(), Band);
    const std::vector<TVyrBand*> Copy = *Members;
    for (TVyrBand* B : Copy)
        if (B != Band) MakeBandList(B);
    FListing.pop_back();
}

// Returns the list at the band's ListPos only when that list really holds the band. A position of
// -1, one past the end, or one left from an older build gives null, and such a band prints
// nothing.
const std::vector<TVyrBand*>* TVyrPage::ListOf(const TVyrBand* Band) const {
    if (!Band) return nullptr;
    const int Pos = Band->ListPos();
    if (Pos < 0 || Pos >= static_cast<int>(FPageList.size())) return nullptr;
    const std::vector<TVyrBand*>* List = FPageList[Pos].get();
    return std::find(List->begin(), List->end(), Band) != List->end() ? List : nullptr;
}

// While the report header prints, no page footer is printed (PrintPageFoot returns), so none is
// reserved.
int TVyrPage::GetPageFootHeight() const {
    return (FGroupPageState & gpsPrintHead) ? 0 : FPFHeight;
}

// Adds the band's own print height to the full list heights of its companions. For example, a
// detail of 30 whose sub band's list measures 20 gives 50.
int TVyrPage::GetBandListHeight(TVyrBand* Band) {
    const std::vector<TVyrBand*>* List = ListOf(Band);
    if (!List) return 0;
    int h = 0;
    for (TVyrBand* B : *List) h += B == Band ? B->GetPrintHeight() : GetBandListHeight(B);
    return h;
}

// Restore=false saves each band's NewPage into SaveNewPage and clears it; Restore=true puts the
// saved value back. It walks the companions' lists as well, so the whole header list prints
// without page breaks of its own.
void TVyrPage::BandListSaveNewPage(TVyrBand* Band, bool Restore) {
    const std::vector<TVyrBand*>* List = ListOf(Band);
    if (!List) return;
    for (TVyrBand* B : *List) {
        if (B != Band) {
            BandListSaveNewPage(B, Restore);
            continue;
        }
        if (Restore)
            B->SetNewPage(B->SaveNewPage());
        else {
            B->SetSaveNewPage(B->NewPage());
            B->SetNewPage(false);
        }
    }
}

// The level stays on the pending list until removed. NewPage reverses the pending levels before
// the page foot and updates them again afterwards. RemoveUpdateLevel takes off only the first
// match, so each push needs its own removal.
void TVyrPage::AddUpdateBand(TVyrBand* Band) {
    TVyrLevel* Level = BandLevel(Band);
    FUpdateBandLevelList.push_back(Level);
    UpdateDataLevel(Level);
}

void TVyrPage::RemoveUpdateLevel(TVyrLevel* Level) {
    auto It = std::find(FUpdateBandLevelList.begin(), FUpdateBandLevelList.end(), Level);
    if (It != FUpdateBandLevelList.end()) FUpdateBandLevelList.erase(It);
}

void TVyrPage::UpdateTotalsAt(TVyrLevel* Level) {
    StepTotals(Level, &TVyrTotalvar::UpdateAtlevel);
}

// Prints everything before the first record: the report header, the opening overlays, the border,
// the page header and every group header from level 0. It then marks the detail as printing and
// leaves Process to print the records.
void TVyrPage::StartReport() {
    FFirstBorder = true;
    FPrintedHead = false;
    UpdateStatus(ssGenerating);
    // The detail level is updated only while records remain. It stays updated through the header
    // and the group heads and is reversed at the end of StartReport.
    if (!FDataIsFinished) UpdateDataLevel(BandLevel(FDetail));
    if (FHead) {
        // The header runs with gpsPrintHead set, so that page footers and overlays stay off the
        // header page and any band that prints sets FPrintedHead.
        TSection S(FGroupPageState, gpsPrintHead);
        PrintBandList(FHead, false);
    }
    if (FPrintedHead) {
        // The report header had a page of its own.
        if (GetPrintOk()) ++FPagesPrinted;
        ++FPgNum;
        GetPrintOk();
        if (!FAbortPrinting) ++FPageNumber;
        // Rich text breaks no other page: the header's is the last the run counts.
        if (FOutputType == otRichText) FPageCount = FPageNumber;
        Position(0, 0);
        // A header page outside the range was never output: the next page takes the open sheet.
        if (!FAbortPrinting && FOutputType == otNormal && GetPrintOk() && FPrintTo && FPagesPrinted > 0)
            FPrintTo->NewPage();
        UpdateStatus(ssGenerating);
    }
    if (FAbortPrinting) return;
    // While FFirstNewPage is true, a band with NewPage set does not break the page, so the first
    // body page is not left empty.
    FFirstNewPage = true;
    PrintOverLays(true);
    PrintBorder();
    if (FPageHead) {
        TSection S(FGroupPageState, gpsPrintPageHead);
        PrintBandList(FPageHead, false);
    }
    // NewPage does nothing until FyPos passes this mark, so a page holding only its header never
    // breaks again.
    FLastPagePos = FyPos;
    PrintGroupHeads(0);
    ReverseUpdateDataLevel(BandLevel(FDetail));
    FGroupPageState |= gpsPrintDetail;
    // The first Process call skips the group-break check, because the group heads for the first
    // record were just printed.
    FFirstTime = true;
    FPrinting = true;
    FInProcess = false;
}

// Prints one record per call. FInProcess makes a nested call return at once, which can happen
// through the event loop that DataSkip runs. An Exception is kept by the report; any other
// exception is raised again once the flags show the generation ended.
void TVyrPage::Process() {
    if (FInProcess) return;
    FInProcess = true;
    try {
        TVyrLevel* DetailLevel = BandLevel(FDetail);
        if (FFirstTime)
            FFirstTime = false;
        else {
            // Groups are tested for a break with the detail level updated, and the first broken
            // group wins. With groups 0..2 and group 1 broken, footers 2 and 1 print and then
            // headers 1 and 2.
            UpdateDataLevel(DetailLevel);
            int L = -1;
            if (FGroups)
                for (int i = 0; i < static_cast<int>(FGroups->size()); ++i)
                    if ((*FGroups)[i]->CheckBroken()) {
                        L = i;
                        break;
                    }
            ReverseUpdateDataLevel(DetailLevel);
            if (L != -1) {
                PrintGroupFeet(L);
                // The detail level is pending while the new heads print, so a page break inside
                // them reverses and updates it too.
                AddUpdateBand(FDetail);
                PrintGroupHeads(L);
                RemoveUpdateLevel(DetailLevel);
                ReverseUpdateDataLevel(DetailLevel);
            }
        }
        if (!FDataIsFinished) {
            if (!FPrintTo) UpdateStatus(ssGenerating);
            if (FDetail) PrintBandList(FDetail, false);
            if (!FAbortPrinting) DataSkip();
        }
        // Process returns with FPrinting false once the data has ended or printing was aborted;
        // that is the caller's signal to stop.
        FPrinting = !(FDataIsFinished || FAbortPrinting);
        FInProcess = false;
    } catch (const Exception&) {
        // Generation ends here; the run reports the error once, after the pass.
        FInProcess = false;
        FPrinting = false;
        FAbortPrinting = true;
        FGenerationFailed = true;
        if (!FReport) throw;
        FReport->KeepFailure(std::current_exception());
    } catch (...) {
        FInProcess = false;
        FPrinting = false;
        FAbortPrinting = true;
        FGenerationFailed = true;
        throw;
    }
}

void TVyrPage::PrintGroupFeet(int GroupLevel) {
    if (!FGroups) return;
    TSection S(FGroupPageState, gpsPrintGroupFoot);
    // Runs from the innermost group outwards. After each footer FAtGroupLevel becomes i-1, so
    // printing from level 0 leaves it at -1.
    for (int i = static_cast<int>(FGroups->size()) - 1; i >= GroupLevel; --i) {
        if (TVyrBand* Footer = (*FGroups)[i]->Footer()) PrintBandList(Footer, false);
        FAtGroupLevel = i - 1;
    }
}

void TVyrPage::PrintGroupHeads(int GroupLevel) {
    if (!FGroups) return;
    TSection S(FGroupPageState, gpsPrintGroupHead);
    for (int i = GroupLevel; i < static_cast<int>(FGroups->size()); ++i) {
        // Set before the header prints, so that a page break inside it repeats the headers up to
        // and including this one.
        FAtGroupLevel = i;
        TVyrBand* Header = (*FGroups)[i]->Header();
        if (!Header) continue;
        // Headers below the broken level have their NewPage suppressed unless FGroupPageBreaks is
        // set, so a break at level 1 breaks the page at most for header 1. The NewPage flags are
        // put back on an exception too.
        const bool Quiet = !FGroupPageBreaks && i != GroupLevel;
        if (Quiet) BandListSaveNewPage(Header, false);
        try {
            PrintBandList(Header, false);
        } catch (...) {
            if (Quiet) BandListSaveNewPage(Header, true);
            throw;
        }
        if (Quiet) BandListSaveNewPage(Header, true);
    }
}

void TVyrPage::EndReport() {
    // The detail flag is cleared even when printing was aborted, so repeats after this point no
    // longer include the detail.
    FGroupPageState &= static_cast<TVyrGroupPageState>(~gpsPrintDetail);
    if (FAbortPrinting) return;
    PrintGroupFeet(0);
    if (FFoot) {
        TSection S(FGroupPageState, gpsPrintFoot);
        PrintBandList(FFoot, false);
    }
    if (!FOmitLastPgFt) PrintPageFoot();
    PrintOverLays(false);
}

// FPrintList is the stack of band lists being printed, innermost last; TPop pops it on every exit,
// exceptions included. A sub data band runs its own data loop over its list. Any other band's list
// is copied, and each member prints: the band itself directly, each companion through its own
// list.
void TVyrPage::PrintBandList(TVyrBand* Band, bool PageFootBand) {
    const std::vector<TVyrBand*>* Found = ListOf(Band);
    if (!Found) return;
    FPrintList.push_back(Band);
    struct TPop {
        std::vector<TVyrBand*>& Stack;
        ~TPop() { Stack.pop_back(); }
    } Pop{FPrintList};
    TVyrLevel* Level = BandLevel(Band);
    auto PrintOwn = [&](bool CheckFirst) {
        if (CheckFirst) {
            // A page footer list never breaks a page or checks height; every other band either
            // forces a page break or checks its height first.
            if (Band->NewPage() && !FFirstNewPage)
                NewPage();
            else
                CheckBandHeight(Band);
        }
        PrintBand(Band, PageFootBand);
    };
    if (Band->Kind() == TVyrBand::bkSubData) {
        auto* Sub = static_cast<TVyrSubDataBand*>(Band);
        // FPrintDataList marks the sub data loops in progress; PrintRepeats repeats only those.
        FPrintDataList.push_back(Sub);
        SubDataLoop(Sub, TVyrBandList(*Found), false, PageFootBand);
        Sub->DataFinish();
        auto It = std::find(FPrintDataList.begin(), FPrintDataList.end(), Sub);
        if (It != FPrintDataList.end()) FPrintDataList.erase(It);
        return;
    }
    // A copy, as printing may change the lists; a band's few companions are copied without allocating.
    const QVarLengthArray<TVyrBand*, 16> List(Found->begin(), Found->end());
    const bool IsSub = Band->Kind() == TVyrBand::bkSub;
    // Sub bands share their owner's level, so only other bands register and settle a level of
    // their own.
    if (!IsSub) AddUpdateBand(Band);
    for (TVyrBand* B : List) {
        if (B == Band)
            PrintOwn(!PageFootBand);
        else
            PrintBandList(B, PageFootBand);
    }
    if (!IsSub) {
        // Once the whole list has printed, the totals at its level are reset and updated.
        ResetTotalLevel(Level);
        UpdateTotalsAt(Level);
    }
}

void TVyrPage::CheckBandHeight(TVyrBand* Band) {
    // Overlays never cause a page break, and a band of zero height needs no check.
    if (Band->Kind() == TVyrBand::bkOverlay) return;
    const int nH = Band->GetPrintHeight();
    if (nH > 0) CheckHeight(nH);
}

// Breaks the page when the band would reach the page foot. For example, with FyPos 900, a page
// foot of 60, page height 1000 and top margin 96, a height of 100 gives 1060 < 1096, so no break;
// 140 gives 1100, so a break. The sum is 64-bit because nH can be as large as INT32_MAX.
void TVyrPage::CheckHeight(int nH) {
    if (FContinuous) return;
    const int64_t Bottom = int64_t(FyPos) + nH + GetPageFootHeight();
    if (Bottom >= int64_t(getpageheight()) + TopMarginPixels()) NewPage();
}

int TVyrPage::TopMarginPixels() const {
    // The top margin is in inches (InitReport sets the units), so 96 ppi and 0.5 inch give 48
    // pixels.
    return static_cast<int>(Round(getppi() * FPageSetup->TopMargin()));
}

namespace {

// The room a band asks for below the print position: its reserve and its own height, summed wide,
// since a reserve may be as large as an int holds.
int ReservedHeight(const TVyrBand* Band) {
    // For example, a reserve of 200 and a height of 50 ask for 250; the sum is clamped to
    // INT32_MAX.
    const int64_t Sum = int64_t(Band->ReserveSpace()->Reserve()) + Band->Height();
    return int(std::min<int64_t>(Sum, INT32_MAX));
}

} // namespace

// Prints a band only when its GetPrintOk holds. A fixed band, or any band in a page footer, prints
// in one go after its reserve check. A stretching band is measured, checked and then printed in
// pieces across pages. The level is taken off the pending list before printing and again at the
// end, which also covers bands that do not print.
void TVyrPage::PrintBand(TVyrBand* Band, bool PageFootBand) {
    TVyrLevel* Level = BandLevel(Band);
    const bool Overlay = Band->Kind() == TVyrBand::bkOverlay;
    if (Band->GetPrintOk()) {
        if (FGroupPageState & gpsPrintHead) FPrintedHead = true;
        if (FFirstBorder) PrintBorder();
        if (Band != FPageHead && FOutputType != otRichText) FFirstNewPage = false;
        const int PH = getpageheight();
        const int TM = TopMarginPixels();
        if (!Band->Stretch() || PageFootBand) {
            if (!Overlay && !PageFootBand) CheckHeight(ReservedHeight(Band));
            RemoveUpdateLevel(Level);
            if (FOutputType == otRichText) {
                Band->PrintRtf(this, FRtf.get());
                if (Band != FPageHead) FFirstNewPage = false;
            } else
                Band->Print(this);
            if (!FContinuous) FyPos += Band->Height();
        } else {
            Band->StartPrint();
            if (!Overlay && !FContinuous) {
                // Space is a whole page for KeepTogether, otherwise what is left above the page
                // foot. With PH 1000, TM 48, a foot of 60 and FyPos 500 that is 487.
                const int Space = Band->KeepTogether() ? PH : PH + TM - GetPageFootHeight() - FyPos - 1;
                const int h = Band->SpendHeight(this, Space);
                // Whichever is larger decides the break: with a measured 300 and a reserve of 250,
                // 300 is checked.
                CheckHeight(std::max(h, ReservedHeight(Band)));
            }
            RemoveUpdateLevel(Level);
            if (Overlay && !FContinuous)
                PrintOverlayPiece(Band, PH + TM);
            else
                PrintPieces(Band, PH, TM);
            Band->FinishedPrint();
        }
    }
    RemoveUpdateLevel(Level);
}

void TVyrPage::PrintPieces(TVyrBand* Band, int PH, int TM) {
    // Each turn first breaks the page if FyPos already stands at the page foot, then prints as
    // much as Space allows. In continuous output Space is -1.
    do {
        CheckHeight(0);
        const int Space = FContinuous ? -1 : PH + TM - GetPageFootHeight() - FyPos;
        // A page with no body could never take a piece: the band ends unprinted.
        if (!FContinuous && Space <= 0 && FyPos <= FLastPagePos) break;
        if (FOutputType == otRichText) {
            Band->PrintRtf(this, FRtf.get());
            if (Band != FPageHead) FFirstNewPage = false;
        } else {
            const int h = Band->PrintHeight(this, Space);
            if (!FContinuous) FyPos += h;
        }
    } while (!Band->EndPrint());
}

void TVyrPage::PrintOverlayPiece(TVyrBand* Band, int PageBottom) {
    // No page breaks while overlays print, so a piece that does not fit could never go on: an
    // overlay prints once a page, and what lies below the page's bottom is cut off.
    const int Space = PageBottom - FyPos;
    // Nothing prints once FyPos is at or below the bottom of the page.
    if (Space > 0) FyPos += Band->PrintHeight(this, Space);
}

void TVyrPage::NewPage() {
    // No break while nothing has printed since the page top, nor while overlays print.
    if (FyPos <= FLastPagePos || (FGroupPageState & gpsPrintOverLays)) return;
    if (OnBeforeNewPage) {
        bool DoNewPage = true;
        const int Noted = FyPos;
        OnBeforeNewPage(this, DoNewPage);
        // A refusal from OnBeforeNewPage counts only when the handler also moved FyPos up. With
        // FyPos noted at 1000, false plus FyPos 800 skips the break; false with FyPos left at 1000
        // breaks anyway.
        if (!DoNewPage && FyPos < Noted) return;
    }
    // Pending levels are reversed newest first for the page foot and updated again oldest first
    // for the new page.
    for (auto It = FUpdateBandLevelList.rbegin(); It != FUpdateBandLevelList.rend(); ++It) ReverseUpdateDataLevel(*It);
    PrintPageFoot();
    PrintOverLays(false);
    if (GetPrintOk()) ++FPagesPrinted;
    ++FPgNum;
    GetPrintOk();
    if (!FAbortPrinting) ++FPageNumber;
    Position(0, 0);
    for (TVyrLevel* Level : FUpdateBandLevelList) UpdateDataLevel(Level);
    if (GetPrintOk()) {
        // The sheet changes only when GetPrintOk holds, an earlier page printed, the output is not
        // rich text and there is an output target.
        if (FPagesPrinted > 0 && FOutputType != otRichText && FPrintTo) {
            FPrintTo->EndPage();
            try {
                FPrintTo->PimPrinterSetup()->ClearSettings();
                if (OnNewPage) {
                    OnNewPage(dynamic_cast<TVyrGrouppage*>(this), FPrintTo, FPageNumber);
                    // After OnNewPage the page setup is loaded again and handed to the printer
                    // setup, so the handler's changes apply from this page on.
                    FPageSetup->LoadSettings();
                    FPageSetup->GetPimPrinterSetup(FPrintTo->PimPrinterSetup());
                    FPrintTo->PimPrinterSetup()->SetData();
                }
            } catch (...) {
                // The handler's page setup may be half applied; the page starts regardless, and
                // the application hears of the failure as it does of every other event's.
                Application()->HandleException(this);
            }
            FPrintTo->StartPage();
            FPrintTo->SetLoadPercent(FPercentDone);
        }
        PrintOverLays(true);
        PrintBorder();
    }
    UpdateStatus(ssGenerating);
    // The page header and repeats are skipped while the page header itself prints. The page header
    // is also left out while the report header prints.
    if (!(FGroupPageState & gpsPrintPageHead)) {
        if (!(FGroupPageState & gpsPrintHead) && FPageHead) {
            TSection S(FGroupPageState, gpsPrintPageHead);
            PrintBandList(FPageHead, false);
        }
        PrintNewPageRepeats();
    }
    FLastPagePos = FyPos;
}

void TVyrPage::PrintPageFoot() {
    // Not while the report header prints, and not from inside another page foot.
    if (FGroupPageState & (gpsPrintHead | gpsPrintPageFoot)) return;
    TSection S(FGroupPageState, gpsPrintPageFoot);
    TVyrLevel* Level = BandLevel(FPageFoot);
    StepTotals(Level, &TVyrTotalvar::ResetMarkedLevel);
    UpdateDataLevel(Level);
    if (const std::vector<TVyrBand*>* Found = ListOf(FPageFoot)) {
        const QVarLengthArray<TVyrBand*, 16> List(Found->begin(), Found->end());
        int Sum = 0;
        for (TVyrBand* B : List) {
            // Each footer band is placed up from the bottom. With page height 1000 and FPFHeight
            // 60 from bands of 40 and 20, they go to 940 and 980. Invisible bands do not move the
            // next one.
            Position(0, getpageheight() + Sum - FPFHeight);
            if (FOutputType == otRichText)
                B->PrintRtf(this, FRtf.get());
            else
                B->Print(this);
            if (B->Visible()) Sum += B->Height();
        }
    }
    ResetTotalLevel(Level);
    UpdateTotalsAt(Level);
}

void TVyrPage::PrintOverLays(bool First) {
    // The report header's page gets no overlays. The gpsPrintOverLays flag also blocks NewPage
    // while they print.
    if (FGroupPageState & gpsPrintHead) return;
    TSection S(FGroupPageState, gpsPrintOverLays);
    const std::vector<TVyrBand*> Overlays = FOverLayList;
    for (TVyrBand* B : Overlays) {
        auto* O = static_cast<TVyrOverlayBand*>(B);
        // With UseMargins the offsets go through Position; otherwise they are set as raw print
        // coordinates. Either way the position returns to 0,0 afterwards.
        if (O->UseMargins())
            Position(O->LeftOffset(), O->TopOffset());
        else {
            FxPos = O->LeftOffset();
            FyPos = O->TopOffset();
        }
        // First selects the overlays that open a page against those that close it.
        if (First == O->First()) PrintBandList(O, false);
        Position(0, 0);
    }
}

void TVyrPage::PrintBorder() {
    // Cleared even when no border is drawn, so PrintBand asks for the first border only once.
    FFirstBorder = false;
    if (FBorderType != btSingle || FOutputType == otRichText) return;
    TPimCanvas* C = GetCanvas();
    if (!C || !GetPrintOk()) return;
    const int Left = static_cast<int>(Round(getppi() * FPageSetup->LeftMargin()));
    const int Top = TopMarginPixels();
    VyrDrawBorder(C, Rect(Left, Top, Left + getpagewidth() - 1, Top + getpageheight()), btSingle, false);
}

void TVyrPage::PrintNewPageRepeats() {
    // Repeats do not nest. While they print, every band is marked continued, and the destructor
    // clears the mark on all of them again.
    if (FGroupPageState & gpsPrintRepeats) return;
    TSection S(FGroupPageState, gpsPrintRepeats);
    // Continued bands print only when they repeat; the mark holds only while the repeats print.
    struct TContinued {
        const std::vector<TVyrBand*>* Bands;
        void Mark(bool Value) const {
            if (Bands)
                for (TVyrBand* B : *Bands) B->SetContinued(Value);
        }
        ~TContinued() { Mark(false); }
    } Continued{FBands.get()};
    Continued.Mark(true);
    if (FGroupPageState & gpsPrintHead) PrintRepeats(FHead);
    const int GroupCount = FGroups ? static_cast<int>(FGroups->size()) : 0;
    const bool InGroup = FAtGroupLevel >= 0 && FAtGroupLevel < GroupCount;
    if (InGroup)
        for (int i = 0; i <= FAtGroupLevel; ++i) PrintRepeats((*FGroups)[i]->Header());
    // The detail repeats only while its own list prints, not during the group break before it.
    if ((FGroupPageState & gpsPrintDetail) && InPrintList(FDetail)) PrintRepeats(FDetail);
    // Only the footer being printed: the outer ones print after it anyway.
    if (InGroup && (FGroupPageState & gpsPrintGroupFoot)) PrintRepeats((*FGroups)[FAtGroupLevel]->Footer());
    if (FGroupPageState & gpsPrintFoot) PrintRepeats(FFoot);
}

bool TVyrPage::InPrintList(const TVyrBand* Band) const {
    return Band && std::find(FPrintList.begin(), FPrintList.end(), Band) != FPrintList.end();
}

bool TVyrPage::IsInnermost(const TVyrBand* Band) const {
    // True for the band whose list was entered last, the one printing right now.
    return !FPrintList.empty() && FPrintList.back() == Band;
}

void TVyrPage::PrintRepeats(TVyrBand* Band) {
    if (!Band) return;
    // A sub data band repeats only while its loop is in progress.
    if (auto* Sub = dynamic_cast<TVyrSubDataBand*>(Band))
        if (std::find(FPrintDataList.begin(), FPrintDataList.end(), Sub) == FPrintDataList.end()) return;
    const TVyrBandList* Found = ListOf(Band);
    // A band repeats whole only while some list prints and it is not the innermost one. It does
    // not repeat when a companion listed before it is printing deeper on FPrintList, because the
    // band itself has not printed yet.
    bool Repeatable = !FPrintList.empty() && !IsInnermost(Band);
    if (Repeatable && Found) {
        auto At = std::find(FPrintList.begin(), FPrintList.end(), Band);
        if (At != FPrintList.end())
            for (TVyrBand* B : *Found) {
                if (B == Band) break;
                auto Deeper = std::find(FPrintList.begin(), FPrintList.end(), B);
                if (Deeper != FPrintList.end() && Deeper > At) {
                    Repeatable = false;
                    break;
                }
            }
    }
    if (Repeatable && Band->NewPageRepeat()) {
        RepeatPrintBandList(Band);
        return;
    }
    // Otherwise only the band's companions are offered as repeats.
    if (!Found) return;
    const TVyrBandList List = *Found;
    // The walk ends at the band being printed, also when that is Band itself: what follows it in
    // the list has not been printed yet, so it is no repeat.
    for (TVyrBand* B : List) {
        const bool Last = IsInnermost(B);
        if (B != Band) {
            if (B->NewPageRepeat())
                RepeatPrintBandList(B);
            else
                PrintRepeats(B);
        }
        if (Last) break;
    }
}

void TVyrPage::RepeatPrintBandList(TVyrBand* Band) {
    const TVyrBandList* Found = ListOf(Band);
    if (!Found) return;
    const TVyrBandList List = *Found;
    // A repeating sub data band runs its data loop again on saved state; a non-repeating one only
    // passes the repeat on to its companions.
    if (auto* Sub = dynamic_cast<TVyrSubDataBand*>(Band)) {
        if (Sub->NewPageRepeat())
            RepeatDataLoop(Sub, List);
        else
            for (TVyrBand* B : List)
                if (B != Band) RepeatPrintBandList(B);
        return;
    }
    // The band being printed right now is not repeated, and nothing repeats when no list is
    // printing.
    if (IsInnermost(Band) || FPrintList.empty()) return;
    TVyrLevel* Level = BandLevel(Band);
    // The detail and sub bands are not tracked. Any other repeating band keeps its level pending
    // while it prints, so a page break during the repeat handles that level like any other.
    const bool Tracked = Band->NewPageRepeat() && !dynamic_cast<TVyrSubBand*>(Band) && Band != FDetail;
    if (Tracked) AddUpdateBand(Band);
    for (TVyrBand* B : List) {
        if (B != Band)
            RepeatPrintBandList(B);
        else if (Band->NewPageRepeat())
            RepeatPrintBand(Band);
    }
    if (Tracked) {
        // Printed: its level is no longer pending.
        RemoveUpdateLevel(Level);
        ResetTotalLevel(Level);
        UpdateTotalsAt(Level);
    }
}

void TVyrPage::RepeatPrintBand(TVyrBand* Band) {
    if (!Band->GetPrintOk()) return;
    // A fixed band checks its height first, which may break the page, and prints at once.
    if (!Band->Stretch()) {
        CheckBandHeight(Band);
        if (FOutputType == otRichText)
            Band->PrintRtf(this, FRtf.get());
        else
            Band->Print(this);
        if (!FContinuous) FyPos += Band->Height();
        return;
    }
    Band->StartPrint();
    do {
        // Room is measured against FPFHeight directly, so while the report header prints the page
        // foot is still kept free here.
        const int Space = FContinuous ? -1 : getpageheight() + TopMarginPixels() - FyPos - FPFHeight;
        // A repeat has no next page to go on to.
        if (!FContinuous && Space <= 0) break;
        int h = 0;
        if (FOutputType == otRichText)
            Band->PrintRtf(this, FRtf.get());
        else
            h = Band->PrintHeight(this, Space);
        FyPos += h;
    } while (!Band->EndPrint());
    Band->FinishedPrint();
}

namespace {

// Where a sub data band's loop stands: its data position and whether it has ended.
struct TLoopPlace {
    // Saves whether the loop had finished and, for an open set, a bookmark and whether it was at
    // its end. Restore jumps back to the bookmark and, if the set had been at its end, steps once
    // more to return there. An empty bookmark leaves the position alone.
    explicit TLoopPlace(TVyrSubDataBand* Band) : Sub(Band), Finished(Band->DataIsFinished()) {
        if (TDataSet* DS = Band->DataSet(); DS && DS->Active()) {
            Mark = DS->GetBookmark();
            Eof = DS->Eof();
        }
    }
    void Restore() const {
        Sub->SetDataIsFinished(Finished);
        TDataSet* DS = Sub->DataSet();
        if (!DS || !DS->Active() || Mark.isEmpty()) return;
        DS->GotoBookmark(Mark);
        if (Eof) DS->Next();
    }
    TVyrSubDataBand* Sub;
    bool Finished;
    TBookmark Mark;
    bool Eof = false;
};

} // namespace

void TVyrPage::RepeatDataLoop(TVyrSubDataBand* Sub, const TVyrBandList& List) {
    // The loop being printed shares the band's data and variables: the repeat runs on them and
    // puts them back, so no record is printed or counted twice and the set stays open.
    const TLoopPlace Place(Sub);
    // Saves each variable's state and the pending levels next to the data place; PutBack restores
    // all three on both the normal and the exceptional path.
    std::vector<std::pair<TVyrVar*, TVyrVarState>> Vars;
    if (FVars)
        for (TVyrVar* V : *FVars)
            Vars.emplace_back(V, V->SaveState());
    const std::vector<TVyrLevel*> Pending = FUpdateBandLevelList;
    auto PutBack = [&] {
        FUpdateBandLevelList = Pending;
        for (auto& [V, State] : Vars)
            V->RestoreState(State);
        Place.Restore();
    };
    try {
        SubDataLoop(Sub, List, true, false);
    } catch (...) {
        PutBack();
        throw;
    }
    PutBack();
}

void TVyrPage::SubDataLoop(TVyrSubDataBand* Sub, const TVyrBandList& List, bool Repeat, bool PageFootBand) {
    TVyrLevel* Level = BandLevel(Sub);
    TVyrBand* HeadBand = nullptr;
    TVyrBand* FootBand = nullptr;
    // If the list holds several data foot or data head bands, the last of each kind is used;
    // neither kind prints inside the record loop.
    for (TVyrBand* B : List) {
        if (dynamic_cast<TVyrDataFootBand*>(B))
            FootBand = B;
        else if (dynamic_cast<TVyrDataHeadBand*>(B))
            HeadBand = B;
    }
    auto PrintPart = [&](TVyrBand* B, bool FootList) {
        if (Repeat)
            RepeatPrintBandList(B);
        else
            PrintBandList(B, FootList);
    };
    Sub->DataStart();
    // An empty data set prints neither the head nor the foot, and its level and totals are only
    // reset and settled.
    if (Sub->DataIsFinished()) {
        ResetDataLevel(Level);
        ResetTotalLevel(Level);
        UpdateTotalsAt(Level);
        return;
    }
    if (HeadBand) {
        // The head prints with the level updated, so it sees the first record, and the update is
        // reversed afterwards.
        UpdateDataLevel(Level);
        PrintPart(HeadBand, PageFootBand);
        ReverseUpdateDataLevel(Level);
    }
    do {
        AddUpdateBand(Sub);
        for (TVyrBand* B : List) {
            if (B == Sub) {
                // A repeat never forces a page break, and the first body page does not break
                // either.
                if (!Repeat && Sub->NewPage() && !FFirstNewPage)
                    NewPage();
                else
                    CheckBandHeight(Sub);
                if (Repeat)
                    RepeatPrintBand(Sub);
                else
                    PrintBand(Sub, PageFootBand);
            } else if (B != HeadBand && B != FootBand)
                PrintPart(B, false);
        }
        // A repeat prints without the bookkeeping that takes the level off the pending list.
        if (Repeat) RemoveUpdateLevel(Level);
        ResetTotalLevel(Level);
        UpdateTotalsAt(Level);
        // The data moves on only while printing goes on. The foot prints after the loop even when
        // printing was aborted.
        if (!FAbortPrinting) Sub->DataSkip();
    } while (!Sub->DataIsFinished() && !FAbortPrinting);
    if (FootBand) PrintPart(FootBand, PageFootBand);
}
