// Groups with their header and footer bands, and the space a band reserves below itself.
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

using namespace VyrCtrlInternal;

// TVyrReserveSpace

TVyrReserveSpace::TVyrReserveSpace(TVyrBand* AOwner) : FOwner(AOwner) {}

TVyrReserveSpace::~TVyrReserveSpace() = default;

// A TVyrReserveSpace source takes the band through SetBand, so the owner is registered for the new
// band's free notification; any other source goes to TPersistent::Assign.
void TVyrReserveSpace::Assign(const TPersistent* Source) {
    if (auto* S = dynamic_cast<const TVyrReserveSpace*>(Source)) {
        SetBand(S->FBand);
        FBandCount = S->FBandCount;
        FSpace = S->FSpace;
        return;
    }
    TPersistent::Assign(Source);
}

// The owner band, not this object, is registered to hear when the reserved band is freed.
void TVyrReserveSpace::SetBand(TVyrBand* Value) {
    FBand = Value;
    if (Value && FOwner) Value->FreeNotification(FOwner);
}

// With a band 20 high, a count of 3 and a space of 5, the reserve is 20*3+5 = 65; with no band,
// only the space counts.
int TVyrReserveSpace::GetReserve() const {
    // Any count and space give a usable figure: the sum is taken wide and clamped.
    const int64_t Sum = (FBand ? int64_t(FBand->Height()) * FBandCount : 0) + FSpace;
    return int(std::clamp<int64_t>(Sum, INT32_MIN, INT32_MAX));
}

// The path is the owner's path plus ".ReserveSpace", or the plain persistent path when there is no
// owner.
QString TVyrReserveSpace::GetNamePath() const {
    return FOwner ? FOwner->GetNamePath() + QStringLiteral(".ReserveSpace") : TPersistent::GetNamePath();
}

// TVyrGroup

TVyrGroup::TVyrGroup(TComponent* AOwner) : TControl(AOwner) {
    // A group is never shown; it only links a variable to its bands.
    TControl::SetVisible(false);
}

TVyrGroup::~TVyrGroup() = default;

// Setting the same variable again returns early, so the page manager is updated only on a real
// change.
void TVyrGroup::SetVariable(TVyrVar* Value) {
    if (Value == FVariable) return;
    FVariable = Value;
    if (Value) Value->FreeNotification(this);
    if (TVyrPage* P = getpage()) P->UpdatePageManager();
}

// Level 2 renames the group "Group: 2".
void TVyrGroup::SetLevel(int Value) {
    FLevel = Value;
    SetGroupName(QStringLiteral("Group: ") + QString::number(Value));
}

void TVyrGroup::SetHeader(TVyrBand* Value) {
    FHeader = Value;
    if (Value) Value->FreeNotification(this);
}

void TVyrGroup::SetFooter(TVyrBand* Value) {
    FFooter = Value;
    if (Value) Value->FreeNotification(this);
}

// The flag is cleared on each call; without a variable it stays false unless the OnCheckBroken
// handler, which runs after the comparison, sets it.
bool TVyrGroup::CheckBroken() {
    FBroken = false;
    if (FVariable) FBroken = !VyrSameText(FVariable->DataNow(), FVariable->DataLast());
    GuardedEvent(this, OnCheckBroken, static_cast<TComponent*>(this));
    return FBroken;
}

// Printing the header clears the break, so the next check starts fresh.
void TVyrGroup::PrintHead(TVyrPage* Page) {
    if (FHeader) FHeader->Print(Page);
    FBroken = false;
}

void TVyrGroup::PrintFoot(TVyrPage* Page) {
    if (FFooter) FFooter->Print(Page);
}

TVyrPage* TVyrGroup::getpage() const {
    return dynamic_cast<TVyrPage*>(Parent());
}

