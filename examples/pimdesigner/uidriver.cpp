/*
 * Drives a Qt interface from code as a user would, sending synthesized mouse and key events to
 * widgets or to their native windows, with QPointer guards so a widget freed by one event gets no
 * further event. FromEventLoop runs steps inside a nested event loop. ChooseFromPopup uses it to
 * open a popup, walk a path of entries and report what it saw and whether menus were freed.
 * TModalWatch catches each modal window as it is shown and runs the work its ModalShown returns
 * once that window's own loop is running. TModalAnswerer's version answers every box, and
 * TModalScript's plays queued steps in order.
 */
#include "uidriver.h"
#include "host/controls.h"
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/menus.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <vector>

// Runs Steps exactly once from inside a fresh QEventLoop and blocks until it ends. The first zero
// timer fires only once exec is running, which keeps the [&] captures valid.
void FromEventLoop(const std::function<void()>& Steps) {
    QEventLoop Loop;
    QTimer::singleShot(0, &Loop, [&] {
        Steps();
        // What the steps posted comes before the loop ends.
        QTimer::singleShot(0, &Loop, [&Loop] { Loop.quit(); });
    });
    Loop.exec();
}

void HandlePendingEvents() {
    // Three rounds, so work posted by work handled in one round still runs in the next.
    for (int i = 0; i < 3; ++i)
        FromEventLoop([] {});
}

namespace {

void SendMouse(QWidget* View, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held,
               Qt::KeyboardModifiers Keys) {
    // A null view gets nothing.
    if (!View) return;
    const QPoint Global = View->mapToGlobal(At);
    // The global position is derived from the view, so events carry consistent local and global
    // points.
    QMouseEvent Event(Type, QPointF(At), QPointF(Global), Button, Held, Keys);
    QApplication::sendEvent(View, &Event);
}

} // namespace

void ClickView(QWidget* View, QPoint At, Qt::MouseButton Button, Qt::KeyboardModifiers Keys) {
    // The press may free the view, for example by closing it, and then the release is skipped.
    QPointer<QWidget> Guard(View);
    // The pressed button is also the only one held; the release holds none.
    SendMouse(View, QEvent::MouseButtonPress, At, Button, Button, Keys);
    if (Guard) SendMouse(View, QEvent::MouseButtonRelease, At, Button, Qt::NoButton, Keys);
}

