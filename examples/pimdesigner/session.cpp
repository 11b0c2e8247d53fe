/*
 * Works the designer window through its tool windows as a user would, with synthetic mouse and key
 * events, and gathers what went wrong. TToolWindows finds the open form's first report and,
 * through it, the band manager, the data control centre and the fast labels window, opening each
 * by pressing the report's tool buttons when needed; Do performs one TToolAction and State
 * describes what it touched. OrdersToolActions is the fixed script of such actions. TSession runs
 * its steps in the order Run gives, logging each step and fault through the record it derives
 * from, and later steps find the form, the saved file and the windows as earlier ones left them.
 */
#include "session.h"
#include "designerwindow.h"

#include "design/Pageman.h"
#include "design/PimDrop.h"
#include "design/VyrVOpt.h"
#include "design/Vyrrepds.h"
#include "host/buttons.h"
#include "host/combobox.h"
#include "host/grids.h"
#include "host/listbox.h"
#include "host/lists.h"
#include "host/sqldataset.h"
#include "report/PimPage.h"
#include "report/VyrCtrl.h"
#include "report/VyrRep.h"
#include "report/VyrText.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

// The control, then the item selected, the menu path joined with " > " and the list dropped on,
// each only when given: {BandList, Detail, {AddSubBand1, Below1}} gives "BandList Detail:
// AddSubBand1 > Below1", and {clist, amount, {}, TotalVarList} gives "clist amount ->
// TotalVarList".
QString TToolAction::Text() const {
    QString Result = Control;
    if (!Select.isEmpty()) Result += u' ' + Select;
    if (!Path.isEmpty()) Result += QStringLiteral(": ") + Path.join(QStringLiteral(" > "));
    if (!DropOn.isEmpty()) Result += QStringLiteral(" -> ") + DropOn;
    return Result;
}

// Built once, on the first call, and kept for the program's life. The entries are worked front to
// back on the same form, so each finds the windows and lists as the ones before it left them; an
// empty Path means no menu.
const std::vector<TToolAction>& OrdersToolActions() {
    static const std::vector<TToolAction> Actions = [] {
        const QString B = QStringLiteral("BandManager"), D = QStringLiteral("DataControl"),
                      F = QStringLiteral("FastLabels");
        std::vector<TToolAction> List = {
            {B, "BandList", "Detail", {"AddSubBand1", "Below1"}},
            {B, "BandList", "Detail", {"AddSubBand1", "Above1"}},
            {B, "BandList", "DetailBandSub1", {"MoveDown1"}},
            {B, "BandList", "DetailBandSub1", {"MoveUp1"}},
            {B, "BandList", "Detail", {"AddDataBand1", "No DataSource"}},
            {B, "BandList", "Detail", {"AddDataBand1", "OrdersSource"}},
            {B, "BandList", "Data", {"AddHeadFoot1", "DataHeader1"}},
            {B, "BandList", "Data", {"AddHeadFoot1", "DataFooter1"}},
            {B, "BandList", "Data", {"MoveDown1"}},
            {B, "BandList", "Data", {"MoveUp1"}},
            {B, "BandList", "Detail", {"AddOverlay1", "PrintFirst1"}},
            {B, "BandList", "Detail", {"AddOverlay1", "PrintLast1"}},
            {B, "BandList", "OverlayBand", {"MoveDown1"}},
            {B, "BandList", "OverlayBand", {"Delete1"}},
            {B, "BandList", "OverlayBand1", {"Delete1"}},
            {B, "BandList", "Data", {"Delete1"}},
            {B, "BandList", "Data1", {"Delete1"}},
            {B, "BandList", "DetailBandSub1", {"Delete1"}},
            {B, "grouplist", "", {"GroupAdd"}},
            {B, "grouplist", "Group", {"MoveUp"}},
            {B, "grouplist", "Group", {"MoveDown"}},
            {B, "grouplist", "Group", {"GroupDelete"}},
            {D, "clist", "", {"clistSelectAll"}},
            {D, "clist", "", {"clistSelectUnused"}},
            {D, "DataSourceList", "OrdersSource", {"RevertToAncestor1"}},
            {D, "DataSourceList", "OrdersSource", {"DeleteDsgItem"}},
            {D, "DataSourceList", "", {"AddDsgItem", "OrdersSource"}},
            {D, "DataSourceList", "OrdersSource", {}},
            {D, "clist", "amount", {"UnDefine1"}},
            {D, "flist", "", {"flistSelectAll"}},
            {D, "flist", "amount", {"Define1"}},
            {D, "ExprVarList", "", {"ExprSelectAll"}},
            {D, "ExprVarList", "", {"ExprSelectUnused"}},
            {D, "clist", "amount", {}, "TotalVarList"},
            {D, "TotalVarList", "", {"TotalSelectAll"}},
            {D, "TotalVarList", "", {"TotalSelectUnused"}},
            {D, "TotalVarList", "", {"TotalDelete"}},
            {D, "DBVarList", "", {"Add1"}},
            {D, "DBVarList", "", {"DBSelectAll"}},
            {D, "DBVarList", "", {"DBSelectUnused"}},
            {D, "DBVarList", "DB", {"DBDelete"}},
        };
        // One AddExpressionType entry per type name, in the order listed, then the unused
        // variables selected and deleted.
        for (const char* Type :
             {"String", "Float", "Integer", "Boolean", "DateTime", "Blob", "Memo", "Graphic", "Currency"})
            List.push_back({D, "ExprVarList", "", {"AddExpressionType", QString::fromLatin1(Type)}});
        List.push_back({D, "ExprVarList", "", {"ExprSelectUnused"}});
        List.push_back({D, "ExprVarList", "", {"ExprDelete"}});
        // Each of these fast-label speed buttons is clicked once; State then tells whether it is
        // down and how many columns the variable list shows.
        for (const char* Button :
             {"sbHorizdiv", "sbHoriz", "sbLeft", "sbTop", "SpeedButton2", "SpeedButton3", "sbVert"})
            List.push_back({F, Button, "", {}});
        // Each entry of the variable selection box is chosen in turn, then the text band box is
        // set twice.
        for (const char* Kind : {"Expression", "Total", "System", "Manual DB", "OrdersSource", "All"})
            List.push_back({F, "VariableSelection", Kind, {}});
        List.push_back({F, "TextBand", "PageHeaderBand", {}});
        List.push_back({F, "TextBand", "No Text Label", {}});
        return List;
    }();
    return Actions;
}

