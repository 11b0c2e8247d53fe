/*
 * Drives the report designer through TFormEditor and TDesignerWindow and checks what a user would
 * see. It covers stored forms that save back to identical bytes, where bands, strips, labels and
 * tools are painted into a recording device context, and how mouse, keyboard, clipboard and
 * property-list edits change the form and its modified count. Helpers at the top read files, find
 * components by name and take rectangle centres. TOrdersDesign opens the orders form at a fixed
 * size with its modified state reset. Tests share process-wide state, such as scripted dialogs,
 * the CustomPreview hook and viewers owned by Application(), and several reset or delete what they
 * changed before ending.
 */
#include "design/Pageman.h"
#include "design/PimDrop.h"
#include "design/VyrVOpt.h"
#include "design/Vyrrepds.h"
#include "designerwindow.h"
#include "formeditor.h"
#include "host/buttons.h"
#include "host/designreg.h"
#include "host/devicecontext.h"
#include "host/dragdrop.h"
#include "host/grids.h"
#include "host/listbox.h"
#include "host/lists.h"
#include "host/paintpass.h"
#include "host/pdfprinter.h"
#include "host/printers.h"
#include "host/properties.h"
#include "host/sqldataset.h"
#include "host/storedforms.h"
#include "orders_layout.h"
#include "output/PimFile.h"
#include "output/PimOut.h"
#include "report/PimPage.h"
#include "report/VyrBtn.h"
#include "report/VyrCtrl.h"
#include "report/VyrDest.h"
#include "report/VyrRep.h"
#include "report/VyrText.h"
#include "report/VyrUtil.h"
#include "support/bandfixture.h"
#include "support/devices.h"
#include "support/fakeprinter.h"
#include "support/paintlog.h"
#include "support/reportfixture.h"
#include "support/sampledata.h"
#include "support/scripteddialogs.h"
#include "uidriver.h"
#include "viewer/PimPrev.h"
#include "viewer/PimView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Returns the file's whole content, or an empty array when it cannot be opened for reading; the
// tests compare saved forms byte for byte through it.
QByteArray Bytes(const QString& FileName) {
    QFile F(FileName);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Looks Name up among Root's components and casts down to T, so a component of another class comes
// back as nullptr, just as a name the root does not know does.
template <class T> T* Find(TComponent* Root, const QString& Name) {
    return dynamic_cast<T*>(Root->FindComponent(Name));
}

// Integer centre by halving width and height: QRect(10, 20, 7, 5) gives (10 + 3, 20 + 2) = (13,
// 22). A rectangle one pixel wide still yields its own left column, a point inside it.
QPoint Center(const QRect& R) {
    return QPoint(R.left() + R.width() / 2, R.top() + R.height() / 2);
}

// The orders form opened in the editor, form and report made large enough to show every band.
struct TOrdersDesign {
    // Root, Report and Page below are all taken from the form this editor opened.
    TFormEditor Editor;
    TForm* Root = nullptr;
    TVyrReport* Report = nullptr;
    TVyrPage* Page = nullptr;
    // Report is found by name and used at once, so the constructor relies on orders.rep holding a
    // TVyrReport called OrdersReport.
    TOrdersDesign() {
        Editor.Open(SourceFile("examples/orders.rep"));
        Root = Editor.Root();
        Report = Find<TVyrReport>(Root, "OrdersReport");
        Page = Report->Page();
        // The form at 1100 by 800 and the report at 1080 by 780 inside it leave room for the
        // bands, so painting and handle tests have them on screen.
        Root->SetBounds(0, 0, 1100, 800);
        Report->SetBounds(0, 0, 1080, 780);
        // Clearing the modified state after the two SetBounds calls lets each test count its own
        // changes from zero, which is why the first drag in the mouse test expects ModifiedCount
        // 1.
        Editor.Designer()->ResetModified();
    }
};

// Saves the opened form, reopens that copy and saves again, and both files must match. Then it
// paints the designed form and checks each band's strip and each text label against where their
// text was drawn.
TEST(PimDesigner, OrdersSaveAgainToTheSameBytesAndPaintTheirBandsAndLabelsWhereTheyAreStacked) {
    QTemporaryDir Dir;
    const QString First = Dir.filePath("first.rep"), Second = Dir.filePath("second.rep");
    {
        TFormEditor Editor;
        Editor.Open(SourceFile("examples/orders.rep"));
        EXPECT_EQ(Editor.Root()->DesignClassName(), "TOrdersForm");
        EXPECT_FALSE(Editor.IsModified());
        Editor.Save(First);
    }
    {
        TFormEditor Editor;
        Editor.Open(First);
        Editor.Save(Second);
    }
    // The first save must begin with the root object's line, keep the page's event handler by
    // name, and equal the second save byte for byte.
    const QByteArray Saved = Bytes(First);
    EXPECT_TRUE(Saved.startsWith("object OrdersForm: TOrdersForm\n"));
    EXPECT_TRUE(Saved.contains("OnGetData = OrdersPageTextGetData\n"));
    EXPECT_EQ(Saved, Bytes(Second));

    TOrdersDesign D;
    // A recording context at 96 pixels per inch and as large as the form logs the texts drawn with
    // their positions; DrawnAt is used to find where a given string went.
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96, D.Root->Width(), D.Root->Height()));
    PaintControl(D.Root, *DC);
    // The page's client area in its parent's coordinates; strips whose name label lies outside it
    // are skipped rather than checked against the log.
    const QRect Client(D.Page->ClientToParent(QPoint(0, 0)), D.Page->ClientRect().size());
    int Strips = 0;
    // Bands and BandHeads are read with the same index, so the i-th strip is taken to belong to
    // the i-th band and both lists must be equally long.
    for (size_t i = 0; i < D.Page->Bands()->size(); ++i) {
        TVyrBand* Band = (*D.Page->Bands())[i];
        TVyrBandHead* Strip = (*D.Page->BandHeads())[i];
        // Each strip lies right under its band, and the next band under the strip.
        EXPECT_EQ(Strip->Top(), Band->Top() + Band->Height());
        if (i + 1 < D.Page->Bands()->size()) {
            EXPECT_EQ((*D.Page->Bands())[i + 1]->Top(), Strip->Top() + Strip->Height());
        }
        const QPoint Name = Strip->NameLabel()->ClientToParent(QPoint(0, 0));
        if (!Client.contains(Name)) continue;
        ++Strips;
        // The band's name must be drawn exactly at the origin of its strip's name label; the band
        // name goes into the failure message.
        EXPECT_EQ(DrawnAt(*DC->Log(), Band->BandName()), Name) << Band->BandName().toStdString();
    }
    // Exactly seven strips fall inside the client area at the size the constructor set.
    EXPECT_EQ(Strips, 7);
    int Labels = 0;
    // Only text labels have a caption to look for; other kinds of label are passed over.
    for (TVyrLabel* Label : *D.Page->Labels()) {
        auto* Text = dynamic_cast<TVyrTextLabel*>(Label);
        if (!Text) continue;
        const QRect R = D.Editor.FormRect(Label);
        const QPoint At = DrawnAt(*DC->Log(), Text->Caption());
        // QRect::contains stops at right() = left + width - 1, so widening by one pixel also
        // accepts text drawn at left + width, e.g. x = 150 for a label starting at 100 that is 50
        // wide.
        EXPECT_TRUE(R.adjusted(0, 0, 1, 1).contains(At)) << Text->Caption().toStdString();
        ++Labels;
    }
    // At least eight text labels must have been checked.
    EXPECT_GE(Labels, 8);
}

// The variables the page makes by itself, such as svarDateTime, must be written out and read back
// so that a second save matches the first exactly.
TEST(PimDesigner, TheAutomaticVariablesThePageMakesSaveAndReloadToTheSameBytes) {
    QTemporaryDir Dir;
    const QString First = Dir.filePath("first.rep"), Second = Dir.filePath("second.rep");
    {
        TOrdersDesign D;
        // As opening the band manager's data control centre does.
        D.Page->UpdateVarList();
        D.Editor.Save(First);
    }
    {
        TFormEditor Editor;
        Editor.Open(First);
        Editor.Save(Second);
    }
    EXPECT_TRUE(Bytes(First).contains("object svarDateTime: TVyrDateTimeVar\n"));
    EXPECT_EQ(Bytes(First), Bytes(Second));
}

TEST(PimDesigner, ALabelOfAFoldedReportShowsNoHandlesAndIsNotSizedByAPressWhereTheyWere) {
    TOrdersDesign D;
    auto* Label = Find<TVyrLabel>(D.Root, "AmountLabel");
    D.Editor.Designer()->SelectComponent(Label);
    const QRect Start = Label->BoundsRect();
    // The centre of handle 4 is taken while the report is still unfolded, so the press below lands
    // where that handle was.
    const QPoint Corner = Center(D.Editor.Handles(Label)[4]);
    EXPECT_TRUE(D.Editor.IsHandle(Label, 4));
    // A band's left edge lies on its page's, inside the page's frame.
    EXPECT_TRUE(D.Editor.IsHandle(D.Page->Detail(), 0));
    EXPECT_TRUE(D.Editor.IsHandle(D.Page->Detail(), 7));

    // Folding the report must remove every handle of its labels; indices 0 to 7 are checked one by
    // one.
    D.Report->SetMinimized(true);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(D.Editor.IsHandle(Label, i)) << i;
    // A full press, move by (30, 20) and release at the old handle; an unchanged BoundsRect shows
    // the press neither sized nor moved the label.
    D.Editor.MouseDown(Corner, 0);
    D.Editor.MouseMove(Corner + QPoint(30, 20), 0);
    D.Editor.MouseUp(Corner + QPoint(30, 20), 0);
    EXPECT_EQ(Label->BoundsRect(), Start);

    // Unfolding brings handle 4 back.
    D.Report->SetMinimized(false);
    EXPECT_TRUE(D.Editor.IsHandle(Label, 4));
}

