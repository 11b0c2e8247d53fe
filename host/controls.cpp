/*
 * Implements a tree of visual controls. TControl holds bounds, visibility, enabled state, font,
 * color and caption, and turns mouse and drag messages into overridable methods and events.
 * TWinControl keeps an ordered list of child controls, lays out aligned children in its client
 * area and passes font and color changes down to children that follow their parent. Every visible
 * change goes through Invalidate, which reports the control to a hook the host installs. Layout is
 * batched: RequestAlign and Realign only mark alignment as pending while loading or inside
 * DisableAlign, and it runs later from EnableAlign or Loaded. The panel, scroll box, paint box,
 * label and check box set a default size and draw themselves on a canvas in Paint.
 */
#include "host/controls.h"
#include "host/lists.h"
#include "host/messages.h"
#include "host/properties.h"
#include <algorithm>
#include <cstdlib>

// Invalidation hook

namespace {
// The hook is made on first use and never deleted, so a control invalidated late in program exit
// still finds a valid object.
TInvalidateHook& InvalidateHook() {
    static auto* Hook = new TInvalidateHook();
    return *Hook;
}
} // namespace

// An empty hook stops all reports, since Invalidate tests the hook before calling it.
void SetInvalidateHook(TInvalidateHook Hook) {
    InvalidateHook() = std::move(Hook);
}

// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
    // The font belongs to the control, so the captured this lives as long as the callback does.
    FFont->OnChange = [this](TFont*) { FontChanged(); };
}

// Destroying comes first, so the Invalidate inside RemoveControl returns at once for a control
// being torn down.
TControl::~TControl() {
    Destroying();
    DetachFromParent();
}

void TControl::SetParent(TWinControl* AParent) {
    if (FParent == AParent) return;
    // Walks up from the new parent; reaching this control means the move would close a cycle.
    // Example: A parents B, and A->SetParent(B) finds A at B's parent and raises.
    for (const TControl* Up = AParent; Up; Up = Up->FParent)
        if (Up == this) throw EInvalidOperation(QStringLiteral("A control cannot be a parent of itself"));
    TWinControl* Former = FParent;
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
    // The former parent travels in WParam, and the message is sent after the move, so handlers
    // already see the new parent.
    Perform(CM_PARENTCHANGED, reinterpret_cast<WPARAM>(Former));
    // A control that follows its parent takes the new parent's font and color now.
    if (FParent) {
        if (FParentFont) ParentFontChanged();
        if (FParentColor) ParentColorChanged();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // All four values are checked before anything changes, so an out-of-range argument raises and
    // leaves the control as it was.
    CheckPropRange(ALeft, -MaxControlPosition, MaxControlPosition);
    CheckPropRange(ATop, -MaxControlPosition, MaxControlPosition);
    CheckPropRange(AWidth, 0, MaxControlSize);
    CheckPropRange(AHeight, 0, MaxControlSize);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    // Taken before the fields change, since Resize must fire only for a change of size, not of
    // position.
    const bool Resized = AWidth != FWidth || AHeight != FHeight;
    // The old area is invalidated before the move and the new area after it, so both get
    // repainted.
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();
    if (FParent && FAlign != alNone) FParent->RequestAlign();
    if (Resized) Resize();
}

void TControl::ChangeScale(int M, int D) {
    // Equal or non-positive factors change nothing. Each value goes through ScaleLength and is
    // clamped to the control limits, so the range checks in SetBounds cannot raise.
    if (M == D || M <= 0 || D <= 0) return;
    SetBounds(ClampControlPosition(ScaleLength(FLeft, M, D)), ClampControlPosition(ScaleLength(FTop, M, D)),
              ClampControlSize(ScaleLength(FWidth, M, D)), ClampControlSize(ScaleLength(FHeight, M, D)));
    // A font that follows the parent is not scaled here; it is taken from the parent instead.
    if (!FParentFont)
        FFont->SetHeight(
            int(std::clamp<int64_t>(ScaleLength(FFont->Height(), M, D), -MaxControlSize, MaxControlSize)));
}

// Adds each control's Left and Top, plus the client origin of each windowed control on the way, up
// to AParent. With AParent null it stops at the outermost control without adding its position.
// Example: a label at (5,5) inside a parentless box maps (1,1) to (6,6), in the box's client
// coordinates.
QPoint TControl::ClientToParent(const QPoint& Point, const TWinControl* AParent) const {
    QPoint Result = Point;
    for (const TControl* C = this; C && C != AParent; C = C->FParent) {
        if (!C->FParent && !AParent) break;
        if (auto* Window = dynamic_cast<const TWinControl*>(C)) Result += Window->ClientOrigin();
        Result += QPoint(C->FLeft, C->FTop);
    }
    return Result;
}

// The mapping is a pure translation, so subtracting the offset of the origin undoes it.
QPoint TControl::ParentToClient(const QPoint& Point, const TWinControl* AParent) const {
    return Point - ClientToParent(QPoint(0, 0), AParent);
}

void TControl::SetVisible(bool Value) {
    if (Value == FVisible) return;
    // Hiding invalidates before the flag drops and showing after it rises, so the hook is called
    // while the control is visible both times.
    if (!Value) Invalidate();
    FVisible = Value;
    if (Value) Invalidate();
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0);
    // An aligned control's space must be given out again when it appears or disappears.
    if (FParent && FAlign != alNone) FParent->RequestAlign();
}

