/*
 * Opens the data sets a report run needs and, at the end, closes only those the run itself opened.
 * TPimDataSourceManager keeps one TPimDataSource per data source: ActivateDataSource finds or
 * creates it and calls OpenSource, which records each data set it opened, the first one it found
 * open already, or the failure with its message. Every component an entry holds is registered for
 * free notification through Track. Untrack drops that registration only once no entry still refers
 * to the component, so Notification can make entries forget freed components. TVyrDSGuide is the
 * design-time control that ties a data source to a group page and an update level, and
 * TPimDataLink redraws that page when the data set opens or closes.
 */
#include "report/PimDS.h"
#include "host/properties.h"
#include "report/PimPage.h"
#include "report/VyrVar.h"

#include <algorithm>

// ---- TPimDataSource

TPimDataSource::TPimDataSource(TDataSource* DataSource, TPimDataSourceManager* Manager)
    : FDataSource(DataSource), FManager(Manager) {}

// Closing can raise, and a destructor must not let that out, so any error is dropped here.
TPimDataSource::~TPimDataSource() {
    try {
        CloseSource();
    } catch (...) {
    }
}

bool TPimDataSource::Opened(const TDataSet* DataSet) const {
    return std::find(FOpenedDataSets.begin(), FOpenedDataSets.end(), DataSet) != FOpenedDataSets.end();
}

// Returns the message only while the entry is in a failed state and the message has not been taken
// since that failure; Failed resets FErrorTaken, so each new failure is told once.
QString TPimDataSource::TakeErrorMessage() {
    if (!FUnableToActivate || FErrorTaken) return QString();
    FErrorTaken = true;
    return FErrorMessage;
}

bool TPimDataSource::OpenSource() {
    if (!FDataSource || !FDataSource->DataSet()) return false;
    TDataSet* DataSet = FDataSource->DataSet();
    // A set that is already active is not opened again. The first active set this entry did not
    // open itself is kept in FFoundOpen, and only once, so it is tracked but never closed here.
    if (DataSet->Active()) {
        if (!FFoundOpen && !Opened(DataSet)) {
            FFoundOpen = DataSet;
            if (FManager) FManager->Track(DataSet);
        }
        return true;
    }
    // The three handlers turn whatever Open raises into a stored failure: the framework's
    // Exception keeps its own class, and anything else becomes a plain Exception with the data
    // set's name before its text.
    try {
        DataSet->Open();
    } catch (Exception& e) {
        // Raised again as it is, so that the caller can tell a database error from another.
        e.SetMessage(DataSetMessage(DataSet, e.Message()));
        Failed(std::current_exception(), e.Message());
        return false;
    } catch (const std::exception& e) {
        const QString Message = DataSetMessage(DataSet, QString::fromUtf8(e.what()));
        Failed(std::make_exception_ptr(Exception(Message)), Message);
        return false;
    } catch (...) {
        const QString Message = DataSetMessage(DataSet, QStringLiteral("Unknown error"));
        Failed(std::make_exception_ptr(Exception(Message)), Message);
        return false;
    }
    // Open may return without raising yet leave the set closed. That counts as a failure too, but
    // it keeps whatever error and message were stored before.
    const bool Open = DataSet->Active();
    // A set that was open before the run and closed during it is reopened, but left open at the
    // end as it was found.
    if (Open && DataSet != FFoundOpen && !Opened(DataSet)) {
        FOpenedDataSets.push_back(DataSet);
        if (FManager) FManager->Track(DataSet);
    }
    // Derived from the list each time, so the flag is true exactly when CloseSource has something
    // to close.
    FCloseDataSource = !FOpenedDataSets.empty();
    FUnableToActivate = !Open;
    if (Open) {
        FErrorMessage.clear();
        FError = nullptr;
    }
    return Open;
}

// Records a failure; clearing FErrorTaken lets TakeErrorMessage hand out this new message once.
void TPimDataSource::Failed(std::exception_ptr Error, const QString& Message) {
    FError = std::move(Error);
    FErrorMessage = Message;
    FUnableToActivate = true;
    FErrorTaken = false;
}

void TPimDataSource::CloseSource() {
    std::vector<TDataSet*> ToClose;
    // The list is emptied before Untrack runs, so Refers no longer sees these sets through this
    // entry and their notifications can be removed. FFoundOpen is left as it is and is never
    // closed.
    if (FCloseDataSource) ToClose.swap(FOpenedDataSets);
    FCloseDataSource = false;
    // Clearing the failure lets a later ActivateDataSource try the source again; the stored error
    // and message stay until the next successful opening.
    FUnableToActivate = false;
    for (TDataSet* DataSet : ToClose) {
        if (FManager) FManager->Untrack(DataSet);
    }
    for (TDataSet* DataSet : ToClose) {
        if (DataSet->Active()) DataSet->Close();
    }
}

