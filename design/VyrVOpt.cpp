// The data control centre: its controls, the item lists and how they are rebuilt and painted, the
// layout and zoom rules, and what a click in a list selects.
#include "design/VyrVOpt.h"

#include "host/buttons.h"
#include "host/designer.h"
#include "host/grids.h"
#include "host/listbox.h"
#include "host/lists.h"
#include "host/mathutil.h"
#include "host/menus.h"
#include "output/PimUtil.h"
#include "report/PimDS.h"
#include "report/PimPage.h"
#include "report/VyrVar.h"

#include <QImage>
#include <QPainter>

namespace {

// Text shown in a level column when the variable or total has no update level; LevelName returns
// it for a null level.
const QString FillLevel = QStringLiteral("Fill in UpdateLevel.");
// Height of the caption strip at the top of each panel; the data source grid's height also
// subtracts the strip's height.
constexpr int StripHeight = 21;
// Side in pixels of the magnifier glyph; each zoom button is two pixels larger, 18 by 18.
constexpr int ZoomSize = 16;
// Fixed height of the panel holding the legend and the four buttons; FormResize takes it off the
// client height before splitting the rest between the fields and variables panels.
constexpr int ButtonPanelHeight = 110;
// Marks used variables, both in the legend and in the list rows that MarkUsed paints.
constexpr TColor UsedColor = 0x008000;
// Marks levels that do not match, both in the legend and in the cells that TColumns::Draw flags as
// unmatched.
constexpr TColor UnmatchedColor = 0x0000FF;

// A null level yields the FillLevel text, so every level column always has something to show.
QString LevelName(const TVyrLevel* Level) {
    return Level ? Level->Name() : FillLevel;
}

// Any type not listed here, including values added later to the enum, shows as "Unknown".
QString DataTypeName(TVyrDataTypes Type) {
    switch (Type) {
    case dtypeString:
        return QStringLiteral("String");
    case dtypeFloat:
        return QStringLiteral("Float");
    case dtypeInteger:
        return QStringLiteral("Integer");
    case dtypeBoolean:
        return QStringLiteral("Boolean");
    case dtypeDateTime:
        return QStringLiteral("DateTime");
    case dtypeBlob:
        return QStringLiteral("Blob");
    case dtypeMemo:
        return QStringLiteral("Memo");
    case dtypeGraphic:
        return QStringLiteral("Graphic");
    case dtypeCurrency:
        return QStringLiteral("Currency");
    default:
        return QStringLiteral("Unknown");
    }
}

// Auto DB variables are the ones tied to a guide's fields; FillDsgVarList and GetDbVar look only
// at these.
bool IsAutoDBVar(const TVyrVar* Var) {
    return dynamic_cast<const TVyrDBVar*>(Var) && Var->Id() == vidAutoDataVar;
}

// The DB variables shown in the DB Variables list: not auto by id and not flagged AutoVar, so
// never the same variable that IsAutoDBVar accepts.
bool IsPersistentDBVar(const TVyrVar* Var) {
    return dynamic_cast<const TVyrDBVar*>(Var) && Var->Id() != vidAutoDataVar && !Var->AutoVar();
}

// Decided by id alone, with no check of the variable's class.
bool IsExprVar(const TVyrVar* Var) {
    return Var->Id() == vidExprVar;
}

// A magnifier, with a plus or a minus sign in its glass, as a bitmap glyph.
void MakeZoomGlyph(TSpeedButton* Button, bool Plus) {
    // The glyph is painted on a plain grey square of ZoomSize pixels.
    QImage Image(ZoomSize, ZoomSize, QImage::Format_RGB32);
    Image.fill(QColor(192, 192, 192));
    {
        // The painter lives in its own scope so that it ends before the image is handed to the
        // glyph; an image still being painted should not be read.
        QPainter P(&Image);
        P.setPen(QPen(Qt::black, 1));
        // The lens is a circle from (1,1) to (10,10), and a two-pixel handle runs from its edge at
        // (9,9) down to (14,14).
        P.drawEllipse(1, 1, 9, 9);
        P.setPen(QPen(Qt::black, 2));
        P.drawLine(9, 9, 14, 14);
        P.setPen(QPen(Qt::black, 1));
        // The minus bar crosses the lens at y = 6; the plus adds the vertical bar at x = 5.
        P.drawLine(3, 6, 8, 6);
        if (Plus) P.drawLine(5, 3, 5, 8);
    }
    Button->Glyph()->LoadFromImage(Image);
}

} // namespace

// Unit routines

void ListDataSetFields(TDataSet* DataSet, TStringList* List) {
    // Cleared first, so a null data set leaves the list empty rather than stale.
    List->Clear();
    if (!DataSet) return;
    // A data set that cannot say what its fields are has none to offer.
    TStringList Names;
    // Whatever Names holds once the call returns or throws is copied, so a failing data set gives
    // an empty or partial list, never an error.
    try {
        DataSet->GetFieldNames(&Names);
    } catch (...) {
    }
    for (int i = 0; i < Names.Count(); ++i)
        List->Add(Names[i]);
}

void FillDsgFieldList(TVyrDSGuide* Guide, TStringList* List) {
    // A null guide or a guide without a data source passes a null data set, which leaves List
    // empty.
    ListDataSetFields(Guide && Guide->DataSource() ? Guide->DataSource()->DataSet() : nullptr, List);
}

void FillDsgVarList(TVyrDSGuide* Guide, std::vector<TVyrDBVar*>& List) {
    // Cleared first, so every early return below leaves an empty list.
    List.clear();
    if (!Guide || !Guide->DataSource()) return;
    TVyrPage* Page = Guide->Page();
    if (!Page || !Page->Vars()) return;
    for (TVyrVar* V : *Page->Vars())
        if (IsAutoDBVar(V)) {
            auto* DB = static_cast<TVyrDBVar*>(V);
            // Sources are compared as pointers, not by name, and the variables keep the page's
            // order.
            if (DB->DataSource() == Guide->DataSource()) List.push_back(DB);
        }
}

// TVyrDSVariableOptions

