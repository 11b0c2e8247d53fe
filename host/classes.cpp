/*
 * Implements the core of a component framework. TPersistent copies between objects in two steps:
 * Assign asks the source's AssignTo, and each side's default ends in AssignError. TComponent keeps
 * an ownership tree: each owner holds its children in order, plus an index of their upper-cased
 * names. Two-way free-notification links tell each partner when the other is freed. Teardown runs
 * a fixed order of destroying, unlinking, freeing children and leaving the owner. Messages pass
 * from Perform through Dispatch, where a design hook may take them, to WndProc. Classes are
 * registered by upper-cased name for creation by name, and TPropertyCollector records an object's
 * properties through DefineProperties and can later replay them into it.
 */
#include "host/classes.h"
#include "host/forms.h"
#include "host/lists.h"
#include "host/messages.h"
#include "host/properties.h"
#include "host/storedforms.h"
#include "host/streams.h"
#include <QHash>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <typeindex>

EAbstractError::EAbstractError() : Exception(QStringLiteral("Abstract Error")) {}

void AbstractError() {
    throw EAbstractError();
}

QString ClassNameOf(const std::type_info& Type) {
    // Demangling is slow and the names never change, so each type is demangled once.
    static auto* Cache = new std::map<std::type_index, QString>();
    auto It = Cache->find(Type);
    if (It != Cache->end()) return It->second;
    int Status = 0;
    char* Demangled = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &Status);
    // When demangling fails, the mangled name is used, and that result is cached too.
    QString Name = QString::fromLatin1(Status == 0 && Demangled ? Demangled : Type.name());
    std::free(Demangled);
    Cache->emplace(Type, Name);
    return Name;
}

// TPersistent

TPersistent::TPersistent() = default;
TPersistent::~TPersistent() = default;

// The work is handed to the source's AssignTo; a null source raises "Cannot assign a nil to a …"
// naming this class.
void TPersistent::Assign(const TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

bool TPersistent::ClassNameIs(const QString& Name) const {
    return ClassName().compare(Name, Qt::CaseInsensitive) == 0;
}

void TPersistent::DefineProperties(TFiler*) {}

QString TPersistent::GetNamePath() const {
    return ClassName();
}

// By default the request goes back to Dest's AssignError. When neither side knows the other, the
// error names both: "Cannot assign a TFont to a TList".
void TPersistent::AssignTo(TPersistent* Dest) const {
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
    const QString SourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %s to a %s."), {SourceName, ClassName()});
}

TFiler::~TFiler() = default;

void TFiler::DefineIntegerProperty(const QString& Name, qint64 Min, qint64 Max,
                                   const std::function<void(qint64)>& ReadData,
                                   const std::function<qint64()>& WriteData, bool HasData) {
    // The reader is wrapped so that a value that is not a whole number, or that falls outside Min
    // to Max, raises before ReadData sees it. A null reader or writer stays null.
    DefineProperty(
        Name,
        ReadData ? std::function<void(const QVariant&)>([ReadData, Min, Max](const QVariant& Value) {
            if (!IsWholeNumber(Value))
                throw EPropertyError(QStringLiteral("Invalid property value %s"), {Value.toString()});
            CheckPropRange(Value.toLongLong(), Min, Max);
            ReadData(Value.toLongLong());
        })
                 : nullptr,
        WriteData ? std::function<QVariant()>([WriteData] { return QVariant(WriteData()); }) : nullptr,
        HasData);
}

// TComponent

struct TComponent::TMethods {
    // Keys are upper-cased so lookups ignore case, and the name as defined is kept for MethodName.
    QHash<QString, std::pair<QString, std::any>> Handlers; // upper-cased name -> (name, handler)
    QHash<QString, QString> Bindings;                      // upper-cased event name -> handler name
    QString DesignClass;                                   // a designed root's class, empty: none
    QStringList DesignAncestors;
};

namespace {
// Heap-allocated and never freed, so the hook stays usable through static destruction.
TDesignMessageHook& DesignMessageHook() {
    static auto* Hook = new TDesignMessageHook();
    return *Hook;
}
} // namespace

void SetDesignMessageHook(TDesignMessageHook Hook) {
    DesignMessageHook() = std::move(Hook);
}

TComponent::TComponent(TComponent* AOwner) {
    // A new component has no name yet, so inserting it cannot clash in the owner's name index.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Reached without BeforeDestruction only for a component that was not freed with delete.
    Teardown();
    // Teardown is guarded by FTornDown, so after a delete it does nothing here.
    RemovePostedMessages(this);
}

void TComponent::operator delete(TComponent* Component, std::destroying_delete_t) {
    // The address of the whole object, which differs from Component under multiple inheritance.
    void* Block = dynamic_cast<void*>(Component);
    // Runs while the object is still whole, so the virtual calls inside Teardown reach the
    // overrides, which a destructor body could no longer reach.
    Component->BeforeDestruction();
    Component->~TComponent();
    ::operator delete(Block);
}

TComponent* TComponent::Components(int Index) const {
    // Out of range raises EListError naming the index, for example -1 or ComponentCount().
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {QString::number(Index)});
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& List = FOwner->FComponents;
    auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : static_cast<int>(It - List.begin());
}