TEST(PimDesigner, TheMouseSelectsDragsAndDropsLabelsOntoOtherBandsAndClicksTheStripBoxes) {
    TOrdersDesign D;
    TDesignerHost& Host = *D.Editor.Designer();
    auto* Title = Find<TVyrLabel>(D.Root, "TitleLabel");
    TVyrBand* Header = D.Page->PageHead();
    TVyrBand* Detail = D.Page->Detail();
    const QRect Start = Title->BoundsRect();
    // First gesture: press at the title's centre, two moves ending 10 right and 5 down, release.
    // The label ends at Start moved by (10, 5), it alone is selected, and the whole drag counts as
    // one modification, not one per move.
    QPoint At = Center(D.Editor.FormRect(Title));
    D.Editor.MouseDown(At, 0);
    D.Editor.MouseMove(At + QPoint(4, 2), 0);
    D.Editor.MouseMove(At + QPoint(10, 5), 0);
    D.Editor.MouseUp(At + QPoint(10, 5), 0);
    EXPECT_EQ(Host.GetSelections(), TDesignerSelections{Title});
    EXPECT_EQ(Title->BoundsRect(), Start.translated(10, 5));
    EXPECT_EQ(Host.ModifiedCount(), 1);

    // Dropped over the detail band, the label moves there, keeping its place on the form.
    At = Center(D.Editor.FormRect(Title));
    // The target keeps the title's x and takes the detail band's vertical centre, so OnForm, the
    // expected top-left on the form, is the old one moved by exactly that vertical distance.
    const QPoint Target(At.x(), Center(D.Editor.FormRect(Detail)).y());
    const QPoint OnForm = D.Editor.FormRect(Title).topLeft() + (Target - At);
    D.Editor.MouseDown(At, 0);
    D.Editor.MouseMove(Target, 0);
    D.Editor.MouseUp(Target, 0);
    EXPECT_EQ(Title->Parent(), Detail);
    EXPECT_EQ(D.Editor.FormRect(Title).topLeft(), OnForm);
    // Counts Label in a band's or page's label list; a nullptr list counts as zero, so a band
    // without a list still passes the check.
    auto Lists = [](const std::vector<TVyrLabel*>* L, TVyrLabel* Label) {
        return L ? std::count(L->begin(), L->end(), Label) : 0;
    };
    // After the drop the header band no longer lists the title, the detail band lists it once, and
    // the page still lists it once; the drop is the second modification.
    EXPECT_EQ(Lists(Header->Labels(), Title), 0);
    EXPECT_EQ(Lists(Detail->Labels(), Title), 1);
    EXPECT_EQ(Lists(D.Page->Labels(), Title), 1);
    EXPECT_EQ(Host.ModifiedCount(), 2);

    // A handle sizes, Shift adds to the selection, arrows move.
    D.Editor.MouseDown(Center(D.Editor.Handles(Title)[4]), 0);
    D.Editor.MouseMove(Center(D.Editor.Handles(Title)[4]) + QPoint(6, 3), 0);
    D.Editor.MouseUp(Center(D.Editor.Handles(Title)[4]) + QPoint(6, 3), 0);
    // Dragging handle 4 by (6, 3) adds exactly 6 to the width and 3 to the height the title
    // started with, since the earlier moves did not change its size.
    EXPECT_EQ(Title->Width(), Start.width() + 6);
    EXPECT_EQ(Title->Height(), Start.height() + 3);
    auto* Date = Find<TVyrLabel>(D.Root, "DateCaption");
    // Shift on both press and release adds the date caption without dropping the title from the
    // selection.
    D.Editor.MouseDown(Center(D.Editor.FormRect(Date)), ssShift);
    D.Editor.MouseUp(Center(D.Editor.FormRect(Date)), ssShift);
    EXPECT_EQ(Host.GetSelections(), (TDesignerSelections{Title, Date}));
    const int DateLeft = Date->Left();
    // MoveSelection(-1, 0) moves the selected controls one pixel left; the sizing and this move
    // are modifications three and four.
    D.Editor.MoveSelection(-1, 0);
    EXPECT_EQ(Date->Left(), DateLeft - 1);
    EXPECT_EQ(Host.ModifiedCount(), 4);

    // The strip's check box is no component of the form: it takes the click itself.
    TCheckBox* Stretch = D.Page->HeadOf(Detail)->StretchCheck();
    // The press lands 30 pixels left of the check box's centre; it toggles the detail band's
    // Stretch, counts as the fifth change and leaves the selection as it was.
    const QPoint Box = Center(D.Editor.FormRect(Stretch)) - QPoint(30, 0);
    D.Editor.MouseDown(Box, 0);
    D.Editor.MouseUp(Box, 0);
    EXPECT_TRUE(Detail->Stretch());
    EXPECT_EQ(Host.ModifiedCount(), 5);
    EXPECT_EQ(Host.GetSelections(), (TDesignerSelections{Title, Date}));

    // A double click on the page opens its editor: the band manager, hidden the first time.
    const QPoint Blank(D.Editor.FormRect(D.Page).right() - 5, D.Editor.FormRect(D.Page).bottom() - 5);
    ASSERT_EQ(D.Editor.DesignedAt(Blank), D.Page);
    // The first double click makes the band manager but keeps it hidden; only the second shows it.
    D.Editor.DblClick(Blank);
    ASSERT_NE(D.Page->PageManager(), nullptr);
    EXPECT_FALSE(static_cast<TControl*>(D.Page->PageManager())->Visible());
    D.Editor.DblClick(Blank);
    EXPECT_TRUE(static_cast<TControl*>(D.Page->PageManager())->Visible());
}

// A form built from palette entries and property editors is saved, reopened and run; the run's
// document must hold the label's caption once for each of the three rows the query returns.
TEST(PimDesigner, ANewFormMadeFromThePaletteSavesReopensAndRunsItsCaptionOncePerRecord) {
    TSampleDatabase Db;
    TFakePrinterList Printers{[] {
        std::vector<std::unique_ptr<TFakePrinter>> List;
        List.push_back(TFakePrinter::Office());
        return List;
    }()};
    // The palette classes must be registered before AddComponent is asked for them by class name.
    RegisterDesignerPalette();
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath("customers.rep");
    {
        TFormEditor Editor;
        Editor.NewForm();
        // The report comes with a page whose detail band is used as the label's drop target below.
        auto* Report = dynamic_cast<TVyrReport*>(Editor.AddComponent("TVyrReport", QPoint(8, 8)));
        ASSERT_NE(Report, nullptr);
        TVyrPage* Page = Report->Page();
        ASSERT_NE(Page, nullptr);
        auto* Label = dynamic_cast<TVyrTextLabel*>(
            Editor.AddComponent("TVyrTextLabel", Center(Editor.FormRect(Page->Detail())) - QPoint(100, 0)));
        ASSERT_NE(Label, nullptr);
        // The string values given to DataSet and DataSource below are the names the editor gives
        // the new data set and data source, as TextLabel is the one it gives the label.
        EXPECT_EQ(Label->Name(), "TextLabel");
        EXPECT_EQ(Label->Parent(), Page->Detail());
        IDesigner* D = Editor.Designer();
        GetPropertyEditor(D, Label, "Caption")->SetValue("Customer");
        TComponent* Query = Editor.AddComponent("TSqlDataSet", QPoint(0, 0));
        GetPropertyEditor(D, Query, "SQL")->SetValue("SELECT name FROM customers LIMIT 3");
        TComponent* Source = Editor.AddComponent("TDataSource", QPoint(0, 0));
        GetPropertyEditor(D, Source, "DataSet")->SetValue("SqlDataSet");
        GetPropertyEditor(D, Page, "DataSource")->SetValue("DataSource");
        // The property changes mark the editor modified, and the save clears that state.
        EXPECT_TRUE(Editor.IsModified());
        Editor.Save(FileName);
        EXPECT_FALSE(Editor.IsModified());
    }
    TFormEditor Editor;
    Editor.Open(FileName);
    std::shared_ptr<TPimPimFile> Document;
    // CustomPreview keeps the page's PimFile instead of showing a viewer; it is reset right after
    // the run because it captures Document by reference and must not be called once this test has
    // ended.
    CustomPreview = [&](TVyrPage* Page) { Document = Page->PrintTo()->PimFile(); };
    Editor.Run();
    CustomPreview = nullptr;
    ASSERT_NE(Document, nullptr);
    // LIMIT 3 gives three records, all on one page, and the caption is drawn once per record.
    ASSERT_EQ(Document->PageCount(), 1);
    EXPECT_EQ(DrawnTexts(*Document, 1).count("Customer"), 3);
}

// Copying a text label puts it on the clipboard as a TVyrvarlabel; pasting it onto the selected
// detail band makes a label of that class named TitleLabel1, since TitleLabel is taken.
TEST(PimDesigner, ACopiedTextLabelPastesAsAVariableLabelUnderAFreshName) {
    TOrdersDesign D;
    TDesignerHost& Host = *D.Editor.Designer();
    auto* Title = Find<TVyrTextLabel>(D.Root, "TitleLabel");
    Host.SelectComponent(Title);
    D.Editor.CopySelection();
    // The clipboard text is read only after the posted messages have been delivered.
    DeliverPostedMessages();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("object TitleLabel: TVyrvarlabel\n"));
    // Selecting the detail band makes it the paste target, so the copy's parent becomes that band.
    Host.SelectComponent(D.Page->Detail());
    const std::vector<TComponent*> Pasted = D.Editor.Paste();
    ASSERT_EQ(Pasted.size(), 1u);
    auto* Copy = dynamic_cast<TVyrvarlabel*>(Pasted[0]);
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->Name(), "TitleLabel1");
    EXPECT_EQ(Copy->Caption(), Title->Caption());
    EXPECT_EQ(Copy->Parent(), D.Page->Detail());
    // The paste selects exactly what it made.
    EXPECT_EQ(Host.GetSelections(), TDesignerSelections{Copy});

    // Cut takes it away; a band refuses to go outside the band manager and stays.
    D.Editor.CutSelection();
    EXPECT_EQ(D.Root->FindComponent("TitleLabel1"), nullptr);
    // TToldErrors gathers the error messages shown, so the refusal below is checked as text.
    TToldErrors Told;
    Host.SelectComponent(D.Page->Detail());
    D.Editor.DeleteSelection();
    // The refused delete leaves the band in place with the page as its parent.
    EXPECT_EQ(D.Page->Detail()->Parent(), D.Page);
    EXPECT_EQ(Told.Messages,
              QStringList{"You are not allowed to delete a band outside of the page manager."});
}

// Opens the orders form in the full designer window and checks what the window shows: the form
// hook, palette tabs, component list, scroll bars and property rows.
TEST(PimDesigner, TheWindowShowsThePaletteTheComponentsThePropertiesAndThePagesScrollBars) {
    TDesignerWindow Window;
    QStringList Hooked;
    // The hook is called for a form the window opens; it records the root's name, or notes a call
    // from a different window.
    AddDesignerFormHook([&](TDesignerWindow* W, TFormEditor* E) {
        Hooked << (W == &Window ? E->Root()->Name() : QStringLiteral("another window"));
    });
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    // The hooks are removed right after opening because this one captures Window and Hooked by
    // reference and must not run once they are gone.
    ResetDesignerFormHooks();
    // The hook ran exactly once, for this window's form.
    EXPECT_EQ(Hooked, QStringList{"OrdersForm"});
    Window.show();
    Window.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(Window.Palette()->count(), 2);
    EXPECT_EQ(Window.Palette()->tabText(0), "PimReporter");
    EXPECT_EQ(Window.Palette()->tabText(1), "Data Access");
    EXPECT_EQ(Window.ComponentList()->item(0)->text(), "OrdersForm: TOrdersForm");
    // A report box smaller than its page: the bands reach below it and past its right side, so the
    // page has both bars.
    auto* Report = Find<TVyrReport>(Window.Editor().Root(), "OrdersReport");
    // 400 by 200 is smaller than the page in both directions, so the window must offer both bars.
    Report->SetBounds(0, 0, 400, 200);
    Window.Refresh();
    QApplication::processEvents();
    EXPECT_EQ(Window.ScrollBars().size(), 2u);
    TVyrPage* Page = Report->Page();
    for (QScrollBar* Bar : Window.ScrollBars())
        if (Bar->orientation() == Qt::Vertical) Bar->setValue(40);
    EXPECT_EQ(Page->VertScrollBar().Position, 40);

    Window.Editor().Designer()->SelectComponent(Page->Detail());
    Window.Refresh();
    QStringList Shown;
    // Each top-level property row is collected as "name=value" so the checks can match whole rows.
    for (int i = 0; i < Window.PropertyList()->topLevelItemCount(); ++i)
        Shown << Window.PropertyList()->topLevelItem(i)->text(0) + u'=' +
                     Window.PropertyList()->topLevelItem(i)->text(1);
    EXPECT_TRUE(Shown.contains("BandName=Detail"));
    EXPECT_TRUE(Shown.contains("Updatelevel=(TVyrLevel)"));
    // The grab of the shown window must have the window's size.
    const QImage Shot = Window.grab().toImage();
    EXPECT_EQ(Shot.size(), Window.size());

    // A palette class armed, a press on the form makes it there.
    Window.ArmClass("TVyrShape");
    EXPECT_EQ(Window.ArmedClass(), "TVyrShape");
}