TVyrDSVariableOptions::TVyrDSVariableOptions(TComponent* AOwner) : TVyrDataControlForm(AOwner) {
    // A positive font size given for screens above 96 pixels per inch overrides the height set
    // just before it.
    SetCaption(QStringLiteral("Data Control Center"));
    Font()->SetName(QStringLiteral("Arial"));
    Font()->SetHeight(-11);
    if (Screen()->PixelsPerInch() > 96) Font()->SetSize(7);
    // The form is 700 by 500 on screens at least 800 pixels wide, and 600 by 450 on narrower ones.
    if (Screen()->Width() >= 800)
        SetBounds(Left(), Top(), 700, 500);
    else
        SetBounds(Left(), Top(), 600, 450);
    // The order matters: FormResize and ToggleZoom use the controls and the ZOOMIN and ZOOMOUT
    // glyph holders, so these must exist first. A null sender clears every zoom flag and gives
    // each zoom button the zoom-in glyph, and each click handler then lays out the form.
    CreateControls();
    CreateMenus();
    OnResize = [this](TComponent*) { FormResize(); };
    ZoomClick(nullptr);
    FieldZoomClick(nullptr);
}

TVyrDSVariableOptions::~TVyrDSVariableOptions() {
    // When FWindow holds null this delete does nothing.
    delete FWindow.data();
}

TVyrPage* TVyrDSVariableOptions::GetGroupPage() const {
    // Without a page manager there is no page, so RefreshLists rebuilds nothing and
    // SelectComponent does nothing.
    return PageManager ? PageManager->Page() : nullptr;
}

IDesigner* TVyrDSVariableOptions::Designer() const {
    return PageManager ? PageManager->PageDesigner() : nullptr;
}