// TToolWindows

TToolWindows::TToolWindows(TDesignerWindow& Window) : FWindow(Window), FEditor(Window.Editor()) {
    // Only the report is kept, the first among the form's components; without one the design and
    // page stay null and every tool window lookup yields null. The windows themselves are looked
    // up anew on each call, so one made after construction is found.
    for (int i = 0; FEditor.Root() && i < FEditor.Root()->ComponentCount() && !FReport; ++i)
        FReport = dynamic_cast<TVyrReport*>(FEditor.Root()->Components(i));
    FDesign = FReport ? dynamic_cast<TVyrReportDesign*>(FReport->RepDesign()) : nullptr;
    FPage = FReport ? FReport->Page() : nullptr;
}

TVyrPageManager* TToolWindows::BandManager() const {
    return FPage ? dynamic_cast<TVyrPageManager*>(FPage->PageManager()) : nullptr;
}

TVyrDSVariableOptions* TToolWindows::DataControl() const {
    TVyrPageManager* Manager = BandManager();
    return Manager ? dynamic_cast<TVyrDSVariableOptions*>(Manager->DataControl()) : nullptr;
}

TPimDropLabels* TToolWindows::FastLabels() const {
    return FDesign ? FDesign->DropForm() : nullptr;
}

// The report's speed buttons are searched by caption and the first match is clicked at its centre
// on the form view; pending events then run, so whatever the press opens exists on return. False
// when there is no report or no button with that caption.
bool TToolWindows::PressTool(const QString& Caption, Qt::MouseButton Button) {
    for (int i = 0; FReport && i < FReport->ControlCount(); ++i)
        if (auto* B = dynamic_cast<TSpeedButton*>(FReport->Controls(i)); B && B->Caption() == Caption) {
            ClickView(FWindow.FormView(), FEditor.FormRect(B).center(), Button);
            HandlePendingEvents();
            return true;
        }
    return false;
}

// The tool button is pressed only when the window is not already shown, so a second call does not
// toggle it; the result is whether the window shows afterwards, and an unknown name gives false.
bool TToolWindows::Open(const QString& Window) {
    auto Shown = [](TCustomForm* Form) { return Form && Form->Widget() && Form->Widget()->isVisible(); };
    if (Window == QStringLiteral("BandManager")) {
        if (!Shown(BandManager())) PressTool(QStringLiteral("Band"));
        return Shown(BandManager());
    }
    if (Window == QStringLiteral("DataControl")) {
        if (!Shown(DataControl())) PressTool(QStringLiteral("Data"));
        return Shown(DataControl());
    }
    if (Window == QStringLiteral("FastLabels")) {
        if (!Shown(FastLabels())) {
            PressTool(QStringLiteral("Fast"));
            // Out of the way of the form, as a user would put it.
            if (Shown(FastLabels())) FastLabels()->Widget()->move(FWindow.geometry().right() + 20, 0);
        }
        return Shown(FastLabels());
    }
    return false;
}

// Any window name but the first two means the fast labels window; the control is found by name and
// must be a list box, else null.
TListBox* TToolWindows::ListNamed(const QString& Window, const QString& Control) const {
    TComponent* Form = Window == QStringLiteral("BandManager")   ? static_cast<TComponent*>(BandManager())
                       : Window == QStringLiteral("DataControl") ? static_cast<TComponent*>(DataControl())
                                                                 : static_cast<TComponent*>(FastLabels());
    return Form ? dynamic_cast<TListBox*>(Form->FindComponent(Control)) : nullptr;
}

// For Index below zero, the middle of the list two pixels above its client bottom, the point drops
// and menus use off the items; otherwise a point 10 pixels into the item's rectangle at half its
// height. Either is turned into the list widget's coordinates.
QPoint TToolWindows::ItemPoint(TListBox* List, int Index) {
    if (Index < 0) return ViewPointOf(List, List, QPoint(List->ClientWidth() / 2, List->ClientHeight() - 2));
    const TRect R = List->ItemRect(Index);
    return ViewPointOf(List, List, QPoint(R.Left + 10, (R.Top + R.Bottom) / 2));
}

