/*
 * Connects host controls and forms to Qt widgets. TControlView paints one windowed control by
 * pointing the control's canvas at a device context over an offscreen image. It also turns Qt
 * mouse events into the control's button and move messages, and drives DragManager while a drag is
 * pending. TFormWindow paints a whole form through PaintControl and routes left and right presses
 * and releases to the control under the pointer. Each call into host code runs through
 * CallEventHandler; the free helpers convert modifiers and colours, paint a framed client area
 * under a saved device-context state, and pop up a control's menu.
 */
#include "host/controlviews.h"

#include "host/devicecontext.h"
#include "host/dragdrop.h"
#include "host/forms.h"
#include "host/menus.h"
#include "host/paintpass.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>

// The painted image covers every pixel, so Qt need not clear the widget first; strong focus lets
// both clicks and Tab give the view the keyboard.
TControlView::TControlView(TWinControl* Control) : FControl(Control) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void TControlView::Guard(const std::function<void()>& Handler) {
    CallEventHandler(FControl, Handler);
}

// The image is filled with the control's colour so areas Paint leaves alone show the background.
// The canvas holds the device context only for the Paint call, and its handle is cleared before
// the image and context go out of scope. PaintOver then draws with the widget's own painter on top
// of the finished image.
void TControlView::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    if (!FControl || width() <= 0 || height() <= 0) return;
    QImage Image(size(), QImage::Format_RGB32);
    Image.fill(QColorOf(FControl->Color()));
    if (TCanvas* Canvas = FControl->PaintCanvas()) {
        auto DC = DeviceContext::CreateForImage(&Image, logicalDpiX(), logicalDpiY());
        Canvas->SetHandle(DC.get());
        // Guard keeps an exception from Paint inside CallEventHandler, so the SetHandle(nullptr)
        // after it still runs.
        Guard([&] { FControl->Paint(); });
        Canvas->SetHandle(nullptr);
    }
    Painter.drawImage(0, 0, Image);
    Guard([&] { PaintOver(Painter); });
}

// Only the left and right buttons become messages; Send itself returns when the control has been
// forgotten.
void TControlView::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton)
        Send(WM_LBUTTONDOWN, Event);
    else if (Event->button() == Qt::RightButton)
        Send(WM_RBUTTONDOWN, Event);
}

void TControlView::mouseMoveEvent(QMouseEvent* Event) {
    if (!FControl) return;
    // The cursor is an arrow until the drag has really started, then a move cursor while the
    // target under the pointer accepts and a forbidden cursor while it does not; the drag is moved
    // before the control gets its own WM_MOUSEMOVE.
    if (DragManager::Pending()) {
        Guard([&] { DragManager::Move(Outermost(), InWindow(Event)); });
        setCursor(!DragManager::Started()   ? Qt::ArrowCursor
                  : DragManager::Accepted() ? Qt::DragMoveCursor
                                            : Qt::ForbiddenCursor);
    }
    Send(WM_MOUSEMOVE, Event);
}

void TControlView::mouseReleaseEvent(QMouseEvent* Event) {
    if (!FControl) return;
    if (Event->button() == Qt::LeftButton) {
        // The drop is finished and the cursor restored before the control receives WM_LBUTTONUP,
        // so the control sees the release after the drag is over.
        if (DragManager::Pending()) {
            Guard([&] { DragManager::Release(Outermost(), InWindow(Event)); });
            unsetCursor();
        }
        Send(WM_LBUTTONUP, Event);
    } else if (Event->button() == Qt::RightButton) {
        Send(WM_RBUTTONUP, Event);
    }
}

void TControlView::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() == Qt::LeftButton) Send(WM_LBUTTONDBLCLK, Event);
}

// The mouse event as the control's message: the point in client coordinates, the buttons and keys
// held in the message's flags.
void TControlView::Send(uint32_t Msg, QMouseEvent* Event) {
    if (!FControl) return;
    // Qt gives view coordinates, which include any frame; for example a pointer at (10,5) with a
    // client origin of (2,2) is sent as (8,3) packed into lParam.
    const QPoint P = Event->position().toPoint() - ClientOrigin();
    WPARAM Flags = 0;
    if (Event->buttons() & Qt::LeftButton) Flags |= MK_LBUTTON;
    if (Event->buttons() & Qt::RightButton) Flags |= MK_RBUTTON;
    if (Event->modifiers() & Qt::ShiftModifier) Flags |= MK_SHIFT;
    if (Event->modifiers() & Qt::ControlModifier) Flags |= MK_CONTROL;
    TWinControl* C = FControl;
    CallEventHandler(C, [&] { C->Perform(Msg, Flags, MAKELPARAM(P.x(), P.y())); });
}

// The window a drag from the control moves over, and the pointer in its client coordinates.
TWinControl* TControlView::Outermost() const {
    TWinControl* Top = FControl;
    // Climbs Parent links until a control has none; that top control receives the drag's move and
    // release.
    while (Top->Parent())
        Top = Top->Parent();
    return Top;
}

QPoint TControlView::InWindow(QMouseEvent* Event) const {
    return FControl->ClientToParent(Event->position().toPoint() - ClientOrigin());
}