namespace {

// For a group named Group1 with suffix "Header", this makes band Group1Header with height 20, and
// level Group1HeaderLevel as that band's update level.
TVyrBand* MakeGroupBand(TVyrGroup* Group, TWinControl* BandParent, const QString& Suffix, bool IsHeader) {
    auto* Band = new TVyrBand(Group->Owner());
    Band->SetParent(BandParent);
    Band->SetHeight(20);
    VyrAutoSetComponentName(Band, Group->Name() + Suffix, false);
    Band->SetCaption(QStringLiteral(" "));
    auto* Level = new TVyrLevel(Band->Owner());
    Level->SetParent(BandParent);
    VyrAutoSetComponentName(Level, Band->Name() + QStringLiteral("Level"), false);
    Level->SetIsHeader(IsHeader);
    Band->SetUpdateLevel(Level);
    return Band;
}

} // namespace

void TVyrGroup::AddBands(TWinControl* BandParent) {
    SetHeader(MakeGroupBand(this, BandParent, QStringLiteral("Header"), true));
    SetFooter(MakeGroupBand(this, BandParent, QStringLiteral("Footer"), false));
    NameBands();
}

void TVyrGroup::NameBands() {
    if (FHeader) FHeader->SetBandName(Name() + QStringLiteral(" Header"));
    if (FFooter) FFooter->SetBandName(Name() + QStringLiteral(" Footer"));
}

// Each field is cleared before its band is freed, and the band's level is detached and deleted
// before the band itself.
void TVyrGroup::DeleteBands() {
    for (TVyrBand** Field : {&FHeader, &FFooter}) {
        TVyrBand* Band = *Field;
        if (!Band) continue;
        *Field = nullptr;
        if (TVyrLevel* Level = Band->UpdateLevel()) {
            Level->SetParent(nullptr);
            delete Level;
        }
        Band->SetParent(nullptr);
        Band->SafeDelete();
    }
}

// Outside design time deletion is always allowed; at design time it needs FAllowDelete, a closing
// form, no parent or an inherited group.
bool TVyrGroup::GetAllowDelete() const {
    return !HasState(csDesigning) || FAllowDelete || VyrFormGoing(this) || !Parent() || PimIsAncestor(this);
}

void TVyrGroup::SafeDelete() {
    VyrSafeDelete(this);
}

void TVyrGroup::CheckDelete() {
    TControl::CheckDelete();
    if (!GetAllowDelete()) throw Exception(LoadStr(SNoDeleteGroup));
}

// A parent that is not a group page aborts silently; otherwise the group leaves its old page
// before joining the new one.
void TVyrGroup::SetParent(TWinControl* AParent) {
    if (AParent == Parent()) return;
    if (AParent && !IsGroupPage(AParent)) Abort();
    if (TVyrPage* Old = getpage()) Old->RemoveGroup(this);
    if (AParent) static_cast<TVyrPage*>(AParent)->InsertGroup(this);
    TControl::SetParent(AParent);
}

// Any requested bounds become zero at the origin.
void TVyrGroup::SetBounds(int, int, int, int) {
    TControl::SetBounds(0, 0, 0, 0);
}

// A rename also renames both bands and refreshes the page manager.
void TVyrGroup::SetName(const QString& NewName) {
    TControl::SetName(NewName);
    NameBands();
    if (TVyrPage* P = getpage()) P->UpdatePageManager();
}

// References to a freed variable or band are cleared so they are never used after removal.
void TVyrGroup::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FVariable) FVariable = nullptr;
    if (AComponent == FHeader) FHeader = nullptr;
    if (AComponent == FFooter) FFooter = nullptr;
}

void TVyrGroup::DefineProperties(TFiler* Filer) {
    TControl::DefineProperties(Filer);
    // Read straight into the level: the group is renamed only when the page numbers its groups.
    Filer->DefineIntegerProperty(
        QStringLiteral("Level"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
        [this](qint64 Value) { FLevel = static_cast<int>(Value); }, [this] { return qint64(FLevel); }, true);
}

// Bands are freed with the group only when deletion was allowed and the form is not closing.
void TVyrGroup::BeforeDestruction() {
    if (FAllowDelete && !VyrFormGoing(this)) DeleteBands();
    if (TVyrPage* P = getpage()) P->RemoveGroup(this);
    TControl::BeforeDestruction();
}
