/*
 * Edits one designed form without any window of its own: it owns the form and the designer host
 * that serves it, keeps the file name and the modified flag, and turns surface points in form
 * client coordinates into selecting, moving, sizing and messages to controls. A left press sets
 * FMode, FDown and FStart, which MouseMove and MouseUp then read, so the three calls are meant to
 * come in that order. Opening, adding and pasting deliver the messages the new components posted
 * before anything is selected or marked. The clipboard carries components as stored-form text
 * written by TWriter and read back by TReader.
 */
#include "formeditor.h"
#include "design/Pageman.h"
#include "design/Vyrreg.h"
#include "host/buttons.h"
#include "host/db.h"
#include "host/designreg.h"
#include "host/dragdrop.h"
#include "host/lists.h"
#include "host/sqldataset.h"
#include "host/storedforms.h"
#include "report/VyrRep.h"
#include "report/VyrUtil.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>

namespace {

// Side of each square sizing handle in pixels; a handle is centred on its point by subtracting
// HandleSize / 2, so the handle of a corner at (10, 20) covers 8..12 by 18..22.
constexpr int HandleSize = 5;

// Pixels a press must move before it moves the selection.
constexpr int MoveThreshold = 3;

// The keys of a mouse message: Buttons, and the shift keys held.
WPARAM KeysOf(TShiftState Shift, WPARAM Buttons) {
    // Starts from the buttons held and adds one flag per shift key: MK_LBUTTON with Shift and Ctrl
    // held gives MK_LBUTTON | MK_SHIFT | MK_CONTROL.
    WPARAM Keys = Buttons;
    if (Shift & ssShift) Keys |= MK_SHIFT;
    if (Shift & ssCtrl) Keys |= MK_CONTROL;
    return Keys;
}

} // namespace

// The design package and the palette are registered before any form is designed, so
// FindDesignClass and the readers can find the classes a form names.
TFormEditor::TFormEditor() {
    initDesignPackage();
    RegisterDesignerPalette();
}

TFormEditor::~TFormEditor() {
    // The form goes while its designer still serves it, so that nothing it frees finds a stale one.
    FRoot.reset();
    // Messages posted while the form and its designer were freed are delivered here, before the
    // editor's own members go.
    FDesigner.reset();
    DeliverPostedMessages();
}

// The old designer goes first; callers free the old form before calling, so it goes while its
// designer still serves it, as in the destructor. The callbacks capture this: a modification sets
// FModified and then tells OnChanged, a selection change only tells.
void TFormEditor::Design(std::unique_ptr<TForm> Root) {
    FDesigner.reset();
    FRoot = std::move(Root);
    FDesigner = std::make_unique<TDesignerHost>(FRoot.get());
    FDesigner->OnModified = [this] {
        FModified = true;
        Changed();
    };
    FDesigner->OnSelectionChanged = [this] { Changed(); };
    RegisterRoot(FRoot.get());
}

void TFormEditor::Changed() {
    if (OnChanged) OnChanged();
}

// Designs a fresh form, then clears the file name and the modified flag, so the form counts as
// never saved and unchanged; OnChanged is told once all of that holds.
void TFormEditor::NewForm() {
    auto Root = std::make_unique<TForm>(nullptr);
    Root->SetName(QStringLiteral("Form1"));
    Root->SetDesignClass(QStringLiteral("TForm1"), {Root->ClassName()});
    // The new form starts at 800 by 600 pixels.
    Root->SetBounds(0, 0, 800, 600);
    FRoot.reset();
    Design(std::move(Root));
    FFileName.clear();
    FModified = false;
    Changed();
}

// If ReadComponentFile throws, Root and Reading are freed on the way out and FRoot and FDesigner
// stay untouched. Reading is released before the old form is freed and the read form goes to
// Design.
void TFormEditor::Open(const QString& FileName) {
    auto Root = std::make_unique<TForm>(nullptr);
    // Designing from the start, so that what is read is designed, and handler names are kept.
    auto Reading = std::make_unique<TDesignerHost>(Root.get());
    ReadComponentFile(FileName, Root.get());
    Reading.reset();
    FRoot.reset();
    Design(std::move(Root));
    // What the components posted while they were read (a page's bands, a report's page).
    DeliverPostedMessages();
    FFileName = FileName;
    FModified = false;
    Changed();
}