// Each helper makes a control owned by the form and parented to the given control. The caption
// labels start at fixed lefts; FormResize and the draw handlers later move them over their
// columns.
void TVyrDSVariableOptions::CreateControls() {
    auto Panel = [this](TWinControl* Parent, const QString& Name) {
        auto* P = new TCustomPanel(this);
        P->SetName(Name);
        P->SetParent(Parent);
        P->SetCaption(QString());
        return P;
    };
    auto Strip = [&](TWinControl* Parent, const QString& Name) {
        auto* S = Panel(Parent, Name);
        S->SetAlign(alTop);
        S->SetHeight(StripHeight);
        S->SetBevelOuter(bvNone);
        return S;
    };
    auto Label = [this](TWinControl* Parent, const QString& Name, const QString& Caption, int Left) {
        auto* L = new TLabel(this);
        L->SetName(Name);
        L->SetParent(Parent);
        L->SetCaption(Caption);
        L->SetBounds(Left, 4, 150, 16);
        L->SetTransparent(true);
        return L;
    };
    auto Zoom = [this](TWinControl* Parent, const QString& Name) {
        auto* B = new TSpeedButton(this);
        B->SetName(Name);
        B->SetParent(Parent);
        B->SetBounds(0, 2, ZoomSize + 2, ZoomSize + 2);
        // The lambda reads FieldZoom and VarZoom when a click happens, not when it is made, so
        // comparing against buttons assigned later in this function still works. The two
        // right-hand buttons zoom the right column, and every other zoom button goes to ZoomClick.
        B->OnClick = [this](TComponent* Sender) {
            if (Sender == FieldZoom || Sender == VarZoom)
                FieldZoomClick(Sender);
            else
                ZoomClick(Sender);
        };
        return B;
    };
    // Owner-drawn, fixed-height, multi-select lists that fill their panel below the strip. Columns
    // sets how many columns the list wraps into; the field and variable lists use 2.
    auto List = [this](TWinControl* Parent, const QString& Name, int ItemHeight, int Columns) {
        auto* L = new TListBox(this);
        L->SetName(Name);
        L->SetParent(Parent);
        L->SetAlign(alClient);
        L->SetStyle(lbOwnerDrawFixed);
        L->SetItemHeight(ItemHeight);
        L->SetColumns(Columns);
        L->SetMultiSelect(true);
        return L;
    };

    DataSourcePanel = Panel(this, QStringLiteral("DataSourcePanel"));
    DataSourceListPanel = Strip(DataSourcePanel, QStringLiteral("DataSourceListPanel"));
    AutoLabel = Label(DataSourceListPanel, QStringLiteral("AutoLabel"), QStringLiteral("Auto"), 5);
    DataSourceLabel =
        Label(DataSourceListPanel, QStringLiteral("DataSourceLabel"), QStringLiteral("DataSource"), 35);
    LevelLabel = Label(DataSourceListPanel, QStringLiteral("LevelLabel"), QStringLiteral("Level"), 200);
    DataSourceZoom = Zoom(DataSourceListPanel, QStringLiteral("DataSourceZoom"));
    // Three columns: the create-variables check box, the data source name and its update level.
    // The grid keeps at least one row even when there are no guides.
    DataSourceList = new TStringGrid(this);
    DataSourceList->SetName(QStringLiteral("DataSourceList"));
    DataSourceList->SetParent(DataSourcePanel);
    DataSourceList->SetAlign(alTop);
    DataSourceList->SetColCount(3);
    DataSourceList->SetRowCount(1);
    DataSourceList->SetDefaultRowHeight(17);
    DataSourceList->SetOptions(goVertLine | goHorzLine | goRowSelect);
    // With default drawing off, DataSourceListDrawCell paints every cell, and it is there that
    // each row's check-box rectangle is recorded.
    DataSourceList->SetDefaultDrawing(false);
    DataSourceList->OnDrawCell = [this](TComponent*, int ACol, int ARow, const TRect& R,
                                        TGridDrawState State) {
        DataSourceListDrawCell(ACol, ARow, R, State);
    };
    DataSourceList->OnClick = [this](TComponent*) { DataSourceListClick(); };
    // The click position goes on to DataSourceListMouseUp, where it can be tested against the
    // CheckRect each row last painted.
    DataSourceList->OnMouseUp = [this](TComponent*, TMouseButton, TShiftState, int X, int Y) {
        DataSourceListMouseUp(X, Y);
    };
    // A row that scrolls away keeps no check box that a click could reach.
    DataSourceList->OnTopLeftChanged = [this](TComponent*) {
        // The next paint records new rectangles for the rows that are visible.
        for (auto& Item : DsgList)
            Item->CheckRect = TRect{};
    };
    // The grid takes 66% of the panel's height minus the strip, never below zero; for a 200-pixel
    // panel that is 132 - 21 = 111. The columns are 30 pixels, the grid width less 190, and 150,
    // so a 500-wide grid gives 30, 310 and 150.
    DataSourcePanel->OnResize = [this](TComponent*) {
        const int GridHeight = int(Round(DataSourcePanel->Height() * 0.66)) - DataSourceListPanel->Height();
        DataSourceList->SetHeight(std::max(0, GridHeight));
        DataSourceList->SetColWidths(0, 30);
        DataSourceList->SetColWidths(1, DataSourceList->Width() - 190);
        DataSourceList->SetColWidths(2, 150);
    };

    ExprPanel = Panel(this, QStringLiteral("ExprPanel"));
    ExprListPanel = Strip(ExprPanel, QStringLiteral("ExprListPanel"));
    ExprLabel = Label(ExprListPanel, QStringLiteral("ExprLabel"), QStringLiteral("Expression Variables"), 4);
    ExprLevelLabel = Label(ExprListPanel, QStringLiteral("ExprLevelLabel"), QStringLiteral("Level"), 120);
    ExprEventLabel =
        Label(ExprListPanel, QStringLiteral("ExprEventLabel"), QStringLiteral("OnGetData Event"), 220);
    ExprTypeLabel = Label(ExprListPanel, QStringLiteral("ExprTypeLabel"), QStringLiteral("Type"), 380);
    ExprZoom = Zoom(ExprListPanel, QStringLiteral("ExprZoom"));
    ExprVarList = List(ExprPanel, QStringLiteral("ExprVarList"), 15, 0);

    totalpanel = Panel(this, QStringLiteral("totalpanel"));
    TotalListPanel = Strip(totalpanel, QStringLiteral("TotalListPanel"));
    TotalLabel = Label(TotalListPanel, QStringLiteral("TotalLabel"), QStringLiteral("Total Variables"), 4);
    TotalLevelLabel = Label(TotalListPanel, QStringLiteral("TotalLevelLabel"), QStringLiteral("Level"), 220);
    TotalVariableLabel =
        Label(TotalListPanel, QStringLiteral("TotalVariableLabel"), QStringLiteral("Variable"), 350);
    TotalZoom = Zoom(TotalListPanel, QStringLiteral("TotalZoom"));
    TotalVarList = List(totalpanel, QStringLiteral("TotalVarList"), 15, 0);

    DBVarPanel = Panel(this, QStringLiteral("DBVarPanel"));
    DBVarListPanel = Strip(DBVarPanel, QStringLiteral("DBVarListPanel"));
    DBLabel = Label(DBVarListPanel, QStringLiteral("DBLabel"), QStringLiteral("DB Variables"), 4);
    DBDataSourceLabel =
        Label(DBVarListPanel, QStringLiteral("DBDataSourceLabel"), QStringLiteral("DataSource"), 120);
    DBFieldLabel = Label(DBVarListPanel, QStringLiteral("DBFieldLabel"), QStringLiteral("Field"), 240);
    DBLevelLabel = Label(DBVarListPanel, QStringLiteral("DBLevelLabel"), QStringLiteral("Level"), 360);
    DbVarZoom = Zoom(DBVarListPanel, QStringLiteral("DbVarZoom"));
    DBVarList = List(DBVarPanel, QStringLiteral("DBVarList"), 15, 0);

    FieldsPanel = Panel(this, QStringLiteral("FieldsPanel"));
    FieldsListPanel = Strip(FieldsPanel, QStringLiteral("FieldsListPanel"));
    FieldsLabel =
        Label(FieldsListPanel, QStringLiteral("FieldsLabel"), QStringLiteral("Available Fields"), 4);
    FieldZoom = Zoom(FieldsListPanel, QStringLiteral("FieldZoom"));
    // flist holds the guide's fields that have no auto variable yet, and clist holds those that
    // have one (see UpdateCFList).
    flist = List(FieldsPanel, QStringLiteral("flist"), 14, 2);

    VarPanel = Panel(this, QStringLiteral("VarPanel"));
    VarListPanel = Strip(VarPanel, QStringLiteral("VarListPanel"));
    VarsLabel = Label(VarListPanel, QStringLiteral("VarsLabel"), QStringLiteral("Variables"), 4);
    VarZoom = Zoom(VarListPanel, QStringLiteral("VarZoom"));
    clist = List(VarPanel, QStringLiteral("clist"), 14, 2);

    // Drag sources are clist, flist, ExprVarList and DBVarList, while drop targets are clist,
    // flist, TotalVarList and DBVarList. ExprVarList is therefore only a source and TotalVarList
    // only a target, and AcceptsDrop decides each pairing.
    for (TListBox* L : {clist, flist, ExprVarList, DBVarList})
        L->SetDragMode(dmAutomatic);
    clist->OnDrawItem = [this](TListBox*, int I, const TRect& R, TOwnerDrawState S) {
        ClistDrawItem(I, R, S);
    };
    flist->OnDrawItem = [this](TListBox*, int I, const TRect& R, TOwnerDrawState S) {
        FlistDrawItem(I, R, S);
    };
    ExprVarList->OnDrawItem = [this](TListBox*, int I, const TRect& R, TOwnerDrawState S) {
        ExprVarListDrawItem(I, R, S);
    };
    TotalVarList->OnDrawItem = [this](TListBox*, int I, const TRect& R, TOwnerDrawState S) {
        TotalVarListDrawItem(I, R, S);
    };
    DBVarList->OnDrawItem = [this](TListBox*, int I, const TRect& R, TOwnerDrawState S) {
        DBVarListDrawItem(I, R, S);
    };
    clist->OnClick = [this](TComponent*) { ClistClick(); };
    flist->OnClick = [this](TComponent*) { FlistClick(); };
    for (TListBox* L : {ExprVarList, TotalVarList, DBVarList})
        L->OnClick = [this, L](TComponent*) { VarListClick(L); };
    for (TListBox* L : {clist, flist, TotalVarList, DBVarList}) {
        L->OnDragOver = [this](TComponent* Sender, TComponent* Source, int, int, TDragState, bool& Accept) {
            Accept = AcceptsDrop(Sender, Source);
        };
        L->OnDragDrop = [this](TComponent* Sender, TComponent* Source, int, int) { DropOn(Sender, Source); };
    }

    // The legend labels sit at tops 4 and 24; FormResize puts the buttons below them in two rows
    // at 48 and 78.
    ButtonPanel = Panel(this, QStringLiteral("ButtonPanel"));
    ButtonPanel->SetHeight(ButtonPanelHeight);
    UsedLabel = Label(ButtonPanel, QStringLiteral("UsedLabel"), QStringLiteral("> Used in Report"), 8);
    UsedLabel->Font()->SetName(QStringLiteral("Arial"));
    UsedLabel->Font()->SetHeight(-13);
    UsedLabel->Font()->SetColor(UsedColor);
    UnmatchedLabel =
        Label(ButtonPanel, QStringLiteral("UnmatchedLabel"), QStringLiteral("* Unmatched Levels"), 8);
    UnmatchedLabel->Font()->SetName(QStringLiteral("Arial"));
    UnmatchedLabel->Font()->SetHeight(-13);
    UnmatchedLabel->Font()->SetColor(UnmatchedColor);
    UnmatchedLabel->SetTop(24);
    // Action is copied into the click handler, so it outlives this helper.
    auto Button = [this](const QString& Name, const QString& Caption, std::function<void()> Action) {
        auto* B = new TBitBtn(this);
        B->SetName(Name);
        B->SetParent(ButtonPanel);
        B->SetCaption(Caption);
        B->OnClick = [Action](TComponent*) { Action(); };
        return B;
    };
    CloseButton = Button(QStringLiteral("CloseButton"), QStringLiteral("&Close"), [this] { Close(); });
    HelpButton = Button(QStringLiteral("HelpButton"), QStringLiteral("&Help"), [this] {
        // Help and Print do nothing unless the owner has set OnHelp or OnPrint.
        if (OnHelp) OnHelp(this);
    });
    OptimizeButton =
        Button(QStringLiteral("OptimizeButton"), QStringLiteral("&Optimize"), [this] { Optimize(); });
    PrintButton = Button(QStringLiteral("PrintButton"), QStringLiteral("&Print"), [this] {
        if (OnPrint) OnPrint(this);
    });

    // ZOOMIN and ZOOMOUT get no parent here; they only hold the two glyphs that ToggleZoom copies
    // onto the real zoom buttons.
    ZOOMIN = new TSpeedButton(this);
    ZOOMIN->SetName(QStringLiteral("ZOOMIN"));
    MakeZoomGlyph(ZOOMIN, true);
    ZOOMOUT = new TSpeedButton(this);
    ZOOMOUT->SetName(QStringLiteral("ZOOMOUT"));
    MakeZoomGlyph(ZOOMOUT, false);
}

