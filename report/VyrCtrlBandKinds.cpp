// The band kinds: sub bands, overlays, sub data bands with their own data loop, data head and foot bands.
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/mathutil.h"
#include "host/properties.h"
#include "host/resstrings.h"
#include "output/PimOut.h"
#include "report/PimDS.h"
#include "report/PimPage.h"
#include "report/VyrCtrl.h"
#include "report/VyrCtrl_internal.h"
#include "report/VyrRep.h"
#include "report/VyrRtf.h"
#include "report/VyrUtil.h"
#include "report/VyrVar.h"

#include <algorithm>
#include <cstdint>
#include <functional>

using namespace VyrCtrlInternal;

// Band kinds

namespace {

// Sub bands, sub data bands and data head bands count as attached to another band, so MainOf walks
// past them; overlay bands are not in this set.
bool IsAttachedKind(const TVyrBand* B) {
    return dynamic_cast<const TVyrSubBand*>(B) || dynamic_cast<const TVyrSubDataBand*>(B) ||
           dynamic_cast<const TVyrDataHeadBand*>(B);
}

// The main band at the end of a chain of attachments; nil for a kind attached to nothing or a chain
// that loops. The walk is bounded, so no chain can hang it.
TVyrBand* MainOf(TVyrBand* Start) {
    TVyrBand* B = Start;
    // The cap of 1000 steps also ends a loop that never returns to Start, such as a sub band
    // attached to B, B to C and C back to B. That case then gives nil.
    for (int Guard = 0; Guard < 1000; ++Guard) {
        // The first band that is not an attached kind ends the walk. For example, a sub band
        // attached to a sub data band, itself attached to a data band, returns the data band after
        // two steps.
        if (!IsAttachedKind(B)) return B;
        B = B->Band();
        if (!B || B == Start) return nullptr;
    }
    return nullptr;
}

} // namespace

TVyrSubBand::TVyrSubBand(TComponent* AOwner) : TVyrBand(AOwner) {
    FKind = bkSub;
}

void TVyrSubBand::SetAbove(bool Value) {
    // An unchanged value returns early, so Reorder runs only on a real change.
    if (Value == FAbove) return;
    FAbove = Value;
    // Reorder repositions the band now that Above has changed.
    Reorder();
}

TVyrBand* TVyrSubBand::GetMainBand() {
    return MainOf(this);
}

void TVyrSubBand::InsertKind(TVyrPage* Page) {
    Page->InsertSubBand(this);
}

void TVyrSubBand::RemoveKind(TVyrPage* Page) {
    Page->RemoveSubBand(this);
}

bool TVyrSubBand::AcceptsPage(const TWinControl* AParent) const {
    return IsGroupPage(AParent);
}

TVyrOverlayBand::TVyrOverlayBand(TComponent* AOwner) : TVyrBand(AOwner) {
    FKind = bkOverlay;
}

void TVyrOverlayBand::SetFirst(bool Value) {
    if (Value == FFirst) return;
    FFirst = Value;
    Reorder();
}

void TVyrOverlayBand::ChangeScale(int M, int D) {
    TVyrBand::ChangeScale(M, D);
    // The overlay's own offsets are scaled by the same M/D as the rest of the band, so the overlay
    // keeps its place relative to the scaled layout.
    FTopOffset = VyrScaledInt(FTopOffset, M, D);
    FLeftOffset = VyrScaledInt(FLeftOffset, M, D);
}

void TVyrOverlayBand::InsertKind(TVyrPage* Page) {
    Page->InsertOverLayBand(this);
}

void TVyrOverlayBand::RemoveKind(TVyrPage* Page) {
    Page->RemoveOverLayBand(this);
}

bool TVyrOverlayBand::AcceptsPage(const TWinControl* AParent) const {
    return IsGroupPage(AParent);
}

TVyrSubDataBand::TVyrSubDataBand(TComponent* AOwner)
    : TVyrBand(AOwner), FDataLink(std::make_unique<TDataLink>()) {
    FKind = bkSubData;
}

TVyrSubDataBand::~TVyrSubDataBand() = default;