// The file name and the modified flag change only after WriteComponentFile returns; when it
// throws, both keep their old values.
void TFormEditor::Save(const QString& FileName) {
    WriteComponentFile(FileName, FRoot.get());
    // A text label asks its band to look at the clipboard when written; nothing waits for that.
    DeliverPostedMessages();
    FFileName = FileName;
    FModified = false;
    Changed();
}

// Designed means the form itself or a component the form owns directly; a component owned by any
// other component is not, however deep inside the form it lies, and without a form nothing is.
bool TFormEditor::IsDesigned(const TComponent* C) const {
    return C && FRoot && (C == FRoot.get() || C->Owner() == FRoot.get());
}

// Throws when no design class has that name. A control is offered first to the innermost designed
// container under At, then to each parent outward; a SetParent that throws EAbort is a refusal,
// and the next parent is asked. When even the form refuses, or anything else throws, the new
// component is deleted and the exception passes on.
TComponent* TFormEditor::AddComponent(const QString& ClassName, QPoint At) {
    const TComponentClass* Class = FindDesignClass(ClassName);
    if (!Class) throw Exception(QStringLiteral("Class %s not found"), {ClassName});
    TComponent* C = Class->Create(FRoot.get());
    try {
        VyrAutoSetComponentName(C, Class->Name, true);
        if (auto* Control = dynamic_cast<TControl*>(C)) {
            TWinControl* Parent = ContainerAt(At, {});
            for (; Parent; Parent = Parent->Parent()) {
                try {
                    Control->SetParent(Parent);
                    break;
                } catch (const EAbort&) {
                }
            }
            if (!Parent) throw Exception(QStringLiteral("A %s cannot be placed here"), {Class->Name});
            // The parent's client coordinates put the control's top-left corner at At; its default
            // width and height stay.
            const QPoint Local = Parent->ParentToClient(At);
            Control->SetBounds(Local.x(), Local.y(), Control->Width(), Control->Height());
        }
    } catch (...) {
        delete C;
        throw;
    }
    // A report makes its page, and the page its bands, from posted messages.
    DeliverPostedMessages();
    // Selecting and marking it modified sets FModified through the designer's callback.
    FDesigner->SelectComponent(C);
    FDesigner->Modified();
    return C;
}

// The surface

TControl* TFormEditor::ControlAt(QPoint At) const {
    // Null only without a form; where no control lies under At, the form itself is the answer.
    if (!FRoot) return nullptr;
    TControl* C = FRoot->ControlAtPos(At);
    return C ? C : FRoot.get();
}

QString TFormEditor::HintAt(QPoint At) const {
    if (!FRoot) return QString();
    TControl* Under = ControlAt(At);
    // A control under At that is itself designed gets no hint; only a part that is not designed,
    // is a speed button and has ShowHint set returns its hint.
    if (Under == DesignedAt(At)) return QString();
    auto* Button = dynamic_cast<TSpeedButton*>(Under);
    return Button && Button->ShowHint() ? Button->Hint() : QString();
}

// Climbs from the deepest control under At to the first one IsDesigned accepts, falling back on
// the form, so the result is null only without a form.
TControl* TFormEditor::DesignedAt(QPoint At) const {
    TControl* C = ControlAt(At);
    while (C && !IsDesigned(C))
        C = C->Parent();
    return C ? C : FRoot.get();
}

// The form and a null control both give the form's client area at the origin, or an empty rect
// without a form; any other control takes the corner ClientToParent gives for its client origin,
// with its own width and height.
QRect TFormEditor::FormRect(const TControl* Control) const {
    if (!Control || Control == FRoot.get())
        return QRect(QPoint(0, 0), FRoot ? FRoot->ClientRect().size() : QSize());
    const QPoint TopLeft = Control->ClientToParent(QPoint(0, 0));
    return QRect(TopLeft, QSize(Control->Width(), Control->Height()));
}

