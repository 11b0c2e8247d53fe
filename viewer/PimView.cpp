/*
 * Builds the viewer window for recorded documents: a Qt main window with menus, a toolbar, a load
 * meter and two previews side by side, split by a draggable divider. Free helpers around it handle
 * file filters, extensions, replace prompts and exports. Qt signals and the TEvents filter send
 * each user action through Call or CallEventHandler into a TPimViewer handler, which acts on the
 * current preview and then refreshes the page label, caption and enabled controls through
 * UpdatePage and UpdateControls. FViewerMode holds the vmGenerating and vmPrinting bits: while any
 * bit is set, documents cannot be opened, saved or closed, and printing also disables the toolbar.
 * A close asked for during a print run is held back until the print loop returns.
 */
#include "viewer/PimView.h"
#include "host/dialogs.h"
#include "host/exceptions.h"
#include "host/lists.h"
#include "host/mathutil.h"
#include "host/messages.h"
#include "host/printers.h"
#include "host/resstrings.h"
#include "host/streams.h"
#include "output/PimFile.h"
#include "output/PimSetup.h"
#include "output/PimStr.h"
#include "output/PimUtil.h"
#include "output/PimXport.h"
#include "viewer/PimDest.h"
#include "viewer/PimGoto.h"
#include "viewer/PimMeter.h"
#include "viewer/PimPStat.h"
#include "viewer/PimPrev.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

// Folder where the open dialog of each viewer created later starts; FormCreate copies it into
// FInitialDir, so changing it does not affect viewers that already exist.
QString PimViewerDir;
// Called with each new viewer as the last step of FormCreate, after its window and previews are
// built and laid out.
TPimViewEvent PimViewEvent;

// Clears both globals, so viewers created later start their open dialog in an empty folder and no
// hook is called for them.
void PimResetViewerGlobals() {
    PimViewerDir.clear();
    PimViewEvent = nullptr;
}

namespace {
const char* const SPimFileFilter = "Pim File (*.pim)|*.pim";
const char* const SOpenFilter = "Pim File (*.pim)|*.pim|All Files (*.*)|*.*";
const char* const SDefaultFileName = "PimFile.pim";

// Maps a 0-based position in the registered export list to its filter. It returns nullptr when
// there is no list or Index is out of range. Callers pass the dialog filter index minus 2.
TPimExportFilter* ExportFilterAt(int Index) {
    TList* List = ExportFiltersList();
    if (!List || Index < 0 || Index >= List->Count()) return nullptr;
    return static_cast<TPimExportFilter*>(List->Items(Index));
}

// FileName with its extension (after the last "." of the name part) replaced by Ext.
QString WithExtension(const QString& FileName, const QString& Ext) {
    // Only '/' counts as a separator. "x/report.old" with ".pdf" gives "x/report.pdf".
    // "/a.b/report" gives "/a.b/report.pdf", because its last dot sits before the last slash and
    // belongs to a folder name.
    const qsizetype Slash = FileName.lastIndexOf(u'/');
    const qsizetype Dot = FileName.lastIndexOf(u'.');
    const QString Base = Dot > Slash ? FileName.left(Dot) : FileName;
    return Base + Ext;
}

// The desktop theme's icon of that name; themes that draw their actions only as symbols have it
// with "-symbolic" appended. Fallback where the theme has neither.
QIcon ThemeIcon(const char* Name, const QIcon& Fallback) {
    // An empty name or an unknown icon makes fromTheme return a null icon, which is what both
    // checks test.
    const QString Plain = QString::fromLatin1(Name);
    QIcon Icon = QIcon::fromTheme(Plain);
    if (Icon.isNull()) Icon = QIcon::fromTheme(Plain + QLatin1String("-symbolic"));
    return Icon.isNull() ? Fallback : Icon;
}

// A printer seen from the front, for styles that offer none: paper going in at the top, the body,
// and the sheet coming out.
QIcon DrawnPrinterIcon() {
    // Both sizes come from one drawing on a 16-unit grid, scaled by Size/16, so the 32-pixel image
    // is the 16-pixel one doubled. The half-unit coordinates put the 1-unit outlines on pixel
    // centres.
    QIcon Icon;
    for (int Size : {16, 32}) {
        QPixmap Pixmap(Size, Size);
        Pixmap.fill(Qt::transparent);
        QPainter P(&Pixmap);
        P.setRenderHint(QPainter::Antialiasing);
        P.scale(Size / 16.0, Size / 16.0);
        P.setPen(QPen(QColor(60, 60, 60), 1));
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 1.5, 7, 5));
        P.setBrush(QColor(150, 150, 150));
        P.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1, 1);
        P.setBrush(Qt::white);
        P.drawRect(QRectF(4.5, 9.5, 7, 5));
        P.drawLine(QPointF(6, 11.5), QPointF(10, 11.5));
        P.drawLine(QPointF(6, 13), QPointF(10, 13));
        Icon.addPixmap(Pixmap);
    }
    return Icon;
}

// Makes Window a window of Parent's, shown in front of it, without Qt's ownership: it is not blocked
// while Parent is modal.
void KeepInFront(QWidget* Window, QWidget* Parent) {
    if (!Window || !Parent) return;
    // winId() forces native windows to exist; before that, windowHandle() can return null and the
    // transient parent would not be set.
    Window->winId();
    Parent->winId();
    if (QWindow* Handle = Window->windowHandle()) Handle->setTransientParent(Parent->windowHandle());
}

// Returns the extension with its dot, e.g. ".pdf". It returns an empty string when the name part
// has no dot, as in "dir.v2/file".
QString ExtensionOf(const QString& FileName) {
    const qsizetype Slash = FileName.lastIndexOf(u'/');
    const qsizetype Dot = FileName.lastIndexOf(u'.');
    return Dot > Slash ? FileName.mid(Dot) : QString();
}
} // namespace

QString PimBuildExportFilter() {
    QString Filter = QString::fromLatin1(SPimFileFilter);
    if (TList* List = ExportFiltersList())
        for (int I = 0; I < List->Count(); ++I) {
            auto* F = static_cast<TPimExportFilter*>(List->Items(I));
            Filter += u'|' + F->DisplayName() + u'|' + F->FileExtension();
        }
    return Filter;
}