// The index is clamped: with 3 siblings, 7 becomes 2 and -1 becomes 0. An unowned component, or
// one not in its owner's list, is left alone.
void TComponent::SetComponentIndex(int Value) {
    if (!FOwner) return;
    auto& List = FOwner->FComponents;
    const int Count = static_cast<int>(List.size());
    const int Current = ComponentIndex();
    if (Current < 0) return;
    Value = std::clamp(Value, 0, Count - 1);
    if (Value == Current) return;
    List.erase(List.begin() + Current);
    List.insert(List.begin() + Value, this);
}

TComponent* TComponent::FindComponent(const QString& AName) const {
    if (AName.isEmpty()) return nullptr;
    // Case-insensitive: "button1" finds a child named "Button1". An empty name never matches.
    return FNameIndex.value(AName.toUpper(), nullptr);
}

void TComponent::SetName(const QString& NewName) {
    if (FName == NewName) return;
    // An empty name is allowed and drops the entry from the owner's index. A name must start with
    // a letter or underscore.
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EInvalidComponentName(QStringLiteral("'%s' is not a valid component name"), {NewName});
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        IncludeState(csDesigning);
    else
        ExcludeState(csDesigning);
    if (SetChildren)
        for (TComponent* Component : FComponents)
            Component->SetDesigning(Value, true);
}

void TComponent::BeginLoading() {
    IncludeState(csLoading | csReading);
    for (TComponent* Component : FComponents)
        Component->BeginLoading();
}

void TComponent::EndLoading() {
    // Every component has finished reading before the first Loaded runs, so a Loaded may look at
    // its neighbours' values.
    std::function<void(TComponent*)> EndReading = [&](TComponent* C) {
        C->ExcludeState(csReading);
        for (TComponent* Child : C->FComponents)
            EndReading(Child);
    };
    EndReading(this);
    CallLoaded();
}

// Only components still marked csLoading get Loaded; the default Loaded clears the mark.
void TComponent::CallLoaded() {
    if (HasState(csLoading)) Loaded();
    // A Loaded may add or free components, so the list is walked by index.
    for (size_t i = 0; i < FComponents.size(); ++i)
        FComponents[i]->CallLoaded();
}

namespace {

// A removal must reach every holder of a reference, and it often happens inside a destructor, so
// a handler that raises must neither stop the others being told nor escape: its error goes to the
// application's handler, as an error of an event handler does.
void DeliverRemoval(TComponent* Receiver, TComponent* Removed) {
    try {
        Receiver->Notification(Removed, opRemove);
    } catch (const EAbort&) {
    } catch (...) {
        try {
            Application()->HandleException(Receiver, std::current_exception());
        } catch (...) {
        }
    }
}

} // namespace

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    // Walks up from this owner, so when A owns B, B->InsertComponent(A) raises instead of making a
    // cycle.
    for (TComponent* Up = this; Up; Up = Up->FOwner)
        if (Up == AComponent)
            throw EComponentError(QStringLiteral("A component cannot own itself or its owner"));
    // Both checks run before the component leaves its old owner, so a refused insert leaves it
    // where it was.
    ValidateInsert(AComponent);
    ValidateRename(AComponent, QString(), AComponent->FName);
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (HasState(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this) return;
    // The owner and its children are told before the removal, while the component still counts as
    // owned.
    DeliverRemoval(this, AComponent);
    Remove(AComponent);
}