std::vector<QRect> TFormEditor::Handles(const TControl* Control) const {
    const QRect R = FormRect(Control);
    // Rt and B lie one past the right and bottom pixels. For R at (10, 20) of size 100 by 40: L
    // 10, T 20, Rt 110, B 60, MX 60, MY 40; handle 0 is then (8, 18, 5, 5) and handle 4 is centred
    // on (110, 60).
    const int L = R.left(), T = R.top(), Rt = R.left() + R.width(), B = R.top() + R.height();
    const int MX = (L + Rt) / 2, MY = (T + B) / 2;
    // Index 0 is top-left, 1 top middle, 2 top-right, 3 right middle, 4 bottom-right, 5 bottom
    // middle, 6 bottom-left and 7 left middle; the sizing code in MouseMove and the form's rule in
    // IsHandle depend on this order.
    const QPoint Points[8] = {{L, T}, {MX, T}, {Rt, T}, {Rt, MY}, {Rt, B}, {MX, B}, {L, B}, {L, MY}};
    std::vector<QRect> List;
    for (const QPoint& P : Points)
        List.emplace_back(P.x() - HandleSize / 2, P.y() - HandleSize / 2, HandleSize, HandleSize);
    return List;
}

bool TFormEditor::IsHandle(const TControl* Control, int Index) const {
    // The form keeps its top-left corner; it is sized by its right and bottom edges only.
    if (Control == FRoot.get()) return Index >= 3 && Index <= 5;
    if (!Control || !Control->Parent() || Index < 0 || Index >= 8) return false;
    // The scroll boxes (pages, reports) clip; a label that sticks out of its band keeps the
    // handles that size it back.
    const TWinControl* Box = Control->Parent();
    // Walks up to the nearest scroll box holding the control, stopping at the form when there is
    // none.
    while (Box && Box != FRoot.get() && !dynamic_cast<const TScrollBox*>(Box))
        Box = Box->Parent();
    const QPoint At = Handles(Control)[size_t(Index)].center();
    // QRect::contains leaves out left + width, so the area is widened by one pixel to the right
    // and bottom; a handle centred on the box's own right or bottom edge still counts.
    return VisibleClient(Box).adjusted(0, 0, 1, 1).contains(At);
}

QRect TFormEditor::VisibleClient(const TWinControl* Window) const {
    if (!Window || !FRoot) return QRect();
    if (Window == FRoot.get()) return FormRect(Window);
    // A window not shown on its parent shows nothing, and that empty rect then empties every
    // window inside it.
    if (!Window->ShownOnParent()) return QRect();
    // FormRect's corner is already that of the client area, inside any frame.
    const QRect Client(FormRect(Window).topLeft(), Window->ClientRect().size());
    // Clipped by each ancestor in turn up to the form, whose whole client area counts.
    return Client & VisibleClient(Window->Parent());
}

// Keeps only the selected controls that have a parent and are not the form; selected components
// that are no controls are left out.
std::vector<TControl*> TFormEditor::SelectedControls() const {
    std::vector<TControl*> List;
    if (!FDesigner) return List;
    for (TComponent* C : FDesigner->GetSelections())
        if (auto* Control = dynamic_cast<TControl*>(C);
            Control && Control != FRoot.get() && Control->Parent())
            List.push_back(Control);
    return List;
}

void TFormEditor::Send(TControl* Control, uint32_t Msg, QPoint At, TShiftState Shift, WPARAM Buttons) {
    const QPoint Local = Control->ParentToClient(At);
    // MAKELPARAM packs the client x into the low word and y into the high word.
    SendMessage(Control, Msg, KeysOf(Shift, Buttons), MAKELPARAM(Local.x(), Local.y()));
}