// After the band manager is shown, a sub band added below the detail band from its popup menu must
// follow the detail band in the manager's rows and in the page's band list, and its strip must be
// painted under it.
TEST(PimDesigner, TheSecondDoubleClickShowsTheBandManagerWhereASubBandAddedShowsUpOnThePage) {
    TOrdersDesign D;
    const QPoint Blank(D.Editor.FormRect(D.Page).right() - 5, D.Editor.FormRect(D.Page).bottom() - 5);
    D.Editor.DblClick(Blank);
    D.Editor.DblClick(Blank);
    auto* Manager = dynamic_cast<TVyrPageManager*>(D.Page->PageManager());
    ASSERT_NE(Manager, nullptr);
    ASSERT_NE(Manager->Widget(), nullptr);
    EXPECT_TRUE(Manager->Widget()->isVisible());
    EXPECT_EQ(Manager->Widget()->windowTitle(), QStringLiteral("Band Manager for ReportPage"));
    // A row per band, in the page's order, and a row per group.
    QStringList Rows;
    for (int i = 0; i < Manager->BandList->Items().Count(); ++i)
        Rows << Manager->BandList->Items()[i];
    QStringList Bands;
    for (const TVyrBand* B : *D.Page->Bands())
        Bands << B->BandName();
    EXPECT_EQ(Rows, Bands);
    EXPECT_EQ(Manager->grouplist->Items().Count(), int(D.Page->Groups()->size()));

    // A sub band below the detail band, added from the band menu, lies under it on the page.
    const int DetailRow = Manager->BandList->Items().IndexOfObject(D.Page->Detail());
    // ItemRect gives the detail row's rectangle; press and release 20 right and 5 down from its
    // corner stay inside that row. MAKELPARAM puts x in the low word and y in the high word of the
    // message's parameter.
    const TRect R = Manager->BandList->ItemRect(DetailRow);
    Manager->BandList->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(R.Left + 20, R.Top + 5));
    Manager->BandList->Perform(WM_LBUTTONUP, 0, MAKELPARAM(R.Left + 20, R.Top + 5));
    // Clicking a row in the manager selects its band in the designer too.
    EXPECT_EQ(D.Editor.Designer()->GetSelections(), TDesignerSelections{D.Page->Detail()});
    // Below1 is clicked while the band list's popup is open, and the menu is closed afterwards.
    Manager->BandListPopup->Popup(0, 0);
    Manager->Below1->Click();
    Manager->BandListPopup->CloseMenu();
    auto* Sub = Find<TVyrSubBand>(D.Root, "DetailBandSub");
    ASSERT_NE(Sub, nullptr);
    // The manager lists the new band on the row right after the detail band.
    EXPECT_EQ(Manager->BandList->Items()[DetailRow + 1], QStringLiteral("DetailBandSub"));
    const std::vector<TVyrBand*>& Flow = *D.Page->Bands();
    // A difference of 1 between the two positions means the sub band follows the detail band
    // directly in the page's order.
    EXPECT_EQ(
        std::find(Flow.begin(), Flow.end(), Sub) - std::find(Flow.begin(), Flow.end(), D.Page->Detail()), 1);
    EXPECT_TRUE(D.Editor.IsModified());
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96, 1100, 800));
    PaintControl(D.Root, *DC);
    const QPoint SubAt = DrawnAt(*DC->Log(), QStringLiteral("DetailBandSub"));
    EXPECT_GT(SubAt.y(), DrawnAt(*DC->Log(), QStringLiteral("Detail")).y());
    // The sub band's name is drawn one pixel below its bottom edge, at the top of its strip,
    // matching the first test where each strip starts at band top plus height.
    EXPECT_EQ(SubAt.y(), D.Editor.FormRect(Sub).bottom() + 1);
}

// Checks the report's rulers around its page, that each tool button's caption is painted inside
// that button, and that the Band and Run tools act on a press instead of being selected.
TEST(PimDesigner, TheReportsToolRowAndRulersAreDrawnAndItsBandAndRunButtonsWork) {
    TSampleDatabase Db;
    TFakePrinterList Printers{[] {
        std::vector<std::unique_ptr<TFakePrinter>> List;
        List.push_back(TFakePrinter::Office());
        return List;
    }()};
    {
        // Read from its file, the report has its rulers at its page.
        TFormEditor Editor;
        Editor.Open(SourceFile("examples/orders.rep"));
        auto* Report = Find<TVyrReport>(Editor.Root(), "OrdersReport");
        auto* Design = dynamic_cast<TVyrReportDesign*>(Report->RepDesign());
        ASSERT_NE(Design, nullptr);
        TVyrPage* Page = Report->Page();
        // Read straight from the file, the top ruler is 20 pixels high, sits right above the page,
        // starts two pixels right of it and is as wide as the page; the left ruler is 20 pixels
        // wide, left of the page and as tall as it.
        EXPECT_EQ(Design->TopRuler()->BoundsRect(),
                  QRect(Page->Left() + 2, Page->Top() - 20, Page->Width(), 20));
        EXPECT_EQ(Design->LeftRuler()->BoundsRect(),
                  QRect(Page->Left() - 20, Page->Top(), 20, Page->Height()));
    }
    TOrdersDesign D;
    auto* Design = dynamic_cast<TVyrReportDesign*>(D.Report->RepDesign());
    ASSERT_NE(Design, nullptr);
    auto DC = DeviceContext::CreateRecording(ScreenCaps(96, D.Root->Width(), D.Root->Height()));
    PaintControl(D.Root, *DC);
    for (const char* Caption : {"Min", "Band", "Data", "Fast", "Run", "Overview", "Diagnostic"}) {
        const TControl* Button = nullptr;
        // Only the report's first twelve child controls are searched for the caption; a tool not
        // among them fails the test.
        for (int i = 0; i < 12 && !Button; ++i)
            if (D.Report->Controls(i)->Caption() == QLatin1String(Caption)) Button = D.Report->Controls(i);
        ASSERT_NE(Button, nullptr) << Caption;
        EXPECT_TRUE(D.Editor.FormRect(Button).contains(DrawnAt(*DC->Log(), QString::fromLatin1(Caption))))
            << Caption;
    }
    // The top ruler stands right above the page's client area, in the page's millimetres.
    const QPoint Client = D.Page->ClientToParent(QPoint(0, 0));
    // The ruler's "10" is drawn 41 pixels right of the client origin and 20 above it, on the top
    // ruler.
    EXPECT_EQ(DrawnAt(*DC->Log(), QStringLiteral("10")), Client + QPoint(41, -20));
    // bottom() + 1 is the first row under the ruler, and it lies 2 pixels above the page's client
    // area.
    EXPECT_EQ(D.Editor.FormRect(Design->TopRuler()).bottom() + 1,
              D.Page->ClientToParent(QPoint(0, 0)).y() - 2);

    // "Band" is a button, no component of the form: it takes the click and shows the band manager.
    const QPoint Band = Center(D.Editor.FormRect(Design->PageManButton()));
    D.Editor.MouseDown(Band, 0);
    D.Editor.MouseUp(Band, 0);
    ASSERT_NE(D.Page->PageManager(), nullptr);
    EXPECT_TRUE(static_cast<TControl*>(D.Page->PageManager())->Visible());
    // Pressing a tool leaves the designer's selection empty.
    EXPECT_TRUE(D.Editor.Designer()->GetSelections().empty());

    // "Run" shows the report in the viewer; a few orders make a short one.
    auto* Orders = Find<TSqlDataSet>(D.Root, "Orders");
    QString Sql = Orders->SQL();
    // A condition put before ORDER BY keeps only rows whose c.id is at most 2, so the run is short
    // and fits one page.
    Orders->SetSQL(Sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("WHERE c.id <= 2 ORDER BY")));
    const QPoint Run = Center(D.Editor.FormRect(Design->RunButton()));
    D.Editor.MouseDown(Run, 0);
    D.Editor.MouseUp(Run, 0);
    TPimViewer* Viewer = nullptr;
    // The viewer is found among the application's components; deleting it at the end keeps it from
    // being found by a later test that checks no viewer was opened.
    for (int i = 0; i < Application()->ComponentCount() && !Viewer; ++i)
        Viewer = dynamic_cast<TPimViewer*>(Application()->Components(i));
    ASSERT_NE(Viewer, nullptr);
    // The run is over once the click returns: the viewer is no longer generating and shows one
    // page.
    EXPECT_FALSE(Viewer->Generating());
    EXPECT_EQ(Viewer->CurrentPreview()->PageCount(), 1);
    // A run from the Run tool leaves DesignPreview set on the report.
    EXPECT_TRUE(D.Report->DesignPreview());
    delete Viewer;
}

TEST(PimDesigner, WhileAReportOfTheFormRunsTheFormIsNeitherPutAwayNorChanged) {
    TSampleDatabase Db;
    TScriptedDialogs Dialogs; // a question asked meanwhile fails the test
    Dialogs.Answer(mrOk);     // the word why the window does not close
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    TFormEditor& Editor = Window.Editor();
    TForm* Root = Editor.Root();
    auto* Report = Find<TVyrReport>(Root, "OrdersReport");
    auto* Design = dynamic_cast<TVyrReportDesign*>(Report->RepDesign());
    ASSERT_NE(Design, nullptr);
    auto* Orders = Find<TSqlDataSet>(Root, "Orders");
    QString Sql = Orders->SQL();
    Orders->SetSQL(Sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("WHERE c.id <= 2 ORDER BY")));
    // Returns the window's action with that menu text, or nullptr.
    auto Action = [&](const QString& Text) {
        for (QAction* A : Window.findChildren<QAction*>())
            if (A->text() == Text) return A;
        return static_cast<QAction*>(nullptr);
    };
    ASSERT_NE(Action("&New"), nullptr);
    ASSERT_NE(Action("&Delete"), nullptr);

    // The run lets the window work: the user asks for a new form, deletes the report and closes.
    bool DuringRun = false;
    // A zero-delay timer fires only when an event loop runs, so its firing with Printing() true
    // shows that the run keeps events flowing. The New, Delete and close sent in meanwhile must
    // all be held off.
    QTimer::singleShot(0, &Window, [&] {
        DuringRun = Report->Printing();
        Editor.Designer()->SelectComponent(Report);
        Action("&New")->trigger();
        Action("&Delete")->trigger();
        EXPECT_FALSE(Window.close());
    });
    const QPoint Run = Center(Editor.FormRect(Design->RunButton()));
    Editor.MouseDown(Run, 0);
    Editor.MouseUp(Run, 0);
    // The timer ran during the run, the run has ended, and the form and its report are still the
    // same objects.
    EXPECT_TRUE(DuringRun);
    EXPECT_FALSE(Report->Printing());
    EXPECT_EQ(Editor.Root(), Root);
    EXPECT_EQ(Find<TVyrReport>(Root, "OrdersReport"), Report);
    // Only the refused close asked anything; New and Delete showed no dialog.
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(
        Dialogs.Last().Text,
        QStringLiteral("A report of the form is running: close the designer again once the run is done"));
    TPimViewer* Viewer = nullptr;
    for (int i = 0; i < Application()->ComponentCount() && !Viewer; ++i)
        Viewer = dynamic_cast<TPimViewer*>(Application()->Components(i));
    ASSERT_NE(Viewer, nullptr);
    EXPECT_EQ(Viewer->CurrentPreview()->PageCount(), 1);
    delete Viewer;

    // Once the run is done the window works on the form again.
    EXPECT_TRUE(Window.close());
}

