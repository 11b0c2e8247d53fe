/*
 * Keeps a grid of strings as a row-major table of cells, with column widths, a current cell and a
 * top row, and paints the visible rows onto a canvas. TStringGrid holds all the state.
 * TStringGridView is the Qt widget, made on the first call to Widget(). It passes wheel and key
 * input to the grid and mirrors the top row in a vertical scroll bar. Setters end in Invalidate,
 * which re-syncs that bar and asks for a repaint.
 */
#include "host/grids.h"
#include "host/controlviews.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

namespace {
// Border width in pixels on each side when the border style is bsSingle; it offsets the client
// area and shrinks the inner rectangle by twice this.
constexpr int FrameWidth = 2;
} // namespace

// The Qt side of a grid: the grid's own picture, frame and cells, with a scroll bar over it when
// the rows do not all fit.
class TStringGridView : public TControlView {
public:
    // The scroll bar starts hidden and Sync shows it only when the rows overflow. Dragging it sets
    // the grid's top row, except while Sync is writing the value itself.
    explicit TStringGridView(TStringGrid* AGrid)
        : TControlView(AGrid), FScroll(new QScrollBar(Qt::Vertical, this)) {
        FScroll->hide();
        QObject::connect(FScroll, &QScrollBar::valueChanged, this, [this](int Value) {
            if (Grid() && !FSyncing) Guard([&] { Grid()->SetTopRow(Value); });
        });
    }

    TStringGrid* Grid() const { return static_cast<TStringGrid*>(Control()); }

    // Takes the scroll bar's place, range and position from the grid.
    void Sync() {
        TStringGrid* G = Grid();
        if (!G) return;
        // setRange and setValue can emit valueChanged; this flag stops the connected lambda from
        // writing that value back into the grid.
        FSyncing = true;
        const QRect Inner = G->InnerRect().translated(ClientOrigin());
        // The bar sits against the right edge of the inner rectangle at full height. Its page is
        // the visible row count, so the thumb shows the share of rows that fit.
        FScroll->setGeometry(Inner.right() + 1 - GridScrollBarWidth, Inner.top(), GridScrollBarWidth,
                             Inner.height());
        FScroll->setRange(0, G->MaxTopRow());
        FScroll->setPageStep(G->VisibleRowCount());
        FScroll->setValue(G->TopRow());
        FScroll->setVisible(G->ScrollBarShown());
        FSyncing = false;
    }

protected:
    // One notch is 120 units and scrolls three rows. The integer division drops part-notches: 240
    // units up moves the top row up six, and 60 units moves nothing. SetTopRow clamps the result.
    void wheelEvent(QWheelEvent* Event) override {
        if (TStringGrid* G = Grid())
            Guard([&] { G->SetTopRow(G->TopRow() - Event->angleDelta().y() / 120 * 3); });
    }

    void keyPressEvent(QKeyEvent* Event) override {
        bool Used = false;
        if (TStringGrid* G = Grid())
            Guard([&] { Used = G->KeyDown(Event->key(), ShiftOf(Event->modifiers())); });
        // Keys the grid did not use go to QWidget's default handling, which leaves them to the
        // parent.
        if (!Used) QWidget::keyPressEvent(Event);
    }

    void resizeEvent(QResizeEvent* Event) override {
        QWidget::resizeEvent(Event);
        // After Qt resizes the view, the scroll bar is placed again against the new inner
        // rectangle.
        Guard([this] { Sync(); });
    }

private:
    QScrollBar* FScroll;
    bool FSyncing = false;
};

TStringGrid::TStringGrid(TComponent* AOwner) : TWinControl(AOwner) {
    // Cells are FRowCount rows of FColCount empty strings, and every column starts at the default
    // width.
    FCells.assign(static_cast<size_t>(FRowCount), std::vector<QString>(static_cast<size_t>(FColCount)));
    FColWidths.assign(static_cast<size_t>(FColCount), FDefaultColWidth);
    SetColor(clWindow);
    SetBounds(0, 0, 320, 120);
}

TStringGrid::~TStringGrid() {
    DropWidget();
}

void TStringGrid::BeforeDestruction() {
    DropWidget();
    TWinControl::BeforeDestruction();
}