// A press is tried in a fixed order: first the handles of the selected controls, then the parts
// that take the mouse themselves, then Shift toggling, and last selecting and getting ready to
// move.
void TFormEditor::MouseDown(QPoint At, TShiftState Shift) {
    if (!FRoot) return;
    FDown = At;
    FMode = mmNone;
    FStart.clear();
    std::vector<TControl*> Sized = SelectedControls();
    // The form is never in SelectedControls, so its handles are added here, after the controls',
    // and a control's handle wins where the two overlap.
    if (FDesigner->IsSelected(FRoot.get())) Sized.push_back(FRoot.get());
    for (TControl* C : Sized) {
        const std::vector<QRect> List = Handles(C);
        for (size_t i = 0; i < List.size(); ++i)
            if (IsHandle(C, int(i)) && List[i].adjusted(-1, -1, 1, 1).contains(At)) {
                FMode = mmSizing;
                FSized = C;
                FHandle = int(i);
                FStart.push_back({C, C->BoundsRect()});
                return;
            }
    }
    TControl* Under = ControlAt(At);
    TControl* Designed = DesignedAt(At);
    // Parts that are no component of the form, and designed controls that want the mouse, take it.
    const bool Own = Under != Designed;
    // A designed control other than the form is asked with CM_DESIGNHITTEST at the point in its
    // client coordinates; a nonzero answer gives it the press instead of the designer.
    if (Own || (Designed != FRoot.get() && SendMessage(Designed, CM_DESIGNHITTEST, 0,
                                                       MAKELPARAM(Designed->ParentToClient(At).x(),
                                                                  Designed->ParentToClient(At).y())) != 0)) {
        FMode = mmControl;
        FMouseControl = Own ? Under : Designed;
        Send(FMouseControl.Get(), WM_LBUTTONDOWN, At, Shift);
        return;
    }
    if (Shift & ssShift) {
        FDesigner->ToggleSelection(Designed);
        return;
    }
    // A press on a control already selected keeps the whole selection, so several controls can be
    // dragged together.
    if (!FDesigner->IsSelected(Designed)) FDesigner->SelectComponent(Designed);
    // Of the selected controls those move whose parent does not move with them.
    const std::vector<TControl*> Selected = SelectedControls();
    // Only the direct parent is compared: a control whose parent is selected moves with that
    // parent and is not offset a second time.
    for (TControl* C : Selected)
        if (std::find(Selected.begin(), Selected.end(), C->Parent()) == Selected.end())
            FStart.push_back({C, C->BoundsRect()});
    // With nothing to move, as after a press on the form alone, the mode stays mmNone and the
    // moves that follow only hover.
    if (!FStart.empty()) FMode = mmPending;
}

void TFormEditor::MouseMove(QPoint At, TShiftState Shift) {
    if (!FRoot) return;
    switch (FMode) {
    case mmControl:
        if (TControl* C = FMouseControl.Get()) Send(C, WM_MOUSEMOVE, At, Shift);
        // A control that began a drag when pressed drags over the form.
        if (DragManager::Pending()) DragManager::Move(FRoot.get(), At);
        return;
    case mmPending:
        // Nothing moves until the pointer is MoveThreshold pixels away on either axis: from a
        // press at (100, 100), a move to (102, 102) does nothing and one to (103, 100) starts
        // moving.
        if (std::abs(At.x() - FDown.x()) < MoveThreshold && std::abs(At.y() - FDown.y()) < MoveThreshold)
            return;
        FMode = mmMoving;
        [[fallthrough]];
    case mmMoving: {
        // Each control goes to its start rectangle plus the whole offset from the press, not a
        // step from its last place; controls taken out of the selection meanwhile stay where they
        // are.
        const QPoint Delta = At - FDown;
        for (const auto& [C, R] : FStart)
            if (FDesigner->IsSelected(C))
                C->SetBounds(R.left() + Delta.x(), R.top() + Delta.y(), R.width(), R.height());
        return;
    }
    case mmSizing: {
        // Nothing happens once FSized yields no control.
        TControl* C = FSized.Get();
        if (!C || FStart.empty()) return;
        const QRect R = FStart.front().second;
        const QPoint D = At - FDown;
        int L = R.left(), T = R.top(), Rt = R.left() + R.width(), B = R.top() + R.height();
        // Handles 0, 6 and 7 move the left edge, 2 to 4 the right, 0 to 2 the top and 4 to 6 the
        // bottom, and the clamps keep at least one pixel. From R (10, 20, 100, 40), handle 4
        // dragged by (-150, 5) gives Rt = max(-40, 11) = 11 and B = 65, so a control 1 by 45.
        if (FHandle == 0 || FHandle == 6 || FHandle == 7) L = std::min(L + D.x(), Rt - 1);
        if (FHandle >= 2 && FHandle <= 4) Rt = std::max(Rt + D.x(), L + 1);
        if (FHandle <= 2) T = std::min(T + D.y(), B - 1);
        if (FHandle >= 4 && FHandle <= 6) B = std::max(B + D.y(), T + 1);
        C->SetBounds(L, T, Rt - L, B - T);
        return;
    }
    default:
        break;
    }
    // Reached only with no press under way, so hovering goes to DesignHitTest.
    DesignHitTest(FRoot.get(), At);
}