// Clears every reference to a freed component, in whichever role it was held, and recomputes the
// close flag from what is left.
void TPimDataSource::Forget(TComponent* Component) {
    if (FDataSource && static_cast<TComponent*>(FDataSource) == Component) FDataSource = nullptr;
    std::erase_if(FOpenedDataSets, [&](TDataSet* d) { return static_cast<TComponent*>(d) == Component; });
    if (FFoundOpen && static_cast<TComponent*>(FFoundOpen) == Component) FFoundOpen = nullptr;
    FCloseDataSource = !FOpenedDataSets.empty();
}

// Example: a set named Orders with the cause "no such table" gives "Orders: no such table". A
// cause already starting with "Orders: " is returned unchanged, and so is any cause when the set
// is null or unnamed.
QString DataSetMessage(const TDataSet* DataSet, const QString& Cause) {
    if (!DataSet || DataSet->Name().isEmpty()) return Cause;
    const QString Named = DataSet->Name() + QStringLiteral(": ");
    return Cause.startsWith(Named) ? Cause : Named + Cause;
}

// ---- TPimDataSourceManager

TPimDataSourceManager::TPimDataSourceManager() : TComponent(nullptr) {}

TPimDataSourceManager::~TPimDataSourceManager() {
    try {
        CloseDataSources();
    } catch (...) {
    }
}

// Linear search by pointer; a null data source finds nothing.
TPimDataSource* TPimDataSourceManager::Find(const TDataSource* DataSource) const {
    if (!DataSource) return nullptr;
    for (const auto& Item : FDSList) {
        if (Item->DataSource() == DataSource) return Item.get();
    }
    return nullptr;
}

// A listed source is not reopened while its set is active or after a failed opening. A new source
// gets an entry, and its data source is tracked, before the opening is tried.
bool TPimDataSourceManager::ActivateDataSource(TDataSource* DataSource) {
    if (!DataSource) return false;
    if (TPimDataSource* Item = Find(DataSource)) {
        TDataSet* DataSet = DataSource->DataSet();
        if (!DataSet) return false;
        if (DataSet->Active()) return true;
        if (Item->UnableToActivate()) return false;
        return Item->OpenSource();
    }
    FDSList.push_back(std::make_unique<TPimDataSource>(DataSource, this));
    Track(DataSource);
    return FDSList.back()->OpenSource();
}

std::exception_ptr TPimDataSourceManager::OpenFailure(TDataSource* DataSource, TDataSet* DataSet, bool& New) {
    // A stored error is handed out again; New is true only for the first caller to take its
    // message.
    if (TPimDataSource* Item = Find(DataSource); Item && Item->UnableToActivate() && Item->Error()) {
        New = !Item->TakeErrorMessage().isEmpty();
        return Item->Error();
    }
    // Nothing tried to open it (a data set given without a data source), or it opened and was
    // closed again: closed all the same.
    New = true;
    return std::make_exception_ptr(EDatabaseError(
        DataSetMessage(DataSet, QStringLiteral("Cannot perform this operation on a closed dataset"))));
}

// The list is swapped out first, so notifications that arrive while sets close edit an empty list,
// and Refers sees no entries, which makes every Untrack below remove its notification. Each entry
// is closed even when an earlier one raised, and the first error is raised again after all entries
// are freed. Destroying an entry calls CloseSource again, which does nothing because its close
// flag is already clear.
void TPimDataSourceManager::CloseDataSources() {
    std::vector<std::unique_ptr<TPimDataSource>> Items;
    Items.swap(FDSList);
    std::exception_ptr First;
    for (auto& Item : Items) {
        try {
            Item->CloseSource();
        } catch (...) {
            if (!First) First = std::current_exception();
        }
    }
    for (auto& Item : Items) {
        Untrack(Item->FDataSource);
        Untrack(Item->FFoundOpen);
    }
    Items.clear();
    if (First) std::rethrow_exception(First);
}

bool TPimDataSourceManager::Refers(const TComponent* Component) const {
    for (const auto& Item : FDSList) {
        if (static_cast<const TComponent*>(Item->FDataSource) == Component) return true;
        if (static_cast<const TComponent*>(Item->FFoundOpen) == Component) return true;
        for (TDataSet* d : Item->FOpenedDataSets)
            if (static_cast<const TComponent*>(d) == Component) return true;
    }
    return false;
}

void TPimDataSourceManager::Track(TComponent* Component) {
    if (Component) Component->FreeNotification(this);
}

// One component may be held by several entries or in several roles, so the notification stays
// while any entry still refers to it.
void TPimDataSourceManager::Untrack(TComponent* Component) {
    if (Component && !Refers(Component)) Component->RemoveFreeNotification(this);
}