void TToolWindows::ClickItem(TListBox* List, int Index, Qt::KeyboardModifiers Keys) {
    // The item is scrolled into view first, so its rectangle lies inside the visible list when
    // clicked.
    List->MakeVisible(Index);
    ClickView(List->Widget(), ItemPoint(List, Index), Qt::LeftButton, Keys);
}

void TToolWindows::DragItem(TListBox* From, int Index, QPoint Global) {
    // All events go to the source list's view: a press on the item, a first small move away from
    // it, a move to End, which may lie outside the view, and a release there with no buttons,
    // whose global position tells where the drop lands. Pending events run before returning.
    QWidget* View = From->Widget();
    From->MakeVisible(Index);
    const QPoint Start = ItemPoint(From, Index);
    const QPoint End = View->mapFromGlobal(Global);
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(Start), QPointF(View->mapToGlobal(Start)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View, &Press);
    MoveInView(View, Start + QPoint(10, 10), Qt::LeftButton);
    MoveInView(View, End, Qt::LeftButton);
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(End), QPointF(Global), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View, &Release);
    HandlePendingEvents();
}

void TToolWindows::CloseViewers() {
    // Closes every visible top-level window whose object name is PimViewer, then lets the closing
    // run.
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName() == QStringLiteral("PimViewer") && W->isVisible()) W->close();
    HandlePendingEvents();
}

namespace {

// Integer midpoint: (0, 0, 10, 5) gives (5, 2).
QPoint Middle(const TRect& R) {
    return QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
}

// Chooses Entry from the drop-down list of Box as a user does: dropped down with the key (so that
// the click on the entry is not taken for the end of a click that opened it), then the entry clicked.
bool ChooseInBox(QComboBox* Box, const QString& Entry) {
    // False when the box has no such entry or its list did not drop down; Index is the model row
    // whose rectangle's centre is clicked.
    const int Index = Box->findText(Entry);
    if (Index < 0) return false;
    bool Chosen = false;
    FromEventLoop([&] {
        PressKey(Box, Qt::Key_F4);
        QAbstractItemView* List = Box->view();
        if (!List->isVisible()) return;
        ClickView(List->viewport(), List->visualRect(Box->model()->index(Index, 0)).center());
        Chosen = true;
    });
    HandlePendingEvents();
    return Chosen;
}

} // namespace

TMenuChoice TToolWindows::Do(const TToolAction& Action) {
    // Starts unchosen and stays so when the window cannot be opened.
    TMenuChoice Result;
    if (!Open(Action.Window)) return Result;
    // In the fast labels window a speed button is clicked at its centre and a combo box chooses
    // Select; any other control leaves the result unchosen.
    if (Action.Window == QStringLiteral("FastLabels")) {
        TPimDropLabels* Tool = FastLabels();
        TComponent* C = Tool->FindComponent(Action.Control);
        if (auto* Button = dynamic_cast<TSpeedButton*>(C)) {
            ClickView(Tool->Widget(), ViewCentreOf(Button, Tool));
            Result.Chosen = true;
        } else if (auto* Box = dynamic_cast<TComboBox*>(C)) {
            Result.Chosen = Box->View() && ChooseInBox(Box->View(), Action.Select);
        }
        return Result;
    }
    // The data source grid is no list box. Its row is the last whose second column equals Select,
    // row 0 when none does; the cell is clicked only when Select is given, and a non-empty Path
    // right-clicks the cell and follows the menu.
    if (Action.Control == QStringLiteral("DataSourceList")) {
        TStringGrid* Grid = DataControl()->DataSourceList;
        int Row = 0;
        for (int r = 0; r < Grid->RowCount(); ++r)
            if (Grid->Cells(1, r) == Action.Select) Row = r;
        const QPoint At = ViewPointOf(Grid, Grid, Middle(Grid->CellRect(1, Row)));
        if (!Action.Select.isEmpty()) ClickView(Grid->Widget(), At);
        if (!Action.Path.isEmpty()) return RightClickChoose(Grid->Widget(), At, Action.Path);
        // No menu: the row's box that makes the guide's variables.
        const std::vector<std::unique_ptr<TDsgItem>>& Rows = DataControl()->DsgList;
        // A row beyond the guide list leaves the action unchosen.
        if (Row < int(Rows.size())) {
            ClickView(Grid->Widget(), ViewPointOf(Grid, Grid, Middle(Rows[size_t(Row)]->CheckRect)));
            HandlePendingEvents();
            Result.Chosen = true;
        }
        return Result;
    }
    // A missing list gives an unchosen result. Index is -1 when Select is empty or not among the
    // items, and the action then works at the list's bottom strip.
    TListBox* List = ListNamed(Action.Window, Action.Control);
    if (!List) return Result;
    const int Index = Action.Select.isEmpty() ? -1 : List->Items().IndexOf(Action.Select);
    if (Index >= 0) ClickItem(List, Index);
    // With DropOn the selected item is dragged onto the bottom strip of the other list; a missing
    // target list or item leaves the action unchosen.
    if (!Action.DropOn.isEmpty()) {
        TListBox* Onto = ListNamed(Action.Window, Action.DropOn);
        if (!Onto || Index < 0) return Result;
        DragItem(List, Index, Onto->Widget()->mapToGlobal(ItemPoint(Onto, -1)));
        Result.Chosen = true;
        return Result;
    }
    // Otherwise a right-click at the item, or at the bottom strip, and the menu path chosen from
    // there.
    return RightClickChoose(List->Widget(), ItemPoint(List, Index), Action.Path);
}