void TComponent::DestroyComponents() {
    // Saved and restored so that nested calls keep the outer flag. While it is set, NotifyAll
    // skips broadcasting the removal of each child.
    const bool Was = FFreeingComponents;
    FFreeingComponents = true;
    while (!FComponents.empty()) {
        // Children are freed newest first, which keeps Remove's search from the back short.
        TComponent* Instance = FComponents.back();
        RemoveComponent(Instance);
        delete Instance;
    }
    FFreeingComponents = Was;
}

void TComponent::Destroying() {
    // The mark stops a second pass, and so stops the recursion when Destroying is reached again.
    if (HasState(csDestroying)) return;
    IncludeState(csDestroying);
    for (TComponent* Component : FComponents)
        Component->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // The link is kept on both sides, once each; a null or self link is ignored.
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& Other = AComponent->FFreeNotifies;
    if (std::find(Other.begin(), Other.end(), this) == Other.end()) Other.push_back(this);
    IncludeState(csFreeNotification);
    AComponent->IncludeState(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    // A link is listed once; the newest links are the likeliest to go first.
    EraseLast(FFreeNotifies, AComponent);
    EraseLast(AComponent->FFreeNotifies, this);
    if (FFreeNotifies.empty()) ExcludeState(csFreeNotification);
    if (AComponent->FFreeNotifies.empty()) AComponent->ExcludeState(csFreeNotification);
}

// Dispatch is called synchronously. With no handler taking the message, DefaultHandler leaves
// Result at 0.
LRESULT TComponent::Perform(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
    TMessage Message;
    Message.Msg = Msg;
    Message.WParam = WParam;
    Message.LParam = LParam;
    Dispatch(Message);
    return Message.Result;
}

void TComponent::Dispatch(TMessage& Message) {
    // In design state, a hook that returns true takes the message, and WndProc never sees it.
    if ((FComponentState & csDesigning) && DesignMessageHook() && DesignMessageHook()(this, Message)) return;
    WndProc(Message);
}

void TComponent::WndProc(TMessage& Message) {
    DefaultHandler(Message);
}

void TComponent::DefaultHandler(TMessage& Message) {
    Message.Result = 0;
}

QString TComponent::GetNamePath() const {
    return FName;
}

void TComponent::BeforeDestruction() {
    Teardown();
}

void TComponent::CheckDelete() {}

void TComponent::Free() {
    // An override that raises keeps the component, since delete is never reached.
    CheckDelete();
    delete this;
}

void TComponent::WriteState(TWriter* Writer) {
    Writer->WriteProperties(this);
}

void TComponent::DefineMethod(const QString& Name, std::any Handler) {
    if (!FMethods) FMethods = std::make_unique<TMethods>();
    // QHash::insert replaces an earlier handler of the same name in any case.
    FMethods->Handlers.insert(Name.toUpper(), {Name, std::move(Handler)});
}

const std::any* TComponent::MethodAddress(const QString& Name) const {
    if (!FMethods) return nullptr;
    auto It = FMethods->Handlers.constFind(Name.toUpper());
    // The pointer refers into the hash, so a later DefineMethod that makes the hash grow may leave
    // it dangling.
    return It == FMethods->Handlers.constEnd() ? nullptr : &It->second;
}

QString TComponent::MethodName(const QString& Name) const {
    if (!FMethods) return QString();
    auto It = FMethods->Handlers.constFind(Name.toUpper());
    return It == FMethods->Handlers.constEnd() ? QString() : It->first;
}

QString TComponent::EventBinding(const QString& Event) const {
    return FMethods ? FMethods->Bindings.value(Event.toUpper()) : QString();
}

void TComponent::SetEventBinding(const QString& Event, const QString& Handler) {
    // An empty handler name removes the binding, and does not store an empty one.
    if (Handler.isEmpty()) {
        if (FMethods) FMethods->Bindings.remove(Event.toUpper());
        return;
    }
    if (!FMethods) FMethods = std::make_unique<TMethods>();
    FMethods->Bindings.insert(Event.toUpper(), Handler);
}

QString TComponent::DesignClassName() const {
    // Falls back to the C++ class name when no design class was set, or when it was set empty.
    return FMethods && !FMethods->DesignClass.isEmpty() ? FMethods->DesignClass : ClassName();
}

QStringList TComponent::DesignAncestors() const {
    return FMethods ? FMethods->DesignAncestors : QStringList();
}

void TComponent::SetDesignClass(const QString& ClassName, const QStringList& Ancestors) {
    if (!FMethods) FMethods = std::make_unique<TMethods>();
    FMethods->DesignClass = ClassName;
    FMethods->DesignAncestors = Ancestors;
}

void TComponent::Loaded() {
    ExcludeState(csLoading);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // A removed component's link is dropped on both sides first, then the news goes on to every
    // child.
    if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
    NotifyAll(AComponent, Operation);
}

void TComponent::ValidateRename(TComponent* AComponent, const QString& CurName, const QString& NewName) {
    if (!AComponent || NewName.isEmpty()) return;
    // A change of case alone, "Button1" to "BUTTON1", is never a clash.
    if (CurName.compare(NewName, Qt::CaseInsensitive) == 0) return;
    if (FindComponent(NewName))
        throw EDuplicateComponentName(QStringLiteral("A component named %s already exists"), {NewName});
}

void TComponent::ValidateInsert(TComponent*) {}

void TComponent::ChangeName(const QString& NewName) {
    if (FOwner) {
        // The index is keyed by the upper-cased name and must follow every rename, or
        // FindComponent would find stale names.
        if (!FName.isEmpty()) FOwner->FNameIndex.remove(FName.toUpper());
        if (!NewName.isEmpty()) FOwner->FNameIndex.insert(NewName.toUpper(), this);
    }
    FName = NewName;
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (!AComponent->FName.isEmpty()) FNameIndex.insert(AComponent->FName.toUpper(), AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
    // Removed from the back when an owner frees its components, so the search is short then.
    EraseLast(FComponents, AComponent);
    if (!AComponent->FName.isEmpty()) FNameIndex.remove(AComponent->FName.toUpper());
    AComponent->FOwner = nullptr;
}

void TComponent::NotifyAll(TComponent* AComponent, TOperation Operation) {
    // The owner's own children are skipped when they go during DestroyComponents, or arrive while
    // reading.
    if (AComponent && AComponent->FOwner == this) {
        if (Operation == opRemove && FFreeingComponents) return;
        if (Operation == opInsert && HasState(csReading)) return;
    }
    // Handlers may free components of this owner, so the index is brought back into range each turn.
    int i = ComponentCount() - 1;
    while (i >= 0) {
        TComponent* Receiver = FComponents[static_cast<size_t>(i)];
        if (Operation == opRemove)
            DeliverRemoval(Receiver, AComponent);
        else
            Receiver->Notification(AComponent, Operation);
        --i;
        // Clamped because a handler may free siblings: with 5 children, if the receiver at index 4
        // frees two, i becomes 3 and is clamped to 2.
        if (i >= ComponentCount()) i = ComponentCount() - 1;
    }
}

// Each link is unhooked on the other side before that side is told. Its Notification then finds no
// link to remove, and a handler that raises cannot leave a link behind.
void TComponent::RemoveFreeNotifications() {
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        EraseLast(Other->FFreeNotifies, this);
        if (Other->FFreeNotifies.empty()) Other->ExcludeState(csFreeNotification);
        DeliverRemoval(Other, this);
    }
    ExcludeState(csFreeNotification);
}

// Order: mark the subtree destroying, drop queued messages, tell linked components, free the
// children, then leave the owner. FTornDown makes every later call return at once.
void TComponent::Teardown() {
    if (FTornDown) return;
    FTornDown = true;
    Destroying();
    RemovePostedMessages(this);
    RemoveFreeNotifications();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

bool IsValidIdent(const QString& Ident) {
    if (Ident.isEmpty()) return false;
    // ASCII only: "_a1" and "Button2" pass, while "1a", "a-b" and accented letters fail.
    auto IsAlpha = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    if (!IsAlpha(Ident[0])) return false;
    for (QChar c : Ident)
        if (!IsAlpha(c) && !(c >= u'0' && c <= u'9')) return false;
    return true;
}

QString ShownName(const TComponent* Component) {
    return Component->Name().isEmpty() ? Component->ClassName() : Component->Name();
}

// TFreeWatch

TFreeWatch::TFreeWatch() : TComponent(nullptr) {}

TFreeWatch::~TFreeWatch() = default;

void TFreeWatch::SetTarget(TComponent* Value) {
    if (Value == FTarget) return;
    // The old link is removed before the new one is made, so only one target is ever linked.
    if (FTarget) RemoveFreeNotification(FTarget);
    FTarget = Value;
    if (FTarget) FTarget->FreeNotification(this);
}

void TFreeWatch::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // Clears the target after the base has unlinked it, so a freed target is never left dangling
    // here.
    if (Operation == opRemove && AComponent == FTarget) FTarget = nullptr;
}

// Class registry

namespace {
std::map<QString, TClassInfo>& Registry() {
    static auto* Classes = new std::map<QString, TClassInfo>();
    return *Classes;
}
} // namespace

void RegisterClassInfo(const TClassInfo& Info) {
    // Keys are upper-cased. std::map::emplace keeps an existing entry, so a second registration of
    // the same name leaves the first in place.
    Registry().emplace(Info.Name.toUpper(), Info);
}

void UnRegisterClass(const QString& Name) {
    Registry().erase(Name.toUpper());
}

const TClassInfo* GetClass(const QString& Name) {
    auto It = Registry().find(Name.toUpper());
    // The pointer stays valid until the class is unregistered, since std::map does not move its
    // elements.
    return It == Registry().end() ? nullptr : &It->second;
}

const TClassInfo& FindClass(const QString& Name) {
    const TClassInfo* Info = GetClass(Name);
    if (!Info) throw EClassNotFound(QStringLiteral("Class %s not found"), {Name});
    return *Info;
}

TPersistent* CreateByClassName(const QString& Name, TComponent* AOwner) {
    return FindClass(Name).Create(AOwner);
}

TComponent* CreateComponentByClassName(const QString& Name, TComponent* AOwner) {
    const TClassInfo& Info = FindClass(Name);
    TPersistent* Instance = Info.Create(AOwner);
    if (auto* Component = dynamic_cast<TComponent*>(Instance)) return Component;
    // An instance that is not a component is freed before the error, so nothing leaks.
    delete Instance;
    throw EClassNotFound(QStringLiteral("Class %s is not a component"), {Name});
}

// TPropertyCollector

void TPropertyCollector::Collect(TPersistent* Instance) {
    // Clears the earlier entries; the instance then reports each property by calling back into
    // DefineProperty.
    FMode = pmCollect;
    Entries.clear();
    Instance->DefineProperties(this);
}

// Replays the collected values through the same DefineProperties calls, then returns to collect
// mode.
void TPropertyCollector::Apply(TPersistent* Instance) {
    FMode = pmApply;
    Instance->DefineProperties(this);
    FMode = pmCollect;
}

void TPropertyCollector::DefineProperty(const QString& Name,
                                        const std::function<void(const QVariant&)>& ReadData,
                                        const std::function<QVariant()>& WriteData, bool HasData) {
    if (FMode == pmCollect) {
        TEntry Entry;
        Entry.Name = Name;
        Entry.HasData = HasData;
        // A property's writer is called only when HasData is set; otherwise the entry holds a name
        // and no value.
        if (HasData && WriteData) Entry.Value = WriteData();
        Entries.push_back(std::move(Entry));
        return;
    }
    // In apply mode, every matching non-binary entry with data goes to the reader; a duplicated
    // name is applied once for each of its entries.
    for (const TEntry& Entry : Entries)
        if (Entry.Name == Name && Entry.HasData && !Entry.IsBinary && ReadData) ReadData(Entry.Value);
}

void TPropertyCollector::DefineBinaryProperty(const QString& Name,
                                              const std::function<void(TStream&)>& ReadData,
                                              const std::function<void(TStream&)>& WriteData, bool HasData) {
    if (FMode == pmCollect) {
        TEntry Entry;
        Entry.Name = Name;
        Entry.IsBinary = true;
        Entry.HasData = HasData;
        if (HasData && WriteData) {
            TMemoryStream Stream;
            WriteData(Stream);
            // The stream's bytes are copied out, because the stream ends with this block.
            Entry.Binary = QByteArray(reinterpret_cast<const char*>(Stream.Memory()), Stream.Size());
        }
        Entries.push_back(std::move(Entry));
        return;
    }
    for (const TEntry& Entry : Entries) {
        if (Entry.Name != Name || !Entry.HasData || !Entry.IsBinary || !ReadData) continue;
        TMemoryStream Stream;
        Stream.Write(Entry.Binary.constData(), Entry.Binary.size());
        // Rewound to 0 after being filled, so the reader starts at the first byte.
        Stream.SetPosition(0);
        ReadData(Stream);
    }
}
