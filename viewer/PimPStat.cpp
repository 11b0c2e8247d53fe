/*
 * A status window shown while a preview prints: the page being printed, the copy when more than
 * one is printed, and an Abort button. The constructor builds a fixed-size dialog that it owns;
 * the dialog owns its labels and button. The printer's status event calls UpdateStatus. Abort asks
 * the question, and PimApplyAbortAnswer turns the answer into the printer's stop and abort flags.
 */
#include "viewer/PimPStat.h"
#include "host/resstrings.h"
#include "output/PimFile.h"
#include "output/PimUtil.h"
#include "viewer/PimPrev.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

void PimApplyAbortAnswer(int Answer, TPimPrinter* Printer) {
    if (!Printer) return;
    // Any answer other than Yes or No, such as Cancel, leaves the printer as it is.
    if (Answer == IDYES) {
        Printer->SetStopPrinting(true);
        Printer->SetAbortPrinting(true);
    } else if (Answer == IDNO) {
        Printer->SetStopPrinting(true);
    }
}

TPimPreviewStatus::TPimPreviewStatus(TComponent* AOwner)
    : TCustomForm(AOwner), FDialog(std::make_unique<QDialog>()) {
    QDialog* D = FDialog.get();
    D->setObjectName(QStringLiteral("PimPreviewStatus"));
    D->setFixedSize(309, 130);
    SetBounds(0, 0, 309, 130);
    FLabel1 = new QLabel(D);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    FLabel1->setGeometry(8, 14, 290, 19);
    FAbortButton = new QPushButton(D);
    FAbortButton->setObjectName(QStringLiteral("AbortButton"));
    FAbortButton->setGeometry(184, 44, 89, 33);
    FAbortButton->setDefault(true);
    FlbPage = new QLabel(D);
    FlbPage->setObjectName(QStringLiteral("lbPage"));
    FlbPage->setGeometry(12, 54, 61, 19);
    FlbPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FPageNumber = new QLabel(QStringLiteral("1"), D);
    FPageNumber->setObjectName(QStringLiteral("PageNumber"));
    FPageNumber->setGeometry(78, 52, 81, 23);
    FPageNumber->setAlignment(Qt::AlignCenter);
    // Which copy is printing, for a run of more than one.
    FlbCopy = new QLabel(QStringLiteral("Copy:"), D);
    FlbCopy->setObjectName(QStringLiteral("lbCopy"));
    FlbCopy->setGeometry(12, 88, 61, 19);
    FlbCopy->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FCopyNumber = new QLabel(D);
    FCopyNumber->setObjectName(QStringLiteral("CopyNumber"));
    FCopyNumber->setGeometry(78, 86, 81, 23);
    FCopyNumber->setAlignment(Qt::AlignCenter);
    FlbCopy->hide();
    FCopyNumber->hide();
    // The click goes through CallEventHandler, so an exception reaches the application's handler
    // and not Qt's signal delivery.
    QObject::connect(FAbortButton, &QPushButton::clicked,
                     [this] { CallEventHandler(this, [this] { AbortButtonClick(); }); });
    // FormCreate
    FLabel1->setText(LoadStr(SPrintingWait));
    FAbortButton->setText(LoadStr(SAbort));
    FlbPage->setText(LoadStr(SPage));
    SetCaption(LoadStr(SPrintStatus));
    D->setWindowTitle(Caption());
}

TPimPreviewStatus::~TPimPreviewStatus() = default;

QWidget* TPimPreviewStatus::Widget() const {
    return FDialog.get();
}

QString TPimPreviewStatus::PageNumber() const {
    return FPageNumber->text();
}

QString TPimPreviewStatus::CopyNumber() const {
    // Checking visibility makes a one-copy run report nothing, even if text is left over from an
    // earlier run.
    return FCopyNumber->isHidden() ? QString() : FCopyNumber->text();
}

void TPimPreviewStatus::UpdateStatus(TPimPrinter* Sender) {
    if (!Sender) return;
    FPageNumber->setText(QString::number(Sender->PageNumber()));
    const bool Copies = Sender->Copies() > 1;
    // For example, copy 2 of 3 shows "2 of 3"; a single copy keeps the old text but hides it.
    if (Copies)
        FCopyNumber->setText(QStringLiteral("%1 of %2").arg(Sender->CopyNumber()).arg(Sender->Copies()));
    FlbCopy->setVisible(Copies);
    FCopyNumber->setVisible(Copies);
}

void TPimPreviewStatus::AbortButtonClick() {
    const int Answer = PimAskAbort();
    // Without a preview the question is still asked, but the answer changes nothing.
    PimApplyAbortAnswer(Answer, FPreview ? FPreview->PimPrinter() : nullptr);
}