QString TToolWindows::State(const TToolAction& Action) const {
    QStringList Items;
    if (Action.Window == QStringLiteral("FastLabels")) {
        TPimDropLabels* Tool = FastLabels();
        TComponent* C = Tool ? Tool->FindComponent(Action.Control) : nullptr;
        // A fast-label button reads "down, 3 columns" or "up, 3 columns", the count taken from the
        // variable list.
        if (auto* Button = dynamic_cast<TSpeedButton*>(C))
            return QStringLiteral("%1, %2 columns")
                .arg(Button->Down() ? QStringLiteral("down") : QStringLiteral("up"))
                .arg(Tool->PimVariableList->Columns());
        // A combo box gives its text with a colon, then the variable list's items, as in
        // "All:,amount,status".
        if (auto* Box = dynamic_cast<TComboBox*>(C)) {
            Items << Box->Text() + u':';
            for (int i = 0; i < Tool->PimVariableList->Items().Count(); ++i)
                Items << Tool->PimVariableList->Items()[i];
        }
        return Items.join(u',');
    }
    if (Action.Control == QStringLiteral("DataSourceList")) {
        TVyrDSVariableOptions* Centre = DataControl();
        // Each guide row gives its data source name, with * before the current grid row and "
        // auto" after a row that makes variables.
        for (int r = 0; Centre && r < int(Centre->DsgList.size()); ++r)
            Items << (r == Centre->DataSourceList->Row() ? QStringLiteral("*") : QString()) +
                         Centre->DsgList[size_t(r)]->DataSourceName +
                         (Centre->DsgList[size_t(r)]->CreateVariables ? QStringLiteral(" auto") : QString());
        return Items.join(u',');
    }
    // A drag is described by its target list. Each item gets * when selected, by Selected in a
    // multi-select list and by ItemIndex otherwise: items A and B with B selected give "A,*B".
    TListBox* List = ListNamed(Action.Window, Action.DropOn.isEmpty() ? Action.Control : Action.DropOn);
    for (int i = 0; List && i < List->Items().Count(); ++i) {
        const bool Marked = List->MultiSelect() ? List->Selected(i) : List->ItemIndex() == i;
        Items << (Marked ? QStringLiteral("*") : QString()) + List->Items()[i];
    }
    return Items.join(u',');
}

// The session

namespace {

// Privately a TSessionRecord, whose Step, Fault, Expect and Faults it uses. FTools is made by Run
// once the file is open, and the steps up to TakeWhatTheFormsHold rely on it.
class TSession : TSessionRecord {
public:
    TSession(TDesignerWindow& Window, std::function<void(const QString&)> Log)
        : TSessionRecord(std::move(Log)), FWindow(Window), FEditor(Window.Editor()) {}

    QStringList Run(const QString& FileName, const QString& SaveAs);

private:
    // What an action must come to: done (a menu's entry offered and chosen), and the menu freed only
    // after its own events.
    void Check(const TMenuChoice& Choice, const QString& What);
    void PushButton(QWidget* Window, const QString& Name);

    void WorkTheToolWindows();
    void RenameAColumnALabelPrints();
    void WorkTheCentresButtons();
    void DropAndUndoFastLabels();
    void RunTheToolReports();
    void RunTheReport();
    void SaveTheForm(const QString& SaveAs);
    void TakeWhatTheFormsHold();
    void KeepThePaperAndThePrintedSize(const QString& SaveAs);
    // Types Text into the property list's row at Path (its nested rows opened), as a user does.
    void TypeProperty(const QStringList& Path, const QString& Text);