TEST(PimDesigner, TheToolsTakeTheRightButtonAndShowTheirHintsWhichTheFormsComponentsDoNot) {
    TScriptedDialogs Dialogs;
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    TFormEditor& Editor = Window.Editor();
    Editor.Designer()->ResetModified();
    auto* Report = Find<TVyrReport>(Editor.Root(), "OrdersReport");
    auto* Design = dynamic_cast<TVyrReportDesign*>(Report->RepDesign());
    ASSERT_NE(Design, nullptr);
    // With a prompt and DesignPreview both on, the right click below must ask where the report
    // goes, and a cancelled answer must leave DesignPreview off and nothing printing.
    Report->SetPrompt(true);
    Report->SetDesignPreview(true);
    // Sends a right press and release straight to the form view at At, in view coordinates; the
    // press holds the right button and the release holds none, as in a real click.
    auto RightClick = [&](QPoint At) {
        for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent Event(Type, QPointF(At), QPointF(At), Qt::RightButton,
                              Type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(Window.FormView(), &Event);
        }
    };
    // The destination form that the right click opens is answered with Cancel.
    Dialogs.AnswerForm(mrCancel);
    RightClick(Center(Editor.FormRect(Design->RunButton())));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // A form shown through the scripted dialogs is recorded under its class name.
    EXPECT_EQ(Dialogs.Shown()[0].Text, QStringLiteral("TVyrReportDestination"));
    EXPECT_FALSE(Report->DesignPreview());
    EXPECT_FALSE(Report->Printing());

    // A right click on a label of the form neither selects nor changes it.
    RightClick(Center(Editor.FormRect(Find<TVyrLabel>(Editor.Root(), "TitleLabel"))));
    // No selection, no change and no further dialog.
    EXPECT_TRUE(Editor.Designer()->GetSelections().empty());
    EXPECT_FALSE(Editor.IsModified());
    EXPECT_EQ(Dialogs.Shown().size(), 1u);

    // Resting over a tool shows its hint, over the form's own components nothing.
    Window.show();
    // Sends a tooltip request at At and returns the tooltip text only if the event was accepted
    // and a tooltip is showing, else an empty string.
    auto HintAt = [&](QPoint At) {
        QHelpEvent Event(QEvent::ToolTip, At, Window.FormView()->mapToGlobal(At));
        QApplication::sendEvent(Window.FormView(), &Event);
        return Event.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The tools give their hints; the form's title label gives none.
    EXPECT_EQ(HintAt(Center(Editor.FormRect(Design->SelectButton()))), QStringLiteral("Select GroupPage"));
    EXPECT_EQ(HintAt(Center(Editor.FormRect(Design->RunButton()))), QStringLiteral("Run Report"));
    EXPECT_EQ(HintAt(Center(Editor.FormRect(Find<TVyrLabel>(Editor.Root(), "TitleLabel")))), QString());
}

TEST(PimDesigner, ChangesAreSavedOrKeptBeforeANewFormOrClosingUnlessTheUserLetsThemGo) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("orders.rep");
    // The test works on a copy in the temporary folder, so the Yes answer below saves there and
    // not over the example file.
    ASSERT_TRUE(QFile::copy(SourceFile("examples/orders.rep"), File));
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(File));
    QAction* New = nullptr;
    for (QAction* A : Window.findChildren<QAction*>())
        if (A->text() == QStringLiteral("&New")) New = A;
    ASSERT_NE(New, nullptr);
    TFormEditor& Editor = Window.Editor();
    Editor.Designer()->SelectComponent(Editor.Root()->FindComponent("TitleLabel"));
    // Moving three pixels right makes the form modified; the title starts at Left 0, so the saved
    // file later holds 3.
    Editor.MoveSelection(3, 0);
    ASSERT_TRUE(Editor.IsModified());

    // Each Answer queues the reply for one question; Pending counts replies not yet used.
    TScriptedDialogs Dialogs;
    Dialogs.Answer(mrCancel);
    // New asks about the unsaved changes by file name; Cancel keeps the open form.
    New->trigger();
    EXPECT_EQ(Dialogs.Last().Text, QStringLiteral("Save the changes to orders.rep?"));
    EXPECT_EQ(Editor.Root()->Name(), QStringLiteral("OrdersForm"));
    Dialogs.Answer(mrCancel);
    // Cancel at closing keeps the window open and the changes kept.
    EXPECT_FALSE(Window.close());
    EXPECT_TRUE(Editor.IsModified());

    // Yes saves the moved title into the file, then the new form comes.
    Dialogs.Answer(mrYes);
    New->trigger();
    // Yes saves the file first, and the new form that follows is named Form1.
    EXPECT_EQ(Editor.Root()->Name(), QStringLiteral("Form1"));
    TFormEditor Reopened;
    Reopened.Open(File);
    ASSERT_NE(Find<TControl>(Reopened.Root(), "TitleLabel"), nullptr);
    EXPECT_EQ(Find<TControl>(Reopened.Root(), "TitleLabel")->Left(), 3);

    // No lets the changes go.
    Editor.AddComponent("TVyrReport", QPoint(10, 10));
    Dialogs.Answer(mrNo);
    EXPECT_TRUE(Window.close());
    // Four questions in all, the two cancels, the yes and the no, and no queued answer is left
    // over.
    EXPECT_EQ(Dialogs.MessageCount(), 4);
    EXPECT_EQ(Dialogs.Pending(), 0);
}

// With the title selected, the Delete key sent to the component list removes it and marks the form
// changed.
TEST(PimDesigner, TheDeleteKeyInTheComponentListDeletesTheSelectedLabel) {
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    // TComponentRef turns to nullptr when its component is destroyed, which is how the deletion is
    // observed.
    TComponentRef<TComponent> Title(Window.Editor().Root()->FindComponent("TitleLabel"));
    Window.Editor().Designer()->SelectComponent(Title.Get());
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(Window.ComponentList(), &Key);
    EXPECT_EQ(Title.Get(), nullptr);
    EXPECT_TRUE(Window.Editor().IsModified());
}

TEST(PimDesigner, ClosingTheDesignerClosesTheBandManagerThatWouldElseKeepTheProgramRunning) {
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    TVyrPage* Page = Find<TVyrReport>(Window.Editor().Root(), "OrdersReport")->Page();
    const QPoint Blank(Window.Editor().FormRect(Page).right() - 5,
                       Window.Editor().FormRect(Page).bottom() - 5);
    // Two double clicks on the page's blank corner show the band manager, as in the mouse test.
    Window.Editor().DblClick(Blank);
    Window.Editor().DblClick(Blank);
    auto* Manager = dynamic_cast<TVyrPageManager*>(Page->PageManager());
    ASSERT_NE(Manager, nullptr);
    ASSERT_TRUE(Manager->Widget()->isVisible());
    // The form is unmodified, so closing asks nothing and must succeed, hiding the manager's
    // window with it.
    ASSERT_FALSE(Window.Editor().IsModified());
    EXPECT_TRUE(Window.close());
    EXPECT_FALSE(Manager->Widget()->isVisible());
}

TEST(PimDesigner, APropertysDropDownListStaysOpenUntilAValueIsChosenWhichTheLabelTakes) {
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    auto* Title = Find<TVyrLabel>(Window.Editor().Root(), "TitleLabel");
    Window.Editor().Designer()->SelectComponent(Title);
    Window.Refresh();
    QTreeWidget* List = Window.PropertyList();
    auto Row = [&](const QString& Name) {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(0) == Name) return List->topLevelItem(i);
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    ASSERT_NE(Row("BorderType"), nullptr);
    // Double-clicking the value cell opens its drop-down list; two event-loop passes let work
    // queued during the first pass run as well before the checks.
    emit List->itemDoubleClicked(Row("BorderType"), 1);
    QApplication::processEvents();
    QApplication::processEvents();
    // The hover of the pointer over the form changes nothing and refreshes nothing either.
    QMouseEvent Move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Window.FormView(), &Move);
    QApplication::processEvents();
    // The combo box must still be the row's editor after the hover, showing the list was not
    // rebuilt under it.
    auto* Box = qobject_cast<QComboBox*>(List->itemWidget(Row("BorderType"), 1));
    ASSERT_NE(Box, nullptr);
    const int Single = Box->findText(QStringLiteral("btSingle"));
    ASSERT_GE(Single, 0);
    // setCurrentIndex alone does not emit activated, Qt's signal for a user's choice, so it is
    // emitted by hand as a user's pick would.
    Box->setCurrentIndex(Single);
    emit Box->activated(Single);
    QApplication::processEvents();
    QApplication::processEvents();
    // The choice reaches the label, marks the form modified and shows as the row's text.
    EXPECT_EQ(Title->BorderType(), btSingle);
    EXPECT_TRUE(Window.Editor().IsModified());
    ASSERT_NE(Row("BorderType"), nullptr);
    EXPECT_EQ(Row("BorderType")->text(1), QStringLiteral("btSingle"));

    // A variable list makes the page make its variables as it gathers their names, which changes
    // the form; with a change not shown yet, the window rebuilds its lists at the next turn of
    // the event loop, which the data control centre's refresh takes meanwhile.
    auto* Label = Find<TVyrvarlabel>(Window.Editor().Root(), "OrderLabel");
    Window.Editor().Designer()->SelectComponent(Label);
    Window.Refresh();
    ASSERT_NE(Row("Variable"), nullptr);
    // Marks a change the window has not shown yet, so the next turn of the event loop rebuilds the
    // lists while the variable list is being opened.
    Window.Editor().Designer()->Modified();
    emit List->itemDoubleClicked(Row("Variable"), 1);
    QApplication::processEvents();
    QApplication::processEvents();
    // Row is fetched again since the rebuild may have made new items; the list must have opened on
    // the label's current variable.
    ASSERT_NE(Row("Variable"), nullptr);
    Box = qobject_cast<QComboBox*>(List->itemWidget(Row("Variable"), 1));
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->currentText(), QStringLiteral("IdVar"));
    const int Status = Box->findText(QStringLiteral("StatusVar"));
    ASSERT_GE(Status, 0);
    Box->setCurrentIndex(Status);
    emit Box->activated(Status);
    QApplication::processEvents();
    QApplication::processEvents();
    // Choosing StatusVar sets the label's variable and the row's text to it.
    ASSERT_NE(Label->Variable(), nullptr);
    EXPECT_EQ(Label->Variable()->Name(), QStringLiteral("StatusVar"));
    EXPECT_EQ(Row("Variable")->text(1), QStringLiteral("StatusVar"));
}

// The Data tool opens the data control centre, and dropping the amount field on its total list
// makes a total variable over that field.
TEST(PimDesigner, TheDataButtonOpensTheDataControlCentreWhereAFieldDroppedOnTheTotalsMakesATotal) {
    TSampleDatabase Db;
    TOrdersDesign D;
    auto* Design = dynamic_cast<TVyrReportDesign*>(D.Report->RepDesign());
    ASSERT_NE(Design, nullptr);
    const QPoint Data = Center(D.Editor.FormRect(Design->DataButton()));
    D.Editor.MouseDown(Data, 0);
    D.Editor.MouseUp(Data, 0);
    // Posted messages are delivered before the centre is looked up.
    DeliverPostedMessages();
    auto* Manager = dynamic_cast<TVyrPageManager*>(D.Page->PageManager());
    ASSERT_NE(Manager, nullptr);
    auto* Centre = dynamic_cast<TVyrDSVariableOptions*>(Manager->DataControl());
    ASSERT_NE(Centre, nullptr);
    ASSERT_NE(Centre->Widget(), nullptr);
    EXPECT_TRUE(Centre->Widget()->isVisible());
    EXPECT_EQ(Centre->Widget()->windowTitle(), QStringLiteral("Data Control Center"));
    // The data source grid's cell (1, 0) names the form's OrdersSource.
    EXPECT_EQ(Centre->DataSourceList->Cells(1, 0), QStringLiteral("OrdersSource"));
    // The field list holds the query's fields in this order.
    EXPECT_EQ(Centre->clist->Items().ToStringList(),
              QStringList({"id", "order_date", "shipped", "status", "discount", "amount", "customer_id",
                           "customer"}));

    // "amount" pressed in the field list and dragged onto the total list.
    TListBox* Fields = Centre->clist;
    const TRect Item = Fields->ItemRect(Fields->Items().IndexOf(QStringLiteral("amount")));
    const QPoint From(Item.Left + 10, Item.Top + 5);
    // A left press on the amount row arms a drag in DragManager, not yet dropped.
    Fields->Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(From.x(), From.y()));
    ASSERT_TRUE(DragManager::Pending());
    // Onto is a point 20 right and 10 down inside the total list, in the centre's coordinates,
    // where the drag must be accepted.
    const QPoint Onto = Centre->TotalVarList->ClientToParent(QPoint(20, 10));
    DragManager::Move(Centre, Onto);
    EXPECT_TRUE(DragManager::Accepted());
    DragManager::Release(Centre, Onto);
    // The drop makes a total named TotalOfamount over the variable Ordersamountvar; it joins the
    // existing AmountTotal in the list, becomes the selection and modifies the form.
    auto* Total = Find<TVyrTotalvar>(D.Root, "TotalOfamount");
    ASSERT_NE(Total, nullptr);
    EXPECT_EQ(Total->Variable(), Find<TVyrVar>(D.Root, "Ordersamountvar"));
    EXPECT_EQ(Centre->TotalVarList->Items().ToStringList().join(u',').toStdString(),
              "AmountTotal,TotalOfamount");
    EXPECT_EQ(D.Editor.Designer()->GetSelections(), TDesignerSelections{Total});
    EXPECT_TRUE(D.Editor.IsModified());
    // Close hides the centre's window.
    Centre->Close();
    EXPECT_FALSE(Centre->Widget()->isVisible());
}