void TFormEditor::MouseUp(QPoint At, TShiftState Shift) {
    if (!FRoot) return;
    // The mode is cleared before anything below runs, so any mouse event arriving meanwhile finds
    // no press under way.
    const TMouseMode Mode = FMode;
    FMode = mmNone;
    switch (Mode) {
    case mmControl: {
        // A drag that started ends in a drop, not in a click.
        const bool Dragged = DragManager::Started();
        if (DragManager::Pending()) DragManager::Release(FRoot.get(), At);
        if (TControl* C = FMouseControl.Get(); C && !Dragged) Send(C, WM_LBUTTONUP, At, Shift);
        FMouseControl = nullptr;
        break;
    }
    case mmMoving:
        // A moved selection is reparented where it lands and marked modified; a press that never
        // passed the threshold ends in mmPending and changes nothing.
        DropMoved(At);
        FDesigner->Modified();
        break;
    case mmSizing:
        // A sizing press released where it began counts as no change.
        if (At != FDown) FDesigner->Modified();
        break;
    default:
        break;
    }
    FStart.clear();
}

void TFormEditor::RightMouseDown(QPoint At, TShiftState Shift) {
    // Cleared first, so a release after a press that went nowhere sends nothing.
    FRightControl = nullptr;
    if (!FRoot) return;
    TControl* Under = ControlAt(At);
    // Designed controls take no right button; only a part that is not designed gets the press,
    // with MK_RBUTTON held.
    if (Under == DesignedAt(At)) return;
    FRightControl = Under;
    Send(Under, WM_RBUTTONDOWN, At, Shift, MK_RBUTTON);
}

void TFormEditor::RightMouseUp(QPoint At, TShiftState Shift) {
    TControl* C = FRightControl.Get();
    FRightControl = nullptr;
    if (!C) return;
    // The release goes with no buttons held to the control pressed, wherever the pointer now is.
    Send(C, WM_RBUTTONUP, At, Shift, 0);
}

TWinControl* TFormEditor::ContainerAt(QPoint At, const std::vector<TControl*>& Skip) const {
    // The innermost designed window under At that is none of the skipped controls nor inside one.
    TWinControl* Found = FRoot.get();
    // Descends one level at a time with Local kept in the current window's client coordinates,
    // remembering the last designed window passed; undesigned windows are descended through but
    // never returned.
    TWinControl* Window = FRoot.get();
    QPoint Local = At;
    while (Window) {
        TControl* Next = nullptr;
        // Children are scanned from the last to the first and the first hit wins; only shown
        // windowed controls whose bounds contain Local count, and a skipped one is passed over, so
        // a sibling under it can still be found while nothing inside it is entered.
        for (int i = Window->ControlCount() - 1; i >= 0 && !Next; --i) {
            TControl* C = Window->Controls(i);
            if (!dynamic_cast<TWinControl*>(C) || !C->ShownOnParent() || !C->BoundsRect().contains(Local))
                continue;
            if (std::find(Skip.begin(), Skip.end(), C) != Skip.end()) continue;
            Next = C;
        }
        auto* Inner = dynamic_cast<TWinControl*>(Next);
        if (!Inner) break;
        // The point moves into the child's client coordinates: minus the corner of its bounds,
        // then minus its client origin.
        Local = Local - Inner->BoundsRect().topLeft() - Inner->ClientOrigin();
        if (IsDesigned(Inner)) Found = Inner;
        Window = Inner;
    }
    return Found;
}

void TFormEditor::DropMoved(QPoint At) {
    std::vector<TControl*> Moved;
    for (const auto& Entry : FStart)
        Moved.push_back(Entry.first);
    // Every control of FStart is skipped in the search, so a moved control is never dropped into
    // itself or into a control inside it.
    TWinControl* Target = ContainerAt(At, Moved);
    for (TControl* C : Moved) {
        // Controls that left the selection during the drag, or already sit in the target, stay as
        // they are.
        if (!FDesigner->IsSelected(C) || !Target || C->Parent() == Target) continue;
        // A control dropped on another container moves there if that one takes it.
        const QPoint OnForm = C->ClientToParent(QPoint(0, 0));
        try {
            C->SetParent(Target);
        } catch (const EAbort&) {
            continue;
        }
        const QPoint Local = Target->ParentToClient(OnForm);
        C->SetBounds(Local.x(), Local.y(), C->Width(), C->Height());
    }
}