void TVyrSubDataBand::SetDataSource(TDataSource* Value) {
    // FreeNotification makes the data source report its removal to Notification below, which then
    // drops the link.
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

TDataSet* TVyrSubDataBand::DataSet() const {
    return FDataLink->DataSet();
}

TVyrBand* TVyrSubDataBand::GetMainBand() {
    return MainOf(this);
}

void TVyrSubDataBand::SetNewPageRepeat(bool Value) {
    // The refusal applies only to setting the flag at design time; clearing it, or setting it
    // while running, goes on to the base class.
    if (Value && HasState(csDesigning)) {
        // Repeating a sub data band is set up by its events, never by the flag; a form being read
        // is refused without a word.
        if (!HasState(csLoading | csReading))
            ShowMessage(QStringLiteral("Look in the help on how to set repeat on a subdata band."));
        return;
    }
    TVyrBand::SetNewPageRepeat(Value);
}

void TVyrSubDataBand::AfterDataSkip() {
    GuardedEvent(this, OnAfterDataSkip, this);
}

bool TVyrSubDataBand::DoOnDataFilter() {
    // Result starts false, so a filter handler that leaves it untouched refuses the record.
    bool Result = false;
    OnDataFilter(this, Result);
    return Result;
}

void TVyrSubDataBand::FilterFirst() {
    // A refused first record is passed to DataSkip, which keeps moving and filtering; an accepted
    // one, or any record when no filter is set, fires AfterDataSkip.
    if (OnDataFilter && !DoOnDataFilter())
        DataSkip();
    else
        AfterDataSkip();
}

void TVyrSubDataBand::DataStart() {
    FDataIsFinished = false;
    // Tell is handed to OpenFailure and decides whether the catch below reports the failure.
    bool Tell = true;
    try {
        TDataSet* DS = DataSet();
        if (OnDataStart) {
            // A start handler replaces all positioning of the data set. It can end the loop at
            // once through FDataIsFinished, and only otherwise is the first record filtered.
            OnDataStart(this);
            if (!FDataIsFinished) FilterFirst();
        } else if (DS) {
            TPimDataSourceManager* Manager = Page() ? Page()->DataSourceManager() : nullptr;
            // A failed activation is an error only when the data set is still closed.
            if (Manager && !Manager->ActivateDataSource(DataSource()) && !DS->Active()) {
                // Every loop of the run meets the same closed set: the run hears why once.
                FDataIsFinished = true;
                std::rethrow_exception(Manager->OpenFailure(DataSource(), DS, Tell));
            }
            if (FDataRange == drAllRecords) {
                DS->First();
                // Eof straight after First means the set is empty and the loop has no records.
                FDataIsFinished = DS->Eof();
                if (!FDataIsFinished) FilterFirst();
            } else if (DS->Eof()) {
                FDataIsFinished = true;
            } else {
                // One record, the current one: only the filter can refuse it.
                if (OnDataFilter) FDataIsFinished = !DoOnDataFilter();
                if (!FDataIsFinished) AfterDataSkip();
            }
        } else {
            // With neither a start handler nor a data set, the loop has nothing to print.
            FDataIsFinished = true;
        }
    } catch (...) {
        // Any failure ends the loop's data, so no record is printed from a half-started state.
        FDataIsFinished = true;
        if (Tell) VyrRunFailed(Page(), this, std::current_exception());
    }
}

void TVyrSubDataBand::DataSkip() {
    // Moving is set only while a record move runs, so the catch can tell a failing move from a
    // failing filter or AfterDataSkip handler.
    bool Moving = false;
    auto Move = [&Moving](const std::function<void()>& Step) {
        Moving = true;
        Step();
        Moving = false;
    };
    try {
        TDataSet* DS = DataSet();
        if (OnDataSkip) {
            Move([this] { OnDataSkip(this); });
            // With a filter, the skip handler is called again for each refused record. Only the
            // handler setting FDataIsFinished, or the filter accepting a record, stops this.
            if (OnDataFilter)
                while (!FDataIsFinished && !DoOnDataFilter())
                    Move([this] { OnDataSkip(this); });
            if (!FDataIsFinished) AfterDataSkip();
        } else if (DS) {
            if (FDataRange == drSingleRecord) {
                // A single-record range has already printed its one record, so the first skip ends
                // it.
                FDataIsFinished = true;
            } else {
                Move([DS] { DS->Next(); });
                if (OnDataFilter)
                    while (!FDataIsFinished && !DoOnDataFilter()) {
                        Move([DS] { DS->Next(); });
                        // Eof is checked after each further move, so the filter loop stops at the
                        // end of the set.
                        FDataIsFinished = DS->Eof();
                    }
                // The final Eof test decides between ending the loop and announcing the new
                // record.
                if (DS->Eof())
                    FDataIsFinished = true;
                else
                    AfterDataSkip();
            }
        }
    } catch (...) {
        // A move that fails would fail again from the same record, printing it for ever: the
        // loop's data ends here.
        if (Moving) FDataIsFinished = true;
        VyrRunFailed(Page(), this, std::current_exception());
    }
    // Lets the application handle pending events between records of a long loop.
    Application()->ProcessMessages();
}

void TVyrSubDataBand::DataFinish() {
    try {
        // A finish handler replaces the default close. Without one, the data set is closed only
        // when FCloseDataSet is set.
        if (OnDataFinish)
            OnDataFinish(this);
        else if (TDataSet* DS = DataSet(); DS && FCloseDataSet)
            DS->Close();
    } catch (...) {
        VyrRunFailed(Page(), this, std::current_exception());
    }
}

void TVyrSubDataBand::Notification(TComponent* AComponent, TOperation Operation) {
    // A removed data set or data source must not stay referenced. Losing the data source also
    // clears the link and FDataSet.
    if (Operation == opRemove && AComponent) {
        if (AComponent == FDataSet) FDataSet = nullptr;
        if (AComponent == FDataLink->DataSource()) {
            SetDataSource(nullptr);
            FDataSet = nullptr;
        }
    }
    TVyrBand::Notification(AComponent, Operation);
}

void TVyrSubDataBand::DefineProperties(TFiler* Filer) {
    TVyrBand::DefineProperties(Filer);
    // Older forms name the data set; it comes from the data source now.
    Filer->DefineProperty(
        QStringLiteral("DataSet"), [](const QVariant&) {}, [] { return QVariant(); }, false);
}

void TVyrSubDataBand::InsertKind(TVyrPage* Page) {
    Page->InsertSubDataBand(this);
}

void TVyrSubDataBand::RemoveKind(TVyrPage* Page) {
    Page->RemoveSubDataBand(this);
}

bool TVyrSubDataBand::AcceptsPage(const TWinControl* AParent) const {
    return IsGroupPage(AParent);
}

TVyrDataHeadBand::TVyrDataHeadBand(TComponent* AOwner) : TVyrBand(AOwner) {}

TVyrBand* TVyrDataHeadBand::GetMainBand() {
    return MainOf(this);
}

void TVyrDataHeadBand::InsertKind(TVyrPage* Page) {
    Page->InsertDataHFBand(this);
}

void TVyrDataHeadBand::RemoveKind(TVyrPage* Page) {
    Page->RemoveDataHFBand(this);
}

bool TVyrDataHeadBand::AcceptsPage(const TWinControl* AParent) const {
    // Like the other kinds here, a data head band is accepted only on a group page.
    return IsGroupPage(AParent);
}
