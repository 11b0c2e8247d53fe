/*
 * Routes the system's message dialogs, modal forms, file dialogs and printer setup through a
 * TDialogService, which is the Qt-backed TQtDialogService unless SetDialogService has installed
 * another. The free functions MessageDlg, MessageDlgDef, ShowMessage and MessageBox each build a
 * TMessageRequest and hand it to DialogService(), so a replacement service sees every such
 * request. Before showing anything, the Qt service asks DialogsCanBeAnswered; where no one could
 * answer, it logs a warning and reports the dialog as cancelled or refused. The ButtonResults
 * table ties each button flag to the modal result it returns and fixes the order in which buttons
 * are added.
 */
#include "host/dialogs.h"
#include "host/forms.h"
#include "host/printsetup.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <array>
#include <utility>

namespace {

// Each button flag with the result a click on it yields; the order here is the order MessageDlg
// adds buttons to the box, and ModalResultOf searches it for a flag's result.
constexpr std::array<std::pair<TMsgDlgBtn, TModalResult>, 12> ButtonResults{{
    {mbYes, mrYes},
    {mbNo, mrNo},
    {mbOK, mrOk},
    {mbCancel, mrCancel},
    {mbAbort, mrAbort},
    {mbRetry, mrRetry},
    {mbIgnore, mrIgnore},
    {mbAll, mrAll},
    {mbNoToAll, mrNoToAll},
    {mbYesToAll, mrYesToAll},
    {mbHelp, mrHelp},
    {mbClose, mrClose},
}};

// mbAll has no Qt standard button, so it gives NoButton; MessageDlg never asks for mbAll here and
// adds a text button "&All" in its place.
QMessageBox::StandardButton StandardButtonOf(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes:
        return QMessageBox::Yes;
    case mbNo:
        return QMessageBox::No;
    case mbOK:
        return QMessageBox::Ok;
    case mbCancel:
        return QMessageBox::Cancel;
    case mbAbort:
        return QMessageBox::Abort;
    case mbRetry:
        return QMessageBox::Retry;
    case mbIgnore:
        return QMessageBox::Ignore;
    case mbNoToAll:
        return QMessageBox::NoToAll;
    case mbYesToAll:
        return QMessageBox::YesToAll;
    case mbHelp:
        return QMessageBox::Help;
    case mbClose:
        return QMessageBox::Close;
    case mbAll:
        break;
    }
    return QMessageBox::NoButton;
}

// mtCustom, and any value not listed, falls back to the application's title, so ShowMessage boxes
// carry that title.
QString DefaultCaption(TMsgDlgType DlgType) {
    switch (DlgType) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    case mtCustom:
        break;
    }
    return Application()->Title();
}

// Set by SetUnattendedDialogs; when true, DialogsCanBeAnswered accepts the offscreen and minimal
// platforms too, though a QApplication is still required.
bool GUnattendedDialogs = false;

