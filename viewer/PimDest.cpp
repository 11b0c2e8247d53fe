/*
 * Builds and runs a modal dialog where the user picks the number of copies, collation and a page
 * range, then turns those entries into a checked TPimPrintChoice. The form owns a QDialog whose
 * widgets sit at fixed pixel positions. FormShow sets the localized captions and loads copies and
 * collation from the printer setup each time the form is shown. Range radio clicks go through
 * RangeClick, which enables or fills the page fields. Print parses the fields with
 * PimReadPrintChoice, writes copies and collation back to the printer setup, stores the pages in
 * FStartPage and FEndPage and sets mrOk; a parse error throws before any modal result is set.
 */
#include "viewer/PimDest.h"
#include "host/dialogs.h"
#include "host/exceptions.h"
#include "host/formatting.h"
#include "host/resstrings.h"
#include "host/widgets.h"
#include "output/PimSetup.h"
#include "output/PimUtil.h"
#include "viewer/PimPrev.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Turns the raw field texts into a choice, throwing EConvertError when copies fall below 1. With
// prAll the start and end pages keep the defaults that TPimPrintChoice gives them.
TPimPrintChoice PimReadPrintChoice(TPimPrintRange Range, const QString& CopiesText, bool Collate,
                                   const QString& StartText, const QString& EndText, int CurrentPage,
                                   int PageCount) {
    TPimPrintChoice Choice;
    Choice.Collate = Collate;
    Choice.Copies = StrToInt(PimRightTrim(CopiesText));
    if (Choice.Copies < 1)
        throw EConvertError(QStringLiteral("'%s' is not a valid number of copies"), {CopiesText});
    switch (Range) {
    case prAll:
        break;
    case prCurrentPage:
        Choice.StartPage = Choice.EndPage = CurrentPage;
        break;
    case prPages: {
        // An empty page field gives 0, which leaves that end of the range open. For example, Start
        // "3" with End "" gives 3..0, and the next check lets it through because it only compares
        // when both ends are positive.
        auto Page = [](const QString& Text) { return PimEmpty(Text) ? 0 : StrToInt(PimRightTrim(Text)); };
        Choice.StartPage = Page(StartText);
        Choice.EndPage = Page(EndText);
        // Start "5" with End "2" throws here. A PageCount of 0, as when there is no preview, skips
        // the past-the-end check below.
        if (Choice.StartPage > 0 && Choice.EndPage > 0 && Choice.StartPage > Choice.EndPage)
            throw EConvertError(QStringLiteral("The range from page %s to page %s is empty"),
                                {QString::number(Choice.StartPage), QString::number(Choice.EndPage)});
        // A range that begins past the last page would print nothing.
        if (PageCount > 0 && Choice.StartPage > PageCount)
            throw EConvertError(QStringLiteral("Page %s lies past the last page of the document, page %s"),
                                {QString::number(Choice.StartPage), QString::number(PageCount)});
        break;
    }
    }
    return Choice;
}

TPimPrintDestination::TPimPrintDestination(TComponent* AOwner)
    : TCustomForm(AOwner), FDialog(std::make_unique<QDialog>()) {
    // Staying on top is set both on the form style and as a Qt window flag on the dialog.
    SetFormStyle(fsStayOnTop);
    QDialog* D = FDialog.get();
    D->setObjectName(QStringLiteral("PimPrintDestination"));
    D->setFixedSize(323, 176);
    D->setWindowFlag(Qt::WindowStaysOnTopHint);
    SetBounds(0, 0, 323, 176);
    FbtnPrint = MakeFormWidget<QPushButton>(D, "btnPrint", 199, 40, 122, 34);
    FbtnPrint->setDefault(true);
    FbtnCancel = MakeFormWidget<QPushButton>(D, "btnCancel", 200, 84, 121, 32);
    Fprintersetup = MakeFormWidget<QPushButton>(D, "printersetup", 200, 126, 121, 33);
    Frangegroup = MakeFormWidget<QGroupBox>(D, "rangegroup", 5, 41, 185, 115);
    FlbFrom = MakeFormWidget<QLabel>(Frangegroup, "lbFrom", 24, 89, 33, 16);
    FlbTo = MakeFormWidget<QLabel>(Frangegroup, "lbTo", 103, 89, 36, 16);
    FlbFrom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FlbTo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FlbCopies = MakeFormWidget<QLabel>(D, "lbCopies", 12, 14, 47, 19);
    FlbCopies->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FrangeAll = MakeFormWidget<QRadioButton>(Frangegroup, "rangeAll", 16, 18, 150, 20);
    FrangeCurrent = MakeFormWidget<QRadioButton>(Frangegroup, "rangeCurrent", 16, 40, 150, 20);
    FrangePages = MakeFormWidget<QRadioButton>(Frangegroup, "rangePages", 16, 60, 150, 20);
    // All is selected by default, which matches the page fields being disabled below.
    FrangeAll->setChecked(true);
    FCollatedCopies = MakeFormWidget<QCheckBox>(D, "CollatedCopies", 112, 12, 80, 20);
    FStartRange = MakeFormWidget<QLineEdit>(Frangegroup, "StartRange", 60, 86, 37, 21);
    FEndRange = MakeFormWidget<QLineEdit>(Frangegroup, "EndRange", 142, 86, 37, 21);
    FStartRange->setEnabled(false);
    FEndRange->setEnabled(false);
    FCopies = MakeFormWidget<QLineEdit>(D, "Copies", 62, 12, 37, 21);

    // Print and printer setup run through CallEventHandler, while Cancel only sets the modal
    // result.
    QObject::connect(FbtnPrint, &QPushButton::clicked,
                     [this] { CallEventHandler(this, [this] { btnPrintClick(); }); });
    QObject::connect(FbtnCancel, &QPushButton::clicked, [this] { SetModalResult(mrCancel); });
    QObject::connect(Fprintersetup, &QPushButton::clicked,
                     [this] { CallEventHandler(this, [this] { printersetupClick(); }); });
    // The clicked signal fires only on user clicks and not on setChecked, so SetRange calls
    // RangeClick itself.
    for (QRadioButton* B : {FrangeAll, FrangeCurrent, FrangePages})
        QObject::connect(B, &QRadioButton::clicked, [this] { RangeClick(); });
}