// Pattern is a ';'-separated list such as "*.htm;*.html". A file that already matches one of the
// patterns is kept as it is; otherwise it takes the first pattern's extension.
QString PimChangeFileType(const QString& FileName, const QString& Pattern) {
    QString List = Pattern;
    if (!List.endsWith(u';')) List += u';';
    const QString Current = ExtensionOf(FileName);
    // The appended ';' lets "*.htm;" match only the whole pattern. "r.HTML" matches "*.html;"
    // without regard to case and is returned unchanged, while "r.ht" does not match.
    if (List.contains(u'*' + Current + u';', Qt::CaseInsensitive)) return FileName;
    const qsizetype Dot = List.indexOf(u'.');
    if (Dot < 0) return FileName;
    // Takes the text from the first dot to the first ';'. With "*.htm;*.html;" and "r.pdf", Dot is
    // 1 and the first ';' is at 5, so Ext is ".htm" and the result is "r.htm".
    const QString Ext = List.mid(Dot, List.indexOf(u';') - Dot);
    // "*.*", "*.", or no extension at all name no type a file could take.
    if (Ext.size() < 2 || Ext.contains(u'*') || Ext.contains(u'?') || Dot > List.indexOf(u';'))
        return FileName;
    return WithExtension(FileName, Ext);
}

QString PimTypeChangeFileName(const QString& FileName, int FilterIndex) {
    // Index 1 is the native format. Indexes from 2 name export filters. Index 0, or an index with
    // no filter behind it, leaves the name as it is.
    if (FilterIndex == 1) return WithExtension(FileName, QStringLiteral(".pim"));
    TPimExportFilter* Filter = ExportFilterAt(FilterIndex - 2);
    return Filter ? PimChangeFileType(FileName, Filter->FileExtension()) : FileName;
}