// Real dialogs of Qt; where nobody could answer them they count as closed.
class TQtDialogService : public TDialogService {
public:
    // Adds one button per flag set in Request.Buttons, remembering which result each stands for,
    // runs the box, then looks up the clicked button. Example: Buttons mbYes|mbNo with
    // DefaultButton mbNo gives Yes and No with No as default, and clicking No returns mrNo. With
    // no display, or when the clicked button is none of those added, the answer is mrCancel.
    TModalResult MessageDlg(const TMessageRequest& Request) override {
        if (!DialogsCanBeAnswered()) {
            qWarning().noquote() << "Message box not shown (no display):" << Request.Caption << "-"
                                 << Request.Text;
            return mrCancel;
        }
        QMessageBox Box;
        Box.setWindowTitle(Request.Caption);
        Box.setText(MessageBoxText(Request.Text));
        switch (Request.DlgType) {
        case mtWarning:
            Box.setIcon(QMessageBox::Warning);
            break;
        case mtError:
            Box.setIcon(QMessageBox::Critical);
            break;
        case mtInformation:
            Box.setIcon(QMessageBox::Information);
            break;
        case mtConfirmation:
            Box.setIcon(QMessageBox::Question);
            break;
        case mtCustom:
            break;
        }
        // Pairs each added button with its result, because the box reports only the button object
        // that was clicked.
        std::vector<std::pair<QAbstractButton*, TModalResult>> Made;
        for (const auto& [Button, Result] : ButtonResults) {
            if (!(Request.Buttons & Button)) continue;
            QAbstractButton* Made1 = nullptr;
            if (Button == mbAll)
                Made1 = Box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole);
            else
                Made1 = Box.addButton(StandardButtonOf(Button));
            Made.emplace_back(Made1, Result);
            // A DefaultButton that is not among Request.Buttons never matches here, and the box
            // keeps Qt's own choice of default.
            if (Button == Request.DefaultButton) Box.setDefaultButton(qobject_cast<QPushButton*>(Made1));
        }
        Box.exec();
        for (const auto& [Button, Result] : Made)
            if (Button == Box.clickedButton()) return Result;
        return mrCancel;
    }

    // Refuses only forms that have a widget to show; a form without one runs ExecuteModal even
    // with no display.
    TModalResult ShowModal(TCustomForm* Form) override {
        if (!DialogsCanBeAnswered() && Form->Widget()) {
            qWarning().noquote() << "Modal form not shown (no display):" << Form->ClassName();
            return mrCancel;
        }
        return Form->ExecuteModal();
    }

    // Request.Filter holds pairs "description|masks" joined by '|', with ';' between masks, and
    // FilterIndex counts those pairs from 1. Example: "Images|*.png;*.jpg|All|*.*" becomes the Qt
    // filters "Images (*.png *.jpg)" and "All (*.*)". On acceptance, FileName and FilterIndex are
    // written back and true is returned; cancelling, an empty selection or no display returns
    // false.
    bool ExecuteFileDialog(TFileRequest& Request) override {
        if (!DialogsCanBeAnswered()) {
            qWarning().noquote() << "File dialog not shown (no display):" << Request.Title;
            return false;
        }
        QFileDialog Dialog(nullptr, Request.Title, Request.InitialDir);
        const QStringList Parts = Request.Filter.split(u'|');
        QStringList Filters;
        // Walks the parts two at a time; a trailing description with no masks after it is dropped.
        for (qsizetype i = 0; i + 1 < Parts.size(); i += 2) {
            const QString Masks = QString(Parts[i + 1]).replace(u';', u' ');
            // "Pim File (*.pim)" already shows its masks; Qt reads them from the brackets either way.
            Filters << (Parts[i].endsWith(u'(' + Masks + u')')
                            ? Parts[i]
                            : QStringLiteral("%1 (%2)").arg(Parts[i], Masks));
        }
        Dialog.setNameFilters(Filters);
        // An index outside 1..Filters.size() leaves the selection to Qt.
        if (Request.FilterIndex >= 1 && Request.FilterIndex <= Filters.size())
            Dialog.selectNameFilter(Filters[Request.FilterIndex - 1]);
        Dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        Dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!Request.OverwritePrompt) Dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Qt appends DefaultExt to a typed name that has no suffix.
        Dialog.setDefaultSuffix(Request.DefaultExt);
        if (!Request.FileName.isEmpty()) Dialog.selectFile(Request.FileName);
        if (Request.OnTypeChange) {
            // Only Qt's own dialog lets a change of type rename the file in its name box.
            Dialog.setOption(QFileDialog::DontUseNativeDialog);
            // Request is captured by reference; the connection lives only as long as Dialog, which
            // ends with this call.
            QObject::connect(&Dialog, &QFileDialog::filterSelected, &Dialog, [&](const QString& Filter) {
                // Qt may have tidied the filter texts it was given; its own list has them as shown.
                const int Index = static_cast<int>(Dialog.nameFilters().indexOf(Filter)) + 1;
                // Index counts from 1, as FilterIndex does; a filter not found gives 0, and the
                // change is ignored.
                if (Index < 1) return;
                // Qt's own dialog names its file-name box "fileNameEdit"; if none is found,
                // FileName is neither read nor rewritten, but the handler still runs.
                auto* NameBox = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                Request.FilterIndex = Index;
                if (NameBox) Request.FileName = NameBox->text();
                // When CallEventHandler returns false, the name box is left as typed.
                if (!CallEventHandler(nullptr, [&] { Request.OnTypeChange(Request); })) return;
                // Only the name part goes back, since the box shows a name within the current
                // directory.
                if (NameBox) NameBox->setText(QFileInfo(Request.FileName).fileName());
            });
        }
        if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
        Request.FileName = Dialog.selectedFiles().constFirst();
        // Matched against Filters as built above; a selected filter not found there falls back to
        // index 1.
        Request.FilterIndex = static_cast<int>(Filters.indexOf(Dialog.selectedNameFilter())) + 1;
        if (Request.FilterIndex < 1) Request.FilterIndex = 1;
        return true;
    }
};

// Null means the Qt service; SetDialogService keeps it null when handed that service.
TDialogService* GService = nullptr;

// The buttons of each message box type, in the order the default-button flag counts them.
std::vector<TMsgDlgBtn> ButtonsOfType(unsigned Type) {
    switch (Type) {
    case MB_OKCANCEL:
        return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE:
        return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL:
        return {mbYes, mbNo, mbCancel};
    case MB_YESNO:
        return {mbYes, mbNo};
    case MB_RETRYCANCEL:
        return {mbRetry, mbCancel};
    // MB_OK, and any type not listed, gives a single OK button.
    default:
        return {mbOK};
    }
}

} // namespace

// A linear search of ButtonResults; a flag not in the table, or several flags combined, gives
// mrNone.
TModalResult ModalResultOf(TMsgDlgBtn Button) {
    for (const auto& [B, Result] : ButtonResults)
        if (B == Button) return Result;
    return mrNone;
}

// "\r\n" is replaced first so that it becomes one line break, not two; any lone "\r" left then
// becomes "\n". Example: "a\r\nb\rc" gives "a\nb\nc".
QString MessageBoxText(const QString& Text) {
    QString Result = Text;
    Result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Result.replace(u'\r', u'\n');
    return Result;
}