    TDesignerWindow& FWindow;
    TFormEditor& FEditor;
    // Made in Run after the file is open.
    std::unique_ptr<TToolWindows> FTools;
    // Gathers the texts of the modal messages shown; steps compare its Texts before and after an
    // action.
    TModalAnswerer FAnswers;
};

// Each failure is its own fault, so one action can record up to three: not chosen (with the
// entries offered when a menu showed), freed inside its own event, or a shown menu never freed.
void TSession::Check(const TMenuChoice& Choice, const QString& What) {
    Step(What);
    if (!Choice.Chosen)
        Fault(What +
              (Choice.Shown
                   ? QStringLiteral(": not offered (%1)").arg(Choice.Entries.join(QStringLiteral(", ")))
                   : QStringLiteral(": nothing to act on")));
    if (Choice.FreedInOwnEvent) Fault(What + QStringLiteral(": the menu was freed inside its own event"));
    if (Choice.Shown && !Choice.FreedAfter) Fault(What + QStringLiteral(": the menu stayed"));
}

void TSession::PushButton(QWidget* Window, const QString& Name) {
    // The button is found by object name anywhere inside Window; when missing, the step is still
    // logged, a fault recorded and nothing clicked.
    auto* Button = Window ? Window->findChild<QPushButton*>(Name) : nullptr;
    Step(QStringLiteral("button ") + Name);
    if (!Button) {
        Fault(QStringLiteral("no button ") + Name);
        return;
    }
    ClickView(Button, Button->rect().center());
    HandlePendingEvents();
}

void TSession::WorkTheToolWindows() {
    // Each action is logged as its window, then its text, such as "BandManager, BandList Detail:
    // AddSubBand1 > Below1".
    for (const TToolAction& Action : OrdersToolActions())
        Check(FTools->Do(Action), Action.Window + QStringLiteral(", ") + Action.Text());
}

// A label of an automatic variable dropped from the fast label window, its column renamed in the
// data set's SQL and the data control centre opened: the variable stays the label's. The used field
// dragged back to the available ones is let go only after a question. The SQL and the band are then
// as they were.
void TSession::RenameAColumnALabelPrints() {
    const QString Where = QStringLiteral("renamed column: ");
    TPimDropLabels* Tool = FTools->Open(QStringLiteral("FastLabels")) ? FTools->FastLabels() : nullptr;
    TVyrDSVariableOptions* Centre = FTools->DataControl();
    auto* Orders = dynamic_cast<TSqlDataSet*>(FEditor.Root()->FindComponent(QStringLiteral("Orders")));
    TVyrBand* Detail = FTools->Page()->Detail();
    const QString Sql = Orders ? Orders->SQL() : QString();
    // The step needs the fast labels window, the data control centre, the detail band, SQL holding
    // "o.status," and the box switched to OrdersSource; short of any of these, one fault is
    // recorded and nothing else happens.
    if (!Tool || !Centre || !Detail || !Sql.contains(QLatin1String("o.status,")) ||
        !Tool->VariableSelection->View() ||
        !ChooseInBox(Tool->VariableSelection->View(), QStringLiteral("OrdersSource"))) {
        Fault(Where + QStringLiteral("nothing to work on"));
        return;
    }
    TListBox* Offered = Tool->PimVariableList;
    const int Status = Offered->Items().IndexOf(QStringLiteral("status"));
    if (Status >= 0) {
        FTools->ClickItem(Offered, Status);
        // Dropped 60 pixels left of and 4 above the detail band's bottom-right corner, inside the
        // band.
        FTools->DragItem(
            Offered, Status,
            FWindow.FormView()->mapToGlobal(FEditor.FormRect(Detail).bottomRight() - QPoint(60, 4)));
    }
    // The first label of the window's list is taken as the drop's, and its variable is held by a
    // component reference; the later check reads an empty reference as the variable gone.
    auto* Label =
        Tool->VarLabelList().IsEmpty() ? nullptr : dynamic_cast<TVyrvarlabel*>(Tool->VarLabelList()[0]);
    TComponentRef<TVyrVar> Var(Label ? Label->Variable() : nullptr);
    Step(Where + QStringLiteral("a label of status dropped on the detail band"));
    if (!Var) {
        Fault(Where + QStringLiteral("the drop made no label of status"));
        return;
    }
    // The question is built now, from the variable's name, since the variable is expected to be
    // freed later.
    const QString Question =
        QStringLiteral("These variables are being used in the report: %1.  Delete Anyway?").arg(Var->Name());
    // A copy is changed, so Sql keeps the text restored afterwards.
    Orders->SetSQL(QString(Sql).replace(QLatin1String("o.status,"), QLatin1String("o.status AS state,")));
    Step(Where + QStringLiteral("status renamed state, then Data"));
    // Pressing Data after the SQL change opens the centre, which must leave the label's variable
    // with the label although its column is now named state.
    FTools->PressTool(QStringLiteral("Data"));
    Expect(Var && Label->Variable() == Var.Get(),
           Where + QStringLiteral("the variable the label prints went with its column"));
    // The original SQL comes back and the centre is opened again with it.
    Orders->SetSQL(Sql);
    FTools->PressTool(QStringLiteral("Data"));

    TListBox* Defined = Centre->clist;
    const int Row = Defined->Items().IndexOf(QStringLiteral("status"));
    // Only messages from here on count, so earlier ones cannot satisfy the check.
    const int Asked = int(FAnswers.Texts.size());
    if (Row >= 0) {
        FTools->ClickItem(Defined, Row);
        // The defined field is dragged onto the bottom strip of the available list; the question
        // must appear, and with the answer given the variable must be freed and status listed as
        // available again.
        FTools->DragItem(Defined, Row,
                         Centre->flist->Widget()->mapToGlobal(TToolWindows::ItemPoint(Centre->flist, -1)));
    }
    Step(Where + QStringLiteral("clist status -> flist"));
    Expect(FAnswers.Texts.mid(Asked).contains(Question),
           Where + QStringLiteral("the used field went back unasked"));
    Expect(!Var && Centre->flist->Items().IndexOf(QStringLiteral("status")) >= 0,
           Where + QStringLiteral("the used field did not go back when the user said Yes"));
    // SpeedButton1 takes back what the drop did, then the box returns to All.
    ClickView(Tool->Widget(), ViewCentreOf(Tool->SpeedButton1, Tool));
    HandlePendingEvents();
    ChooseInBox(Tool->VariableSelection->View(), QStringLiteral("All"));
}

void TSession::WorkTheCentresButtons() {
    TVyrDSVariableOptions* Centre = FTools->DataControl();
    if (!Centre) return;
    QWidget* Window = Centre->Widget();
    // Print opens a viewer, closed at once; Close comes last and must hide the centre's window.
    PushButton(Window, QStringLiteral("PrintButton"));
    TToolWindows::CloseViewers();
    PushButton(Window, QStringLiteral("HelpButton"));
    PushButton(Window, QStringLiteral("OptimizeButton"));
    PushButton(Window, QStringLiteral("CloseButton"));
    Expect(!Window->isVisible(), QStringLiteral("Close left the data control centre open"));
}

void TSession::DropAndUndoFastLabels() {
    TPimDropLabels* Tool = FTools->FastLabels();
    TVyrBand* Detail = FTools->Page()->Detail();
    // At least two offered variables are needed.
    if (!Tool || !Detail || Tool->PimVariableList->Items().Count() < 2) {
        Fault(QStringLiteral("fast labels: nothing to drop"));
        return;
    }
    TListBox* List = Tool->PimVariableList;
    // A band with no label list counts zero labels.
    const auto LabelCount = [Detail] { return Detail->Labels() ? int(Detail->Labels()->size()) : 0; };
    const int Labels = LabelCount();
    // Item 0 is selected, item 1 added with Ctrl and item 1 dragged, so the drop carries both and
    // must make exactly two labels.
    FTools->ClickItem(List, 0);
    FTools->ClickItem(List, 1, Qt::ControlModifier);
    const QPoint Drop =
        FWindow.FormView()->mapToGlobal(FEditor.FormRect(Detail).bottomRight() - QPoint(60, 4));
    FTools->DragItem(List, 1, Drop);
    Step(QStringLiteral("fast labels: two variables dropped on the detail band"));
    Expect(LabelCount() == Labels + 2,
           QStringLiteral("fast labels: the drop made %1 labels").arg(LabelCount() - Labels));
    // SpeedButton1 undoes the drop and the count must come back; the window is then closed.
    ClickView(Tool->Widget(), ViewCentreOf(Tool->SpeedButton1, Tool));
    Step(QStringLiteral("fast labels: undo"));
    Expect(LabelCount() == Labels, QStringLiteral("fast labels: undo left the labels"));
    Tool->Widget()->close();
    HandlePendingEvents();
}

void TSession::RunTheToolReports() {
    // Each report button is pressed and its viewer closed before the next.
    for (const char* Button : {"Overview", "Diagnostic"}) {
        Step(QString::fromLatin1(Button));
        Expect(FTools->PressTool(QString::fromLatin1(Button)), QStringLiteral("no button ") + Button);
        TToolWindows::CloseViewers();
    }
}

void TSession::RunTheReport() {
    // A band the run prints, deleted from the band manager while the run goes on.
    TVyrPage* Page = FTools->Page();
    // The detail band's name plus Sub, so a detail band named Detail gives DetailSub; empty when
    // there is no detail band.
    const QString Victim = Page->Detail() ? Page->Detail()->Name() + QStringLiteral("Sub") : QString();
    bool Tried = false;
    QTimer During;
    // With a zero interval the timer fires whenever the event loop runs, which the report's run
    // lets it do. Until the editor reports a run it returns without trying; then it tries once,
    // selecting the band and choosing Delete1 from its menu.
    QObject::connect(&During, &QTimer::timeout, [&] {
        TVyrPageManager* Manager = FTools->BandManager();
        if (Tried || !FEditor.Running() || !Manager) return;
        Tried = true;
        During.stop();
        TListBox* Bands = Manager->BandList;
        const int Row = Bands->Items().IndexOf(Victim);
        if (Row < 0) return;
        FTools->ClickItem(Bands, Row);
        const TMenuChoice Choice =
            RightClickChoose(Bands->Widget(), TToolWindows::ItemPoint(Bands, Row), {"Delete1"});
        Step(QStringLiteral("during the run: BandList %1: Delete1").arg(Victim));
        if (Choice.FreedInOwnEvent)
            Fault(QStringLiteral("during the run: the menu was freed inside its own event"));
    });
    // During is started before the Run button is pressed and stopped once PressTool returns.
    During.start(0);
    Step(QStringLiteral("run"));
    Expect(FTools->PressTool(QStringLiteral("Run")), QStringLiteral("no button Run"));
    During.stop();
    // The delete must have been tried during the run, and the band must still exist afterwards.
    Expect(Tried, QStringLiteral("the run gave no chance to delete a band meanwhile"));
    Expect(FEditor.Root()->FindComponent(Victim) != nullptr,
           QStringLiteral("the band %1 was deleted while the report printed it").arg(Victim));
    TToolWindows::CloseViewers();
}

void TSession::SaveTheForm(const QString& SaveAs) {
    // Saved through the window, then read back by a separate editor; a read that throws is a
    // fault, and that editor and its form go when the function returns.
    Step(QStringLiteral("save ") + SaveAs);
    if (!FWindow.SaveFile(SaveAs)) {
        Fault(QStringLiteral("cannot save ") + SaveAs);
        return;
    }
    TFormEditor Reread;
    try {
        Reread.Open(SaveAs);
    } catch (const Exception& E) {
        Fault(QStringLiteral("the saved form does not read back: ") + E.Message());
    }
}

void TSession::TypeProperty(const QStringList& Path, const QString& Text) {
    const QString Name = Path.join(u'.');
    Step(QStringLiteral("property list: %1 = %2").arg(Name, Text));
    // Each ancestor row is expanded first: for {PageSetup, TopMargin} the PageSetup row opens,
    // then the TopMargin row is looked up.
    for (qsizetype Depth = 1; Depth < Path.size(); ++Depth)
        if (QTreeWidgetItem* Parent = FWindow.FindPropertyItem(Path.mid(0, Depth))) Parent->setExpanded(true);
    QTreeWidgetItem* Row = FWindow.FindPropertyItem(Path);
    // A missing row, or a row that opens no editor, is a fault.
    if (!Row) return Fault(QStringLiteral("property list: no row ") + Name);
    if (!TypeIntoTreeValue(FWindow.PropertyList(), Row, Text))
        Fault(QStringLiteral("property list: %1 opened no editor").arg(Name));
}

// The highest detail band the property list offers, saved and opened again; a value the list refuses,
// which it names; a variable label pasted into a new form that lacks its variable, which it arrives
// without. Each form is saved and opened again.
void TSession::TakeWhatTheFormsHold() {
    // Finds a menu action by its text, ampersand included, and triggers it from the event loop;
    // the logged name drops the ampersand, so &Copy is logged as "menu Copy".
    auto Trigger = [this](const QString& Text) {
        Step(QStringLiteral("menu ") + QString(Text).remove(u'&'));
        for (QAction* Action : FWindow.findChildren<QAction*>())
            if (Action->text() == Text) return FromEventLoop([Action] { Action->trigger(); });
        Fault(QStringLiteral("no menu entry ") + Text);
    };
    TVyrBand* Detail = FTools->Page()->Detail();
    FEditor.Designer()->SelectComponent(Detail);
    FWindow.Refresh();
    // Only messages after this mark count: the huge height must be taken silently and abc refused
    // with exactly one message.
    const qsizetype Told = FAnswers.Texts.size();
    TypeProperty({QStringLiteral("Height")}, QStringLiteral("1000000"));
    Expect(Detail->Height() == 1000000, QStringLiteral("the detail band did not take 1000000"));
    TypeProperty({QStringLiteral("Height")}, QStringLiteral("abc"));
    const QStringList Shown = FAnswers.Texts.mid(Told);
    Expect(Shown == QStringList{QStringLiteral("Invalid property value 'abc' for Height.")},
           QStringLiteral("the property list told: ") + Shown.join(QStringLiteral(" / ")));
    QTemporaryDir Dir;
    // Saves through the window into the temporary directory, which goes with Dir when the function
    // returns, and opens the file in a separate editor.
    auto SaveAndOpen = [&](const QString& Name) {
        const QString Saved = Dir.filePath(Name);
        Step(QStringLiteral("save and open again ") + Saved);
        if (!FWindow.SaveFile(Saved)) return Fault(QStringLiteral("cannot save ") + Saved);
        try {
            TFormEditor Reread;
            Reread.Open(Saved);
        } catch (const Exception& E) {
            Fault(QStringLiteral("%1 does not open again: %2").arg(Name, E.Message()));
        }
    };
    SaveAndOpen(QStringLiteral("tall.rep"));

    // The first form-owned variable label that has a variable is the one copied.
    const TVyrvarlabel* Copied = nullptr;
    for (int i = 0; i < FEditor.Root()->ComponentCount() && !Copied; ++i)
        if (auto* Label = dynamic_cast<TVyrvarlabel*>(FEditor.Root()->Components(i));
            Label && Label->Variable())
            Copied = Label;
    if (!Copied) return Fault(QStringLiteral("no variable label to copy"));
    const QString Name = Copied->Name();
    // SelectComponent takes a non-const component.
    FEditor.Designer()->SelectComponent(const_cast<TVyrvarlabel*>(Copied));
    Trigger(QStringLiteral("&Copy"));
    // After New, arming TVyrReport and clicking at (20, 20) on the form view must leave a report
    // with a page and a detail band on the new form.
    Trigger(QStringLiteral("&New"));
    FWindow.ArmClass(QStringLiteral("TVyrReport"));
    ClickView(FWindow.FormView(), QPoint(20, 20));
    HandlePendingEvents();
    TVyrReport* Report = nullptr;
    for (int i = 0; i < FEditor.Root()->ComponentCount() && !Report; ++i)
        Report = dynamic_cast<TVyrReport*>(FEditor.Root()->Components(i));
    if (!Report || !Report->Page() || !Report->Page()->Detail())
        return Fault(QStringLiteral("the palette made no report with a page on the new form"));
    // With the detail band selected it is expected to become the label's parent; the label is
    // looked up by its old name, which FreshName keeps when the new form has no such component,
    // and must arrive without its variable and without any message.
    FEditor.Designer()->SelectComponent(Report->Page()->Detail());
    const qsizetype Before = FAnswers.Texts.size();
    Trigger(QStringLiteral("&Paste"));
    auto* Pasted = dynamic_cast<TVyrvarlabel*>(FEditor.Root()->FindComponent(Name));
    Expect(FAnswers.Texts.size() == Before,
           QStringLiteral("the paste told: ") + FAnswers.Texts.mid(Before).join(QStringLiteral(" / ")));
    Expect(Pasted && !Pasted->Variable() && Pasted->Parent() == Report->Page()->Detail(),
           QStringLiteral("%1 was not pasted without its variable").arg(Name));
    SaveAndOpen(QStringLiteral("pasted.rep"));
}

// Margins that leave nothing of the paper are refused where they are typed, naming the margin; a
// form stored at twice the screen's resolution opens and saves at the screen's, with every length
// halved, so that it prints at the size it had.
void TSession::KeepThePaperAndThePrintedSize(const QString& SaveAs) {
    // Works on whatever form the window holds now, finding its report anew rather than through
    // FTools.
    TVyrReport* Report = nullptr;
    for (int i = 0; i < FEditor.Root()->ComponentCount() && !Report; ++i)
        Report = dynamic_cast<TVyrReport*>(FEditor.Root()->Components(i));
    if (!Report || !Report->Page()) return Fault(QStringLiteral("the form holds no report with a page"));
    TVyrPage* Page = Report->Page();
    FEditor.Designer()->SelectComponent(Page);
    FWindow.Refresh();
    // TopMargin 5000 must be refused with one message that begins by naming it, and the margin
    // kept exactly.
    const double Top = Page->PageSetup()->TopMargin();
    const qsizetype Told = FAnswers.Texts.size();
    TypeProperty({QStringLiteral("PageSetup"), QStringLiteral("TopMargin")}, QStringLiteral("5000"));
    const QStringList Shown = FAnswers.Texts.mid(Told);
    Expect(Shown.size() == 1 && Shown.front().startsWith(QStringLiteral("TopMargin 5000 is refused")),
           QStringLiteral("a top margin of 5000 was told: ") + Shown.join(QStringLiteral(" / ")));
    Expect(Page->PageSetup()->TopMargin() == Top, QStringLiteral("the refused top margin was kept"));

    // Reads the file SaveTheForm wrote, which must say 96 pixels an inch; that line becomes 192,
    // so each stored length stands for half as many screen pixels.
    QFile Saved(SaveAs);
    if (!Saved.open(QIODevice::ReadOnly)) return Fault(QStringLiteral("cannot read ") + SaveAs);
    QByteArray Text = Saved.readAll();
    const QByteArray Screen = "PixelsPerInch = 96\n";
    if (!Text.contains(Screen)) return Fault(SaveAs + QStringLiteral(" is not stored at 96 pixels an inch"));
    Text.replace(Screen, "PixelsPerInch = 192\n");
    QTemporaryDir Dir;
    const QString Small = Dir.filePath(QStringLiteral("small.rep"));
    const QString Again = Dir.filePath(QStringLiteral("small-saved.rep"));
    QFile Out(Small);
    // A short write is a fault as much as a failed open.
    if (!Out.open(QIODevice::WriteOnly) || Out.write(Text) != Text.size())
        return Fault(QStringLiteral("cannot write ") + Small);
    Out.close();
    Step(QStringLiteral("open at 192 pixels an inch, save ") + Again);
    // Opened in the window and saved again, at the screen's resolution.
    if (!FWindow.OpenFile(Small)) return Fault(QStringLiteral("cannot open ") + Small);
    HandlePendingEvents();
    if (!FWindow.SaveFile(Again)) return Fault(QStringLiteral("cannot save ") + Again);
    try {
        // Both files are reopened in separate editors; the detail band must be half as tall give
        // or take a pixel: a band 201 high before may be 100 or 101 after, as |200 - 201| and |202
        // - 201| are both 1.
        TFormEditor Before, After;
        Before.Open(SaveAs);
        After.Open(Again);
        auto Detail = [](TFormEditor& E) -> TVyrBand* {
            for (int i = 0; i < E.Root()->ComponentCount(); ++i)
                if (auto* R = dynamic_cast<TVyrReport*>(E.Root()->Components(i)); R && R->Page())
                    return R->Page()->Detail();
            return nullptr;
        };
        TVyrBand* Was = Detail(Before);
        TVyrBand* Is = Detail(After);
        Expect(Was && Is && std::abs(Is->Height() * 2 - Was->Height()) <= 1,
               QStringLiteral("the detail band at 192 pixels an inch did not keep its printed height"));
        // The saved copy must be back at 96 pixels an inch.
        QFile Written(Again);
        Expect(Written.open(QIODevice::ReadOnly) && Written.readAll().contains(Screen),
               Again + QStringLiteral(" is not stored at the screen's 96 pixels an inch"));
    } catch (const Exception& E) {
        Fault(QStringLiteral("the forms do not open again: ") + E.Message());
    }
}

// A file that does not open, or a form without a report page, ends the session at once with that
// single fault; otherwise every step runs in this order, since later ones find what earlier ones
// left, and all recorded faults are returned.
QStringList TSession::Run(const QString& FileName, const QString& SaveAs) {
    Step(QStringLiteral("open ") + FileName);
    if (!FWindow.OpenFile(FileName)) return {QStringLiteral("cannot open ") + FileName};
    FWindow.Refresh();
    HandlePendingEvents();
    // Made only now, so it holds the report of the file just opened.
    FTools = std::make_unique<TToolWindows>(FWindow);
    if (!FTools->Page()) return {QStringLiteral("the form holds no report with a page")};
    WorkTheToolWindows();
    RenameAColumnALabelPrints();
    WorkTheCentresButtons();
    DropAndUndoFastLabels();
    RunTheToolReports();
    RunTheReport();
    SaveTheForm(SaveAs);
    TakeWhatTheFormsHold();
    KeepThePaperAndThePrintedSize(SaveAs);
    return Faults();
}

} // namespace

QStringList RunDesignerSession(TDesignerWindow& Window, const QString& FileName, const QString& SaveAs,
                               const std::function<void(const QString& Step)>& Log) {
    // One session per call, living only for this call.
    return TSession(Window, Log).Run(FileName, SaveAs);
}