bool PimConfirmReplace(const QString& FileName) {
    const QFileInfo Info(FileName);
    // exists() follows links, so a dangling symbolic link would count as missing without the
    // isSymLink test, and it would be replaced without a question.
    if (!Info.exists() && !Info.isSymLink()) return true;
    const QString Text = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(FileName);
    // MB_DEFBUTTON2 makes No the default, so pressing Enter keeps the existing file.
    return MessageBox(Text, QStringLiteral("Replace File?"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
           IDYES;
}

// The filter does not read the document directly. The document is first saved into a scratch
// stream, which is rewound and handed to the filter with the page shown, and the scratch data is
// removed afterwards whether the export succeeds or throws.
void PimExportDocument(TPimPimFile& Document, TPimExportFilter& Filter, const QString& FileName,
                       int CurrentPage) {
    std::unique_ptr<TStream> Stream;
    QString TempName;
    TPimStream* Own = Document.Stream();
    // A document whose own stream is backed by a file goes through a temporary file; other
    // documents go through memory. A temporary name that cannot be made stops the export before
    // anything is written.
    if (Own && Own->HasFileStream()) {
        TempName = PimGetTempFile(QStringLiteral("Pim"));
        if (TempName.isEmpty()) throw EFCreateError(QStringLiteral("Cannot create a temporary file"));
    }
    auto CleanUp = [&] {
        // The stream is emptied before it is closed, and only then is the temporary file removed.
        // CleanUp runs once on each path: before the rethrow, or after a successful generate.
        if (Stream) Stream->SetSize(0);
        Stream.reset();
        if (!TempName.isEmpty()) QFile::remove(TempName);
    };
    try {
        if (TempName.isEmpty())
            Stream = std::make_unique<TMemoryStream>();
        else
            Stream = std::make_unique<TFileStream>(TempName, fmOpenReadWrite);
        Document.SaveToStream(*Stream);
        Stream->SetPosition(0);
        Filter.GenerateToFile(Stream.get(), FileName, CurrentPage);
    } catch (...) {
        CleanUp();
        throw;
    }
    CleanUp();
}

// The Qt side of the window: keys of the whole window, double clicks, the divider's drag, the print
// button's right click, resizing and the window manager's close.
class TPimViewer::TEvents : public QObject {
public:
    explicit TEvents(TPimViewer* Viewer) : FViewer(Viewer) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        TPimViewer& V = *FViewer;
        // Once BeforeDestruction has started, every event passes through untouched, so no handler
        // runs on a viewer that is being torn down.
        if (V.FDestroying) return false;
        switch (Event->type()) {
        case QEvent::KeyPress: {
            auto* W = qobject_cast<QWidget*>(Watched);
            // The filter is also installed on the application, so it sees keys of every widget,
            // including those of other viewers. Only keys of widgets inside this viewer's window
            // are handled.
            if (!W || W->window() != V.FWindow.get()) return false;
            // A key typed into the zoom list belongs to it.
            if (W == V.FZoomValues || qobject_cast<QMenuBar*>(W)) return false;
            auto* K = static_cast<QKeyEvent*>(Event);
            bool Used = false;
            CallEventHandler(&V, [&] { Used = V.FormKeyDown(K->key(), K->modifiers()); });
            // Returning true consumes the key; keys that FormKeyDown does not handle return false
            // and reach the focused widget.
            return Used;
        }
        case QEvent::MouseButtonDblClick:
            // A double click on the toolbar switches between whole page and 100 %. A double click
            // on the page label opens the go-to-page prompt.
            if (Watched == V.FToolBar) {
                V.Call(&TPimViewer::ToolBarDblClick);
                return true;
            }
            if (Watched == V.FPageNum) {
                V.Call(&TPimViewer::GotoPageClick);
                return true;
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* M = static_cast<QMouseEvent*>(Event);
            const int X = int(M->position().x());
            // A right click on the print button prints the whole document at once, with no dialog.
            // Consuming the press keeps the button from reacting to it.
            if (Watched == V.Fsendprinter && Event->type() == QEvent::MouseButtonPress &&
                M->button() == Qt::RightButton) {
                V.Call(&TPimViewer::PrintAtOnce);
                return true;
            }
            // Only the divider's drag is handled here. Mouse events of any other widget go on
            // unchanged.
            if (Watched != V.FDivider) return false;
            CallEventHandler(&V, [&] {
                if (Event->type() == QEvent::MouseButtonPress)
                    V.DividerMouseDown(X);
                else if (Event->type() == QEvent::MouseMove)
                    V.DividerMouseMove(X);
                else
                    V.DividerMouseUp(X);
            });
            return true;
        }
        case QEvent::Resize:
            // Returns false, so the area still gets its own resize after the previews are laid out
            // again.
            if (Watched == V.FArea) CallEventHandler(&V, [&] { V.LayoutPreviews(); });
            return false;
        case QEvent::Close:
            if (Watched != V.FWindow.get()) return false;
            // A print run goes no further than its window, modal or not; a modal viewer closes once
            // the run has let go of it, when its modal loop sees the close.
            V.StopPrintRun();
            // For a modal viewer the close goes on to Qt and ends the modal loop; a modeless one
            // ignores it here and goes through Close, where DoClose decides whether to free, hide
            // or wait.
            if (V.Modal()) return false;
            Event->ignore();
            CallEventHandler(&V, [&] { V.Close(); });
            return true;
        default:
            return false;
        }
    }

private:
    TPimViewer* FViewer;
};

// FormCreate uses the window, the previews and the controls, so BuildWindow must run first.
TPimViewer::TPimViewer(TComponent* AOwner) : TCustomForm(AOwner) {
    BuildWindow();
    FormCreate();
}

TPimViewer::~TPimViewer() {
    // Resetting the main window deletes every Qt widget that has it as an ancestor.
    FWindow.reset();
}

void TPimViewer::BeforeDestruction() {
    // The previews and the meter go first, with their Qt parts, while the window still stands; no
    // event may reach them on the way.
    FDestroying = true;
    // The application-wide filter goes first, because otherwise a key or close event of any window
    // could still call into this viewer.
    if (qApp && FEvents) qApp->removeEventFilter(FEvents.get());
    Detach();
    TCustomForm::BeforeDestruction();
    // These pointers are cleared so that nothing afterwards, StopPrintRun included, reaches the
    // previews or the meter through them.
    FLeftPreview = FRightPreview = FCurrentPreview = nullptr;
    FLoadMeter = nullptr;
}

QWidget* TPimViewer::Widget() const {
    return FWindow.get();
}

// Toolbar buttons have no layout: each is placed by hand at X, 6 pixels from the top and 25 pixels
// high, which matches the toolbar's fixed 37-pixel height.
QToolButton* TPimViewer::SpeedButton(const char* Name, int X, int Width, const QString& Hint) {
    auto* B = new QToolButton(FToolBar);
    B->setObjectName(QString::fromLatin1(Name));
    B->setGeometry(X, 6, Width, 25);
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    return B;
}

// With a null Handler the action is left unconnected, so the caller can connect it itself, as Exit
// does.
QAction* TPimViewer::Item(QMenu* Menu, const char* Name, const QString& Caption,
                          void (TPimViewer::*Handler)()) {
    QAction* A = Menu->addAction(Caption);
    A->setObjectName(QString::fromLatin1(Name));
    if (Handler) QObject::connect(A, &QAction::triggered, [this, Handler] { Call(Handler); });
    return A;
}

void TPimViewer::Call(void (TPimViewer::*Handler)()) {
    // Every menu, button and filter action enters the viewer through here, so each one goes
    // through CallEventHandler with this viewer.
    CallEventHandler(this, [this, Handler] { (this->*Handler)(); });
}

void TPimViewer::BuildWindow() {
    FWindow = std::make_unique<QMainWindow>();
    FEvents = std::make_unique<TEvents>(this);
    QMainWindow* W = FWindow.get();
    W->setObjectName(QStringLiteral("PimViewer"));
    // The 37 is the toolbar's fixed height, added on top of the client height.
    W->resize(752, 486 + 37);
    QFont Font(QStringLiteral("Arial"));
    Font.setPixelSize(13);
    W->setFont(Font);

    // Menus
    FMainMenu1 = new QMenuBar(W);
    FMainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    W->setMenuBar(FMainMenu1);
    FFile1 = FMainMenu1->addMenu(LoadStr(SMenuFile));
    FFile1->setObjectName(QStringLiteral("File1"));
    FFile1->menuAction()->setObjectName(QStringLiteral("File1"));
    FOpen1 = Item(FFile1, "Open1", LoadStr(SMenuOpen), &TPimViewer::OpenClick);
    Item(FFile1, "Close1", LoadStr(SMenuClose), &TPimViewer::CloseDocumentClick);
    FFile1->addSeparator();
    FSave1 = Item(FFile1, "Save1", LoadStr(SMenuSave), &TPimViewer::SaveClick);
    FFile1->addSeparator();
    Item(FFile1, "PrintSetup1", LoadStr(SMenuPrinterSetup), &TPimViewer::PrinterSetupClick);
    FPrint1 = Item(FFile1, "Print1", LoadStr(SMenuPrint), &TPimViewer::PrintClick);
    FFile1->addSeparator();
    QAction* Exit = Item(FFile1, "mitemExit", LoadStr(SMenuExit), nullptr);
    // Exit only asks to close; DoClose then decides whether the window is freed, hidden or kept
    // open until a print run ends.
    QObject::connect(Exit, &QAction::triggered, [this] { Call(&TPimViewer::Close); });
    QMenu* Options = FMainMenu1->addMenu(LoadStr(SMenuOptions));
    Options->setObjectName(QStringLiteral("Options1"));
    FSynchronized = Item(Options, "Synchronized", LoadStr(SMenuSynchronize), &TPimViewer::SynchronizedClick);
    FSynchronized->setCheckable(true);
    FViewToolbar = Item(Options, "ViewToolbar", LoadStr(SMenuToolbar), &TPimViewer::ViewToolbarClick);
    FViewToolbar->setCheckable(true);
    // The toolbar starts visible, matching the checked state that ViewToolbarClick reads.
    FViewToolbar->setChecked(true);
    FTwoPages = Item(Options, "TwoPages", LoadStr(SMenuTwoPage), &TPimViewer::TwoPagesClick);
    FTwoPages->setCheckable(true);
    QMenu* Navigate = FMainMenu1->addMenu(LoadStr(SMenuNavigate));
    Navigate->setObjectName(QStringLiteral("Navigate1"));
    Item(Navigate, "Next1", LoadStr(SNextPage), &TPimViewer::NextPageClick);
    Item(Navigate, "Back1", LoadStr(SPreviousPage), &TPimViewer::PriorPageClick);
    Item(Navigate, "FirstPage1", LoadStr(SFirstPage), &TPimViewer::FirstPageClick);
    Item(Navigate, "LastPage1", LoadStr(SLastPage), &TPimViewer::LastPageClick);
    Item(Navigate, "GotoPage1", LoadStr(SJumpToPage), &TPimViewer::GotoPageClick);
    QMenu* Help = FMainMenu1->addMenu(QStringLiteral("Help"));
    Help->setObjectName(QStringLiteral("Help1"));
    Item(Help, "KeyboardHelp1", QStringLiteral("Keyboard Help"), &TPimViewer::KeyboardHelpClick);

    // Toolbar
    auto* Central = new QWidget(W);
    Central->setObjectName(QStringLiteral("Client"));
    auto* Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    FToolBar = new QWidget(Central);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FToolBar->setFixedHeight(37);
    FToolBar->installEventFilter(FEvents.get());
    Layout->addWidget(FToolBar);
    const QStyle* Style = W->style();
    FbtnOpen = SpeedButton("btnOpen", 2, 25, QStringLiteral("Open Report"));
    FbtnOpen->setIcon(ThemeIcon("document-open", Style->standardIcon(QStyle::SP_DialogOpenButton)));
    FbtnSave = SpeedButton("btnSave", 28, 25, QStringLiteral("Save Report"));
    FbtnSave->setIcon(ThemeIcon("document-save", Style->standardIcon(QStyle::SP_DialogSaveButton)));
    Fsendprinter = SpeedButton("sendprinter", 54, 25, LoadStr(SHintPrint));
    Fsendprinter->setIcon(ThemeIcon("document-print", DrawnPrinterIcon()));
    Fsendprinter->installEventFilter(FEvents.get());
    QToolButton* Close = SpeedButton("btnClose", 80, 70, LoadStr(SHintClose));
    Close->setText(LoadStr(SViewerClose));
    QFont Bold = Close->font();
    Bold.setBold(true);
    Close->setFont(Bold);
    FZoomValues = new QComboBox(FToolBar);
    FZoomValues->setObjectName(QStringLiteral("ZoomValues"));
    FZoomValues->setGeometry(156, 6, 96, 25);
    FZoomValues->setMaxVisibleItems(15);
    // ZoomValuesChange casts the selected row to TPimZoom and SelectPreview selects a row from a
    // preview's TPimZoom, so the order of these rows must follow that enumeration.
    FZoomValues->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                           QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"),
                           QStringLiteral("10%"), QStringLiteral("Page Width"), QStringLiteral("Page Height"),
                           QStringLiteral("Whole Page")});
    FZoomValues->setCurrentIndex(az100);
    FZoomValues->setToolTip(LoadStr(SHintZoom));
    QToolButton* First = SpeedButton("firstpage", 256, 25, LoadStr(SFirstPage));
    First->setIcon(ThemeIcon("go-first", Style->standardIcon(QStyle::SP_MediaSkipBackward)));
    QToolButton* Previous = SpeedButton("PreviousPage", 282, 25, LoadStr(SPreviousPage));
    Previous->setIcon(ThemeIcon("go-previous", Style->standardIcon(QStyle::SP_ArrowLeft)));
    FPageNum = new QLabel(FToolBar);
    FPageNum->setObjectName(QStringLiteral("PageNum"));
    FPageNum->setGeometry(310, 8, 94, 21);
    FPageNum->setAlignment(Qt::AlignCenter);
    QFont Small = FPageNum->font();
    Small.setPixelSize(12);
    FPageNum->setFont(Small);
    FPageNum->setToolTip(LoadStr(SHintJump));
    FPageNum->installEventFilter(FEvents.get());
    QToolButton* Next = SpeedButton("NextPage", 408, 25, LoadStr(SNextPage));
    Next->setIcon(ThemeIcon("go-next", Style->standardIcon(QStyle::SP_ArrowRight)));
    QToolButton* Last = SpeedButton("LastPage", 434, 25, LoadStr(SLastPage));
    Last->setIcon(ThemeIcon("go-last", Style->standardIcon(QStyle::SP_MediaSkipForward)));
    // The meter is a component of the viewer, and its widget is moved into the toolbar. Bounds are
    // set on both sides, so the component and the widget agree.
    FLoadMeter = new TPimMeter(this);
    FLoadMeter->SetName(QStringLiteral("LoadMeter"));
    FLoadMeter->SetMeterColor(clYellow);
    FLoadMeter->SetBackGroundColor(clWhite);
    FLoadMeter->SetMin(0);
    FLoadMeter->SetMax(100);
    FLoadMeter->SetShowText(true);
    if (QWidget* M = FLoadMeter->Widget()) {
        M->setParent(FToolBar);
        M->setObjectName(QStringLiteral("LoadMeter"));
    }
    FLoadMeter->SetBounds(472, 6, 97, 25);
    if (QWidget* M = FLoadMeter->Widget()) M->setGeometry(472, 6, 97, 25);
    FStop = SpeedButton("Stop", 580, 25, LoadStr(SHintAbort));
    FStop->setIcon(ThemeIcon("process-stop", Style->standardIcon(QStyle::SP_BrowserStop)));
    // Enabled only while a document is being generated; SetGenerating switches it.
    FStop->setEnabled(false);

    QObject::connect(FbtnOpen, &QToolButton::clicked, [this] { Call(&TPimViewer::OpenClick); });
    QObject::connect(FbtnSave, &QToolButton::clicked, [this] { Call(&TPimViewer::SaveClick); });
    QObject::connect(Fsendprinter, &QToolButton::clicked, [this] { Call(&TPimViewer::PrintClick); });
    QObject::connect(Close, &QToolButton::clicked, [this] { Call(&TPimViewer::Close); });
    // activated fires only when the user chooses a row, so setCurrentIndex in SelectPreview does
    // not apply a zoom. SetZoom calls ZoomValuesChange itself.
    QObject::connect(FZoomValues, &QComboBox::activated, [this] { Call(&TPimViewer::ZoomValuesChange); });
    QObject::connect(First, &QToolButton::clicked, [this] { Call(&TPimViewer::FirstPageClick); });
    QObject::connect(Previous, &QToolButton::clicked, [this] { Call(&TPimViewer::PriorPageClick); });
    QObject::connect(Next, &QToolButton::clicked, [this] { Call(&TPimViewer::NextPageClick); });
    QObject::connect(Last, &QToolButton::clicked, [this] { Call(&TPimViewer::LastPageClick); });
    QObject::connect(FStop, &QToolButton::clicked, [this] { Call(&TPimViewer::StopClick); });

    // Previews, divider and the line shown while the divider is dragged
    FArea = new QWidget(Central);
    FArea->setObjectName(QStringLiteral("PreviewArea"));
    FArea->installEventFilter(FEvents.get());
    // The stretch factor 1 gives the preview area all the height the toolbar leaves.
    Layout->addWidget(FArea, 1);
    W->setCentralWidget(Central);
    // Each preview is a component of the viewer. Its scroll area is moved into the preview area,
    // and the preview's click and scroll events are routed back to the viewer.
    auto MakePreview = [this](const char* Name) {
        auto* P = new TPimPreview(this);
        P->SetName(QString::fromLatin1(Name));
        if (QWidget* PW = P->Widget()) {
            PW->setParent(FArea);
            PW->setObjectName(QString::fromLatin1(Name));
            PW->installEventFilter(FEvents.get());
        }
        // A line scroll moves 24 units, the same for both previews, so synchronized scrolling
        // stays in step.
        P->HorzScrollBar().Increment = 24;
        P->VertScrollBar().Increment = 24;
        P->OnClick = [this, P](TComponent*) { SelectPreview(P); };
        P->OnHorzScroll = [this, P](TComponent*) { PreviewScrolled(P); };
        P->OnVertScroll = [this, P](TComponent*) { PreviewScrolled(P); };
        return P;
    };
    FLeftPreview = MakePreview("LeftPreview");
    FRightPreview = MakePreview("RightPreview");
    // The right preview stays hidden until Two Pages is checked. The divider stays hidden too.
    FRightPreview->SetVisible(false);
    FDivider = new QFrame(FArea);
    FDivider->setObjectName(QStringLiteral("Divider"));
    FDivider->setCursor(Qt::SplitHCursor);
    FDivider->setFrameShape(QFrame::VLine);
    FDivider->installEventFilter(FEvents.get());
    FDivider->hide();
    // A 1-pixel black line that follows the mouse while the divider is dragged; the previews are
    // resized only when the button is released.
    FCursorPosition = new QFrame(FArea);
    FCursorPosition->setObjectName(QStringLiteral("CursorPosition"));
    FCursorPosition->setAutoFillBackground(true);
    QPalette Black = FCursorPosition->palette();
    Black.setColor(QPalette::Window, Qt::black);
    FCursorPosition->setPalette(Black);
    FCursorPosition->hide();
    W->installEventFilter(FEvents.get());
    // The filter on the window catches its close; the one on the application catches keys of any
    // widget in the window.
    if (qApp) qApp->installEventFilter(FEvents.get());
}