void TVyrDSVariableOptions::DoShow() {
    // The lists are rebuilt on show, and DataSourceListClick then selects the current guide, fills
    // the field lists for it and clears any selection.
    TVyrDataControlForm::DoShow();
    RefreshLists();
    DataSourceListClick();
}

// Refreshing

void TVyrDSVariableOptions::RefreshLists() {
    // A nested call, for example one made while posted messages are delivered below, returns at
    // once.
    if (FDSOptionsState & dsoRefreshLists) return;
    FDSOptionsState |= dsoRefreshLists;
    // The guard's destructor clears the bit on every way out of the function, including an
    // exception.
    struct TClear {
        TPimDSOptionsState& State;
        ~TClear() { State &= ~dsoRefreshLists; }
    } Clear{FDSOptionsState};
    // UpdateDsgList must run first: UpdateCFList finds the current guide through the grid's row
    // and DsgList. Without a page the lists keep their previous contents.
    if (GetGroupPage()) {
        UpdateDsgList();
        UpdateCFList();
        UpdateDBVarList();
        UpdateExprList();
        UpdateTotalList();
    }
    // What the rebuild made the page post (its notices to the band manager, which ask this form for
    // another refresh) is delivered now, and that refresh is dropped while the guard is set. The
    // window system's events wait for the event loop: handled here, inside the handler that asked
    // for the rebuild, a click could free this form or the menu whose choice is being handled.
    DeliverPostedMessages();
}

void TVyrDSVariableOptions::ObjectChanged() {
    // Posted rather than refreshed in place; WndProc does the refresh when the message arrives.
    PostMessage(this, WM_VYR_REFRESHVARLISTS);
}

void TVyrDSVariableOptions::WndProc(TMessage& Message) {
    // Only the refresh message is handled here; every other message goes to the base form.
    if (Message.Msg == WM_VYR_REFRESHVARLISTS) {
        RefreshLists();
        return;
    }
    TVyrDataControlForm::WndProc(Message);
}

void TVyrDSVariableOptions::UpdateDsgList() {
    // DsgList, which is indexed by grid row, is rebuilt from scratch along with the grid's cells.
    DsgList.clear();
    TVyrPage* Page = GetGroupPage();
    if (Page && Page->DataSourceList())
        for (TVyrDSGuide* G : *Page->DataSourceList()) {
            // A guide is shown only if its source is in the page's full list. The name comes from
            // FullDSNames at the same index: with sources [A, B, C], B's guide gives i = 1 and
            // takes names[1], or an empty name if the names list is shorter.
            const int i = Page->FullDSList()->IndexOf(G->DataSource());
            if (i < 0 || !G->DataSource()) continue;
            auto Item = std::make_unique<TDsgItem>();
            Item->CreateVariables = G->CreateVariables();
            Item->DataSourceName =
                i < Page->FullDSNames()->Count() ? Page->FullDSNames()->Strings(i) : QString();
            Item->UpdateLevelName = G->UpdateLevel() ? G->UpdateLevel()->Name() : QString();
            DsgList.push_back(std::move(Item));
        }
    // The grid always keeps one row. When there are no guides, that row is blanked, DsgOk rejects
    // it, and DataSourceListDrawCell only fills it.
    DataSourceList->SetRowCount(std::max<int>(1, int(DsgList.size())));
    for (int r = 0; r < int(DsgList.size()); ++r) {
        // Column 0 holds a blank; its check box is painted, not written.
        DataSourceList->SetCells(0, r, QStringLiteral(" "));
        DataSourceList->SetCells(1, r, DsgList[size_t(r)]->DataSourceName);
        DataSourceList->SetCells(2, r, DsgList[size_t(r)]->UpdateLevelName);
    }
    if (DsgList.empty())
        for (int c = 0; c < 3; ++c)
            DataSourceList->SetCells(c, 0, QString());
    // Laid out again because the grid captions are placed differently depending on whether DsgList
    // is empty.
    FormResize();
}