void DoubleClickView(QWidget* View, QPoint At) {
    QPointer<QWidget> Guard(View);
    // Follows Qt's order of press, release, double-click, release, stopping once the view is gone.
    ClickView(View, At);
    if (Guard)
        SendMouse(View, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    if (Guard) SendMouse(View, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
}

void MoveInView(QWidget* View, QPoint At, Qt::MouseButtons Held) {
    SendMouse(View, QEvent::MouseMove, At, Qt::NoButton, Held, Qt::NoModifier);
}

// Release is sent only if the press left the view alive.
void PressKey(QWidget* View, int Key, Qt::KeyboardModifiers Keys) {
    QPointer<QWidget> Guard(View);
    QKeyEvent Press(QEvent::KeyPress, Key, Keys);
    QApplication::sendEvent(View, &Press);
    QKeyEvent Release(QEvent::KeyRelease, Key, Keys);
    if (Guard) QApplication::sendEvent(View, &Release);
}

// Sends to the top-level's QWindow rather than the widget, so Qt itself finds the child under the
// point as for a real click.
void ClickThroughWindow(QWidget* Widget, std::optional<QPoint> At) {
    if (!Widget) return;
    QWidget* Top = Widget->window();
    // Forces a native window, without which windowHandle can be null.
    Top->winId();
    QPointer<QWindow> Window = Top->windowHandle();
    if (!Window) return;
    // Defaults to the widget's centre.
    const QPoint Centre = At.value_or(Widget->rect().center());
    // The window receives the event, so its position is in the top-level's coordinates.
    const QPointF InWindow(Widget->mapTo(Top, Centre));
    const QPointF Global(Widget->mapToGlobal(Centre));
    QMouseEvent Press(QEvent::MouseButtonPress, InWindow, Global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(Window, &Press);
    QMouseEvent Release(QEvent::MouseButtonRelease, InWindow, Global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    if (Window) QApplication::sendEvent(Window, &Release);
}

void TypeInto(QWidget* Edit, const QString& Text) {
    QPointer<QWidget> Guard(Edit);
    // Clicked into first, as a user does, then all it held selected and deleted.
    ClickView(Edit, Edit->rect().center());
    if (Guard) PressKey(Edit, Qt::Key_A, Qt::ControlModifier);
    if (Guard) PressKey(Edit, Qt::Key_Delete);
    // Empty text ends with the edit cleared.
    if (!Guard || Text.isEmpty()) return;
    // Key 0 with text delivers the whole string in one event, as input methods do.
    QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, Text);
    QApplication::sendEvent(Edit, &Press);
    QKeyEvent Release(QEvent::KeyRelease, 0, Qt::NoModifier, Text);
    if (Guard) QApplication::sendEvent(Edit, &Release);
}

void TellSessionStep(const QString& Step) {
    std::fprintf(stderr, "step: %s\n", qPrintable(Step));
}

// Returns 0 with no faults and 1 otherwise, fit for a process exit code.
int SessionEnd(const QStringList& Faults) {
    for (const QString& Fault : Faults)
        std::fprintf(stderr, "FAULT: %s\n", qPrintable(Fault));
    std::fprintf(stderr, "session: %d faults\n", int(Faults.size()));
    return Faults.isEmpty() ? 0 : 1;
}

// Edits column 1 of Row by double-clicking 10 pixels into that section at the row's vertical
// centre; returns false if no editor opened.
bool TypeIntoTreeValue(QTreeWidget* List, QTreeWidgetItem* Row, const QString& Text) {
    // Scrolling first makes visualItemRect give the row's on-screen place.
    List->scrollToItem(Row);
    DoubleClickView(List->viewport(), QPoint(List->header()->sectionPosition(1) + 10,
                                             List->visualItemRect(Row).center().y()));
    auto* Edit = List->viewport()->findChild<QLineEdit*>();
    if (!Edit) return false;
    Edit->selectAll();
    PressKey(Edit, Qt::Key_Delete);
    if (!Text.isEmpty()) {
        QKeyEvent Typed(QEvent::KeyPress, 0, Qt::NoModifier, Text);
        QApplication::sendEvent(Edit, &Typed);
    }
    // Return commits the editor; the pending events then carry the value into the item.
    PressKey(Edit, Qt::Key_Return);
    HandlePendingEvents();
    return true;
}

QPoint ViewPointOf(const TControl* Control, const TWinControl* Window, QPoint Client) {
    QPoint At = Control->ClientToParent(Client, Window);
    // A form's window shows its client area; a list's or a grid's view shows the whole control.
    if (!dynamic_cast<const TCustomForm*>(Window)) At += Window->ClientOrigin();
    return At;
}

QPoint ViewCentreOf(const TControl* Control, const TWinControl* Window) {
    // A client area 100 by 40 gives the point (50, 20) before mapping.
    return ViewPointOf(Control, Window, QPoint(Control->ClientWidth() / 2, Control->ClientHeight() / 2));
}

namespace {

// The first non-separator whose object name or stripped text equals Step wins.
QAction* EntryOf(QMenu* Menu, const QString& Step) {
    for (QAction* A : Menu->actions())
        if (!A->isSeparator() && (A->objectName() == Step || StripHotkey(A->text()) == Step)) return A;
    return nullptr;
}

// Lists each entry for reports: "-" for a separator, else the object name or stripped text, with "
// (off)" when disabled, as in "Paste (off)".
QStringList EntriesOf(QMenu* Menu) {
    QStringList Entries;
    for (QAction* A : Menu->actions()) {
        QString Name = A->objectName().isEmpty() ? StripHotkey(A->text()) : A->objectName();
        Entries << (A->isSeparator() ? QStringLiteral("-")
                    : A->isEnabled() ? Name
                                     : Name + QStringLiteral(" (off)"));
    }
    return Entries;
}

// Notes the freeing of each menu of a popup, and whether it came while the menu handled an event of
// its own that the driver sent.
class TMenuFreeWatch {
public:
    // Only the root and the submenus it has now are watched. Each handler holds its own copy of
    // the shared state, so a late destroyed signal never reaches a freed watch.
    explicit TMenuFreeWatch(QMenu* Root) {
        std::vector<QMenu*> Menus{Root};
        for (QMenu* Sub : Root->findChildren<QMenu*>())
            Menus.push_back(Sub);
        for (QMenu* Menu : Menus)
            QObject::connect(Menu, &QObject::destroyed, [State = FState] {
                if (State->Sending) State->FreedInOwnEvent = true;
            });
    }
    // Sends Event to Menu, noting a menu freed meanwhile.
    void Send(QMenu* Menu, QEvent* Event) {
        FState->Sending = true;
        QApplication::sendEvent(Menu, Event);
        FState->Sending = false;
    }
    bool FreedInOwnEvent() const { return FState->FreedInOwnEvent; }

private:
    struct TState {
        bool Sending = false;
        bool FreedInOwnEvent = false;
    };
    std::shared_ptr<TState> FState = std::make_shared<TState>();
};

QPoint CentreOf(QMenu* Menu, QAction* Action) {
    return Menu->actionGeometry(Action).center();
}

// The button is always Left; Held tells press from release.
void SendToMenu(TMenuFreeWatch& Watch, QMenu* Menu, QEvent::Type Type, QPoint At, Qt::MouseButtons Held) {
    QMouseEvent Event(Type, QPointF(At), QPointF(Menu->mapToGlobal(At)), Qt::LeftButton, Held,
                      Qt::NoModifier);
    Watch.Send(Menu, &Event);
}

void KeyToMenu(TMenuFreeWatch& Watch, QMenu* Menu, int Key) {
    QKeyEvent Event(QEvent::KeyPress, Key, Qt::NoModifier);
    Watch.Send(Menu, &Event);
}

} // namespace

// Open must show a popup; if no QMenu becomes the active popup, Result stays not Shown.
TMenuChoice ChooseFromPopup(const std::function<void()>& Open, const QStringList& Path) {
    TMenuChoice Result;
    FromEventLoop([&] {
        Open();
        QPointer<QMenu> Root = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!Root) return;
        Result.Shown = true;
        TMenuFreeWatch Watch(Root);
        QPointer<QMenu> Menu = Root;
        // The walk stops as soon as the current menu is freed.
        for (int i = 0; i < Path.size() && Menu; ++i) {
            // Entries ends as the list of the last menu reached, which shows where a path failed.
            Result.Entries = EntriesOf(Menu);
            QAction* Action = EntryOf(Menu, Path[i]);
            // A missing or disabled entry ends the walk unchosen.
            if (!Action || !Action->isEnabled()) break;
            const QPoint At = CentreOf(Menu, Action);
            if (i + 1 < Path.size()) {
                // Highlighted by a press, opened with the Right key.
                if (!Action->menu()) break;
                SendToMenu(Watch, Menu, QEvent::MouseButtonPress, At, Qt::LeftButton);
                if (Menu) KeyToMenu(Watch, Menu, Qt::Key_Right);
                Menu = Action->menu();
                // A submenu that did not show ends the walk.
                if (!Menu || !Menu->isVisible()) break;
                continue;
            }
            // A last step that names a submenu chooses nothing.
            if (Action->menu()) break;
            SendToMenu(Watch, Menu, QEvent::MouseButtonPress, At, Qt::LeftButton);
            if (Menu) SendToMenu(Watch, Menu, QEvent::MouseButtonRelease, At, Qt::NoButton);
            // Chosen only means press and release were sent, not what the action did.
            Result.Chosen = true;
        }
        // A path that led nowhere leaves the popup open: Escape closes each menu of it.
        for (int i = 0; i < 4 && !Result.Chosen; ++i)
            if (auto* Open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                KeyToMenu(Watch, Open, Qt::Key_Escape);
        Result.FreedInOwnEvent = Watch.FreedInOwnEvent();
        // The popup goes soon after the choice, from the event loop.
        for (int i = 0; i < 10 && Root; ++i)
            QCoreApplication::processEvents();
        // FreedAfter is true when the root menu is gone after up to 10 rounds.
        Result.FreedAfter = !Root;
    });
    return Result;
}

TMenuChoice RightClickChoose(QWidget* View, QPoint At, const QStringList& Path) {
    return ChooseFromPopup([&] { ClickView(View, At, Qt::RightButton); }, Path);
}

// Saves the previous setting, restored in the destructor, so nested watches must end in reverse
// order.
TModalWatch::TModalWatch() : FAnswerable(DialogsCanBeAnswered()) {
    SetUnattendedDialogs(true);
    // An application-wide filter sees the Show of every widget.
    QApplication::instance()->installEventFilter(this);
}

TModalWatch::~TModalWatch() {
    QApplication::instance()->removeEventFilter(this);
    SetUnattendedDialogs(FAnswerable);
}

bool TModalWatch::eventFilter(QObject* Watched, QEvent* Event) {
    auto* Window = qobject_cast<QWidget*>(Watched);
    // Only modal top-level windows are handled; the event is never consumed.
    if (Event->type() != QEvent::Show || !Window || !Window->isWindow() || !Window->isModal()) return false;
    // ModalShown runs at Show, before the window's own loop; its work waits for that loop.
    std::function<void(QWidget*)> Work = ModalShown(Window);
    QPointer<QWidget> Shown(Window);
    // The window is worked from its own loop, once that runs.
    QTimer::singleShot(0, Window, [Shown, Work] {
        if (Shown && Work) Work(Shown);
    });
    return false;
}

namespace {

// A message box answered by the first of Preferred it has, else by its first button; any other
// window closed.
void Answer(QWidget* Window, std::initializer_list<QMessageBox::StandardButton> Preferred) {
    auto* Box = qobject_cast<QMessageBox*>(Window);
    if (!Box) {
        Window->close();
        return;
    }
    for (QMessageBox::StandardButton Button : Preferred)
        if (QAbstractButton* Found = Box->button(Button)) {
            ClickThroughWindow(Found);
            return;
        }
    // A box with no buttons is left open.
    if (!Box->buttons().isEmpty()) ClickThroughWindow(Box->buttons().front());
}

} // namespace

// Keeps each box's text; every window gets Yes if it has it, else Ok, else its first button.
std::function<void(QWidget*)> TModalAnswerer::ModalShown(QWidget* Window) {
    if (auto* Box = qobject_cast<QMessageBox*>(Window)) Texts << Box->text();
    return [](QWidget* Shown) { Answer(Shown, {QMessageBox::Yes, QMessageBox::Ok}); };
}

// Steps are consumed in order, one per modal window shown.
void TModalScript::Then(TStep Step) {
    FSteps.push_back(std::move(Step));
}

// Button is taken as a QMessageBox::StandardButton value.
TModalScript::TStep TModalScript::Press(int Button) {
    return [Button](QWidget* Window) { Answer(Window, {QMessageBox::StandardButton(Button)}); };
}

TModalScript::TStep TModalScript::ChooseFile(const QString& FileName) {
    return [FileName](QWidget* Window) {
        // Finds the dialog's parts by these object names; without a name box and an accept button
        // the dialog is just closed.
        QPointer<QLineEdit> Name = Window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* Buttons = Window->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QAbstractButton* Accept = nullptr;
        // If several buttons have the accept role, the last one wins.
        for (QAbstractButton* B : Buttons ? Buttons->buttons() : QList<QAbstractButton*>())
            if (Buttons->buttonRole(B) == QDialogButtonBox::AcceptRole) Accept = B;
        if (!Name || !Accept) {
            Window->close();
            return;
        }
        // The dialog reads its folder in the background and, once it has, puts the name it was
        // given back in the box: a user waits for that before typing.
        for (int Try = 0; Try < 200 && Name && Name->text() != FileName; ++Try) {
            if (Try > 0) {
                QThread::msleep(10);
                QCoreApplication::processEvents();
            }
            if (Name) TypeInto(Name, FileName);
        }
        // The list of names that complete the one typed goes with Escape; a click elsewhere would
        // only close it.
        if (QWidget* Completions = QApplication::activePopupWidget()) PressKey(Completions, Qt::Key_Escape);
        QPointer<QWidget> Dialog(Window);
        ClickThroughWindow(Accept);
        // A name the dialog does not take leaves it open: the user gives up.
        if (Dialog && Dialog->isVisible()) Dialog->close();
    };
}

// Shown takes a box's text or else the window title, and Titles takes every title.
TModalScript::TStep TModalScript::ModalShown(QWidget* Window) {
    auto* Box = qobject_cast<QMessageBox*>(Window);
    const QString What = Box ? Box->text() : Window->windowTitle();
    Shown << What;
    Titles << Window->windowTitle();
    // With no step left the window is noted as Unexpected and answered Cancel, else No, else Ok.
    if (FSteps.empty()) {
        Unexpected << What;
        return [](QWidget* Shown) { Answer(Shown, {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}); };
    }
    // First in, first out: the oldest queued step answers this window.
    TStep Step = std::move(FSteps.front());
    FSteps.erase(FSteps.begin());
    return Step;
}