// FWidget is cleared before the view is told to Forget and deleted. A second call, from the
// destructor after BeforeDestruction, then finds it null and does nothing.
void TStringGrid::DropWidget() {
    if (!FWidget) return;
    TStringGridView* View = FWidget;
    FWidget = nullptr;
    View->Forget();
    delete View;
}

// There is always at least one column. Shrinking cuts the trailing cells of each row; growing adds
// empty cells and default-width columns. The current column is pulled back into range.
void TStringGrid::SetColCount(int Value) {
    Value = std::max(1, Value);
    if (Value == FColCount) return;
    FColCount = Value;
    for (auto& Row : FCells)
        Row.resize(static_cast<size_t>(Value));
    FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
    FCol = std::min(FCol, FColCount - 1);
    Invalidate();
}

// There is always at least one row. New rows get FColCount empty cells, and the current row and
// top row are pulled back into the new range.
void TStringGrid::SetRowCount(int Value) {
    Value = std::max(1, Value);
    if (Value == FRowCount) return;
    FRowCount = Value;
    FCells.resize(static_cast<size_t>(Value), std::vector<QString>(static_cast<size_t>(FColCount)));
    FRow = std::min(FRow, FRowCount - 1);
    ClampTopRow();
    Invalidate();
}

QString TStringGrid::Cells(int ACol, int ARow) const {
    // Out-of-range coordinates give an empty string; SetCells ignores them.
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return QString();
    return FCells[static_cast<size_t>(ARow)][static_cast<size_t>(ACol)];
}

void TStringGrid::SetCells(int ACol, int ARow, const QString& Value) {
    if (ACol < 0 || ACol >= FColCount || ARow < 0 || ARow >= FRowCount) return;
    QString& Cell = FCells[static_cast<size_t>(ARow)][static_cast<size_t>(ACol)];
    if (Cell == Value) return;
    Cell = Value;
    Invalidate();
}

void TStringGrid::SetDefaultColWidth(int Value) {
    // Resets every column to the new width, which discards widths set one by one. Zero is allowed
    // and negative values are ignored.
    if (Value == FDefaultColWidth || Value < 0) return;
    FDefaultColWidth = Value;
    FColWidths.assign(static_cast<size_t>(FColCount), Value);
    Invalidate();
}

void TStringGrid::SetDefaultRowHeight(int Value) {
    // The height must be positive. The top row is clamped again because the highest allowed top
    // row can change.
    if (Value == FDefaultRowHeight || Value <= 0) return;
    FDefaultRowHeight = Value;
    ClampTopRow();
    Invalidate();
}

int TStringGrid::ColWidths(int ACol) const {
    if (ACol < 0 || ACol >= FColCount) return 0;
    return FColWidths[static_cast<size_t>(ACol)];
}

void TStringGrid::SetColWidths(int ACol, int Value) {
    if (ACol < 0 || ACol >= FColCount || Value < 0) return;
    if (FColWidths[static_cast<size_t>(ACol)] == Value) return;
    FColWidths[static_cast<size_t>(ACol)] = Value;
    Invalidate();
}

void TStringGrid::SetGridLineWidth(int Value) {
    if (Value == FGridLineWidth || Value < 0) return;
    FGridLineWidth = Value;
    ClampTopRow();
    Invalidate();
}

void TStringGrid::SetOptions(TGridOptions Value) {
    if (Value == FOptions) return;
    FOptions = Value;
    Invalidate();
}

void TStringGrid::SetCol(int Value) {
    Value = std::clamp(Value, 0, FColCount - 1);
    if (Value == FCol) return;
    FCol = Value;
    Invalidate();
}

void TStringGrid::SetRow(int Value) {
    Value = std::clamp(Value, 0, FRowCount - 1);
    if (Value == FRow) return;
    FRow = Value;
    // Scrolls just enough to keep the row in view. With top row 0 and 5 visible rows, row 7 makes
    // row 3 the top.
    if (FRow < FTopRow)
        SetTopRow(FRow);
    else if (FRow >= FTopRow + VisibleRowCount())
        SetTopRow(FRow - VisibleRowCount() + 1);
    Invalidate();
}