// Defined lists the data fields of the current guide's auto variables, in page order. Available
// lists the data set's fields that none of them names, compared without case: with fields ID, Name
// and Total and one variable on "name", clist shows "name" and flist shows ID and Total. Without a
// guide, both lists are emptied.
void TVyrDSVariableOptions::UpdateCFList() {
    QStringList Defined, Available;
    TVyrDSGuide* Guide = CurrentGuide();
    if (Guide && Guide->DataSource()) {
        for (TVyrDBVar* V : DsgVars(Guide))
            Defined << V->DataField();
        TStringList Fields;
        FillDsgFieldList(Guide, &Fields);
        for (int i = 0; i < Fields.Count(); ++i)
            if (!Defined.contains(Fields[i], Qt::CaseInsensitive)) Available << Fields[i];
    }
    clist->Items().Assign(Defined);
    flist->Items().Assign(Available);
}

void TVyrDSVariableOptions::UpdateDBVarList() {
    // Names and DBList are built together in the same order, so row i of DBVarList is painted from
    // DBList[i].
    DBList.clear();
    TVyrPage* Page = GetGroupPage();
    QStringList Names;
    for (TVyrVar* V : PageVars()) {
        if (!IsPersistentDBVar(V)) continue;
        auto* DB = static_cast<TVyrDBVar*>(V);
        auto Item = std::make_unique<TDBItem>();
        Item->DBName = DB->Name();
        Item->DataSourceName =
            DB->DataSource() ? DB->DataSource()->Name() : QStringLiteral("Fill in DataSource.");
        Item->DataField = DB->DataField().isEmpty() ? QStringLiteral("Fill in Field.") : DB->DataField();
        Item->LevelName = LevelName(DB->UpdateLevel());
        Item->Used = VarUsed(DB);
        // By the source itself, since sources of two modules may share a name.
        if (DB->UpdateLevel())
            if (const TVyrDSGuide* G = Page->GuideOfDataSource(DB->DataSource()))
                Item->LevelMatch = G->UpdateLevel() == DB->UpdateLevel();
        Names << Item->DBName;
        DBList.push_back(std::move(Item));
    }
    // Page is used only inside the loop, which runs only when PageVars found a page.
    DBVarList->Items().Assign(Names);
}

void TVyrDSVariableOptions::UpdateExprList() {
    // Each row of ExprVarList is painted from ExprList at the same index, so both are rebuilt
    // together.
    ExprList.clear();
    QStringList Names;
    for (TVyrVar* V : PageVars()) {
        if (!IsExprVar(V)) continue;
        auto Item = std::make_unique<TExprItem>();
        Item->ExprName = V->Name();
        Item->ExprLevelName = LevelName(V->UpdateLevel());
        // The event text is looked up through the designer; an empty result becomes a prompt to
        // fill in the event.
        Item->ExprEventName = PimGetMethodValue(V, QStringLiteral("OnGetData"), Designer());
        if (Item->ExprEventName.isEmpty()) Item->ExprEventName = QStringLiteral("Fill in OnGetData event.");
        Item->ExprTypeName = DataTypeName(V->DataType());
        Item->Used = VarUsed(V);
        Names << Item->ExprName;
        ExprList.push_back(std::move(Item));
    }
    ExprVarList->Items().Assign(Names);
}

void TVyrDSVariableOptions::UpdateTotalList() {
    // Total variables come from the page's own list, not from PageVars, and TotalList keeps the
    // same order as TotalVarList.
    TotalList.clear();
    TVyrPage* Page = GetGroupPage();
    QStringList Names;
    if (Page && Page->TotalVars())
        for (TVyrTotalvar* T : *Page->TotalVars()) {
            auto Item = std::make_unique<TTotalItem>();
            Item->TotalName = T->Name();
            Item->TotalLevelName = LevelName(T->UpdateLevel());
            Item->TotalVarName = T->Variable() ? T->Variable()->Name() : QStringLiteral("Fill in Variable.");
            Item->Used = VarUsed(T);
            // Levels are compared only when the total, its variable and the variable's level are
            // all present, and they are compared as pointers.
            if (T->UpdateLevel() && T->Variable() && T->Variable()->UpdateLevel())
                Item->LevelMatch = T->UpdateLevel() == T->Variable()->UpdateLevel();
            Names << Item->TotalName;
            TotalList.push_back(std::move(Item));
        }
    TotalVarList->Items().Assign(Names);
}

// Questions about the page

std::vector<TVyrVar*> TVyrDSVariableOptions::PageVars() const {
    TVyrPage* Page = GetGroupPage();
    // Returned by value, so callers loop over a copy of the page's list; no page or no list gives
    // an empty vector.
    return Page && Page->Vars() ? *Page->Vars() : std::vector<TVyrVar*>();
}

std::vector<TVyrDBVar*> TVyrDSVariableOptions::DsgVars(TVyrDSGuide* Guide) const {
    std::vector<TVyrDBVar*> Vars;
    FillDsgVarList(Guide, Vars);
    return Vars;
}

void TVyrDSVariableOptions::SelectComponent(TComponent* Component) {
    TVyrPage* Page = GetGroupPage();
    if (!Page) return;
    // A null component selects the page itself; without a page, nothing is selected.
    ComponentSelect(Designer(), Component ? Component : Page);
}

bool TVyrDSVariableOptions::VarUsed(const TVyrVar* Var) const {
    TVyrPage* Page = GetGroupPage();
    // Without a page, nothing counts as used.
    return Page && Page->VarUsed(Var);
}

bool TVyrDSVariableOptions::DsgOk() const {
    // The grid always has a row, so row 0 with an empty DsgList is rejected here.
    const int Row = DataSourceList->Row();
    return !DsgList.empty() && Row >= 0 && Row < int(DsgList.size());
}

QString TVyrDSVariableOptions::GetFullDSName() const {
    // The current row's full data source name, or an empty name when DsgOk fails.
    return DsgOk() ? DsgList[size_t(DataSourceList->Row())]->DataSourceName : QString();
}

TVyrDSGuide* TVyrDSVariableOptions::GetDataSourceGuide(const QString& Name) const {
    TVyrPage* Page = GetGroupPage();
    return Page ? Page->GetDataSourceGuide(Name) : nullptr;
}

TVyrDSGuide* TVyrDSVariableOptions::CurrentGuide() const {
    // The current guide is found by the name shown in the selected grid row, not kept as a
    // pointer.
    return GetDataSourceGuide(GetFullDSName());
}