void TPimViewer::FormCreate() {
    FGenerating = false;
    FShowFirst = true;
    // The window takes 90 % of the screen's height, with a width of 3/4 of that, capped at 90 % of
    // the screen's width, 5 % from the top left. On 1920×1080 that gives 729×972 at (96, 54).
    const int ScreenW = Screen()->Width();
    const int ScreenH = Screen()->Height();
    const int H = ScreenH * 9 / 10;
    const int Wd = std::min(H * 3 / 4, ScreenW * 9 / 10);
    SetBounds(ScreenW / 20, ScreenH / 20, Wd, H);
    FWindow->setGeometry(ScreenW / 20, ScreenH / 20, Wd, H);
    SetCaption(LoadStr(SViewerCaption));
    FWindow->setWindowTitle(Caption());
    // The left preview becomes current before the first layout, so the page label, the frame and
    // the zoom list reflect it from the start.
    SelectPreview(FLeftPreview);
    FInitialDir = PimViewerDir;
    LayoutPreviews();
    if (PimViewEvent) PimViewEvent(this);
}

void TPimViewer::SetVisible(bool Value) {
    // The maximized state goes to the Qt window before it is shown, so it opens maximized instead
    // of growing after it appears.
    if (Value && WindowState() == wsMaximized) FWindow->setWindowState(Qt::WindowMaximized);
    TCustomForm::SetVisible(Value);
}