bool TControl::Showing() const {
    // A control shows only when it and each of its ancestors are visible.
    for (const TControl* C = this; C; C = C->FParent)
        if (!C->FVisible) return false;
    return true;
}

void TControl::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, Value ? 1 : 0);
    Invalidate();
}

void TControl::SetAlign(TAlign Value) {
    if (Value == FAlign) return;
    FAlign = Value;
    if (FParent) FParent->RequestAlign();
}

void TControl::SetColor(TColor Value) {
    // Setting the same color still goes on when the control follows its parent, so that it stops
    // following.
    if (Value == FColor && !FParentColor) return;
    FColor = Value;
    FParentColor = false;
    ColorChanged();
}

void TControl::SetParentColor(bool Value) {
    if (Value == FParentColor) return;
    FParentColor = Value;
    // Turning following off keeps the current color; turning it on takes the parent's color at
    // once.
    if (Value && FParent) ParentColorChanged();
}

void TControl::SetParentFont(bool Value) {
    if (Value == FParentFont) return;
    FParentFont = Value;
    // Same rule as SetParentColor, for the font.
    if (Value && FParent) ParentFontChanged();
}

void TControl::SetCaption(const QString& Value) {
    if (Value == FCaption) return;
    FCaption = Value;
    Perform(CM_TEXTCHANGED);
    Invalidate();
}

void TControl::Invalidate() {
    // No reports while loading, reading or being destroyed.
    if (HasState(csLoading | csReading | csDestroying)) return;
    if (InvalidateHook()) InvalidateHook()(this);
}

void TControl::BringToFront() {
    // The last child is on top: ControlAtPos searches from the back, so it wins hit tests.
    if (FParent) FParent->SetChildOrder(this, FParent->ControlCount() - 1);
}

void TControl::SendToBack() {
    if (FParent) FParent->SetChildOrder(this, 0);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

namespace {

// Only the shift, control and two button flags are mapped; any other bit of Keys is dropped.
TShiftState ShiftOf(WPARAM Keys) {
    TShiftState Shift = 0;
    if (Keys & MK_SHIFT) Shift |= ssShift;
    if (Keys & MK_CONTROL) Shift |= ssCtrl;
    if (Keys & MK_LBUTTON) Shift |= ssLeft;
    if (Keys & MK_RBUTTON) Shift |= ssRight;
    return Shift;
}

// Null when the topmost ancestor is not a windowed control, which also stops drags from starting.
TWinControl* OutermostWindow(TControl* Control) {
    TControl* Top = Control;
    while (Top && Top->Parent())
        Top = Top->Parent();
    return dynamic_cast<TWinControl*>(Top);
}

} // namespace

void TControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DRAG:
        HandleDrag(Message);
        return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        HandleMouse(Message);
        return;
    default:
        TComponent::WndProc(Message);
    }
}