// A mouse event as the window system hands it to View: Global on the screen.
void SendMouse(QWidget* View, QEvent::Type Type, QPoint Global, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    // The left button is held for press and move and let go on release; a move carries no button
    // of its own, as Qt reports moves, so a move between press and release is a drag.
    const Qt::MouseButtons Held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The local position is mapped from the screen point into View's coordinates.
    QMouseEvent Event(Type, View->mapFromGlobal(Global), Global,
                      Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Held, Keys);
    QApplication::sendEvent(View, &Event);
}

void ClickAt(QWidget* View, QPoint Global, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    // A left click: press and release at one screen point with the same modifier keys.
    SendMouse(View, QEvent::MouseButtonPress, Global, Keys);
    SendMouse(View, QEvent::MouseButtonRelease, Global, Keys);
}

TEST(PimDesigner, FastOpensTheToolWindowFromWhichTwoVariablesDraggedOntoTheDetailBandBecomeSelectedLabels) {
    TSampleDatabase Db;
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    Window.Refresh();
    QApplication::processEvents();
    TFormEditor& E = Window.Editor();
    auto* Report = Find<TVyrReport>(E.Root(), "OrdersReport");
    auto* Design = dynamic_cast<TVyrReportDesign*>(Report->RepDesign());
    ASSERT_NE(Design, nullptr);
    QWidget* FormView = Window.FormView();
    // The FAST tool is pressed through the view with screen coordinates, like a user's click.
    ClickAt(FormView, FormView->mapToGlobal(Center(E.FormRect(Design->AutoLabelButton()))));
    TPimDropLabels* Tool = Design->DropForm();
    ASSERT_NE(Tool, nullptr);
    QWidget* ToolWindow = Tool->Widget();
    EXPECT_TRUE(ToolWindow->isVisible());
    EXPECT_EQ(ToolWindow->windowTitle(), QStringLiteral("FAST Label Utility"));
    // Out of the way of the form, as a user would put it.
    ToolWindow->move(Window.geometry().right() + 20, 0);
    QApplication::processEvents();

    // A column of labels: the tool's button, pressed in its window.
    ClickAt(ToolWindow,
            ToolWindow->mapToGlobal(Center(QRect(Tool->sbVert->ClientToParent(QPoint(0, 0)),
                                                 QSize(Tool->sbVert->Width(), Tool->sbVert->Height())))));
    // The tool's button stays down after its click, choosing a column of labels.
    EXPECT_TRUE(Tool->sbVert->Down());
    TListBox* List = Tool->PimVariableList;
    QWidget* ListView = List->Widget();
    // Screen point of an item's centre: ItemRect is shifted by the list's ClientOrigin and then
    // mapped to the screen.
    auto ItemAt = [&](const char* Name) {
        const TRect R = List->ItemRect(List->Items().IndexOf(QString::fromLatin1(Name)));
        return ListView->mapToGlobal(QPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2) +
                                     List->ClientOrigin());
    };
    ClickAt(ListView, ItemAt("StatusVar"));
    // Control adds AmountVar to StatusVar's selection, two items in all.
    ClickAt(ListView, ItemAt("AmountVar"), Qt::ControlModifier);
    EXPECT_EQ(List->SelCount(), 2);

    // Dragged from the list onto the detail band's free room between its labels.
    TVyrBand* Detail = Report->Page()->Detail();
    const int Labels = int(Detail->Labels()->size());
    // 485 pixels right of and 3 below the detail band's corner, in screen coordinates.
    const QPoint Drop = FormView->mapToGlobal(E.FormRect(Detail).topLeft() + QPoint(485, 3));
    // The drag starts in the list and moves off by (10, 10) before reaching the drop point, where
    // DragManager must name the detail band as its target.
    SendMouse(ListView, QEvent::MouseButtonPress, ItemAt("AmountVar"));
    SendMouse(ListView, QEvent::MouseMove, ItemAt("AmountVar") + QPoint(10, 10));
    SendMouse(ListView, QEvent::MouseMove, Drop);
    EXPECT_EQ(DragManager::Target(), Detail);
    SendMouse(ListView, QEvent::MouseButtonRelease, Drop);
    Window.Refresh();

    // Two labels are added to the band; the tool lists them in StatusVar, AmountVar order, each at
    // Left 485 and both selected.
    ASSERT_EQ(int(Detail->Labels()->size()), Labels + 2);
    QStringList Made;
    for (int i = 0; i < 2; ++i) {
        auto* Label = dynamic_cast<TVyrvarlabel*>(Tool->VarLabelList()[i]);
        ASSERT_NE(Label, nullptr);
        EXPECT_EQ(Label->Parent(), Detail);
        EXPECT_EQ(Label->Left(), 485);
        Made << Label->Variable()->Name();
    }
    EXPECT_EQ(Made, QStringList({"StatusVar", "AmountVar"}));
    EXPECT_EQ(E.Designer()->GetSelections().size(), 2u);
    EXPECT_TRUE(E.IsModified());
    // The band is at least tall enough to hold the second label's bottom.
    EXPECT_GE(Detail->Height(), Tool->VarLabelList()[1]->Top() + Tool->VarLabelList()[1]->Height());
}

TEST(PimDesigner, ADoubleClickOpensAPropertysDropDownListEvenOnAnEmptyValueAndItsReleaseKeepsItOpen) {
    RegisterDesignerPalette();
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    TComponent* Source = Window.Editor().AddComponent("TDataSource", QPoint(0, 0));
    Window.Refresh();
    QTreeWidget* List = Window.PropertyList();
    QTreeWidgetItem* Row = nullptr;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->text(0) == QStringLiteral("DataSet")) Row = List->topLevelItem(i);
    ASSERT_NE(Row, nullptr);
    // The DataSet value starts empty, the case the test name refers to.
    ASSERT_EQ(Row->text(1), QString());
    // Screen point of the row's centre, where a double click's release arrives.
    const QPoint Pressed = List->viewport()->mapToGlobal(List->visualItemRect(Row).center());
    emit List->itemDoubleClicked(Row, 1);
    auto* Box = qobject_cast<QComboBox*>(List->itemWidget(Row, 1));
    ASSERT_NE(Box, nullptr);
    // The combo's popup widget is the parent of its list view.
    QWidget* Popup = Box->view()->parentWidget();
    ASSERT_TRUE(Popup->isVisible());
    // The double click's release comes at once, on the row, where the list does not lie.
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(Popup->mapFromGlobal(Pressed)), QPointF(Pressed),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Popup, &Release);
    QApplication::processEvents();
    // The release did not close the popup.
    EXPECT_TRUE(Popup->isVisible());
    const int Orders = Box->findText(QStringLiteral("Orders"));
    ASSERT_GE(Orders, 0);
    Box->setCurrentIndex(Orders);
    emit Box->activated(Orders);
    QApplication::processEvents();
    // The chosen data set becomes the property's value.
    EXPECT_EQ(GetPropertyEditor(Window.Editor().Designer(), Source, "DataSet")->GetValue(),
              QStringLiteral("Orders"));
}

TEST(PimDesigner, AnInlineEditCommittedWithEnterIsTakenOnceAndClosesItsEditorWithoutAWarning) {
    // A QtMessageHandler cannot capture, so the list the lambda fills is static and cleared at the
    // start of each run.
    static QStringList Warnings;
    Warnings.clear();
    const QtMessageHandler Previous =
        qInstallMessageHandler([](QtMsgType Type, const QMessageLogContext&, const QString& Text) {
            // The headless platform notes what it cannot do; that is no fault of the window.
            if (Type != QtDebugMsg && Type != QtInfoMsg && !Text.startsWith(QStringLiteral("This plugin")))
                Warnings << Text;
        });
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    auto* Title = Find<TVyrTextLabel>(Window.Editor().Root(), "TitleLabel");
    Window.Editor().Designer()->SelectComponent(Title);
    Window.Refresh();
    QTreeWidget* List = Window.PropertyList();
    QTreeWidgetItem* Row = nullptr;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (List->topLevelItem(i)->text(0) == QStringLiteral("Caption")) Row = List->topLevelItem(i);
    ASSERT_NE(Row, nullptr);
    const int Changes = Window.Editor().Designer()->ModifiedCount();
    emit List->itemDoubleClicked(Row, 1);
    auto* Edit = List->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(Edit, nullptr);
    Edit->setText(QStringLiteral("Open orders"));
    QKeyEvent Enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Edit, &Enter);
    QApplication::processEvents();
    QApplication::processEvents();
    // The previous handler is put back before the checks, so a failing expectation leaves the
    // process's message handling as it was.
    qInstallMessageHandler(Previous);
    EXPECT_EQ(Warnings, QStringList());
    EXPECT_EQ(Title->Caption(), QStringLiteral("Open orders"));
    // Enter commits exactly once: the caption changes and ModifiedCount rises by one.
    EXPECT_EQ(Window.Editor().Designer()->ModifiedCount(), Changes + 1);
}

// A run that cannot start says why in one box, the designer's, and opens no viewer.
TEST(PimDesigner, ARunThatCannotStartSaysWhyOnceAndOpensNoViewer) {
    TSampleDatabase Db;
    // Each case has a name for the trace, a change that stops the run from starting, and the one
    // message expected.
    const struct {
        const char* What;
        std::function<void(TDesignerWindow&)> Spoil;
        QString Told;
    } Cases[] = {
        {"the data set deleted",
         [](TDesignerWindow& W) {
             W.Editor().Designer()->SelectComponent(
                 W.Editor().Root()->FindComponent(QStringLiteral("Orders")));
             for (QAction* A : W.findChildren<QAction*>())
                 if (A->text() == QStringLiteral("&Delete")) A->trigger();
         },
         QStringLiteral(
             "The DataSource OrdersSource of ReportPage has no DataSet.  Set its DataSet property to let "
             "the report know what database to skip thru.")},
        {"a query that does not read",
         [](TDesignerWindow& W) {
             Find<TSqlDataSet>(W.Editor().Root(), "Orders")->SetSQL(QStringLiteral("SELECT id FROM nosuch"));
         },
         QStringLiteral("Orders: %1: no such table: nosuch.") // the box ends the sentence
             .arg(Db.Path(QStringLiteral("sample.db")))},
    };
    // Each case gets its own dialogs and window, so messages and changes do not carry over between
    // cases.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TScriptedDialogs Dialogs;
        // Any dialog not scripted is answered OK and recorded.
        Dialogs.SetUnscriptedAnswer(mrOk);
        TDesignerWindow Window;
        ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
        Case.Spoil(Window);
        Application()->ProcessMessages();
        // The page still points at OrdersSource, so the message comes from the broken data set or
        // query rather than from a lost link.
        ASSERT_EQ(Find<TVyrReport>(Window.Editor().Root(), "OrdersReport")->Page()->DataSource(),
                  Window.Editor().Root()->FindComponent(QStringLiteral("OrdersSource")));
        for (QAction* A : Window.findChildren<QAction*>())
            if (A->text() == QStringLiteral("&Run")) A->trigger();
        QStringList Told;
        for (const TScriptedDialogs::TShown& Shown : Dialogs.Shown())
            Told << Shown.Text;
        EXPECT_EQ(Told, QStringList{Case.Told});
        // No viewer is among the application's components, and the editor is no longer running.
        for (int i = 0; i < Application()->ComponentCount(); ++i)
            EXPECT_EQ(dynamic_cast<TPimViewer*>(Application()->Components(i)), nullptr);
        EXPECT_FALSE(Window.Editor().Running());
    }
}