void TPimViewer::LayoutPreviews() {
    // Nothing is laid out while the divider is being dragged; DividerMouseUp lays out again once
    // it is released.
    if (!FArea || FMouseIsDown) return;
    const int W = FArea->width();
    const int H = FArea->height();
    const bool Two = FTwoPages->isChecked();
    int LeftWidth = W;
    if (Two) {
        // The right width is clamped to 0 .. W-4, and a 4-pixel divider sits on its left. With W
        // 800 and FRightWidth 400, the right preview starts at 400, the divider at 396, and the
        // left preview is 396 wide.
        const int RW = std::clamp(FRightWidth, 0, std::max(0, W - 4));
        FRightPreview->SetBounds(W - RW, 0, RW, H);
        if (QWidget* RW2 = FRightPreview->Widget()) RW2->setGeometry(W - RW, 0, RW, H);
        FDivider->setGeometry(W - RW - 4, 0, 4, H);
        LeftWidth = W - RW - 4;
    }
    // Both the preview component and its scroll area get the same rectangle, so the preview's
    // client size follows the widget.
    FLeftPreview->SetBounds(0, 0, LeftWidth, H);
    if (QWidget* LW = FLeftPreview->Widget()) LW->setGeometry(0, 0, LeftWidth, H);
}

TPimPreview* TPimViewer::OtherPreview() const {
    return FCurrentPreview == FLeftPreview ? FRightPreview : FLeftPreview;
}

// A box frame marks the current preview. The page label and the zoom list then switch to that
// preview's values.
void TPimViewer::SelectPreview(TPimPreview* Preview) {
    FCurrentPreview = Preview;
    for (TPimPreview* P : {FLeftPreview, FRightPreview})
        if (auto* Frame = qobject_cast<QFrame*>(P->Widget()))
            Frame->setFrameShape(P == Preview ? QFrame::Box : QFrame::NoFrame);
    UpdatePage();
    FZoomValues->setCurrentIndex(Preview->PimZoom());
}

double TPimViewer::GetLoadPercent() const {
    return FCurrentPreview ? FCurrentPreview->LoadPercent() : 0;
}

void TPimViewer::UpdatePage() {
    if (!FCurrentPreview) return;
    // The percentage is rounded, so 99.5 % already shows as 100.
    FLoadMeter->SetProgress(int(Round(GetLoadPercent())));
    // Without a document no page is shown: page 0 of 0.
    const int Count = FCurrentPreview->PageCount();
    FPageNum->setText(LoadStr(SPage) + u' ' + QString::number(Count > 0 ? FCurrentPreview->Page() : 0) +
                      u'/' + QString::number(Count));
    UpdateControls();
    // The first page is repainted once, when a second page exists or loading is complete.
    // SetPimFile sets FShowFirst again for the next document.
    if (FShowFirst && (FCurrentPreview->PageCount() > 1 || FLoadMeter->Progress() == 100)) {
        FShowFirst = false;
        FCurrentPreview->Invalidate();
    }
    const QString Description = FCurrentPreview->Description();
    SetCaption(Description.isEmpty() ? LoadStr(SViewerCaption) : Description);
    FWindow->setWindowTitle(Caption());
    // The rest only runs while a document is being generated.
    if (!FGenerating) return;
    const bool Updating = FUpdatingPage;
    FUpdatingPage = true;
    // FUpdatingPage is restored by the destructor, even when an exception is thrown. It keeps the
    // SetGenerating(false) below from calling UpdatePage again.
    struct TRestore {
        bool& Flag;
        bool Value;
        ~TRestore() { Flag = Value; }
    } Restore{FUpdatingPage, Updating};
    // Generation is over when the document being recorded is complete, whatever the current
    // preview shows. The rounded percentage is no sign of that: it reads 100 from 99.5 % on, while
    // the last records still go into the document.
    std::shared_ptr<TPimPimFile> Shown = FRecording.lock();
    // FRecording is a weak reference. Once nobody holds the recorded document, the current
    // preview's document decides instead.
    if (!Shown) Shown = FCurrentPreview->PimFile();
    if (Shown && !Shown->Running()) SetGenerating(false);
}

