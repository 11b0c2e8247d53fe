/*
 * A progress meter control that draws a background, an optional single border, a horizontal bar
 * for where Progress lies between Min and Max, and a centred percent text. Its Qt widget paints
 * through an image: it fills the image with the button-face colour, binds a device context to it,
 * and calls PaintTo, which gives that context to the canvas only while Paint runs. Each setter
 * repaints only when its value really changes. The meter and its widget point at each other, and
 * DropWidget cuts the widget's back pointer before deleting it. A static initializer publishes the
 * properties and registers the class.
 */
#include "viewer/PimMeter.h"

#include "host/formatting.h"
#include "host/mathutil.h"
#include "host/properties.h"

#include <QCoreApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QWidget>

// The Qt side of a meter: paints what the meter draws, through an image of its size.
class TPimMeterWidget : public QWidget {
public:
    // paintEvent fills the whole widget, so Qt need not clear it first.
    explicit TPimMeterWidget(TPimMeter* Meter) : FMeter(Meter) { setAttribute(Qt::WA_OpaquePaintEvent); }

    TPimMeter* FMeter;

protected:
    void paintEvent(QPaintEvent*) override {
        // A widget whose meter was dropped, or that has no area, paints nothing.
        if (!FMeter || width() <= 0 || height() <= 0) return;
        QImage Image(size(), QImage::Format_RGB32);
        // What the meter leaves undrawn shows its parent's colour.
        const COLORREF Face = ColorToRGB(clBtnFace);
        Image.fill(QColor(GetRValue(Face), GetGValue(Face), GetBValue(Face)));
        {
            // The context lives only in this block, so it is gone before the image is drawn to the
            // widget.
            auto DC = DeviceContext::CreateForImage(&Image, logicalDpiX(), logicalDpiY());
            // An exception from painting goes to the application's handler instead of unwinding
            // through Qt.
            CallEventHandler(FMeter, [&] { FMeter->PaintTo(*DC); });
        }
        QPainter(this).drawImage(0, 0, Image);
    }

    void resizeEvent(QResizeEvent* Event) override {
        QWidget::resizeEvent(Event);
        // The size is pushed back only when it differs, so SetBounds finds the widget already at
        // that size and does not resize it again.
        if (FMeter &&
            (Event->size().width() != FMeter->Width() || Event->size().height() != FMeter->Height()))
            CallEventHandler(FMeter, [&] {
                FMeter->SetBounds(FMeter->Left(), FMeter->Top(), Event->size().width(),
                                  Event->size().height());
            });
    }
};

TPimMeter::TPimMeter(TComponent* AOwner) : TGraphicControl(AOwner) {
    // FWidget does not exist yet, so SetBounds skips the widget; the widget is sized on the next
    // lines.
    SetBounds(0, 0, 100, 20);
    FWidget = new TPimMeterWidget(this);
    FWidget->resize(Width(), Height());
}

TPimMeter::~TPimMeter() {
    DropWidget();
}

void TPimMeter::BeforeDestruction() {
    // The widget goes first, so no paint or resize event can reach a meter that is half torn down;
    // the destructor's later call then does nothing.
    DropWidget();
    TGraphicControl::BeforeDestruction();
}

void TPimMeter::DropWidget() {
    if (!FWidget) return;
    TPimMeterWidget* Widget = FWidget;
    // FWidget is cleared before the delete, so an Invalidate or SetBounds during deletion leaves
    // the widget alone; the cleared back pointer makes late events return early.
    FWidget = nullptr;
    Widget->FMeter = nullptr;
    delete Widget;
}

QWidget* TPimMeter::Widget() const {
    return FWidget;
}

template <typename T> void TPimMeter::Change(T& Field, T Value) {
    // For example, calling SetProgress(40) twice repaints only once.
    if (Field == Value) return;
    Field = Value;
    Invalidate();
}

void TPimMeter::SetMeterColor(TColor Value) {
    Change(FMeterColor, Value);
}

void TPimMeter::SetBackGroundColor(TColor Value) {
    Change(FBackGroundColor, Value);
}

void TPimMeter::SetBorderStyle(TFormBorderStyle Value) {
    Change(FBorderStyle, Value);
}

void TPimMeter::SetStyle(TPimMeterStyle Value) {
    Change(FStyle, Value);
}

void TPimMeter::SetMax(int Value) {
    Change(FMax, Value);
}

void TPimMeter::SetMin(int Value) {
    Change(FMin, Value);
}

void TPimMeter::SetProgress(int Value) {
    Change(FProgress, Value);
}

void TPimMeter::SetShowText(bool Value) {
    Change(FShowText, Value);
}

float TPimMeter::Fraction() const {
    // Progress at or below Min, or an empty range (Min >= Max), gives 0, and Progress at or above
    // Max gives 1. For example, Min 0, Max 200 and Progress 50 give 0.25. The subtraction is done
    // in double, so extreme ints cannot overflow.
    if (FMin >= FProgress || FMin >= FMax) return 0;
    if (FProgress >= FMax) return 1;
    return float(double(FProgress) - FMin) / float(double(FMax) - FMin);
}