void TFormEditor::DblClick(QPoint At) {
    TControl* Designed = DesignedAt(At);
    // Acts only when the control under At is itself the designed one; a double click over a part
    // that is not designed sends nothing.
    if (!Designed || ControlAt(At) != Designed) return;
    Send(Designed, WM_LBUTTONDBLCLK, At, 0);
}

void TFormEditor::MoveSelection(int DX, int DY) {
    // With nothing selected, nothing moves and nothing is marked modified; each selected control
    // moves by DX and DY in its parent's coordinates.
    const std::vector<TControl*> List = SelectedControls();
    if (List.empty()) return;
    for (TControl* C : List)
        C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
    FDesigner->Modified();
}

void TFormEditor::SizeSelection(int DX, int DY) {
    const std::vector<TControl*> List = SelectedControls();
    if (List.empty()) return;
    for (TControl* C : List)
        C->SetBounds(C->Left(), C->Top(), std::max(C->Width() + DX, 1), std::max(C->Height() + DY, 1));
    FDesigner->Modified();
}

// The clipboard

namespace {

// The selected components without the form and without those inside another selected one.
std::vector<TComponent*> Outermost(const TDesignerSelections& List, const TComponent* Root) {
    // The whole parent chain is checked, not only the direct parent, so a control two levels
    // inside a selected one is left out; components that are no controls are always kept, the form
    // never.
    std::vector<TComponent*> Result;
    for (TComponent* C : List) {
        if (C == Root) continue;
        bool Inside = false;
        if (auto* Control = dynamic_cast<TControl*>(C))
            for (TControl* P = Control->Parent(); P && !Inside; P = P->Parent())
                Inside = std::find(List.begin(), List.end(), P) != List.end();
        if (!Inside) Result.push_back(C);
    }
    return Result;
}

} // namespace

void TFormEditor::CopySelection() {
    const std::vector<TComponent*> List = Outermost(FDesigner->GetSelections(), FRoot.get());
    // With no outermost selection nothing is written and the clipboard keeps what it had.
    if (List.empty()) return;
    // All components go into one text by a writer rooted at the form, put on the clipboard as a
    // string made from its UTF-8 bytes.
    TWriter Writer(FRoot.get());
    for (TComponent* C : List)
        Writer.WriteComponent(C);
    WriteClipboardText(QString::fromUtf8(Writer.Text()));
}

void TFormEditor::CutSelection() {
    // The copy must come first, since DeleteSelection frees the components it writes.
    CopySelection();
    DeleteSelection();
}

std::vector<TComponent*> TFormEditor::Paste() {
    TStringList Lines;
    ReadClipboardText(Lines);
    QStringList Copied;
    // The clipboard's lines are joined with newlines again before the reader parses them as UTF-8.
    for (int i = 0; i < Lines.Count(); ++i)
        Copied << Lines[i];
    // Taken is shared by every name in this paste, so two pasted components never get the same
    // fresh name, even when the form has neither yet.
    QSet<QString> Taken;
    auto Fresh = [this, &Taken](const QString& Name) { return FreshName(Name, FRoot.get(), Taken); };
    // Only the first selected component chooses the target: a windowed control itself, else a
    // control's parent, else the form.
    TWinControl* Parent = FRoot.get();
    const TDesignerSelections Selected = FDesigner->GetSelections();
    if (!Selected.empty()) {
        if (auto* Window = dynamic_cast<TWinControl*>(Selected.front()))
            Parent = Window;
        else if (auto* Control = dynamic_cast<TControl*>(Selected.front()); Control && Control->Parent())
            Parent = Control->Parent();
    }
    // Copied from another form, a label may name a variable this form lacks: it comes without it.
    TReader Reader(FRoot.get());
    Reader.SetDropMissingReferences(true);
    const std::vector<TComponent*> Pasted = Reader.ReadComponents(Copied.join(u'\n').toUtf8(), Parent, Fresh);
    // Messages the pasted components posted are delivered before they become the selection and the
    // form is marked modified.
    DeliverPostedMessages();
    FDesigner->SetSelections(Pasted);
    FDesigner->Modified();
    return Pasted;
}