void TPimDataSourceManager::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    // Each entry forgets the component first, so the test below sees only what is left.
    for (auto& Item : FDSList)
        Item->Forget(AComponent);
    // An entry whose data source is gone is dropped; while it still has a data set to close at
    // the end of the run it stays, but can no longer be found.
    std::erase_if(FDSList, [](const std::unique_ptr<TPimDataSource>& Item) {
        return !Item->FDataSource && Item->FOpenedDataSets.empty();
    });
}

// TPimDataLink

void TPimDataLink::ActiveChanged() {
    TDataLink::ActiveChanged();
    // Only designed guides redraw, and never into a page that is being destroyed.
    if (!DSG || !DSG->HasState(csDesigning)) return;
    TVyrPage* Page = DSG->Page();
    if (Page && !Page->HasState(csDestroying)) Page->Redraw();
}

// TVyrDSGuide

TVyrDSGuide::TVyrDSGuide(TComponent* AOwner)
    : TControl(AOwner), FDataLink(std::make_unique<TPimDataLink>(this)) {
    // The guide takes no room on the page and is never shown.
    SetBounds(0, 0, 0, 0);
    TControl::SetVisible(false);
}

TVyrDSGuide::~TVyrDSGuide() = default;

TVyrPage* TVyrDSGuide::Page() const {
    return dynamic_cast<TVyrPage*>(Parent());
}

// True when the guide has no page to tell or its page is being destroyed; the setters then make no
// calls into the page.
bool TVyrDSGuide::PageGoing() const {
    TVyrPage* P = Page();
    return !P || P->HasState(csDestroying);
}

void TVyrDSGuide::SetCreateVariables(bool Value) {
    if (Value == FCreateVariables) return;
    FCreateVariables = Value;
    if (!PageGoing()) Page()->VarChanged();
}

void TVyrDSGuide::SetUpdateLevel(TVyrLevel* Value) {
    if (Value == FUpdateLevel) return;
    FUpdateLevel = Value;
    // A guide without a level falls back to the detail band's; a page without a detail band
    // leaves it without one.
    if (!FUpdateLevel && !PageGoing() && Page()->Detail()) FUpdateLevel = Page()->Detail()->UpdateLevel();
    // The free notification lets Notification clear the level when it is freed, and this covers a
    // fallback level too.
    if (FUpdateLevel) FUpdateLevel->FreeNotification(this);
    if (PageGoing()) return;
    Page()->PostUpdateVarlist();
    Page()->VarChanged();
}

void TVyrDSGuide::SetDataSource(TDataSource* Value) {
    FDataLink->SetDataSource(Value);
    // Registered so that Notification can unlink a freed data source.
    if (Value) Value->FreeNotification(this);
}

void TVyrDSGuide::SetParent(TWinControl* AParent) {
    if (AParent == Parent()) return;
    // Only a group page, or no parent, is accepted. Any other parent ends the call through Abort
    // before anything changes.
    auto* NewPage = dynamic_cast<TVyrGrouppage*>(AParent);
    if (AParent && !NewPage) Abort();
    // A guide moved straight to another page leaves the old one first.
    if (TVyrPage* Old = Page()) Old->RemoveDataSourceGuide(this);
    if (NewPage) NewPage->InsertDataSourceGuide(this);
    TControl::SetParent(AParent);
}

void TVyrDSGuide::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation != opRemove || !AComponent) return;
    if (AComponent == FUpdateLevel) {
        SetUpdateLevel(nullptr);
        // The fallback may be the very level that goes.
        if (FUpdateLevel == AComponent) FUpdateLevel = nullptr;
    }
    if (AComponent == FDataLink->DataSource()) FDataLink->SetDataSource(nullptr);
}

// The guide leaves its page's list before it is destroyed, so the page keeps no pointer to it.
void TVyrDSGuide::BeforeDestruction() {
    if (TVyrPage* P = Page()) P->RemoveDataSourceGuide(this);
    TControl::BeforeDestruction();
}

// Published properties and classes of stored forms

namespace {

// Runs at static initialisation and registers the guide's stored properties and both class names
// for reading forms; CreateVariables defaults to true, as its field does.
[[maybe_unused]] const bool Declared = [] {
    DeclareProperties<TVyrDSGuide, TControl>()
        .Boolean("CreateVariables", &TVyrDSGuide::CreateVariables, &TVyrDSGuide::SetCreateVariables)
        .Default(true)
        .Reference("UpdateLevel", &TVyrDSGuide::UpdateLevel, &TVyrDSGuide::SetUpdateLevel)
        .Reference("DataSource", &TVyrDSGuide::DataSource, &TVyrDSGuide::SetDataSource);
    DeclareProperties<TVyrDataSourceGuide, TVyrDSGuide>();
    RegisterClasses<TVyrDSGuide, TVyrDataSourceGuide>();
    return true;
}();

} // namespace