TDialogService::~TDialogService() = default;

// Once the dialog runs, Revert follows a rejection and Apply an acceptance; with no display
// neither runs, and false is returned.
bool TDialogService::ExecutePrinterSetup() {
    TPrinterSetupDialog Dialog;
    if (!DialogsCanBeAnswered()) {
        qWarning().noquote() << "Printer setup not shown (no display)";
        return false;
    }
    if (Dialog.exec() != QDialog::Accepted) {
        Dialog.Revert();
        return false;
    }
    Dialog.Apply();
    return true;
}

bool ExecutePrinterSetupDialog() {
    return DialogService()->ExecutePrinterSetup();
}

// A bare QCoreApplication or QGuiApplication cannot host widget dialogs, so only a QApplication
// counts. The offscreen and minimal platforms count as unanswerable unless
// SetUnattendedDialogs(true) was called.
bool DialogsCanBeAnswered() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    if (GUnattendedDialogs) return true;
    const QString Platform = QGuiApplication::platformName();
    return Platform != QLatin1String("offscreen") && Platform != QLatin1String("minimal");
}

void SetUnattendedDialogs(bool Allowed) {
    GUnattendedDialogs = Allowed;
}

// Created on the first call and never deleted, so its pointer stays valid for comparison in
// SetDialogService.
TDialogService* QtDialogService() {
    static auto* Service = new TQtDialogService();
    return Service;
}

// Never returns null.
TDialogService* DialogService() {
    return GService ? GService : QtDialogService();
}

// Returns the service in effect before the call, never null, so passing it back later restores
// that state; passing the Qt service or null makes the Qt service current again.
TDialogService* SetDialogService(TDialogService* Service) {
    TDialogService* Previous = DialogService();
    GService = Service == QtDialogService() ? nullptr : Service;
    return Previous;
}

// The fourth argument is ignored. Example: mbYes|mbNo|mbCancel makes Yes the default and
// mbNo|mbCancel makes No; with no button set at all the default is mbOK.
TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int) {
    // The first of the usual default buttons that is present is the default.
    TMsgDlgBtn Default = mbOK;
    for (TMsgDlgBtn B : {mbOK, mbYes, mbYesToAll, mbAll, mbRetry, mbAbort, mbIgnore, mbNo, mbCancel, mbClose})
        if (Buttons & B) {
            Default = B;
            break;
        }
    return MessageDlgDef(Msg, DlgType, Buttons, Default);
}

TModalResult MessageDlgDef(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                           TMsgDlgBtn DefaultButton) {
    // The caption comes from DlgType alone; MessageBox is the path that lets a caller choose one.
    TMessageRequest Request;
    Request.Caption = DefaultCaption(DlgType);
    Request.Text = Msg;
    Request.DlgType = DlgType;
    Request.Buttons = Buttons;
    Request.DefaultButton = DefaultButton;
    return DialogService()->MessageDlg(Request);
}

// mtCustom gives no icon and the application's title as caption.
void ShowMessage(const QString& Msg) {
    MessageDlgDef(Msg, mtCustom, mbOK, mbOK);
}

// The type bits choose the buttons, the icon bits the dialog type, and the default bits which
// button is the default; the answer is then held to one of the box's own buttons.
int MessageBox(const QString& Text, const QString& Caption, unsigned Flags) {
    const std::vector<TMsgDlgBtn> Buttons = ButtonsOfType(Flags & MB_TYPEMASK);
    TMessageRequest Request;
    Request.Caption = Caption;
    Request.Text = Text;
    switch (Flags & MB_ICONMASK) {
    case MB_ICONHAND:
        Request.DlgType = mtError;
        break;
    case MB_ICONQUESTION:
        Request.DlgType = mtConfirmation;
        break;
    case MB_ICONEXCLAMATION:
        Request.DlgType = mtWarning;
        break;
    case MB_ICONASTERISK:
        Request.DlgType = mtInformation;
        break;
    default:
        Request.DlgType = mtCustom;
        break;
    }
    Request.Buttons = 0;
    for (TMsgDlgBtn B : Buttons)
        Request.Buttons |= B;
    // The default bits shifted down by 8 give a 0-based index; an index past the last button falls
    // back to the first. Example: index 2 on MB_YESNO's two buttons selects Yes.
    const size_t DefaultIndex = (Flags & MB_DEFMASK) >> 8;
    Request.DefaultButton = Buttons[DefaultIndex < Buttons.size() ? DefaultIndex : 0];
    const TModalResult Result = DialogService()->MessageDlg(Request);
    // The box can only answer with one of its buttons; closing it counts as Cancel where there is one,
    // else as No, else as its last button, never as a consent.
    for (TMsgDlgBtn B : Buttons)
        if (ModalResultOf(B) == Result) return Result;
    // Example: MB_YESNO with no display gets mrCancel, which is neither button, and with no Cancel
    // present the answer is IDNO.
    if (Request.Buttons & mbCancel) return IDCANCEL;
    if (Request.Buttons & mbNo) return IDNO;
    return ModalResultOf(Buttons.back());
}