void TControl::HandleMouse(TMessage& Message) {
    // Positions come from LParam in this control's own coordinates.
    const int X = GET_X_LPARAM(Message.LParam);
    const int Y = GET_Y_LPARAM(Message.LParam);
    const TShiftState Shift = ShiftOf(Message.WParam);
    switch (Message.Msg) {
    case WM_MOUSEMOVE:
        MouseMove(Shift, X, Y);
        break;
    case WM_LBUTTONDOWN:
        FPressed = true;
        if (TWinControl* Window = OutermostWindow(this))
            DragManager::NotePress(Window, ClientToParent(QPoint(X, Y)));
        MouseDown(mbLeft, Shift | ssLeft, X, Y);
        // The drag starts after the MouseDown handler has run, and not immediately.
        if (FDragMode == dmAutomatic) BeginDrag(false);
        break;
    case WM_LBUTTONUP: {
        const bool WasPressed = FPressed;
        FPressed = false;
        MouseUp(mbLeft, Shift, X, Y);
        // A click needs a press that began on this control, a release inside the client area, and
        // a control that a MouseUp handler did not start destroying.
        if (WasPressed && ClientRect().contains(X, Y) && !HasState(csDestroying)) ClickedByMouse();
        break;
    }
    case WM_LBUTTONDBLCLK:
        // DblClick fires before a MouseDown that carries ssDouble.
        DblClick();
        MouseDown(mbLeft, Shift | ssLeft | ssDouble, X, Y);
        break;
    case WM_RBUTTONDOWN:
        MouseDown(mbRight, Shift | ssRight, X, Y);
        break;
    case WM_RBUTTONUP:
        MouseUp(mbRight, Shift, X, Y);
        break;
    default:
        break;
    }
    Message.Result = 0;
}

void TControl::HandleDrag(TMessage& Message) {
    // LParam carries a pointer to the drag record; a null pointer is answered with Result 0.
    auto* Rec = reinterpret_cast<TDragRec*>(Message.LParam);
    Message.Result = 0;
    if (!Rec) return;
    TComponent* Source = Rec->Source ? Rec->Source->Source() : nullptr;
    // The record's position is converted from the outermost window's client coordinates to this
    // control's.
    const QPoint At = ParentToClient(Rec->Pos);
    switch (Message.WParam) {
    case dmDragEnter:
    case dmDragMove:
    case dmDragLeave: {
        const TDragState State = Message.WParam == dmDragEnter   ? dsDragEnter
                                 : Message.WParam == dmDragLeave ? dsDragLeave
                                                                 : dsDragMove;
        bool Accept = false;
        DragOver(Source, At.x(), At.y(), State, Accept);
        // For enter, move and leave, Result 1 tells the sender that the control accepts the drop.
        Message.Result = Accept ? 1 : 0;
        break;
    }
    case dmDragDrop:
        DragDrop(Source, At.x(), At.y());
        break;
    default:
        break;
    }
}

void TControl::BeginDrag(bool Immediate, int Threshold) {
    TWinControl* Window = OutermostWindow(this);
    if (!Window) return;
    // A negative Threshold selects the default DragThreshold.
    DragManager::Begin(new TDragControlObject(this), Window, QPoint(), Immediate,
                       Threshold < 0 ? DragThreshold : Threshold);
}

bool TControl::Dragging() const {
    auto* Object = dynamic_cast<TDragControlObject*>(DragManager::Object());
    return Object && Object->Control() == this;
}

