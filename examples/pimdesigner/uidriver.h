#pragma once
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TControl;
class TWinControl;

// Works the windows as a user does: mouse and key events handed to the widgets as the window system
// hands them, and popup menus chosen from the Qt menu they show, while an event loop runs. The
// designer's scripted session and the tests of the tool windows drive them so; what Qt's own code
// does with the windows is then what a user's clicks make it do.

// Runs Steps from inside a running event loop and returns once they are done and the events they
// left waiting have been handled.
void FromEventLoop(const std::function<void()>& Steps);
// Lets the event loop handle what is waiting, a few rounds.
void HandlePendingEvents();

// A press and a release of Button at At (View's coordinates); Keys held.
void ClickView(QWidget* View, QPoint At, Qt::MouseButton Button = Qt::LeftButton,
               Qt::KeyboardModifiers Keys = Qt::NoModifier);
void DoubleClickView(QWidget* View, QPoint At);
// The pointer moved to At with Held down.
void MoveInView(QWidget* View, QPoint At, Qt::MouseButtons Held = Qt::NoButton);
// A press and release of a key.
void PressKey(QWidget* View, int Key, Qt::KeyboardModifiers Keys = Qt::NoModifier);
// A press and a release of the left button at At in Widget (its middle when not given), handed to
// its window as the window system hands them: while another window is modal, a window it blocks
// does not take them.
void ClickThroughWindow(QWidget* Widget, std::optional<QPoint> At = std::nullopt);
// Enters Text into Edit at once, as a paste does, in place of what it held.
void TypeInto(QWidget* Edit, const QString& Text);
// Opens the value (the second column) of Row with a double click, types Text there in place of what
// it held and presses Return, as in a property list; false when no line editor opened.
bool TypeIntoTreeValue(QTreeWidget* List, QTreeWidgetItem* Row, const QString& Text);

// Where a point of Control's client area lies in the view of Window, a windowed control with a view
// of its own (a list, a grid) or a form whose window paints its controls; Window is Control or one of
// its parents.
QPoint ViewPointOf(const TControl* Control, const TWinControl* Window, QPoint Client);
// The middle of Control in Window's view.
QPoint ViewCentreOf(const TControl* Control, const TWinControl* Window);

// What choosing from a popup menu came to.
struct TMenuChoice {
    // A popup menu showed after Open.
    bool Shown = false;
    // Every step of the path was an enabled entry, and the last one was clicked.
    bool Chosen = false;
    // A menu of the popup was freed while one of its own events was being handled: Qt's code went
    // on in freed memory.
    bool FreedInOwnEvent = false;
    // The shown popup was freed once the choice was over.
    bool FreedAfter = false;
    // The entries of the menu the last step was looked up in, as "name" or "name (off)"; a
    // separator is "-".
    QStringList Entries;
};

// Runs Open (a right click, say) from the event loop, then works the popup it showed: each step of
// Path names an entry, by its object name or its caption without accelerator marks; a submenu's entry
// is highlighted and opened with the Right key, the last entry pressed and released with the mouse.
// A path that leads nowhere closes the popup with Escape. Returns what happened.
TMenuChoice ChooseFromPopup(const std::function<void()>& Open, const QStringList& Path);
// While it lives, the host's dialogs are let show, and each modal window shown is handed to
// ModalShown, whose answer then works it from the window's own event loop.
class TModalWatch : public QObject {
protected:
    TModalWatch();
    ~TModalWatch() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    virtual std::function<void(QWidget* Window)> ModalShown(QWidget* Window) = 0;

private:
    bool FAnswerable; // whether dialogs could be answered before
};

// Answers the modal windows shown while it lives, as a user would, from the event loop of the window:
// a message box by a click on its Yes button (else Ok, else its first), any other modal window by
// closing it. Keeps the texts of the boxes answered.
class TModalAnswerer : public TModalWatch {
public:
    QStringList Texts;

protected:
    std::function<void(QWidget* Window)> ModalShown(QWidget* Window) override;
};

// Works the modal windows shown while it lives as a script says: the first one shown goes to the
// first step, and so on. A step works its window through the window's own events and ends it. A
// window shown with no step left is noted in Unexpected and answered as closed (a message box by
// Cancel, else No, else Ok).
class TModalScript : public TModalWatch {
public:
    using TStep = std::function<void(QWidget* Window)>;

    void Then(TStep Step);
    int Pending() const { return int(FSteps.size()); }
    // What each modal window showed: a message box's text, else its title; and each one's title.
    QStringList Shown;
    QStringList Titles;
    QStringList Unexpected;

    // A message box answered by a click on Button.
    static TStep Press(int Button);
    // A file dialog given FileName, typed into its name box, and its Open or Save button clicked.
    static TStep ChooseFile(const QString& FileName);

protected:
    TStep ModalShown(QWidget* Window) override;

private:
    std::vector<TStep> FSteps;
};

// A scripted program's telling of its session on the error output: each step as it begins, then
// each fault and how many there were. SessionEnd gives the program's exit code, 1 for a fault.
void TellSessionStep(const QString& Step);
int SessionEnd(const QStringList& Faults);

// What a scripted session tells and finds: each step is told to Log as it begins, each fault kept.
class TSessionRecord {
public:
    explicit TSessionRecord(std::function<void(const QString& Step)> Log) : FLog(std::move(Log)) {}

    void Step(const QString& Text) {
        if (FLog) FLog(Text);
    }
    void Fault(const QString& Text) { FFaults << Text; }
    void Expect(bool Holds, const QString& Text) {
        if (!Holds) Fault(Text);
    }
    const QStringList& Faults() const { return FFaults; }

private:
    std::function<void(const QString& Step)> FLog;
    QStringList FFaults;
};

// A right click at At in View, then ChooseFromPopup.
TMenuChoice RightClickChoose(QWidget* View, QPoint At, const QStringList& Path);