TEST(PimDesigner, WhileAReportOfTheFormRunsTheViewShowsTheFormAsDesigned) {
    TSampleDatabase Db;
    TFakePrinterList Printers{[] {
        std::vector<std::unique_ptr<TFakePrinter>> List;
        List.push_back(TFakePrinter::Office());
        return List;
    }()};
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    auto* Orders = Find<TSqlDataSet>(Window.Editor().Root(), "Orders");
    QString Sql = Orders->SQL();
    Orders->SetSQL(Sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("WHERE c.id <= 2 ORDER BY")));
    Window.show();
    Window.Refresh();
    QApplication::processEvents();
    // Reference picture of the view before the run.
    const QImage Designed = Window.FormView()->grab().toImage();
    // The view as last painted during the run: its labels would hold the run's values, its ruler
    // inches.
    QImage During;
    QTimer Timer;
    // A zero-interval timer fires at every pass of the event loop; only grabs taken while the run
    // is going are kept, so During ends as the last one.
    QObject::connect(&Timer, &QTimer::timeout, [&] {
        if (Window.Editor().Running()) During = Window.FormView()->grab().toImage();
    });
    Timer.start(0);
    std::shared_ptr<TPimPimFile> Document;
    CustomPreview = [&](TVyrPage* Page) { Document = Page->PrintTo()->PimFile(); };
    for (QAction* A : Window.findChildren<QAction*>())
        if (A->text() == QStringLiteral("&Run")) A->trigger();
    CustomPreview = nullptr;
    Timer.stop();
    ASSERT_NE(Document, nullptr);
    ASSERT_FALSE(During.isNull());
    // The view during the run and after it must both match the designed picture.
    EXPECT_TRUE(During == Designed);
    EXPECT_TRUE(Window.FormView()->grab().toImage() == Designed);
}

// Where Row's Column shows in the list's view.
QPoint RowPoint(QTreeWidget* List, QTreeWidgetItem* Row, int Column) {
    const QRect Cell = List->visualItemRect(Row);
    // Column 0 starts at the row's left edge, column 1 at the header's second section; the point
    // is 10 pixels in and at the row's vertical centre.
    const int Left = Column == 0 ? Cell.left() : List->header()->sectionPosition(1);
    return QPoint(Left + 10, Cell.center().y());
}

// A double click on Row's value, as the user gives it.
void DoubleClickValue(QTreeWidget* List, QTreeWidgetItem* Row) {
    DoubleClickView(List->viewport(), RowPoint(List, Row, 1));
}

// Types Text into the value of Row, opened with a double click, and presses Enter.
void TypeValue(QTreeWidget* List, QTreeWidgetItem* Row, const QString& Text) {
    // A fatal failure inside this void helper returns only from it, and the calling test goes on.
    ASSERT_TRUE(TypeIntoTreeValue(List, Row, Text));
}

TEST(PimDesigner, TheNameRowRenamesToAFreeIdentifierAndWhatTheFormStoresByNameFollows) {
    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    Dialogs.SetUnscriptedAnswer(mrOk);
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    TForm* Root = Window.Editor().Root();
    TVyrPage* Page = Find<TVyrReport>(Root, "OrdersReport")->Page();
    // A second data source that the page is to give no guide: the page keeps it by its name.
    TComponent* Spare = Window.Editor().AddComponent("TDataSource", QPoint(0, 0));
    ASSERT_EQ(Spare->Name(), QStringLiteral("DataSource"));
    // The page keeps the spare source in its list by name, so renaming it must rewrite that stored
    // string too.
    Page->NoDsgList()->Add(Spare->Name());
    QTreeWidget* List = Window.PropertyList();
    // Told empty means the name is taken. Names clash without regard to case: statusvar and
    // ordersform are refused, while customerlabel is accepted because it renames CustomerLabel
    // itself. The form cannot take a child's name.
    struct {
        const char* Component;
        const char* Typed;
        const char* Told; // empty: taken
    } const Cases[] = {
        {"CustomerIdVar", "2x", "'2x' is not a valid component name."},
        {"CustomerIdVar", "", "'' is not a valid component name."},
        {"CustomerIdVar", "Customer Key", "'Customer Key' is not a valid component name."},
        {"CustomerIdVar", "statusvar", "A component named statusvar already exists."},
        {"CustomerIdVar", "ordersform", "A component named ordersform already exists."},
        {"OrdersForm", "OrdersReport", "A component named OrdersReport already exists."},
        {"CustomerIdVar", "CustomerKey", ""},
        {"OrdersSource", "OrderRows", ""},
        {"DataSource", "SpareSource", ""},
        {"CustomerLabel", "customerlabel", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Typed);
        TComponent* C =
            QByteArray(Case.Component) == "OrdersForm" ? Root : Root->FindComponent(Case.Component);
        ASSERT_NE(C, nullptr);
        Window.Editor().Designer()->SelectComponent(C);
        Window.Refresh();
        // The Name row is the list's first, showing the selected component's name.
        QTreeWidgetItem* Row = List->topLevelItem(0);
        ASSERT_NE(Row, nullptr);
        EXPECT_EQ(Row->text(0), QStringLiteral("Name"));
        EXPECT_EQ(Row->text(1), C->Name());
        const size_t Shown = Dialogs.Shown().size();
        const bool Modified = Window.Editor().IsModified();
        TypeValue(List, Row, QString::fromLatin1(Case.Typed));
        const QString Told = QString::fromLatin1(Case.Told);
        // Now is the typed name when accepted and the old one when refused.
        const QString Now =
            Told.isEmpty() ? QString::fromLatin1(Case.Typed) : QString::fromLatin1(Case.Component);
        EXPECT_EQ(C->Name(), Now);
        // Only components are looked up again by their name.
        if (C != Root) {
            EXPECT_EQ(Root->FindComponent(Now), C);
        }
        // One message per refusal and none per accepted rename; a refusal leaves the modified flag
        // as it was.
        ASSERT_EQ(Dialogs.Shown().size(), Shown + (Told.isEmpty() ? 0 : 1));
        if (!Told.isEmpty()) {
            EXPECT_EQ(Dialogs.Last().Text, Told);
            EXPECT_EQ(Window.Editor().IsModified(), Modified);
        } else {
            EXPECT_TRUE(Window.Editor().IsModified());
        }
        // The Name row shows the name now in force.
        ASSERT_NE(Window.FindPropertyItem({"Name"}), nullptr);
        EXPECT_EQ(Window.FindPropertyItem({"Name"})->text(1), Now);
    }
    // Several components selected are not given one name.
    Window.Editor().Designer()->SetSelections(
        {Root->FindComponent("OrderLabel"), Root->FindComponent("DateLabel")});
    Window.Refresh();
    // With two components selected the list has no Name row.
    EXPECT_EQ(Window.FindPropertyItem({"Name"}), nullptr);

    // The stored form writes the new names wherever it refers to the components.
    const QString File = Dir.filePath("renamed.rep");
    ASSERT_TRUE(Window.SaveFile(File));
    const QByteArray Saved = Bytes(File);
    // 'DataSource' in quotes is the old string entry of the page's list; unquoted it would also
    // match property names such as DataSource = OrderRows.
    for (const char* Gone : {"CustomerIdVar", "OrdersSource", "'DataSource'", "CustomerLabel"})
        EXPECT_FALSE(Saved.contains(Gone)) << Gone;
    // The new names appear on their objects and in the references written as values.
    for (const char* Line :
         {"object CustomerKey: TVyrDBVar\n", "        Variable = CustomerKey\n",
          "object OrderRows: TDataSource\n", "      DataSource = OrderRows\n",
          "object SpareSource: TDataSource\n", "'SpareSource'", "object customerlabel: TVyrvarlabel\n"})
        EXPECT_TRUE(Saved.contains(Line)) << Line;
    TFormEditor Reopened;
    Reopened.Open(File);
    // The group's variable is stored by name and after reopening resolves to the renamed one.
    auto* Group = Find<TVyrGroup>(Reopened.Root(), "CustomerGroup");
    ASSERT_NE(Group, nullptr);
    ASSERT_NE(Group->Variable(), nullptr);
    EXPECT_EQ(Group->Variable()->Name(), QStringLiteral("CustomerKey"));
}