// FGenerating, the Stop button and the vmGenerating bit are always switched together.
void TPimViewer::SetGenerating(bool Value) {
    FGenerating = Value;
    FStop->setEnabled(Value);
    if (Value)
        FViewerMode |= vmGenerating;
    else
        FViewerMode &= uint8_t(~vmGenerating);
    UpdateControls();
    // A job that stops generating leaves the final page count and progress to show.
    if (!Value && !FUpdatingPage) UpdatePage();
}

// The meter starts at 0, the document is watched through a weak reference, and the printer setup
// of the document is copied into the preview before the preview takes the document.
void TPimViewer::SetPimFile(std::shared_ptr<TPimPimFile> Value) {
    FLoadMeter->SetProgress(0);
    FRecording = Value;
    SetGenerating(true);
    FShowFirst = true;
    if (Value) FCurrentPreview->SetPimPrinterSetup(Value->PimPrinterSetup());
    FCurrentPreview->LoadFromPimFile(std::move(Value));
}

void TPimViewer::UpdateControls() {
    // Idle means no generating and no printing bit is set.
    const bool Idle = FViewerMode == 0;
    FFile1->setEnabled(Idle);
    FFile1->menuAction()->setEnabled(Idle);
    // Everything that replaces or saves the document follows the File menu; saving and printing
    // need a document to work on.
    const bool Shown = FCurrentPreview && FCurrentPreview->PimFile();
    FbtnOpen->setEnabled(Idle);
    FbtnSave->setEnabled(Idle && Shown);
    // These follow only whether a document is shown; while a mode bit is set, the disabled File
    // menu already blocks the menu items.
    FSave1->setEnabled(Shown);
    FPrint1->setEnabled(Shown);
    Fsendprinter->setEnabled(Shown);
    // The toolbar is disabled only while printing.
    FToolBar->setEnabled(!(FViewerMode & vmPrinting));
}

void TPimViewer::SetZoom(TPimZoom Zoom) {
    // setCurrentIndex does not emit activated, so the zoom is applied by an explicit call.
    FZoomValues->setCurrentIndex(Zoom);
    ZoomValuesChange();
}

void TPimViewer::ZoomValuesChange() {
    const int Row = FZoomValues->currentIndex();
    // The row is -1 when the list has no selection, and then no zoom is applied.
    if (Row < 0) return;
    const auto Zoom = TPimZoom(Row);
    FCurrentPreview->SetPimZoom(Zoom);
    // When synchronized, the other preview takes the same zoom mode, even while it is hidden.
    if (FSynchronized->isChecked()) OtherPreview()->SetPimZoom(Zoom);
}

void TPimViewer::ToolBarDblClick() {
    SetZoom(FZoomValues->currentIndex() == azPage ? az100 : azPage);
}

void TPimViewer::SynchronizedClick() {
    // Only the percent is copied, not the zoom mode. Unchecking the option changes nothing.
    if (FSynchronized->isChecked()) OtherPreview()->SetZoom(FCurrentPreview->Zoom());
}

void TPimViewer::PreviewScrolled(TPimPreview* Sender) {
    // ScrollTo raises no scroll events, so the preview that follows does not echo back to the
    // preview that moved.
    if (!FSynchronized->isChecked() || !FTwoPages->isChecked()) return;
    TPimPreview* Other = Sender == FLeftPreview ? FRightPreview : FLeftPreview;
    Other->ScrollTo(Sender->HorzScrollBar().Position, Sender->VertScrollBar().Position);
}

void TPimViewer::TwoPagesClick() {
    const bool Two = FTwoPages->isChecked();
    // The right preview shares the left one's document when it has none of its own, because the
    // shared_ptr is simply handed over.
    if (Two && !FRightPreview->PimFile()) FRightPreview->LoadFromPimFile(FLeftPreview->PimFile());
    if (!Two && FCurrentPreview == FRightPreview) SelectPreview(FLeftPreview);
    // Each switch starts from an even split: the right preview gets half the window's width.
    FRightWidth = FWindow->width() / 2;
    FRightPreview->SetVisible(Two);
    if (QWidget* RW = FRightPreview->Widget()) RW->setVisible(Two);
    FDivider->setVisible(Two);
    LayoutPreviews();
}

void TPimViewer::ViewToolbarClick() {
    FToolBar->setVisible(FViewToolbar->isChecked());
}

void TPimViewer::DividerMouseDown(int X) {
    // X is relative to the divider, so the line starts exactly where the divider was grabbed.
    FCursorPosition->setGeometry(FDivider->x() + X, 0, 1, FArea->height());
    FCursorPosition->show();
    FCursorPosition->raise();
    FMouseIsDown = true;
}

void TPimViewer::DividerMouseMove(int X) {
    if (!FMouseIsDown) return;
    // The line stays at least 20 pixels from the left and 24 from the right. In an area 800 wide,
    // a drag to 790 stops at 776.
    const int Pos = std::max(20, std::min(FDivider->x() + X, FArea->width() - 24));
    FCursorPosition->move(Pos, 0);
}

void TPimViewer::DividerMouseUp(int) {
    if (!FMouseIsDown) return;
    FMouseIsDown = false;
    // The new right width is measured from the line. The layout then runs again, because
    // FMouseIsDown is now false, and the zoom is applied again so a fit zoom fits the new size.
    FRightWidth = FArea->width() - FCursorPosition->x();
    FCursorPosition->hide();
    LayoutPreviews();
    ZoomValuesChange();
}

void TPimViewer::FirstPageClick() {
    // Each page move refreshes the page label, the meter and the caption through UpdatePage.
    FCurrentPreview->FirstPage();
    UpdatePage();
}

void TPimViewer::PriorPageClick() {
    FCurrentPreview->PriorPage();
    UpdatePage();
}