// TFormWindow

TFormWindow::TFormWindow(TCustomForm* Form) : FForm(Form) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TFormWindow::~TFormWindow() = default;

TCustomForm* TFormWindow::Form() const {
    return FForm.Get();
}

// The form and all its controls are repainted in full on each paint event; the device context
// exists only inside the guarded call, so a failure in PaintControl still leaves the
// background-filled image to draw.
void TFormWindow::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    TCustomForm* F = FForm.Get();
    if (!F || width() <= 0 || height() <= 0) return;
    QImage Image(size(), QImage::Format_RGB32);
    Image.fill(QColorOf(F->Color()));
    CallEventHandler(F, [&] {
        auto DC = DeviceContext::CreateForImage(&Image, logicalDpiX(), logicalDpiY());
        PaintControl(F, *DC);
    });
    Painter.drawImage(0, 0, Image);
}

void TFormWindow::mousePressEvent(QMouseEvent* Event) {
    Forward(Event, true);
}

void TFormWindow::mouseReleaseEvent(QMouseEvent* Event) {
    Forward(Event, false);
}

void TFormWindow::closeEvent(QCloseEvent* Event) {
    // Closing is the form's: it hides the window or frees the form.
    Event->ignore();
    if (TCustomForm* F = FForm.Get()) CallEventHandler(F, [F] { F->Close(); });
}

void TFormWindow::Forward(QMouseEvent* Event, bool Press) {
    const Qt::MouseButton Button = Event->button();
    TCustomForm* F = FForm.Get();
    if (!F || (Button != Qt::LeftButton && Button != Qt::RightButton)) return;
    const QPoint At = Event->position().toPoint();
    // A release goes to the control that took the press even if the pointer has left it; a press
    // over no control stores null, so the following release is dropped.
    TControl* Target = Press ? F->ControlAtPos(At) : FPressed.Get();
    if (Press) FPressed = Target;
    if (Target) {
        const QPoint Local = Target->ParentToClient(At, F);
        const bool Left = Button == Qt::LeftButton;
        const uint32_t Msg =
            Press ? (Left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN) : (Left ? WM_LBUTTONUP : WM_RBUTTONUP);
        CallEventHandler(Target, [&] {
            // Only a left press carries MK_LBUTTON; a right press and every release carry no
            // flags, and the point is taken from form coordinates into the target's client
            // coordinates.
            Target->Perform(Msg, Left && Press ? WPARAM(MK_LBUTTON) : WPARAM(0),
                            MAKELPARAM(Local.x(), Local.y()));
        });
    }
    // Repaints after every left or right press or release, with or without a target, so whatever
    // the handler changed shows.
    update();
}

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers) {
    TShiftState Shift = 0;
    if (Modifiers & Qt::ShiftModifier) Shift |= ssShift;
    if (Modifiers & Qt::ControlModifier) Shift |= ssCtrl;
    if (Modifiers & Qt::AltModifier) Shift |= ssAlt;
    return Shift;
}

QColor QColorOf(TColor Color) {
    const COLORREF C = ColorToRGB(Color);
    return QColor(GetRValue(C), GetGValue(C), GetBValue(C));
}

void PaintFramedClient(TCanvas& Canvas, const TWinControl& Control, bool Framed,
                       const std::function<void(DeviceContext& DC)>& Client) {
    DeviceContext* DC = Canvas.Handle();
    if (!DC) return;
    // The frame is drawn over the control's full width and height before the client offset and
    // clip apply.
    if (Framed) PaintSunkenFrame(Canvas, Control.Width(), Control.Height());
    // The client draws from its corner, clipped to it; the canvas lets go of the device context
    // while its state is saved, so nothing it selected outlives the restore.
    Canvas.SetHandle(nullptr);
    const QPoint Origin = Control.ClientOrigin();
    const QRect Area = Control.ClientRect();
    const int Saved = DC->SaveDC();
    DC->OffsetViewportOrgEx(Origin.x(), Origin.y());
    DC->IntersectClipRect(0, 0, Area.width(), Area.height());
    // On an exception the saved state is restored and the canvas rebound before rethrowing, so
    // both paths leave the device context the same.
    try {
        Client(*DC);
    } catch (...) {
        DC->RestoreDC(Saved);
        Canvas.SetHandle(DC);
        throw;
    }
    DC->RestoreDC(Saved);
    Canvas.SetHandle(DC);
}

void ShowContextPopup(TPopupMenu* Menu, TControl* Control, QWidget* View, int X, int Y) {
    // Nothing is shown without a menu or when the menu's AutoPopup is off.
    if (!Menu || !Menu->AutoPopup()) return;
    QPoint At = Control->ClientToParent(QPoint(X, Y));
    auto* Window = dynamic_cast<TWinControl*>(Control);
    // Without a view the point stays in parent coordinates; with one it becomes a screen point,
    // adding a windowed control's client origin because view coordinates include its frame.
    if (View) At = View->mapToGlobal(QPoint(X, Y) + (Window ? Window->ClientOrigin() : QPoint()));
    Menu->SetPopupComponent(Control);
    Menu->Popup(At.x(), At.y());
}