void TControl::DragOver(TComponent* Source, int X, int Y, TDragState State, bool& Accept) {
    // Without a handler a drop is refused; with one it is accepted unless the handler clears
    // Accept.
    Accept = false;
    if (!OnDragOver) return;
    Accept = true;
    OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TComponent* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::FontChanged() {
    // A font set on the control itself stops it following its parent's.
    if (!FAdoptingFont) FParentFont = false;
    Perform(CM_FONTCHANGED);
    Invalidate();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    // An equal font returns early, so no change messages go out.
    if (*FFont == *FParent->Font()) return;
    // Assign fires the font's OnChange and so FontChanged; the flag keeps that call from ending
    // the following.
    FAdoptingFont = true;
    FFont->Assign(*FParent->Font());
    FAdoptingFont = false;
    Perform(CM_PARENTFONTCHANGED);
}

void TControl::ParentColorChanged() {
    if (!FParentColor || !FParent) return;
    if (FColor == FParent->Color()) return;
    // The field is set directly rather than through SetColor, which would clear FParentColor.
    FColor = FParent->Color();
    ColorChanged();
}

void TControl::ColorChanged() {
    Perform(CM_COLORCHANGED);
    Invalidate();
}

void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::DetachFromParent() {
    if (FParent) FParent->RemoveControl(this);
}

// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Only reached with children when the control was not freed with delete.
    Destroying();
    // Each child's destructor removes it through DetachFromParent, so the list shrinks and the
    // loop ends.
    while (!FControls.empty())
        delete FControls.back();
}

void TWinControl::BeforeDestruction() {
    Destroying();
    // Children go first, while this control is still whole, whoever owns them.
    while (!FControls.empty())
        delete FControls.back();
    // The handle goes after the children and before the base teardown frees the owned components;
    // a child owned here has already left its owner by then.
    DestroyHandle();
    TControl::BeforeDestruction();
}

TControl* TWinControl::Controls(int Index) const {
    // Raises EListError with the index for any index outside 0..ControlCount()-1.
    if (Index < 0 || Index >= ControlCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {QString::number(Index)});
    return FControls[static_cast<size_t>(Index)];
}

int TWinControl::IndexOfControl(const TControl* AControl) const {
    auto It = std::find(FControls.begin(), FControls.end(), AControl);
    return It == FControls.end() ? -1 : static_cast<int>(It - FControls.begin());
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
    for (const TControl* C = AControl; C; C = C->Parent())
        if (C == this) return true;
    return false;
}

TControl* TWinControl::FindChildControl(const QString& ControlName) const {
    for (TControl* C : FControls)
        if (!ControlName.isEmpty() && C->Name().compare(ControlName, Qt::CaseInsensitive) == 0) return C;
    return nullptr;
}

void TWinControl::InsertControl(TControl* AControl) {
    if (!AControl || AControl->FParent == this) return;
    // A control still under another parent is taken from it first, so it is never in two lists.
    if (AControl->FParent) AControl->FParent->RemoveControl(AControl);
    FControls.push_back(AControl);
    AControl->FParent = this;
    // LParam is 1 for an insertion and 0 for a removal. Called directly, this sends no
    // CM_PARENTCHANGED; SetParent does.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
    if (AControl->Align() != alNone) RequestAlign();
    AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl) {
    if (!AControl || AControl->FParent != this) return;
    // Invalidated while still a child, so the area it covered gets repainted.
    AControl->Invalidate();
    EraseLast(FControls, AControl);
    AControl->FParent = nullptr;
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    if (AControl->Align() != alNone) RequestAlign();
}

void TWinControl::SetChildOrder(TControl* Child, int Order) {
    const int Current = IndexOfControl(Child);
    if (Current < 0) return;
    // Out-of-range orders are clamped: with 3 children an order of 7 becomes 2 and -1 becomes 0.
    Order = std::clamp(Order, 0, ControlCount() - 1);
    if (Order == Current) return;
    FControls.erase(FControls.begin() + Current);
    FControls.insert(FControls.begin() + Order, Child);
    Child->Invalidate();
}

void TWinControl::HandleNeeded() {
    if (FHandle == 0) CreateWnd();
}