void TStringGrid::SetTopRow(int Value) {
    Value = std::clamp(Value, 0, MaxTopRow());
    if (Value == FTopRow) return;
    FTopRow = Value;
    Invalidate();
    // This fires only when the clamped value really differs.
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

int TStringGrid::VisibleRowCount() const {
    // Only whole rows count, and never fewer than one. A client height of 100 with a pitch of 25
    // gives 4; a height of 10 still gives 1.
    return std::max(1, ClientHeight() / RowPitch());
}

int TStringGrid::MaxTopRow() const {
    // With 10 rows and 4 visible, the top row can reach 6, so the last row sits at the bottom.
    // When everything fits, this is 0.
    return std::max(0, FRowCount - VisibleRowCount());
}

void TStringGrid::ClampTopRow() {
    // Unlike SetTopRow, this asks for no repaint, but it still fires OnTopLeftChanged when the top
    // row has to move.
    const int Top = std::clamp(FTopRow, 0, MaxTopRow());
    if (Top == FTopRow) return;
    FTopRow = Top;
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TStringGrid::SetBorderStyle(TFormBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    ClampTopRow();
    Invalidate();
}

QPoint TStringGrid::ClientOrigin() const {
    return FBorderStyle == bsSingle ? QPoint(FrameWidth, FrameWidth) : QPoint(0, 0);
}

QRect TStringGrid::InnerRect() const {
    const int F = FBorderStyle == bsSingle ? FrameWidth : 0;
    // A 320 by 120 grid with bsSingle gives 316 by 116, at origin 0,0.
    return QRect(0, 0, std::max(0, Width() - 2 * F), std::max(0, Height() - 2 * F));
}

bool TStringGrid::ScrollBarShown() const {
    // This is tested against the inner height, which does not depend on the scroll bar, so the
    // test never needs ClientRect.
    return FRowCount * RowPitch() > InnerRect().height();
}

QRect TStringGrid::ClientRect() const {
    QRect R = InnerRect();
    if (ScrollBarShown()) R.setWidth(std::max(0, R.width() - GridScrollBarWidth));
    return R;
}

int TStringGrid::ColLeft(int ACol) const {
    int Left = 0;
    // Each earlier column adds its width plus one grid line. With widths of 64 and a line of 1,
    // column 2 starts at 130.
    for (int c = 0; c < ACol; ++c)
        Left += ColWidths(c) + FGridLineWidth;
    return Left;
}

TRect TStringGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= FColCount || ARow < FTopRow || ARow >= FRowCount) return TRect{};
    const int Top = (ARow - FTopRow) * RowPitch();
    const int Left = ColLeft(ACol);
    // A cell that starts past the client area is empty, but one that only runs past the edge keeps
    // its full size. The height excludes the grid line.
    if (Top >= ClientHeight() || Left >= ClientWidth()) return TRect{};
    return Bounds(Left, Top, ColWidths(ACol), FDefaultRowHeight);
}

void TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    // Both results are -1 outside the client area. Past the last row ARow stays -1, and past the
    // last column ACol stays -1.
    ACol = ARow = -1;
    if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return;
    const int r = FTopRow + Y / RowPitch();
    if (r < FRowCount) ARow = r;
    int Right = 0;
    for (int c = 0; c < FColCount; ++c) {
        // A column's hit area includes its trailing grid line. With widths of 64 and a line of 1,
        // X=64 is column 0 and X=65 is column 1.
        Right += ColWidths(c) + FGridLineWidth;
        if (X < Right) {
            ACol = c;
            break;
        }
    }
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& Rect) {
    // With goRowSelect the whole current row is drawn selected, but only the current column's cell
    // is marked focused.
    const bool Current = ARow == FRow && (ACol == FCol || (FOptions & goRowSelect));
    const TGridDrawState State = Current ? TGridDrawState(gdSelected | (ACol == FCol ? gdFocused : 0)) : 0;
    // A handler finds the canvas in the cell's colours, whether or not the grid drew the cell.
    FCanvas.Brush().SetStyle(bsSolid);
    FCanvas.Brush().SetColor(Current ? clHighlight : Color());
    FCanvas.Font().SetColor(Current ? clHighlightText : Font()->Color());
    if (FDefaultDrawing) FCanvas.TextRect(Rect, Rect.Left + 2, Rect.Top + 2, Cells(ACol, ARow));
    // The handler runs after the default text, which starts 2 pixels in from the corner, so it can
    // paint over it.
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, Rect, State);
}