QString TPimMeter::PercentText() const {
    // The fraction as a percentage with one decimal, e.g. 0.25 shows 25 with one decimal and a %
    // sign.
    return FloatToStrF(double(Fraction()) * 100, ffNumber, 3, 1) + u'%';
}

void TPimMeter::Paint() {
    if (OnPaint) OnPaint(this);
    // OnPaint still fires without a context; the drawing needs the context that PaintTo binds.
    if (!FCanvas.HandleAllocated()) return;
    const float F = Fraction();
    FCanvas.SetFont(*Font());
    FCanvas.Brush().SetStyle(bsSolid);
    FCanvas.Brush().SetColor(FBackGroundColor);
    if (FBorderStyle == bsSingle)
        FCanvas.Rectangle(0, 0, Width(), Height());
    else
        FCanvas.FillRect(TRect{0, 0, Width(), Height()});
    // A bar too short to reach past the border is not drawn: its rectangle would run leftwards.
    const int BarRight = int(Round(double(Width()) * F)) - 1;
    // With Width 100 and F 0.25, BarRight is 24, so the bar fills 1..24 inside the border; with F
    // 0.01, BarRight is 0 and no bar is drawn.
    if (FMin < FProgress && FStyle == msHorizontal && BarRight > 1) {
        FCanvas.Brush().SetColor(FMeterColor);
        FCanvas.FillRect(TRect{1, 1, BarRight, Height() - 1});
    }
    if (FShowText) {
        FCanvas.Handle()->SetTextAlign(TA_CENTER);
        FCanvas.Brush().SetStyle(bsClear);
        FCanvas.TextOut(Width() / 2, (FCanvas.Font().Height() + Height()) / 2, PercentText());
    }
}

void TPimMeter::PaintTo(DeviceContext& DC) {
    FCanvas.SetHandle(&DC);
    // Paint sets centred alignment, so the caller's alignment is saved and restored on both paths.
    // The canvas is also unbound on both paths, so it never keeps a context that dies with the
    // widget's image.
    const uint32_t Align = DC.GetTextAlign();
    try {
        Paint();
    } catch (...) {
        DC.SetTextAlign(Align);
        FCanvas.SetHandle(nullptr);
        throw;
    }
    DC.SetTextAlign(Align);
    FCanvas.SetHandle(nullptr);
}

void TPimMeter::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // The widget is resized only on a real change, so a resize that came from the widget is not
    // sent back to it.
    if (FWidget && FWidget->size() != QSize(AWidth, AHeight)) FWidget->resize(AWidth, AHeight);
}

void TPimMeter::Invalidate() {
    TGraphicControl::Invalidate();
    // No widget update is scheduled while the meter is being destroyed.
    if (FWidget && !HasState(csDestroying)) FWidget->update();
}

void TPimMeter::SetVisible(bool Value) {
    TGraphicControl::SetVisible(Value);
    if (FWidget) FWidget->setVisible(Value);
}

// Published properties and class of stored forms

namespace {

const TEnumInfo& BorderStyleNames() {
    static const TEnumInfo Names(QStringLiteral("TFormBorderStyle"),
                                 {QStringLiteral("bsNone"), QStringLiteral("bsSingle"), QStringLiteral("bsSizeable"),
                                  QStringLiteral("bsDialog"), QStringLiteral("bsToolWindow"),
                                  QStringLiteral("bsSizeToolWin")});
    return Names;
}

const TEnumInfo& MeterStyleNames() {
    // msHorizontal is the only style, and it is the only one Paint draws a bar for.
    static const TEnumInfo Names(QStringLiteral("TPimMeterStyle"), {QStringLiteral("msHorizontal")});
    return Names;
}

// Runs once at static initialization: it declares the published properties and registers the class
// so stored forms can create it.
[[maybe_unused]] const bool Declared = [] {
    DeclareProperties<TPimMeter, TControl>()
        .Publish("Align")
        .Publish("Visible")
        .Color("MeterColor", &TPimMeter::MeterColor, &TPimMeter::SetMeterColor)
        .Default(clRed)
        .Color("BackGroundColor", &TPimMeter::BackGroundColor, &TPimMeter::SetBackGroundColor)
        .Default(clWhite)
        .Enumeration("BorderStyle", BorderStyleNames(), &TPimMeter::BorderStyle, &TPimMeter::SetBorderStyle)
        .Default(bsSingle)
        .Enumeration("Style", MeterStyleNames(), &TPimMeter::Style, &TPimMeter::SetStyle)
        .Default(msHorizontal)
        .Integer("Max", &TPimMeter::Max, &TPimMeter::SetMax)
        .Default(100)
        .Integer("Min", &TPimMeter::Min, &TPimMeter::SetMin)
        .Default(0)
        .Integer("Progress", &TPimMeter::Progress, &TPimMeter::SetProgress)
        .Default(0)
        .Boolean("ShowText", &TPimMeter::ShowText, &TPimMeter::SetShowText)
        .Default(true);
    RegisterClass<TPimMeter>();
    return true;
}();

} // namespace