uintptr_t TWinControl::Handle() {
    HandleNeeded();
    return FHandle;
}

void TWinControl::DestroyHandle() {
    if (FHandle != 0) DestroyWnd();
}

void TWinControl::CreateWnd() {
    // Each new handle is 4 above the previous one, so handles are non-zero and distinct between
    // controls.
    static uintptr_t NextHandle = 0x10000;
    NextHandle += 4;
    FHandle = NextHandle;
}

void TWinControl::DestroyWnd() {
    FHandle = 0;
}

void TWinControl::DisableAlign() {
    ++FAlignLevel;
}

void TWinControl::EnableAlign() {
    // Extra EnableAlign calls are ignored; alignment runs once when the level returns to zero with
    // work pending.
    if (FAlignLevel > 0) --FAlignLevel;
    if (FAlignLevel == 0 && FAlignPending) Realign();
}

void TWinControl::Realign() {
    // While alignment is disabled, the request is only recorded.
    if (FAlignLevel > 0) {
        FAlignPending = true;
        return;
    }
    FAlignPending = false;
    // Children's SetBounds calls during AlignControls request alignment of this control; the
    // raised level turns them into a pending flag, which is cleared afterwards.
    DisableAlign();
    QRect Rect = ClientRect();
    AlignControls(nullptr, Rect);
    // Lowered directly instead of through EnableAlign, which would run the layout again.
    --FAlignLevel;
    FAlignPending = false;
}

void TWinControl::RequestAlign() {
    // Layout requested while loading runs from Loaded.
    if (HasState(csLoading | csReading | csDestroying)) {
        FAlignPending = true;
        return;
    }
    Realign();
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Taken before the base call updates the size.
    const bool Resized = AWidth != Width() || AHeight != Height();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Resized) RequestAlign();
}

void TWinControl::ChangeScale(int M, int D) {
    TControl::ChangeScale(M, D);
    // A control may make or free others as it is sized; those that stay are scaled once each.
    const std::vector<TControl*> Children = FControls;
    // A TComponentRef reads null once its child is freed, and the Parent check skips a child moved
    // elsewhere.
    std::vector<std::unique_ptr<TComponentRef<TControl>>> Alive;
    for (TControl* C : Children)
        Alive.push_back(std::make_unique<TComponentRef<TControl>>(C));
    for (const auto& Ref : Alive)
        if (TControl* C = Ref->Get(); C && C->Parent() == this) C->ChangeScale(M, D);
}

TControl* TWinControl::ControlAtPos(const QPoint& Pos) const {
    // Windowed children are searched before the others, each from last to first; Pos is in this
    // control's client coordinates. A hit on a windowed child's border, outside its client area,
    // returns the child itself; inside it the search goes on in its client coordinates, returning
    // the child when nothing deeper is hit.
    auto Find = [&](bool Windowed) -> TControl* {
        for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
            TControl* C = *It;
            auto* Window = dynamic_cast<TWinControl*>(C);
            if ((Window != nullptr) != Windowed || !C->ShownOnParent() || !C->BoundsRect().contains(Pos)) continue;
            if (!Window) return C;
            const QPoint Inner = Pos - C->BoundsRect().topLeft() - Window->ClientOrigin();
            if (!Window->ClientRect().contains(Inner)) return C;
            TControl* Deeper = Window->ControlAtPos(Inner);
            return Deeper ? Deeper : C;
        }
        return nullptr;
    };
    if (TControl* C = Find(true)) return C;
    return Find(false);
}