void TPimViewer::NextPageClick() {
    FCurrentPreview->NextPage();
    UpdatePage();
}

void TPimViewer::LastPageClick() {
    FCurrentPreview->LastPage();
    UpdatePage();
}

void TPimViewer::GotoPageClick() {
    TPimGotoPage Prompt(nullptr);
    Prompt.SetCaption(LoadStr(SPageMovement));
    Prompt.Label1()->setText(LoadStr(SGotoPage));
    Prompt.Button1()->setText(LoadStr(SGo));
    Prompt.Button2()->setText(LoadStr(SGotoCancel));
    if (Prompt.ShowModal() != mrOk) return;
    int Page = 0;
    // A text that PimGotoPageTarget does not accept for this page count leaves the page as it is.
    if (!PimGotoPageTarget(Prompt.PageNum()->text(), FCurrentPreview->PageCount(), Page)) return;
    FCurrentPreview->SetPage(Page);
    UpdatePage();
}

bool TPimViewer::FormKeyDown(int Key, Qt::KeyboardModifiers Shift) {
    const bool Ctrl = Shift & Qt::ControlModifier;
    const bool Plain = (Shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == 0;
    TPimPreview* P = FCurrentPreview;
    // The scroll request goes into the low word and the position into the high word, each cut to
    // 16 bits, which is the layout WndProc reads.
    auto Scroll = [P](uint32_t Msg, int Code, int Position = 0) {
        SendMessage(P, Msg, WPARAM(uint16_t(Code)) | (WPARAM(uint16_t(Position)) << 16));
    };
    switch (Key) {
    case Qt::Key_PageUp:
        Ctrl ? P->FirstPage() : P->PriorPage();
        UpdatePage();
        return true;
    case Qt::Key_PageDown:
        Ctrl ? P->LastPage() : P->NextPage();
        UpdatePage();
        return true;
    case Qt::Key_Up:
        Scroll(WM_VSCROLL, Ctrl ? SB_PAGEUP : SB_LINEUP);
        return true;
    case Qt::Key_Down:
        Scroll(WM_VSCROLL, Ctrl ? SB_PAGEDOWN : SB_LINEDOWN);
        return true;
    case Qt::Key_Left:
        Scroll(WM_HSCROLL, Ctrl ? SB_PAGELEFT : SB_LINELEFT);
        return true;
    case Qt::Key_Right:
        Scroll(WM_HSCROLL, Ctrl ? SB_PAGERIGHT : SB_LINERIGHT);
        return true;
    case Qt::Key_Home:
        // Home and End with any modifier are not handled and go on to the focused widget.
        if (!Plain) return false;
        // Thumb position 0 is the left edge of the page.
        Scroll(WM_HSCROLL, SB_THUMBPOSITION, 0);
        return true;
    case Qt::Key_End:
        if (!Plain) return false;
        // The right edge of this page at this zoom; a fixed far position would stop short of a
        // wide page.
        Scroll(WM_HSCROLL, SB_RIGHT);
        return true;
    default:
        return false;
    }
}

void TPimViewer::KeyboardHelpClick() {
    static const char* const Lines[] = {
        "Keyboard Navigation in the PIM Previewer",
        "",
        "UP - scroll current page up one line",
        "CTRL-UP - scroll current page up one screenful within the page",
        "DOWN - scroll current page down one line",
        "CTRL-DOWN - scroll current page down one screenful within the page",
        "PGUP - move to previous page",
        "CTRL-PGUP - move to first page",
        "PGDN - move to next page",
        "CTRL-PGDN - move to last page",
        "RIGHT - incremental movement right",
        "CTRL-RIGHT - move one screenful to the right",
        "LEFT - incremental movement left",
        "CTRL-LEFT - move one screenful to the left",
        "HOME - move screen to left edge of page",
        "END - move screen to right edge of page",
    };
    QString Text;
    for (const char* Line : Lines)
        Text += QString::fromLatin1(Line) + u'\n';
    ShowMessage(Text);
}

void TPimViewer::OpenClick() {
    // The document being recorded or printed may not be replaced.
    if (FViewerMode != 0) return;
    TFileRequest Request;
    // The dialog starts on the default name "PimFile.pim" in the folder taken from PimViewerDir.
    Request.Filter = QString::fromLatin1(SOpenFilter);
    Request.DefaultExt = QStringLiteral("Pim");
    Request.FileName = QString::fromLatin1(SDefaultFileName);
    Request.InitialDir = FInitialDir;
    if (!DialogService()->ExecuteFileDialog(Request)) return;
    // The other preview keeps a document the two shared; a file that fails to load leaves this
    // preview's own in place.
    FCurrentPreview->LoadFromFile(Request.FileName);
    UpdatePage();
}

void TPimViewer::CloseDocumentClick() {
    if (FViewerMode != 0) return;
    // With shared_ptr the document goes when its last preview lets go of it.
    FCurrentPreview->Filer()->SetPimFile(nullptr);
    FCurrentPreview->Invalidate();
    UpdatePage();
}

void TPimViewer::SaveClick() {
    if (FViewerMode != 0) return;
    // Does nothing without a document.
    const std::shared_ptr<TPimPimFile> Doc = FCurrentPreview->PimFile();
    if (!Doc) return;
    TFileRequest Request;
    Request.Save = true;
    // The document's own file, in its own folder, when it has one.
    Request.FileName = Doc->FileName().isEmpty() ? QString::fromLatin1(SDefaultFileName) : Doc->FileName();
    Request.InitialDir = Doc->FileName().isEmpty() ? FInitialDir : QFileInfo(Doc->FileName()).absolutePath();
    Request.Filter = PimBuildExportFilter();
    Request.OnTypeChange = [](TFileRequest& R) {
        R.FileName = PimTypeChangeFileName(R.FileName, R.FilterIndex);
    };
    // A document file always ends in .pim, so the file written may not be the one the dialog
    // checked: the question is asked here, about the file that will be written.
    Request.OverwritePrompt = false;
    if (!DialogService()->ExecuteFileDialog(Request)) return;
    // Index 1 or below saves the native format. A higher index uses the export filter at index -
    // 2; if no filter is registered there, nothing is saved.
    TPimExportFilter* Filter = Request.FilterIndex <= 1 ? nullptr : ExportFilterAt(Request.FilterIndex - 2);
    if (Request.FilterIndex > 1 && !Filter) return;
    const QString Target =
        Filter ? Request.FileName : WithExtension(Request.FileName, QStringLiteral(".pim"));
    if (!PimConfirmReplace(Target)) return;
    if (!Filter) {
        FCurrentPreview->SaveToFile(Target);
        // The document takes the saved name, so the next save offers that file and its folder. An
        // export leaves the document's name unchanged.
        Doc->SetFileName(Target);
        return;
    }
    PimExportDocument(*Doc, *Filter, Target, FCurrentPreview->Page());
}

void TPimViewer::PrintClick() {
    TPimPreview* P = FCurrentPreview;
    if (!P->PimFile()) return;
    TPimPrinterSetup Copy;
    // A copy of the setup taken before the dialog: RunPrint is told to ignore printer settings
    // only when the dialog left the setup different from this copy.
    Copy.Assign(P->PimPrinterSetup());
    auto Dialog = std::make_unique<TPimPrintDestination>(Application());
    Dialog->SetViewer(this);
    Dialog->SetPreview(P);
    Dialog->SetPimPrinterSetup(P->PimPrinterSetup());
    auto Done = [this] {
        FViewerMode &= uint8_t(~vmPrinting);
        UpdateControls();
    };
    try {
        P->PimPrinterSetup()->SetDataReset();
        if (Dialog->ShowModal() == mrOk) {
            const int Start = Dialog->StartPage();
            const int End = Dialog->EndPage();
            // The dialog is freed before printing begins.
            Dialog.reset();
            RunPrint(Start, End, !P->PimPrinterSetup()->IsEqual(Copy));
        }
    } catch (...) {
        // Done runs on every way out, a cancelled dialog and a thrown error included, so the
        // printing bit never stays set.
        Done();
        throw;
    }
    Done();
}

void TPimViewer::PrintAtOnce() {
    // Start and end pages of 0 print the whole document, and the settings are not ignored.
    if (FCurrentPreview->PimFile()) RunPrint(0, 0, false);
}

void TPimViewer::RunPrint(int StartPage, int EndPage, bool IgnorePrinterSettings) {
    TPimPreview* P = FCurrentPreview;
    // The printing bit is set before the status window opens, so the toolbar and the File menu are
    // already locked during the run.
    FViewerMode |= vmPrinting;
    UpdateControls();
    auto Status = std::make_unique<TPimPreviewStatus>(Application());
    Status->SetPreview(P);
    auto Finish = [&] {
        Status.reset();
        FViewerMode &= uint8_t(~vmPrinting);
        UpdateControls();
        // A close asked for during the run waited for the print loop to let go of the window.
        if (FCloseAfterPrint) {
            FCloseAfterPrint = false;
            Close();
        }
    };
    // A print may go where the user did not choose, into a file of the printer's naming: the
    // status line says where the pages went.
    const int Printed = Printer().EndedJobs();
    try {
        // A modal viewer takes every click of the application but those of its own windows: the
        // status window's Abort must reach it.
        KeepInFront(Status->Widget(), FWindow.get());
        Status->Show();
        P->SetIgnorePrinterSettings(IgnorePrinterSettings);
        TPimPreviewStatus* S = Status.get();
        // The handler points to the status window; the preview clears PrintStatus at the end of
        // the run, so it does not outlive Status.
        P->SetPrintStatus([S](TPimPrinter* Printer) { S->UpdateStatus(Printer); });
        P->SendPagesToPrinter(StartPage, EndPage);
    } catch (...) {
        Finish();
        throw;
    }
    // The label is created once and reused, showing the place of the last job that ended.
    if (Printer().EndedJobs() != Printed && FWindow) {
        if (!FPrintedTo) {
            FPrintedTo = new QLabel(FWindow.get());
            FPrintedTo->setObjectName(QStringLiteral("PrintedTo"));
            FWindow->statusBar()->addWidget(FPrintedTo, 1);
        }
        FPrintedTo->setText(Printer().LastJobPlace());
    }
    Finish();
}

void TPimViewer::PrinterSetupClick() {
    // The setup is reset before the printer dialog and reads its data back after it closes, so it
    // follows whatever the dialog left.
    TPimPrinterSetup* Setup = FCurrentPreview->PimPrinterSetup();
    Setup->SetDataReset();
    ExecutePrinterSetupDialog();
    Setup->GetData();
}

void TPimViewer::StopClick() {
    if (OnAbort) {
        // The routine goes before it runs, so that whatever it does, it runs once.
        auto Abort = std::move(OnAbort);
        OnAbort = nullptr;
        CallEventHandler(this, [&] { Abort(this); });
    }
    // Generation is marked over even when no abort routine was set.
    SetGenerating(false);
}

void TPimViewer::StopPrintRun() {
    // Either preview may be printing, whichever is current now.
    for (TPimPreview* P : {FLeftPreview, FRightPreview})
        if (TPimPrinter* Printer = P ? P->PimPrinter() : nullptr) Printer->SetStopPrinting(true);
}

void TPimViewer::DoClose(TCloseAction& Action) {
    if (FViewerMode & vmPrinting) {
        // The print loop still uses this window: stop it and close once it has returned.
        StopPrintRun();
        FCloseAfterPrint = true;
        // caNone keeps the window open. RunPrint's Finish calls Close again once the print loop
        // has let go of the window.
        Action = caNone;
        return;
    }
    // A document still being generated is stopped first, through the same path as the Stop button.
    if (FGenerating) StopClick();
    // Whoever showed a modal viewer frees it; only a modeless one frees itself.
    Action = Modal() ? caHide : caFree;
    TCustomForm::DoClose(Action);
    // Only when the viewer is freed is it detached and its window hidden at once.
    if (Action == caFree) {
        Detach();
        FWindow->hide();
    }
}

void PimInstallViewerFactory() {
    SetPimViewerFactory([](TComponent* Owner) -> TPimJobViewer* {
        // Without a GUI there is no window to show; the job keeps its document.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
        return new TPimViewer(Owner);
    });
}

namespace {
// The factory is registered during static initialization, before main runs and before any job can
// ask for a viewer.
[[maybe_unused]] const bool GViewerFactoryInstalled = (PimInstallViewerFactory(), true);
} // namespace

void PimFileView(const QString& FileName) {
    // The viewer lives only for this call. A modal viewer only hides when closed, so it is freed
    // here once ShowModal returns. If loading throws, it is freed without ever being shown.
    auto Viewer = std::make_unique<TPimViewer>(nullptr);
    Viewer->SetWindowState(wsMaximized);
    Viewer->CurrentPreview()->LoadFromFile(FileName);
    Viewer->UpdatePage();
    Viewer->ShowModal();
}