void TFormEditor::DeleteSelection() {
    const std::vector<TComponent*> List = Outermost(FDesigner->GetSelections(), FRoot.get());
    if (List.empty()) return;
    // References to all components are taken before any is freed, since freeing one can take
    // others with it; a component already gone yields null and is skipped.
    std::vector<std::unique_ptr<TComponentRef<TComponent>>> Refs;
    for (TComponent* C : List)
        Refs.push_back(std::make_unique<TComponentRef<TComponent>>(C));
    bool Freed = false;
    for (const auto& Ref : Refs) {
        TComponent* C = Ref->Get();
        if (!C) continue;
        // A component that refuses to be freed throws; the exception is shown through the
        // application and the loop goes on with the rest.
        try {
            C->Free();
            Freed = true;
        } catch (...) {
            Application()->HandleException(C);
        }
    }
    // Marked modified only if at least one component was freed.
    if (Freed) FDesigner->Modified();
}

// Verbs and running

QStringList TFormEditor::Verbs() {
    const TDesignerSelections List = FDesigner->GetSelections();
    // Verbs come only with exactly one selected component; none or several give an empty list.
    if (List.size() != 1) return {};
    auto Editor = GetComponentEditor(List.front(), FDesigner.get());
    QStringList Names;
    for (int i = 0; i < Editor->GetVerbCount(); ++i)
        Names << Editor->GetVerb(i);
    return Names;
}

void TFormEditor::ExecuteVerb(int Index) {
    const TDesignerSelections List = FDesigner->GetSelections();
    if (List.size() != 1) return;
    // Index goes to the editor as given; with other than one selected component nothing happens.
    GetComponentEditor(List.front(), FDesigner.get())->ExecuteVerb(Index);
}

void TFormEditor::Run() {
    TVyrReport* Report = nullptr;
    // The first selected report wins; otherwise the form's components are searched in order.
    for (TComponent* C : FDesigner->GetSelections())
        if (!Report) Report = dynamic_cast<TVyrReport*>(C);
    for (int i = 0; i < FRoot->ComponentCount() && !Report; ++i)
        Report = dynamic_cast<TVyrReport*>(FRoot->Components(i));
    if (!Report) throw Exception(QStringLiteral("The form holds no report"));
    // Design preview is switched on before the run starts.
    Report->SetDesignPreview(true);
    Report->Run();
}

bool TFormEditor::Running() const {
    // No form means no run.
    return FRoot && VyrFormRunning(FRoot.get());
}

void RegisterDesignerPalette() {
    // Two classes go on the Data Access page of the palette.
    RegisterComponents(QStringLiteral("Data Access"),
                       {ComponentClassOf<TDataSource>(), ComponentClassOf<TSqlDataSet>()});
}

// Names of pasted components

QString FreshName(const QString& Name, const TComponent* Root, QSet<QString>& Taken) {
    // Trailing digits are what the base loses: Label3 gives Label.
    static const QRegularExpression Digits(QStringLiteral("\\d+$"));
    // A candidate is free when the form has no component by that name, it is not the form's own
    // name ignoring case, and no earlier name of this paste has it; Taken holds upper-cased names,
    // so that test ignores case too.
    auto Free = [&](const QString& Candidate) {
        return !Root->FindComponent(Candidate) && Candidate.compare(Root->Name(), Qt::CaseInsensitive) != 0 &&
               !Taken.contains(Candidate.toUpper());
    };
    QString Fresh = Name;
    // Name is kept when free; otherwise the base takes 1, 2 and so on until one is free. With
    // Label3 taken and Label1 free the result is Label1; with Text taken, Text1 is tried first.
    if (!Free(Fresh)) {
        QString Base = Name;
        Base.remove(Digits);
        for (int i = 1;; ++i) {
            Fresh = Base + QString::number(i);
            if (Free(Fresh)) break;
        }
    }
    // The name given joins Taken upper-cased, so later calls of the same paste avoid it.
    Taken.insert(Fresh.toUpper());
    return Fresh;
}