void TWinControl::AlignControls(TControl*, QRect& Rect) {
    // Collects the children of one alignment, visible or designed, sorted so those nearest their
    // edge come first; stable_sort keeps list order on ties.
    auto Aligned = [&](TAlign Kind) {
        std::vector<TControl*> List;
        for (TControl* C : FControls)
            if (C->Align() == Kind && (C->Visible() || C->HasState(csDesigning))) List.push_back(C);
        auto Key = [Kind](const TControl* C) {
            switch (Kind) {
            case alTop:
                return C->Top();
            case alBottom:
                return -(C->Top() + C->Height());
            case alLeft:
                return C->Left();
            case alRight:
                return -(C->Left() + C->Width());
            default:
                return 0;
            }
        };
        std::stable_sort(List.begin(), List.end(),
                         [&](const TControl* A, const TControl* B) { return Key(A) < Key(B); });
        return List;
    };
    // Top, bottom, left and right strips are cut from the remaining rectangle in that order, and
    // client-aligned children fill what is left. Example: a 200x100 rect with a top child 20 high,
    // a bottom child 10 high and a left child 30 wide gives the client child (30,20,170,70).
    int L = Rect.left();
    int T = Rect.top();
    int R = Rect.left() + Rect.width();
    int B = Rect.top() + Rect.height();
    for (TControl* C : Aligned(alTop)) {
        C->SetBounds(L, T, std::max(R - L, 0), C->Height());
        T += C->Height();
    }
    for (TControl* C : Aligned(alBottom)) {
        B -= C->Height();
        C->SetBounds(L, B, std::max(R - L, 0), C->Height());
    }
    for (TControl* C : Aligned(alLeft)) {
        C->SetBounds(L, T, C->Width(), std::max(B - T, 0));
        L += C->Width();
    }
    for (TControl* C : Aligned(alRight)) {
        R -= C->Width();
        C->SetBounds(R, T, C->Width(), std::max(B - T, 0));
    }
    for (TControl* C : Aligned(alClient))
        C->SetBounds(L, T, std::max(R - L, 0), std::max(B - T, 0));
    // Rect returns as the area left over after the strips.
    Rect = QRect(L, T, std::max(R - L, 0), std::max(B - T, 0));
}

void TWinControl::Loaded() {
    TControl::Loaded();
    // Runs the layout that RequestAlign deferred while loading.
    if (FAlignPending) Realign();
}

void TWinControl::FontChanged() {
    TControl::FontChanged();
    // Children that follow the parent take the new font; ParentFontChanged returns at once for the
    // others, and windowed children pass it on down.
    for (size_t i = 0; i < FControls.size(); ++i)
        FControls[i]->ParentFontChanged();
}

void TWinControl::ColorChanged() {
    TControl::ColorChanged();
    // Same propagation for the color.
    for (size_t i = 0; i < FControls.size(); ++i)
        FControls[i]->ParentColorChanged();
}

// TCustomControl and TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

namespace {

// A raised or lowered edge of Width pixels inside R, which shrinks by it.
void Frame3D(TCanvas* C, TRect& R, TColor TopLeft, TColor BottomRight, int Width) {
    C->Pen().SetWidth(1);
    C->Pen().SetStyle(psSolid);
    // Each round draws the top and left edges in one color and the bottom and right in the other,
    // then shrinks R by a pixel on each side; a Width of 2 draws two nested rings.
    for (int i = 0; i < Width; ++i) {
        C->Pen().SetColor(TopLeft);
        C->Polyline({TPoint{R.Left, R.Bottom - 1}, TPoint{R.Left, R.Top}, TPoint{R.Right - 1, R.Top}});
        C->Pen().SetColor(BottomRight);
        C->Polyline({TPoint{R.Right - 1, R.Top}, TPoint{R.Right - 1, R.Bottom - 1}, TPoint{R.Left - 1, R.Bottom - 1}});
        R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    }
}

void Bevel(TCanvas* C, TRect& R, TBevelCut Cut, int Width) {
    // bvNone leaves R alone; bvSpace shrinks it without drawing; bvRaised lights the top-left
    // edges and any other cut swaps the colors.
    if (Cut == bvNone) return;
    if (Cut == bvSpace) {
        R = TRect{R.Left + Width, R.Top + Width, R.Right - Width, R.Bottom - Width};
        return;
    }
    const bool Raised = Cut == bvRaised;
    Frame3D(C, R, Raised ? clBtnHighlight : clBtnShadow, Raised ? clBtnShadow : clBtnHighlight, Width);
}

} // namespace

// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelWidth(int Value) {
    // Widths below 1 are ignored.
    if (Value == FBevelWidth || Value < 1) return;
    FBevelWidth = Value;
    Invalidate();
}

void TCustomPanel::Paint() {
    TCanvas* C = Canvas();
    // Nothing is drawn until the canvas has a handle.
    if (!C->HandleAllocated()) return;
    TRect R{0, 0, Width(), Height()};
    C->Brush().SetStyle(bsSolid);
    C->Brush().SetColor(Color());
    C->FillRect(R);
    Bevel(C, R, FBevelOuter, FBevelWidth);
    // The inner bevel is drawn inside the outer one because Bevel shrinks R.
    Bevel(C, R, FBevelInner, FBevelWidth);
    // A caption of spaces only draws no text.
    if (Caption().trimmed().isEmpty()) return;
    C->SetFont(*Font());
    C->Brush().SetStyle(bsClear);
    const TSize Extent = C->TextExtent(Caption());
    // Centered: a 40x13 text in the default 185x41 panel starts at (72,14).
    C->TextOut((Width() - Extent.cx) / 2, (Height() - Extent.cy) / 2, Caption());
}

void TCustomPanel::SetBevelInner(TBevelCut Value) {
    if (Value == FBevelInner) return;
    FBevelInner = Value;
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
    if (Value == FBevelOuter) return;
    FBevelOuter = Value;
    Invalidate();
}

// TScrollBox

TScrollBox::TScrollBox(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    Invalidate();
    // The border changes the client area, so children are realigned at once unless loading or
    // being destroyed.
    if (!HasState(csLoading | csReading | csDestroying)) Realign();
}

namespace {
// Border thickness on each side: a 185x41 box has a 181x37 client area.
constexpr int ScrollBoxBorder = 2;
}

QRect TScrollBox::ClientRect() const {
    if (FBorderStyle != bsSingle) return TWinControl::ClientRect();
    return QRect(0, 0, std::max(Width() - 2 * ScrollBoxBorder, 0), std::max(Height() - 2 * ScrollBoxBorder, 0));
}

QPoint TScrollBox::ClientOrigin() const {
    return FBorderStyle == bsSingle ? QPoint(ScrollBoxBorder, ScrollBoxBorder) : QPoint(0, 0);
}

int TScrollBox::ScrollLimit(bool Horizontal) const {
    const TControlScrollBar& Bar = Horizontal ? FHorzScrollBar : FVertScrollBar;
    const int Client = Horizontal ? ClientWidth() : ClientHeight();
    // A positive Range set on the bar wins; otherwise the extent comes from the shown children.
    int Range = Bar.Range;
    if (Range <= 0) {
        // The children's extent in content coordinates, from the scrolled origin.
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* C = Controls(i);
            if (!C->ShownOnParent()) continue;
            const int Far = Horizontal ? C->Left() + C->Width() : C->Top() + C->Height();
            // Children sit shifted back by Position, so it is added back. Example: Top -10, Height
            // 60, Position 10 gives 60, and with a client height of 37 the limit is 23.
            Range = std::max(Range, Far + Bar.Position);
        }
    }
    return std::max(Range - Client, 0);
}