TEST(PimDesigner, ThePropertyListKeepsItsOpenRowsItsCurrentRowAndItsScrollAcrossAChange) {
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.resize(900, 800);
    Window.show();
    TFormEditor& E = Window.Editor();
    auto* Title = Find<TVyrTextLabel>(E.Root(), "TitleLabel");
    E.Designer()->SelectComponent(Title);
    Window.Refresh();
    QTreeWidget* List = Window.PropertyList();
    QApplication::processEvents();
    // The user opens the font and its style with a click and the right arrow, and scrolls down.
    for (const QStringList& Path : {QStringList{"Font"}, QStringList{"Font", "Style"}}) {
        QTreeWidgetItem* Row = Window.FindPropertyItem(Path);
        ASSERT_NE(Row, nullptr);
        // The row is scrolled into view before the click so the click has a visible place to land.
        List->scrollToItem(Row);
        ClickView(List->viewport(), RowPoint(List, Row, 0));
        QKeyEvent Right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(List, &Right);
        // The right arrow expands the current row.
        ASSERT_TRUE(Row->isExpanded());
    }
    QTreeWidgetItem* Size = Window.FindPropertyItem({"Font", "Height"});
    ASSERT_NE(Size, nullptr);
    QApplication::processEvents();
    List->scrollToItem(Size, QAbstractItemView::PositionAtTop);
    // A wheel step of 120 moves the list; the position must stay above zero and keep both
    // Font.Height and Font.Color visible.
    QWheelEvent Wheel(QPointF(20, 20), QPointF(List->viewport()->mapToGlobal(QPoint(20, 20))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(List->viewport(), &Wheel);
    const int Scrolled = List->verticalScrollBar()->value();
    ASSERT_GT(Scrolled, 0);
    for (const QStringList& Path : {QStringList{"Font", "Height"}, QStringList{"Font", "Color"}})
        ASSERT_TRUE(List->viewport()->rect().contains(List->visualItemRect(Window.FindPropertyItem(Path))));
    // Font.Height is made current by a click, and the index of the row at the top is noted.
    ClickView(List->viewport(), RowPoint(List, Size, 0));
    ASSERT_EQ(List->currentItem(), Size);
    const int Top = List->indexAt(QPoint(5, 5)).row();

    auto* Caption = Find<TVyrTextLabel>(E.Root(), "OrderCaption");
    // Each change has a name for the trace, the action and a check that it took effect.
    struct {
        const char* Change;
        std::function<void()> Make;
        std::function<bool()> Made;
    } const Changes[] = {
        {"a value typed in",
         [&] {
             TypeValue(List, Window.FindPropertyItem({"Font", "Height"}), "-16");
         },
         [&] { return Title->Font()->Height() == -16; }},
        {"a colour chosen from a list",
         [&] {
             QTreeWidgetItem* Colour = Window.FindPropertyItem({"Font", "Color"});
             DoubleClickValue(List, Colour);
             auto* Box =
                 qobject_cast<QComboBox*>(List->itemWidget(Window.FindPropertyItem({"Font", "Color"}), 1));
             ASSERT_NE(Box, nullptr);
             const int Red = Box->findText(QStringLiteral("clRed"));
             Box->setCurrentIndex(Red);
             emit Box->activated(Red);
             QApplication::processEvents();
             QApplication::processEvents();
             // Font.Height is clicked again after the colour is chosen, so the current row checked
             // below is the one last clicked.
             ClickView(List->viewport(), RowPoint(List, Window.FindPropertyItem({"Font", "Height"}), 0));
         },
         [&] { return Title->Font()->Color() == clRed; }},
        {"the label moved on the form by a key",
         [&] {
             QKeyEvent Key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             QApplication::sendEvent(Window.FormView(), &Key);
             QApplication::processEvents();
         },
         [&] { return Title->Left() == 1; }},
        {"another label of the class selected",
         [&] {
             // OrderCaption is also a TVyrTextLabel, so the list keeps the same rows.
             E.Designer()->SelectComponent(Caption);
             QApplication::processEvents();
         },
         [&] { return E.Designer()->IsSelected(Caption); }},
    };
    for (const auto& Change : Changes) {
        SCOPED_TRACE(Change.Change);
        Change.Make();
        EXPECT_TRUE(Change.Made());
        // After each change Font and Font.Style stay open, Font.Height stays current, and the
        // scroll value and top row are as before.
        ASSERT_NE(Window.FindPropertyItem({"Font", "Style"}), nullptr);
        EXPECT_TRUE(Window.FindPropertyItem({"Font"})->isExpanded());
        EXPECT_TRUE(Window.FindPropertyItem({"Font", "Style"})->isExpanded());
        EXPECT_EQ(List->currentItem(), Window.FindPropertyItem({"Font", "Height"}));
        EXPECT_EQ(List->verticalScrollBar()->value(), Scrolled);
        EXPECT_EQ(List->indexAt(QPoint(5, 5)).row(), Top);
    }
}

TEST(PimDesigner, ADropDownListOfNamesIsAsWideAsItsLongestName) {
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    TFormEditor& E = Window.Editor();
    TVyrPage* Page = Find<TVyrReport>(E.Root(), "OrdersReport")->Page();
    // Two variables whose names differ only in their middle.
    for (const char* Name : {"sqldataset1CustomerCompanyVar", "sqldataset1CustomerCountryVar"}) {
        // Owned by the form's root and given the page as parent.
        auto* Var = new TVyrExprVar(E.Root());
        Var->SetName(QString::fromLatin1(Name));
        Var->SetParent(Page);
    }
    struct {
        const char* Component;
        const char* Property;
    } const Lists[] = {{"CustomerGroup", "Variable"},
                       {"OrderLabel", "Variable"},
                       {"GrandTotalLabel", "Level"},
                       {"ReportPage", "DataSource"}};
    for (const auto& Case : Lists) {
        SCOPED_TRACE(Case.Component);
        E.Designer()->SelectComponent(E.Root()->FindComponent(Case.Component));
        Window.Refresh();
        QTreeWidget* List = Window.PropertyList();
        QTreeWidgetItem* Row = Window.FindPropertyItem({Case.Property});
        ASSERT_NE(Row, nullptr);
        List->scrollToItem(Row);
        DoubleClickValue(List, Row);
        QApplication::processEvents();
        // Row is fetched again since opening the editor may rebuild the list.
        Row = Window.FindPropertyItem({Case.Property});
        auto* Box = qobject_cast<QComboBox*>(List->itemWidget(Row, 1));
        ASSERT_NE(Box, nullptr);
        QAbstractItemView* View = Box->view();
        ASSERT_TRUE(View->isVisible());
        ASSERT_GT(Box->count(), 0);
        // Every name fits the list's width whole, none shortened in the middle.
        for (int i = 0; i < Box->count(); ++i) {
            const QModelIndex Index = View->model()->index(i, Box->modelColumn());
            // Each item's wanted width must fit within the popup's visible width.
            EXPECT_LE(View->sizeHintForIndex(Index).width(), View->viewport()->width())
                << Box->itemText(i).toStdString();
        }
        // The popup is hidden before the next case.
        Box->hidePopup();
    }
}

TEST(PimDesigner, ClosingDuringARunSaysWhyAndPrintingFromTheRunQuestionSaysWhereTheOutputWent) {
    QTemporaryDir Dir;
    TSampleDatabase Db;
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    TFormEditor& E = Window.Editor();
    auto* Report = Find<TVyrReport>(E.Root(), "OrdersReport");
    auto* Design = dynamic_cast<TVyrReportDesign*>(Report->RepDesign());
    ASSERT_NE(Design, nullptr);
    auto* Orders = Find<TSqlDataSet>(E.Root(), "Orders");
    QString Sql = Orders->SQL();
    Orders->SetSQL(Sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("WHERE c.id <= 2 ORDER BY")));
    Report->SetPrompt(true);
    QLabel* Status = nullptr;
    // The last label in the status bar is taken as the status text.
    for (QLabel* L : Window.statusBar()->findChildren<QLabel*>())
        Status = L;
    ASSERT_NE(Status, nullptr);
    const QString Pdf = Dir.filePath("orders.pdf");
    // Two backends, the office printer and a PDF printer writing to Pdf, become the printer list
    // with index 0 chosen.
    TPrinterBackends Machine;
    Machine.push_back(TFakePrinter::Office());
    Machine.push_back(std::make_unique<TPdfFilePrinter>());
    static_cast<TPdfFilePrinter*>(Machine.back().get())->SetFileName(Pdf);
    Printer().SetPrinters(std::move(Machine), 0);
    struct {
        const char* Printer;
        bool CloseMeanwhile;
        const char* Said;
    } const Runs[] = {
        {"Office Laser", true, "The report was printed on Office Laser"},
        {"PDF file", false, "The report was printed into the file %1"},
    };
    for (const auto& Run : Runs) {
        SCOPED_TRACE(Run.Printer);
        TScriptedDialogs Dialogs;
        // Each run picks its printer by name.
        Printer().SetPrinterIndex(Printer().Printers().indexOf(QString::fromLatin1(Run.Printer)));
        ASSERT_GE(Printer().PrinterIndex(), 0);
        // The scripted destination form picks the printer option and presses Print itself instead
        // of returning a result.
        Dialogs.AnswerForm([](TCustomForm* Form) {
            auto* Dest = dynamic_cast<TVyrReportDestination*>(Form);
            Dest->goPrinter()->click();
            Dest->btnPrint()->click();
            return mrNone;
        });
        bool Closed = true;
        if (Run.CloseMeanwhile) {
            Dialogs.Answer(mrOk);
            // A zero-delay close comes in during the run; the OK queued above answers the refusal
            // it shows.
            QTimer::singleShot(0, &Window, [&] { Closed = Window.close(); });
        }
        // Released over the Run tool, the right button asks where the report goes.
        ClickView(Window.FormView(), Center(E.FormRect(Design->RunButton())), Qt::RightButton);
        // The run is over when the click returns, and every scripted answer was used.
        EXPECT_FALSE(Report->Printing());
        EXPECT_EQ(Dialogs.Pending(), 0);
        if (Run.CloseMeanwhile) {
            EXPECT_FALSE(Closed);
            ASSERT_EQ(Dialogs.MessageCount(), 1);
            EXPECT_EQ(Dialogs.Last().Text,
                      QStringLiteral("A report of the form is running: close the designer again "
                                     "once the run is done"));
        }
        const QString Said = QString::fromLatin1(Run.Said);
        // For the PDF run the status names the file with native separators.
        EXPECT_EQ(Status->text(), Said.contains(u'%') ? Said.arg(QDir::toNativeSeparators(Pdf)) : Said);
    }
    // The PDF run wrote its file.
    EXPECT_TRUE(QFileInfo::exists(Pdf));
    Printer().Refresh();
}

TEST(PimDesigner, APasteRenamesOnlyThePastedComponentsAndTheReferencesToThem) {
    // Each case first renames the copied label to a word the stored text may also hold as a
    // property value, such as False or clWindowText; the paste must rename only the copy, to that
    // word with 1 added, and leave such values as they were.
    struct {
        const char* Copied; // renamed first to Name
        const char* Name;
        const char* AlsoCopied; // copied with it
        const char* Pasted;
        const char* Variable; // the pasted label's
    } const Cases[] = {
        {"CustomerLabel", "False", "", "False1", "CustomerVar"},
        {"CustomerLabel", "clWindowText", "", "clWindowText1", "CustomerVar"},
        {"OrderLabel", "laRight", "", "laRight1", "IdVar"},
        {"CustomerLabel", "True", "", "True1", "CustomerVar"},
        {"CustomerLabel", "CustomerLabel", "CustomerVar", "CustomerLabel1", "CustomerVar1"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A fresh form for each case.
        TOrdersDesign D;
        TDesignerHost& Host = *D.Editor.Designer();
        auto* Label = Find<TVyrvarlabel>(D.Root, Case.Copied);
        ASSERT_NE(Label, nullptr);
        Label->SetName(QString::fromLatin1(Case.Name));
        const QStringList Before = QStringList{D.Editor.Root()->FindComponent("TitleLabel")->Name()};
        std::vector<TComponent*> Copied{Label};
        // In the last case the label is copied together with its variable; both get fresh names,
        // and the copy refers to the fresh variable.
        if (*Case.AlsoCopied) Copied.push_back(D.Root->FindComponent(Case.AlsoCopied));
        Host.SetSelections(Copied);
        D.Editor.CopySelection();
        DeliverPostedMessages();
        Host.SelectComponent(D.Page->Detail());
        TToldErrors Told;
        const std::vector<TComponent*> Pasted = D.Editor.Paste();
        // The paste shows no error, pastes as many components as were copied, and leaves the
        // original's name alone.
        EXPECT_TRUE(Told.Messages.isEmpty()) << Told.Messages.join(u' ').toStdString();
        ASSERT_EQ(Pasted.size(), Copied.size());
        auto* Copy = dynamic_cast<TVyrvarlabel*>(Pasted[0]);
        ASSERT_NE(Copy, nullptr);
        EXPECT_EQ(Copy->Name(), QString::fromLatin1(Case.Pasted));
        EXPECT_EQ(Label->Name(), QString::fromLatin1(Case.Name));
        ASSERT_NE(Copy->Variable(), nullptr);
        EXPECT_EQ(Copy->Variable()->Name(), QString::fromLatin1(Case.Variable));
        // Whatever the copied label held comes with it as it was.
        EXPECT_EQ(Copy->Font()->Color(), Label->Font()->Color());
        EXPECT_EQ(Copy->Font()->Style(), Label->Font()->Style());
        EXPECT_EQ(Copy->ParentFont(), Label->ParentFont());
        EXPECT_EQ(Copy->AlignHorizontal(), Label->AlignHorizontal());
        EXPECT_EQ(Copy->DataFormat()->SuppressNulls(), Label->DataFormat()->SuppressNulls());
        EXPECT_EQ(Host.GetSelections(), Pasted);
    }
}

TEST(PimDesigner, WhatThePropertyListTakesSavesAndOpensAgainAndWhatItRefusesIsNamed) {
    QTemporaryDir Dir;
    const QString Saved = Dir.filePath("tall.rep");
    TScriptedDialogs Dialogs;
    Dialogs.SetUnscriptedAnswer(mrOk);
    {
        TDesignerWindow Window;
        ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
        Window.show();
        TVyrBand* Detail = Find<TVyrReport>(Window.Editor().Root(), "OrdersReport")->Page()->Detail();
        Window.Editor().Designer()->SelectComponent(Detail);
        Window.Refresh();
        QTreeWidget* List = Window.PropertyList();
        // The highest band the list offers: the bands below it stand at the furthest place a
        // control can take, and so do their rulers.
        TypeValue(List, Window.FindPropertyItem({"Height"}), "1000000");
        EXPECT_EQ(Detail->Height(), 1000000);
        // The largest height the list offers is taken without a message.
        EXPECT_EQ(Dialogs.MessageCount(), 0) << Dialogs.Last().Text.toStdString();
        const struct {
            const char* Typed;
            const char* Told;
        } Refused[] = {
            {"abc", "Invalid property value 'abc' for Height."},
            {"1000001", "1000001 is not within the range 0..1000000 for Height."},
            {"99999999999999999999", "99999999999999999999 is not within the range 0..1000000 for Height."},
        };
        // Each refused value shows exactly one message and leaves the height at 1000000; a number
        // too long for an int is reported as out of range, not as invalid.
        for (const auto& R : Refused) {
            const int Before = Dialogs.MessageCount();
            TypeValue(List, Window.FindPropertyItem({"Height"}), QString::fromLatin1(R.Typed));
            ASSERT_EQ(Dialogs.MessageCount(), Before + 1) << R.Typed;
            EXPECT_EQ(Dialogs.Last().Text, QString::fromLatin1(R.Told));
            EXPECT_EQ(Detail->Height(), 1000000);
        }
        ASSERT_TRUE(Window.SaveFile(Saved));
    }
    TDesignerWindow Again;
    const int Before = Dialogs.MessageCount();
    // Reopening the saved tall form shows no message.
    ASSERT_TRUE(Again.OpenFile(Saved)) << Dialogs.Last().Text.toStdString();
    EXPECT_EQ(Dialogs.MessageCount(), Before);
    TVyrPage* Page = Find<TVyrReport>(Again.Editor().Root(), "OrdersReport")->Page();
    EXPECT_EQ(Page->Detail()->Height(), 1000000);
    // The page foot, below the tall detail band, stands at MaxControlPosition.
    EXPECT_EQ(Page->PageFoot()->Top(), MaxControlPosition);
}

TEST(PimDesigner, AVariableLabelPastedIntoAFormWithoutItsVariableArrivesWithoutIt) {
    TScriptedDialogs Dialogs;
    Dialogs.SetUnscriptedAnswer(mrOk);
    TDesignerWindow Window;
    ASSERT_TRUE(Window.OpenFile(SourceFile("examples/orders.rep")));
    Window.show();
    // Returns the window's action with that menu text, or nullptr.
    auto Action = [&](const char* Text) {
        for (QAction* A : Window.findChildren<QAction*>())
            if (A->text() == QLatin1String(Text)) return A;
        return static_cast<QAction*>(nullptr);
    };
    QAction* Copy = Action("&Copy");
    QAction* Paste = Action("&Paste");
    QAction* New = Action("&New");
    ASSERT_TRUE(Copy && Paste && New);
    TFormEditor& E = Window.Editor();
    E.Designer()->SelectComponent(E.Root()->FindComponent("OrderLabel"));
    // Each action is triggered through FromEventLoop; the copied text must refer to IdVar.
    FromEventLoop([&] { Copy->trigger(); });
    const QString Copied = QGuiApplication::clipboard()->text();
    ASSERT_TRUE(Copied.contains("Variable = IdVar")) << Copied.toStdString();

    // A new form with a new report, where no IdVar exists.
    FromEventLoop([&] { New->trigger(); });
    auto* Report = dynamic_cast<TVyrReport*>(E.AddComponent("TVyrReport", QPoint(10, 10)));
    ASSERT_NE(Report, nullptr);
    ASSERT_NE(Report->Page(), nullptr);
    E.Designer()->SelectComponent(Report->Page()->Detail());
    FromEventLoop([&] { Paste->trigger(); });
    // No message: the label arrives on the detail band without a variable, keeps the name
    // OrderLabel and is selected.
    EXPECT_EQ(Dialogs.MessageCount(), 0) << Dialogs.Last().Text.toStdString();
    auto* Pasted = dynamic_cast<TVyrvarlabel*>(E.Root()->FindComponent("OrderLabel"));
    ASSERT_NE(Pasted, nullptr);
    EXPECT_EQ(Pasted->Parent(), Report->Page()->Detail());
    EXPECT_EQ(Pasted->Variable(), nullptr);
    EXPECT_EQ(E.Designer()->GetSelections(), TDesignerSelections{Pasted});

    // A stored form opened whole still refuses a reference to what it lacks, and says where.
    QTemporaryDir Dir;
    const QString Lacking = Dir.filePath("lacking.rep");
    {
        QString Text = QString::fromUtf8(Bytes(SourceFile("examples/orders.rep")));
        // Cuts IdVar's object out of the text: from its object line through the first "
        // end\n" after it, which is ten characters long (six spaces, end and a newline).
        const qsizetype Start = Text.indexOf(QLatin1String("      object IdVar: TVyrDBVar\n"));
        ASSERT_GE(Start, 0);
        Text.remove(Start, Text.indexOf(QLatin1String("      end\n"), Start) + 10 - Start);
        QFile F(Lacking);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Text.toUtf8());
    }
    // Opening fails, and the one message names the property, its line in the altered file and the
    // missing component.
    EXPECT_FALSE(Window.OpenFile(Lacking));
    ASSERT_EQ(Dialogs.MessageCount(), 1);
    EXPECT_EQ(
        Dialogs.Last().Text,
        QStringLiteral("Error reading OrderLabel.Variable on line 212 of %1: Cannot find component IdVar.")
            .arg(Lacking));
}

// A length of 96 pixels per inch at Resolution, halves away from zero.
qint64 At(int Length, int Resolution) {
    // The product is taken in 64 bits, so a large length times the resolution cannot overflow an
    // int.
    const qint64 Product = qint64(Length) * Resolution;
    // Adding 48, half of 96, before the truncating division rounds half away from zero: 4 at 12
    // gives (48 + 48) / 96 = 1, and -4 gives -1. At 96 the length comes back unchanged.
    return (Product >= 0 ? Product + 48 : Product - 48) / 96;
}

// The orders form, with a reserved space and an overlay band of its own, as a screen of Resolution
// pixels per inch stores it: every position and size of the report scaled. The form's own box is no
// part of the layout.
QByteArray OrdersAt(int Resolution) {
    QStringList Lines = QString::fromUtf8(Bytes(SourceFile("examples/orders.rep"))).split(u'\n');
    const qsizetype Space = Lines.indexOf(QStringLiteral("        ReserveSpace.BandCount = 2"));
    const qsizetype Guide =
        Lines.indexOf(QStringLiteral("      object DataSourceGuide: TVyrDataSourceGuide"));
    // The guide line must come after the reserve-space line: the overlay is inserted at the
    // guide's index first, so Space + 1 still points right after BandCount. Otherwise the result
    // is empty.
    if (Space < 0 || Guide < Space) return {};
    Lines.insert(Guide, QStringLiteral("      object OverlayBand: TVyrOverlayBand\n"
                                       "        Left = 0\n"
                                       "        Top = 0\n"
                                       "        Width = 100\n"
                                       "        Height = 40\n"
                                       "        TopOffset = 100\n"
                                       "        LeftOffset = 37\n"
                                       "      end"));
    Lines.insert(Space + 1, QStringLiteral("        ReserveSpace.Space = 20"));
    // Joining and splitting again turns the multi-line overlay entry into separate lines, so each
    // of its lengths is scaled.
    Lines = Lines.join(u'\n').split(u'\n');
    // Matches an indented length property with a signed integer value; the indentation is kept as
    // captured.
    static const QRegularExpression Length(
        QStringLiteral("^( +)(Left|Top|Width|Height|Font\\.Height|STop|SLeft|SWidth|SHeight|MTop|MLeft|"
                       "TopOffset|LeftOffset|ReserveSpace\\.Space) = (-?[0-9]+)$"));
    // Lines before the report's object line, the form's own box among them, stay as they are; from
    // that line on every match is scaled.
    bool InReport = false;
    for (QString& Line : Lines) {
        if (Line.startsWith(QLatin1String("  object OrdersReport:"))) InReport = true;
        if (!InReport) continue;
        // The report's PixelsPerInch becomes the new resolution.
        if (Line.trimmed() == QLatin1String("PixelsPerInch = 96"))
            Line.replace(QLatin1String("96"), QString::number(Resolution));
        const QRegularExpressionMatch M = Length.match(Line);
        if (!M.hasMatch()) continue;
        // e.g. Left = 560 at 120 pixels per inch becomes At(560, 120) = 700.
        Line = M.captured(1) + M.captured(2) + QStringLiteral(" = ") +
               QString::number(At(M.captured(3).toInt(), Resolution));
    }
    return Lines.join(u'\n').toUtf8();
}

TEST(PimDesigner, AFormStoredAtAnotherResolutionKeepsItsPrintedSizeThroughOpenAndSave) {
    QTemporaryDir Dir;
    ASSERT_EQ(Screen()->PixelsPerInch(), 96);
    // The designer's form at 96 pixels per inch: the lengths each form below holds at its own
    // resolution. Opened and saved, it stays as it is.
    QByteArray At96;
    // Round 0 stores OrdersAt(96) and saves it through the editor; round 1 saves that result again
    // and must give the same bytes, so At96 is a form that stays as it is.
    for (int Round = 0; Round < 2; ++Round) {
        const QString Name = Dir.filePath(QStringLiteral("at96-%1.rep").arg(Round));
        {
            QFile F(Name);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(Round == 0 ? OrdersAt(96) : At96);
        }
        TFormEditor Editor;
        Editor.Open(Name);
        Editor.Save(Name);
        if (Round == 1) {
            EXPECT_EQ(Bytes(Name), At96);
        }
        At96 = Bytes(Name);
    }
    // The added reserved space and overlay offsets survive at 96.
    ASSERT_TRUE(At96.contains("    PixelsPerInch = 96\n"));
    ASSERT_TRUE(At96.contains("        ReserveSpace.Space = 20\n"));
    ASSERT_TRUE(At96.contains("        TopOffset = 100\n        LeftOffset = 37\n"));
    for (const int Resolution : {300, 120}) {
        SCOPED_TRACE(Resolution);
        // e.g. at 300 AmountLabel's Left 560 is stored as (168000 + 48) / 96 = 1750.
        const QByteArray Stored = OrdersAt(Resolution);
        const QString Name = Dir.filePath(QStringLiteral("at%1.rep").arg(Resolution));
        {
            QFile F(Name);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(Stored);
        }
        // Run without a designer, the layout keeps the resolution it was made at.
        {
            // Classes are registered and handlers defined before the stored text is read into a
            // plain form.
            RegisterOrdersClasses();
            TOrdersForm Form;
            DefineOrdersHandlers(&Form);
            ReadComponentText(Stored, &Form);
            EXPECT_EQ(Find<TVyrReport>(&Form, "OrdersReport")->PixelsPerInch(), Resolution);
            EXPECT_EQ(Find<TVyrLabel>(&Form, "AmountLabel")->Left(), At(560, Resolution));
        }
        TFormEditor Editor;
        Editor.Open(Name);
        // The editor brings the report to the screen's 96 pixels per inch, and saving gives back
        // the 96-pixel bytes: 1750 at 300 returns to 560.
        EXPECT_EQ(Find<TVyrReport>(Editor.Root(), "OrdersReport")->PixelsPerInch(), 96);
        const QString Copy = Dir.filePath(QStringLiteral("at%1-saved.rep").arg(Resolution));
        Editor.Save(Copy);
        // Every length is back at 96 pixels per inch where it was: the same bytes.
        EXPECT_EQ(Bytes(Copy).toStdString(), At96.toStdString());
    }
}

} // namespace