TVyrDBVar* TVyrDSVariableOptions::GetDbVar(const TVyrDSGuide* Guide, const QString& FieldName) const {
    // Returns the first auto DB variable on the guide's source whose field matches without case,
    // or null when the guide is null or nothing matches.
    if (!Guide) return nullptr;
    for (TVyrVar* V : PageVars())
        if (IsAutoDBVar(V)) {
            auto* DB = static_cast<TVyrDBVar*>(V);
            if (DB->DataSource() == Guide->DataSource() &&
                DB->DataField().compare(FieldName, Qt::CaseInsensitive) == 0)
                return DB;
        }
    return nullptr;
}

TVyrVar* TVyrDSVariableOptions::GetVar(const QString& Name) const {
    // The first variable whose name matches exactly, case included, or null.
    for (TVyrVar* V : PageVars())
        if (V->Name() == Name) return V;
    return nullptr;
}

// Painting

void TVyrDSVariableOptions::DataSourceListDrawCell(int ACol, int ARow, const TRect& R, uint8_t State) {
    // Rows past DsgList, such as the blank row the grid keeps when there are no guides, are only
    // filled with the current brush.
    TCanvas* C = DataSourceList->Canvas();
    if (ARow >= int(DsgList.size())) {
        C->FillRect(R);
        return;
    }
    TDsgItem& Item = *DsgList[size_t(ARow)];
    // A selected row is painted white on navy; every other row is black on white.
    const bool Selected = State & gdSelected;
    const TColor Text = Selected ? clWhite : clBlack;
    C->Brush().SetStyle(bsSolid);
    C->Brush().SetColor(Selected ? clNavy : clWhite);
    C->Font().SetColor(Text);
    C->FillRect(R);
    // The check box is a 12-pixel square, 5 in and 3 down from the cell: a cell at (0, 17) gives
    // (5, 20) to (17, 32). The square is recorded in CheckRect for the mouse-up test, and an X is
    // drawn inside when the guide creates variables.
    if (ACol == 0) {
        const int L = R.Left + 5;
        const int T = R.Top + 3;
        C->Pen().SetStyle(psSolid);
        C->Pen().SetWidth(0);
        C->Pen().SetColor(Text);
        Item.CheckRect = Rect(L, T, L + 12, T + 12);
        C->Rectangle(Item.CheckRect);
        if (Item.CreateVariables) {
            C->Pen().SetWidth(2);
            C->MoveTo(L + 2, T + 2);
            C->LineTo(L + 10, T + 10);
            C->MoveTo(L + 10, T + 2);
            C->LineTo(L + 2, T + 10);
        }
        return;
    }
    // Column 1 shows the data source name and column 2 the update level, each written 2 pixels in
    // and 1 down, clipped to the cell.
    C->TextRect(R, R.Left + 2, R.Top + 1, ACol == 1 ? Item.DataSourceName : Item.UpdateLevelName);
}

namespace {

// The used mark: green on a selected item's background, else its text, for the rest of the row.
QString MarkUsed(TCanvas* C, const QString& Name, bool Used, bool Selected) {
    // Callers must call this before filling the row, so that a selected used row fills green. The
    // colour it sets stays in force for the rest of the row.
    if (!Used) return Name;
    if (Selected)
        C->Brush().SetColor(UsedColor);
    else
        C->Font().SetColor(UsedColor);
    return QStringLiteral("> ") + Name;
}

// A column's caption over the list starts where the column does and is as wide.
bool PlaceCaption(TLabel* Caption, int Left, int Right) {
    // The caption keeps its own top and height; a negative width is clamped to zero.
    const QRect Place(Left, Caption->Top(), std::max(0, Right - Left), Caption->Height());
    // Nothing is set when the caption is already in place, so callers run CaptionsMoved only on a
    // real change and not on every paint.
    if (Caption->BoundsRect() == Place) return false;
    Caption->SetBounds(Place.x(), Place.y(), Place.width(), Place.height());
    return true;
}

// The columns of a list's row: from 4 pixels in, one pixel apart, each as wide as it is added.
class TColumns {
public:
    // Worked with a row from 0 to 400 and ExprVarList's shares: 25% of 400 is 100, giving 4..104;
    // the next column starts at 105 with room 295, and 33% of that is 97, giving 105..202; then
    // room 197, 75% is 148, giving 203..351; the last takes the room left, 352..400.
    explicit TColumns(const TRect& Item) : FItem(Item), FNext(Item.Left + 4) {}
    // The room from the next column's left to the row's end.
    int Room() const { return FItem.Right - FNext; }
    void Add(int Width) {
        FSpans.push_back({FNext, FNext + Width});
        FNext += Width + 1;
    }
    // The captions over the list stand where the columns do and are as wide.
    // Whether any caption moved.
    bool Place(std::initializer_list<TLabel*> Captions) const {
        // There may be no more captions than columns added, since the spans are indexed in step
        // with the captions.
        size_t i = 0;
        bool Moved = false;
        for (TLabel* Caption : Captions) {
            const auto [L, R] = FSpans[i++];
            Moved |= PlaceCaption(Caption, L, R);
        }
        return Moved;
    }
    struct TCell {
        QString Text;
        bool Unmatched = false; // a level that does not match: "* " in red
    };
    // Fills the row and writes each cell at (left + 2, top + 1) clipped to its column; the first
    // cell is the name, marked when the variable is used.
    void Draw(TCanvas* C, bool Selected, bool Used, std::initializer_list<TCell> Cells) const {
        // Only the first cell fills the row, and only after MarkUsed may have turned the brush
        // green. The red colour for an unmatched level is put back after its cell, so only that
        // cell is red.
        size_t i = 0;
        for (const TCell& Cell : Cells) {
            const auto [L, R] = FSpans[i];
            QString Text = Cell.Text;
            if (i++ == 0) {
                Text = MarkUsed(C, Text, Used, Selected);
                C->FillRect(FItem);
            }
            const TColor Before = C->Font().Color();
            if (Cell.Unmatched) {
                C->Font().SetColor(UnmatchedColor);
                Text = QStringLiteral("* ") + Text;
            }
            C->TextRect(Rect(L, FItem.Top, R, FItem.Bottom), L + 2, FItem.Top + 1, Text);
            if (Cell.Unmatched) C->Font().SetColor(Before);
        }
    }

private:
    TRect FItem;
    int FNext;
    std::vector<std::pair<int, int>> FSpans;
};

} // namespace