void TStringGrid::PaintTo(DeviceContext& DC) {
    FCanvas.SetHandle(&DC);
    // The canvas is released on every exit, including a thrown exception, so it never keeps DC
    // after this call.
    try {
        FCanvas.SetFont(*Font());
        FCanvas.Brush().SetStyle(bsSolid);
        FCanvas.Brush().SetColor(Color());
        FCanvas.FillRect(TRect{0, 0, ClientWidth(), ClientHeight()});
        for (int r = FTopRow; r < FRowCount && (r - FTopRow) * RowPitch() < ClientHeight(); ++r)
            for (int c = 0; c < FColCount; ++c) {
                const TRect R = CellRect(c, r);
                if (R.IsEmpty()) continue;
                // Silver lines are drawn per cell: a vertical one right of the cell across the
                // full pitch, and a horizontal one beneath it.
                if (FGridLineWidth > 0) {
                    FCanvas.Brush().SetStyle(bsSolid);
                    FCanvas.Brush().SetColor(clSilver);
                    if (FOptions & goVertLine)
                        FCanvas.FillRect(Bounds(R.Right, R.Top, FGridLineWidth, RowPitch()));
                    if (FOptions & goHorzLine)
                        FCanvas.FillRect(Bounds(R.Left, R.Bottom, R.Width(), FGridLineWidth));
                }
                DrawCell(c, r, R);
            }
    } catch (...) {
        FCanvas.SetHandle(nullptr);
        throw;
    }
    FCanvas.SetHandle(nullptr);
}

void TStringGrid::Paint() {
    PaintFramedClient(FCanvas, *this, FBorderStyle == bsSingle, [this](DeviceContext& DC) { PaintTo(DC); });
}

void TStringGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        int c, r;
        MouseToCell(X, Y, c, r);
        if (c >= 0 && r >= 0) {
            // The column is set before the row, so SetRow's scrolling sees the final cell. Click
            // fires only on a hit cell.
            SetCol(c);
            SetRow(r);
            Click();
        }
    }
    TWinControl::MouseDown(Button, Shift, X, Y);
}

void TStringGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbRight) ContextPopup(X, Y);
}

void TStringGrid::ContextPopup(int X, int Y) {
    ShowContextPopup(PopupMenu(), this, FWidget, X, Y);
}

// Handles only Up, Down, PageUp and PageDown, with a page being the visible row count. A handled
// key is consumed even at the first or last row; Click fires only if the row moves.
bool TStringGrid::KeyDown(int Key, TShiftState) {
    int Step = 0;
    switch (Key) {
    case Qt::Key_Up:
        Step = -1;
        break;
    case Qt::Key_Down:
        Step = 1;
        break;
    case Qt::Key_PageUp:
        Step = -VisibleRowCount();
        break;
    case Qt::Key_PageDown:
        Step = VisibleRowCount();
        break;
    default:
        return false;
    }
    const int Target = std::clamp(FRow + Step, 0, FRowCount - 1);
    if (Target != FRow) {
        SetRow(Target);
        Click();
    }
    return true;
}

QWidget* TStringGrid::Widget() {
    if (!FWidget) {
        FWidget = new TStringGridView(this);
        FWidget->setObjectName(Name());
        FWidget->setVisible(Visible());
        UpdateWidgetGeometry();
    }
    return FWidget;
}

void TStringGrid::UpdateWidgetGeometry() {
    if (!FWidget) return;
    // The view covers the whole grid, frame included.
    const QPoint At = Parent() ? Parent()->ClientToParent(BoundsRect().topLeft()) : BoundsRect().topLeft();
    FWidget->setGeometry(At.x(), At.y(), Width(), Height());
    FWidget->Sync();
}

void TStringGrid::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A resize changes how many rows fit, so the top row is clamped before the view is moved.
    ClampTopRow();
    UpdateWidgetGeometry();
}

void TStringGrid::SetVisible(bool Value) {
    TWinControl::SetVisible(Value);
    if (FWidget) FWidget->setVisible(Value);
}

void TStringGrid::Invalidate() {
    TWinControl::Invalidate();
    // While the grid is being destroyed, the view is neither synced nor repainted.
    if (FWidget && !HasState(csDestroying)) {
        FWidget->Sync();
        FWidget->update();
    }
}