void TScrollBox::Scroll(bool Horizontal, uint16_t Code, int ThumbPos) {
    TControlScrollBar& Bar = Horizontal ? FHorzScrollBar : FVertScrollBar;
    const int Page = std::max(Horizontal ? ClientWidth() : ClientHeight(), 1);
    const int Line = std::max(Bar.Increment, 1);
    int Position = Bar.Position;
    switch (Code) {
    case SB_LINEUP:
        Position -= Line;
        break;
    case SB_LINEDOWN:
        Position += Line;
        break;
    case SB_PAGEUP:
        Position -= Page;
        break;
    case SB_PAGEDOWN:
        Position += Page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        Position = ThumbPos;
        break;
    case SB_TOP:
        Position = 0;
        break;
    case SB_BOTTOM:
        Position = ScrollLimit(Horizontal);
        break;
    default:
        // Unknown codes change nothing.
        return;
    }
    // Every result, thumb positions included, is kept within 0..ScrollLimit.
    Position = std::clamp(Position, 0, ScrollLimit(Horizontal));
    const int Delta = Position - Bar.Position;
    if (Delta == 0) return;
    if (Horizontal)
        ScrollBy(Delta, 0);
    else
        ScrollBy(0, Delta);
    Invalidate();
}

void TScrollBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_HSCROLL:
    case WM_VSCROLL:
        // The high word is read as signed 16-bit, so a thumb position of 65535 becomes -1, which
        // Scroll clamps to 0.
        Scroll(Message.Msg == WM_HSCROLL, LOWORD(Message.WParam), int16_t(HIWORD(Message.WParam)));
        Message.Result = 0;
        return;
    default:
        TWinControl::WndProc(Message);
    }
}

void TScrollBox::ScrollBy(int DeltaX, int DeltaY) {
    FHorzScrollBar.Position += DeltaX;
    FVertScrollBar.Position += DeltaY;
    // Children's SetBounds calls only mark alignment pending, and EnableAlign runs it once after
    // the loop.
    DisableAlign();
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* C = Controls(i);
        C->SetBounds(C->Left() - DeltaX, C->Top() - DeltaY, C->Width(), C->Height());
    }
    EnableAlign();
}

// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 105, 105);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::Paint() {
    if (OnPaint) OnPaint(this);
}

// TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Invalidate();
}

void TLabel::Paint() {
    TCanvas* C = Canvas();
    if (!C->HandleAllocated()) return;
    // A transparent label leaves the background as it is.
    if (!FTransparent) {
        C->Brush().SetStyle(bsSolid);
        C->Brush().SetColor(Color());
        C->FillRect(TRect{0, 0, Width(), Height()});
    }
    C->SetFont(*Font());
    C->Brush().SetStyle(bsClear);
    C->TextOut(0, 0, Caption());
}

// TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::Paint() {
    TCanvas* C = Canvas();
    if (!C->HandleAllocated()) return;
    constexpr int Box = 13;
    // The 13-pixel box is centered vertically: a height of 17 gives Top 2.
    const int Top = (Height() - Box) / 2;
    C->Brush().SetStyle(bsSolid);
    C->Brush().SetColor(Color());
    C->FillRect(TRect{0, 0, Width(), Height()});
    C->Brush().SetColor(Enabled() ? clWindow : clBtnFace);
    C->FillRect(TRect{0, Top, Box, Top + Box});
    TRect Edge{0, Top, Box, Top + Box};
    // The two one-pixel frames, shadow outside and window frame inside, give a sunken edge and
    // leave Edge 4 pixels smaller.
    Frame3D(C, Edge, clBtnShadow, clBtnHighlight, 1);
    Frame3D(C, Edge, clWindowFrame, clBtnFace, 1);
    if (FChecked) {
        // A tick three pixels thick, as the platform draws it.
        C->Pen().SetColor(clWindowText);
        for (int i = 0; i < 3; ++i) {
            C->MoveTo(3, Top + 5 + i);
            C->LineTo(5, Top + 7 + i);
            C->LineTo(10, Top + 2 + i);
        }
    }
    C->SetFont(*Font());
    C->Brush().SetStyle(bsClear);
    const TSize Extent = C->TextExtent(Caption());
    // The caption starts 4 pixels right of the box.
    C->TextOut(Box + 4, (Height() - Extent.cy) / 2, Caption());
}

void TCheckBox::SetChecked(bool Value) {
    if (Value == FChecked) return;
    FChecked = Value;
    Invalidate();
    // Click, and so OnClick, fires on every change, also when it is set from code.
    Click();
}