TPimPrintDestination::~TPimPrintDestination() = default;

QWidget* TPimPrintDestination::Widget() const {
    return FDialog.get();
}

void TPimPrintDestination::DoShow() {
    FormShow();
    TCustomForm::DoShow();
}

// Runs on every show, before the base DoShow. It resets FStartPage and FEndPage to 0, so a
// cancelled dialog reports no page range.
void TPimPrintDestination::FormShow() {
    FrangeAll->setText(LoadStr(SAll));
    FrangePages->setText(LoadStr(SPages));
    FrangeCurrent->setText(LoadStr(SCurrentPage));
    FlbFrom->setText(LoadStr(SFrom));
    FlbTo->setText(LoadStr(STo));
    FbtnPrint->setText(LoadStr(SPrintButton));
    FbtnCancel->setText(LoadStr(SCancelButton));
    Fprintersetup->setText(LoadStr(SPrinterSetupButton));
    FlbCopies->setText(LoadStr(SCopies));
    FCollatedCopies->setText(LoadStr(SCollate));
    SetCaption(LoadStr(SReportDestination));
    FDialog->setWindowTitle(Caption());
    Frangegroup->setTitle(LoadStr(SRange));
    FStartRange->clear();
    FEndRange->clear();
    // Without a printer setup, the copies and collate widgets keep whatever they held before.
    if (FPimPrinterSetup) {
        FCopies->setText(QString::number(FPimPrinterSetup->Copies()));
        FCollatedCopies->setChecked(FPimPrinterSetup->CollatedCopies());
    }
    FStartPage = 0;
    FEndPage = 0;
}

// If more than one button were checked, Pages would win over Current Page, and All is the
// fallback.
TPimPrintRange TPimPrintDestination::Range() const {
    if (FrangePages->isChecked()) return prPages;
    if (FrangeCurrent->isChecked()) return prCurrentPage;
    return prAll;
}

void TPimPrintDestination::SetRange(TPimPrintRange Value) {
    QRadioButton* B = Value == prPages ? FrangePages : Value == prCurrentPage ? FrangeCurrent : FrangeAll;
    B->setChecked(true);
    RangeClick();
}

void TPimPrintDestination::RangeClick() {
    const bool Pages = FrangePages->isChecked();
    FStartRange->setEnabled(Pages);
    FEndRange->setEnabled(Pages);
    // With a preview, choosing Pages fills in the whole document, so a 12-page preview gives "1"
    // and "12". Without a preview, the fields are left empty, which means an open range.
    if (Pages && FPreview) {
        FStartRange->setText(QStringLiteral("1"));
        FEndRange->setText(QString::number(FPreview->PageCount()));
    } else {
        FStartRange->clear();
        FEndRange->clear();
    }
}

// The viewer and this form both drop their stay-on-top state while the setup dialog runs.
void TPimPrintDestination::printersetupClick() {
    // A window that stays on top would hide the printer-setup dialog.
    WithFormsNotOnTop({FViewer, this}, [] { ExecutePrinterSetupDialog(); });
}

void TPimPrintDestination::btnPrintClick() {
    // Without a preview, the current page and the page count are both 0. Current Page then yields
    // page 0, and the past-the-end check is skipped.
    const int Current = FPreview ? FPreview->Page() : 0;
    const TPimPrintChoice Choice =
        PimReadPrintChoice(Range(), FCopies->text(), FCollatedCopies->isChecked(), FStartRange->text(),
                           FEndRange->text(), Current, FPreview ? FPreview->PageCount() : 0);
    if (FPimPrinterSetup) {
        // Keeps what the printer-setup dialog changed.
        FPimPrinterSetup->GetData();
        // The two setters sit between GetData and SetData, so the new copies and collation replace
        // the values just read before they are written back.
        FPimPrinterSetup->SetCollatedCopies(Choice.Collate);
        FPimPrinterSetup->SetCopies(Choice.Copies);
        FPimPrinterSetup->SetData();
    }
    // Callers read these after mrOk. They are 0 for an open end, or for All when the choice
    // defaults are 0.
    FStartPage = Choice.StartPage;
    FEndPage = Choice.EndPage;
    SetModalResult(mrOk);
}