void TVyrDSVariableOptions::ClistDrawItem(int Index, const TRect& R, uint8_t State) {
    TCanvas* C = clist->Canvas();
    const QString Field = clist->Items()[Index];
    // A field counts as used when the current guide's auto variable for that field is used by the
    // page.
    const QString Text = MarkUsed(C, Field, VarUsed(GetDbVar(CurrentGuide(), Field)), State & odSelected);
    C->FillRect(R);
    C->TextOut(R.Left + 4, R.Top, Text);
}

void TVyrDSVariableOptions::FlistDrawItem(int Index, const TRect& R, uint8_t) {
    TCanvas* C = flist->Canvas();
    // No used mark is drawn, since these fields have no variable yet.
    C->FillRect(R);
    C->TextOut(R.Left + 4, R.Top, flist->Items()[Index]);
}

void TVyrDSVariableOptions::ExprVarListDrawItem(int Index, const TRect& Rect_, uint8_t State) {
    // The four columns are 25% of the client width, then 33% of the room left, then 75% of what
    // remains, and the rest.
    const int W = ExprVarList->ClientWidth();
    TColumns Cols(Rect_);
    Cols.Add(int(Round(W * 0.25)));
    Cols.Add(int(Round(0.33 * Cols.Room())));
    Cols.Add(int(Round(0.75 * Cols.Room())));
    Cols.Add(Cols.Room());
    // The captions are placed before the index is checked, so they follow the columns even when
    // the paint is for no valid item.
    if (Cols.Place({ExprLabel, ExprLevelLabel, ExprEventLabel, ExprTypeLabel})) CaptionsMoved();
    if (Index < 0 || Index >= int(ExprList.size())) return;
    const TExprItem& Item = *ExprList[size_t(Index)];
    Cols.Draw(ExprVarList->Canvas(), State & odSelected, Item.Used,
              {{Item.ExprName}, {Item.ExprLevelName}, {Item.ExprEventName}, {Item.ExprTypeName}});
}

void TVyrDSVariableOptions::TotalVarListDrawItem(int Index, const TRect& Rect_, uint8_t State) {
    // The three columns are 45% of the client width, then half the room left, and the rest. With a
    // row from 0 to 300 they span 4..139, 140..220 and 221..300.
    const int W = TotalVarList->ClientWidth();
    TColumns Cols(Rect_);
    Cols.Add(int(Round(W * 0.45)));
    Cols.Add(int(Round(Cols.Room() / 2.0)));
    Cols.Add(Cols.Room());
    if (Cols.Place({TotalLabel, TotalLevelLabel, TotalVariableLabel})) CaptionsMoved();
    if (Index < 0 || Index >= int(TotalList.size())) return;
    const TTotalItem& Item = *TotalList[size_t(Index)];
    Cols.Draw(TotalVarList->Canvas(), State & odSelected, Item.Used,
              {{Item.TotalName}, {Item.TotalLevelName, !Item.LevelMatch}, {Item.TotalVarName}});
}

void TVyrDSVariableOptions::DBVarListDrawItem(int Index, const TRect& Rect_, uint8_t State) {
    const int W = DBVarList->ClientWidth();
    TColumns Cols(Rect_);
    // After 25% of the width, the data source and field columns each get a quarter of the room
    // left, rounded down, and the level takes the rest. With a row from 0 to 400: 4..104,
    // 105..178, 179..252, 253..400.
    Cols.Add(int(Round(W * 0.25)));
    const int Quarter = Cols.Room() / 4;
    Cols.Add(Quarter);
    Cols.Add(Quarter);
    Cols.Add(Cols.Room());
    if (Cols.Place({DBLabel, DBDataSourceLabel, DBFieldLabel, DBLevelLabel})) CaptionsMoved();
    if (Index < 0 || Index >= int(DBList.size())) return;
    const TDBItem& Item = *DBList[size_t(Index)];
    Cols.Draw(DBVarList->Canvas(), State & odSelected, Item.Used,
              {{Item.DBName}, {Item.DataSourceName}, {Item.DataField}, {Item.LevelName, !Item.LevelMatch}});
}

// Layout and zoom

