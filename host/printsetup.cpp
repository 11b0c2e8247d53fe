/*
 * A dialog that edits the global printer object's current printer and the paper, bin, orientation
 * and two-sided settings of its device mode. The constructor builds the controls and fills them
 * from the current printer. Choosing another name switches the global printer at once and refills
 * the controls from the new printer's capabilities and device mode. Apply writes the controls back
 * into that device mode, and Revert switches back to the printer that was current when the dialog
 * opened. Accepting or rejecting only closes the dialog; Apply and Revert are separate calls.
 */
#include "host/printsetup.h"
#include "host/forms.h"
#include "host/printers.h"
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

TPrinterSetupDialog::TPrinterSetupDialog(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Printer Setup"));
    // Raises the system's message when there is no printer at all, before anything is shown.
    FOriginalIndex = Printer().PrinterIndex();

    FPrinter = new QComboBox(this);
    FPrinter->setObjectName(QStringLiteral("Printer"));
    FPrinter->addItems(Printer().Printers());
    FPrinter->setCurrentIndex(FOriginalIndex);
    FPaper = new QComboBox(this);
    FPaper->setObjectName(QStringLiteral("Paper"));
    FBin = new QComboBox(this);
    FBin->setObjectName(QStringLiteral("Bin"));
    FPortrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    FPortrait->setObjectName(QStringLiteral("Portrait"));
    FLandscape = new QRadioButton(QStringLiteral("&Landscape"), this);
    FLandscape->setObjectName(QStringLiteral("Landscape"));
    FDuplex = new QComboBox(this);
    FDuplex->setObjectName(QStringLiteral("Duplex"));

    auto* Orientation = new QHBoxLayout();
    Orientation->addWidget(FPortrait);
    Orientation->addWidget(FLandscape);
    auto* Form = new QFormLayout();
    Form->addRow(QStringLiteral("&Name:"), FPrinter);
    Form->addRow(QStringLiteral("Si&ze:"), FPaper);
    Form->addRow(QStringLiteral("&Source:"), FBin);
    Form->addRow(QStringLiteral("Orientation:"), Orientation);
    Form->addRow(QStringLiteral("&Two-sided:"), FDuplex);
    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Form);
    Layout->addWidget(Buttons);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected only after the list is filled and its index set, so building the dialog never
    // switches the printer.
    connect(FPrinter, &QComboBox::currentIndexChanged, this, &TPrinterSetupDialog::PrinterChanged);
    FillSettings();
}

TPrinterSetupDialog::~TPrinterSetupDialog() = default;

void TPrinterSetupDialog::PrinterChanged(int Index) {
    // The list reports -1 when it has no current entry; there is no printer to switch to then.
    if (Index < 0) return;
    // A slot of the dialog's list: what the printer raises goes to the application's handler.
    CallEventHandler(nullptr, [&] {
        Printer().SetPrinterIndex(Index);
        FillSettings();
    });
}

void TPrinterSetupDialog::FillSettings() {
    const TPrinterCapabilities Caps = Printer().Capabilities();
    const TDeviceMode& Mode = Printer().DeviceMode();
    // When the number is not in the list, the box keeps the entry it had. After clear() and
    // addItem() that is the first item, so Apply would write the first paper or bin.
    auto Select = [](QComboBox* Box, int Number) {
        const int At = Box->findData(Number);
        if (At >= 0) Box->setCurrentIndex(At);
    };
    FPaper->clear();
    for (const TPrinterPaper& P : Caps.Papers)
        FPaper->addItem(P.Name, int(P.Number));
    if (Mode.Has(dmfPaperSize)) Select(FPaper, Mode.PaperSize);
    FBin->clear();
    for (const TPrinterBin& B : Caps.Bins)
        FBin->addItem(B.Name, int(B.Number));
    if (Mode.Has(dmfDefaultSource)) Select(FBin, Mode.DefaultSource);
    // An unset orientation is shown as portrait.
    const bool Landscape = Mode.Has(dmfOrientation) && Mode.Orientation == dmOrientLandscape;
    FLandscape->setChecked(Landscape);
    FPortrait->setChecked(!Landscape);
    FDuplex->clear();
    // "None" is always offered. Without duplex support the box is disabled, so Apply leaves the
    // mode's Duplex untouched.
    FDuplex->addItem(QStringLiteral("None"), int(dmDupSimplex));
    if (Caps.Duplex) {
        FDuplex->addItem(QStringLiteral("Long edge"), int(dmDupVertical));
        FDuplex->addItem(QStringLiteral("Short edge"), int(dmDupHorizontal));
    }
    FDuplex->setEnabled(Caps.Duplex);
    if (Mode.Has(dmfDuplex)) Select(FDuplex, Mode.Duplex);
}

void TPrinterSetupDialog::Apply() {
    TDeviceMode& Mode = Printer().DeviceMode();
    // The index is -1 when the printer reported no papers; the mode's paper then stays as it was.
    if (FPaper->currentIndex() >= 0) {
        Mode.PaperSize = int16_t(FPaper->currentData().toInt());
        Mode.Fields |= dmfPaperSize;
        // A paper chosen by number replaces one chosen by name or by size.
        Mode.Fields &= ~uint32_t(dmfFormName | dmfPaperLength | dmfPaperWidth);
    }
    if (FBin->currentIndex() >= 0) {
        Mode.DefaultSource = int16_t(FBin->currentData().toInt());
        Mode.Fields |= dmfDefaultSource;
    }
    // Orientation is always written and marked as set, even when it was unset before.
    Mode.Orientation = FLandscape->isChecked() ? dmOrientLandscape : dmOrientPortrait;
    Mode.Fields |= dmfOrientation;
    if (FDuplex->isEnabled() && FDuplex->currentIndex() >= 0) {
        Mode.Duplex = int16_t(FDuplex->currentData().toInt());
        Mode.Fields |= dmfDuplex;
    }
}

void TPrinterSetupDialog::Revert() {
    // Only switches when the index differs, so a printer that was never changed gets no
    // SetPrinterIndex call.
    if (Printer().PrinterIndex() != FOriginalIndex) Printer().SetPrinterIndex(FOriginalIndex);
}