void TVyrDSVariableOptions::FormResize() {
    // Nothing is laid out until the button panel exists; it is the last panel CreateControls
    // makes.
    if (!ButtonPanel) return;
    const int H = ClientHeight();
    const int CW = ClientWidth();
    // The left column takes 70% of the client width. With no zoom its panels split the height
    // 40/20/20/20. With a zoom, the zoomed panel gets 70% and each of the others 10%, and every
    // panel after the first is one pixel shorter. For H = 500 this gives 200, 99, 99, 99 unzoomed,
    // or 50, 349, 49, 49 with the expression panel zoomed.
    const int LeftWidth = int(Round(CW * 0.7));
    const bool AnyZoomed = DataSourceZoomed || ExprZoomed || TotalZoomed || DBVarZoomed;
    struct TLeft {
        TCustomPanel* Panel;
        bool Zoomed;
        double Share;
    } const Lefts[] = {{DataSourcePanel, DataSourceZoomed, 0.4},
                       {ExprPanel, ExprZoomed, 0.2},
                       {totalpanel, TotalZoomed, 0.2},
                       {DBVarPanel, DBVarZoomed, 0.2}};
    int Top = 0;
    for (const TLeft& L : Lefts) {
        const double Share = !AnyZoomed ? L.Share : L.Zoomed ? 0.7 : 0.1;
        int Height = int(Round(H * Share));
        if (L.Panel != DataSourcePanel) Height -= 1;
        L.Panel->SetBounds(0, Top, LeftWidth, Height);
        Top += Height;
    }
    // All the left panels share LeftWidth, so every zoom button sits 20 pixels from that width.
    for (TSpeedButton* B : {DataSourceZoom, ExprZoom, TotalZoom, DbVarZoom})
        B->SetLeft(DataSourcePanel->Width() - 20);

    // The right column is what is left of the width, less a one-pixel gap, and the button panel
    // sits at its bottom. Each button is half of that less 24, and at least 40: a 700-wide client
    // gives 490 and 209, so each button is 92 wide.
    const int RightWidth = CW - LeftWidth - 1;
    ButtonPanel->SetBounds(totalpanel->Width(), H - ButtonPanel->Height(), RightWidth, ButtonPanel->Height());
    const int ButtonWidth = std::max(40, (RightWidth - 24) / 2);
    CloseButton->SetBounds(8, 48, ButtonWidth, 25);
    HelpButton->SetBounds(16 + ButtonWidth, 48, ButtonWidth, 25);
    OptimizeButton->SetBounds(8, 78, ButtonWidth, 25);
    PrintButton->SetBounds(16 + ButtonWidth, 78, ButtonWidth, 25);

    // The height above the button panel is split 50/50, or 90/10 towards the zoomed panel, each
    // less one pixel. D = 390 gives 194 and 194, or 350 and 38 when the fields panel is zoomed.
    const int D = H - ButtonPanel->Height();
    const bool RightZoomed = FieldZoomed || VarZoomed;
    const int FieldsHeight = int(Round(D * (!RightZoomed ? 0.5 : FieldZoomed ? 0.9 : 0.1))) - 1;
    const int VarHeight = int(Round(D * (!RightZoomed ? 0.5 : VarZoomed ? 0.9 : 0.1))) - 1;
    FieldsPanel->SetBounds(LeftWidth, 0, RightWidth, FieldsHeight);
    VarPanel->SetBounds(LeftWidth, FieldsHeight, RightWidth, VarHeight);
    // Both right-hand panels have the same width, so both zoom buttons are placed from flist's
    // width.
    FieldZoom->SetLeft(flist->Width() - 20);
    VarZoom->SetLeft(flist->Width() - 20);

    // The Auto caption covers the check-box column. With rows, the DataSource caption covers
    // column 1 and Level starts after it. With none, the lefts are worked out from the screen's
    // pixels per inch and the grid width instead.
    AutoLabel->SetBounds(5, AutoLabel->Top(), DataSourceList->ColWidths(0), AutoLabel->Height());
    if (!DsgList.empty()) {
        PlaceCaption(DataSourceLabel, DataSourceList->ColWidths(0) + 5,
                     DataSourceList->ColWidths(0) + 5 + DataSourceList->ColWidths(1));
        LevelLabel->SetLeft(DataSourceList->ColWidths(1) + DataSourceLabel->Left());
    } else {
        DataSourceLabel->SetLeft(Screen()->PixelsPerInch());
        LevelLabel->SetLeft(DataSourceLabel->Left() + 20 + DataSourceList->Width());
    }
    // PlaceWidgets runs only when FWindow is set.
    if (FWindow) PlaceWidgets();
}

namespace {

// Toggles the clicked button's flag, clears the others and shows each button's glyph.
void ToggleZoom(TComponent* Sender, std::initializer_list<std::pair<TSpeedButton*, bool*>> Pairs,
                TSpeedButton* In, TSpeedButton* Out) {
    // A flag becomes true only for the clicked button, and only if it was false. Clicking a zoomed
    // button therefore unzooms the whole group, and a null sender clears every flag. The zoomed
    // button gets the zoom-out glyph and the others the zoom-in one.
    for (auto [Button, Flag] : Pairs) {
        *Flag = Button == Sender && !*Flag;
        TMemoryStream Glyph;
        (*Flag ? Out : In)->Glyph()->SaveToStream(Glyph);
        // The stream is rewound because saving left its position at the end.
        Glyph.SetPosition(0);
        Button->Glyph()->LoadFromStream(Glyph);
        Button->Invalidate();
    }
}

} // namespace

void TVyrDSVariableOptions::ZoomClick(TComponent* Sender) {
    // Zooming the left column does not touch the right column's flags; the two groups are toggled
    // on their own.
    ToggleZoom(Sender,
               {{DataSourceZoom, &DataSourceZoomed},
                {ExprZoom, &ExprZoomed},
                {TotalZoom, &TotalZoomed},
                {DbVarZoom, &DBVarZoomed}},
               ZOOMIN, ZOOMOUT);
    FormResize();
}

void TVyrDSVariableOptions::FieldZoomClick(TComponent* Sender) {
    ToggleZoom(Sender, {{FieldZoom, &FieldZoomed}, {VarZoom, &VarZoomed}}, ZOOMIN, ZOOMOUT);
    FormResize();
}

// Selection

void TVyrDSVariableOptions::UnSelectStuff(TComponent* Sender) {
    // Selections are cleared in every list except the sender. The data source grid is not among
    // them, so passing it clears all five lists.
    for (TListBox* L : {ExprVarList, TotalVarList, flist, clist, DBVarList})
        if (L != Sender) L->ClearSelection();
}

void TVyrDSVariableOptions::DataSourceListClick() {
    // The current guide is selected, or the page when there is none, and the field lists are
    // refilled for that guide.
    SelectComponent(CurrentGuide());
    UpdateCFList();
    UnSelectStuff(DataSourceList);
}

void TVyrDSVariableOptions::ClistClick() {
    TVyrDSGuide* Guide = CurrentGuide();
    // In the multi-select list, the first selected item in list order is used, not the focused
    // item. Its auto variable is selected, or the page when no variable matches. Without a guide,
    // nothing is selected.
    if (clist->ItemIndex() >= 0 && Guide)
        for (int i = 0; i < clist->Items().Count(); ++i)
            if (clist->Selected(i)) {
                SelectComponent(GetDbVar(Guide, clist->Items()[i]));
                break;
            }
    UnSelectStuff(clist);
}

void TVyrDSVariableOptions::FlistClick() {
    // A field without a variable has nothing of its own to select, so the page is selected.
    SelectComponent(nullptr);
    UnSelectStuff(flist);
}

void TVyrDSVariableOptions::VarListClick(TListBox* List) {
    // The focused item's variable is found by name, and the page is selected when none matches.
    const int i = List->ItemIndex();
    if (i >= 0 && i < List->Items().Count()) SelectComponent(GetVar(List->Items()[i]));
    UnSelectStuff(List);
}

void TVyrDSVariableOptions::SelectUnused(TListBox* List) {
    // The clist items are field names, so their variables are found through the current guide;
    // other lists are matched by variable name.
    TVyrDSGuide* Guide = List == clist ? CurrentGuide() : nullptr;
    for (int i = 0; i < List->Items().Count(); ++i) {
        const QString& Name = List->Items()[i];
        const TVyrVar* Var = List == clist ? GetDbVar(Guide, Name) : GetVar(Name);
        // Every item is set one way or the other, so any earlier selection is replaced: exactly
        // the unused items end up selected.
        List->SetSelected(i, !VarUsed(Var));
    }
}
