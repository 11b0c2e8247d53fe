/*
 * Holds the designer's registries: a table of class ancestry, the component palette, icons,
 * component editors, property editors and rename handlers, all in process-wide singletons.
 * ClassDistance walks the ancestry table and scores editor registrations, so the closest
 * registered class wins. GetPropertyEditor resolves a dotted property path on every selected
 * instance, picks the best-scoring registered editor or falls back to one chosen by the property's
 * kind, and builds it over each instance's nearest persistent object. The editor classes then read
 * the value from the first instance and write it to all, turning text to and from the property's
 * kind, and report bad input through InvalidValue, which throws.
 */
#include "host/designreg.h"
#include "host/buttons.h"
#include "host/controls.h"
#include "host/db.h"
#include "host/forms.h"
#include "host/memdataset.h"
#include "host/properties.h"
#include "host/sqldataset.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <limits>
#include <map>
#include <typeindex>

// Ancestry

namespace {

// Maps each class to its one registered base; a class missing from the map ends a chain.
struct TAncestry {
    std::map<std::type_index, const std::type_info*> Bases;
};

TAncestry& Ancestry() {
    // Allocated once and never freed, so the table stays usable during static destruction; the
    // host classes are filled in on first use.
    static auto* Table = [] {
        auto* T = new TAncestry();
        auto Add = [T](const std::type_info& Type, const std::type_info& Base) { T->Bases[Type] = &Base; };
        // The host's own classes, so that report classes need only name their nearest host base.
        Add(typeid(TComponent), typeid(TPersistent));
        Add(typeid(TControl), typeid(TComponent));
        Add(typeid(TWinControl), typeid(TControl));
        Add(typeid(TCustomControl), typeid(TWinControl));
        Add(typeid(TCustomPanel), typeid(TCustomControl));
        Add(typeid(TCheckBox), typeid(TCustomControl));
        Add(typeid(TGraphicControl), typeid(TControl));
        Add(typeid(TPaintBox), typeid(TGraphicControl));
        Add(typeid(TLabel), typeid(TGraphicControl));
        Add(typeid(TScrollBox), typeid(TWinControl));
        Add(typeid(TCustomForm), typeid(TScrollBox));
        Add(typeid(TForm), typeid(TCustomForm));
        Add(typeid(TBitBtn), typeid(TWinControl));
        Add(typeid(TDataSource), typeid(TComponent));
        Add(typeid(TDataSet), typeid(TComponent));
        Add(typeid(TSqlDataSet), typeid(TDataSet));
        Add(typeid(TMemDataSet), typeid(TDataSet));
        return T;
    }();
    return *Table;
}

bool SameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// A class that an instance test admits but the table does not link counts as far away.
constexpr int UnknownDistance = 1000;

} // namespace

// A second registration for the same type replaces the earlier base.
void RegisterAncestry(const std::type_info& Type, const std::type_info& Base) {
    Ancestry().Bases[Type] = &Base;
}

// Counts steps up the base links until Ancestor is met, 0 for the type itself, and -1 when the
// chain runs out first. For example TForm to TControl passes TCustomForm, TScrollBox and
// TWinControl, giving 4.
int ClassDistance(const std::type_info& Type, const std::type_info& Ancestor) {
    const std::type_info* T = &Type;
    for (int Steps = 0; T; ++Steps) {
        if (*T == Ancestor) return Steps;
        auto It = Ancestry().Bases.find(*T);
        T = It == Ancestry().Bases.end() ? nullptr : It->second;
    }
    return -1;
}

// Lists the names from the nearest base outwards, leaving out Type itself; for TLabel that is
// TGraphicControl, TControl, TComponent, TPersistent, and an unregistered type gives an empty
// list.
QStringList ClassAncestors(const std::type_info& Type) {
    QStringList Names;
    auto It = Ancestry().Bases.find(Type);
    while (It != Ancestry().Bases.end()) {
        Names << ClassNameOf(*It->second);
        It = Ancestry().Bases.find(*It->second);
    }
    return Names;
}

// Matches case-insensitively against the design class name, the runtime class name, then the
// design ancestors and the registered chain; a null component never matches.
bool InheritsFromName(const TComponent* Component, const QString& ClassName) {
    if (!Component) return false;
    if (SameName(Component->DesignClassName(), ClassName) || Component->ClassNameIs(ClassName)) return true;
    for (const QString& Name : Component->DesignAncestors() + ClassAncestors(typeid(*Component)))
        if (SameName(Name, ClassName)) return true;
    return false;
}

// Palette

namespace {

// The palette, icons, editors and handlers registered by the design packages; ResetDesignRegistry
// empties all of it, leaving the ancestry table alone.
struct TRegistry {
    std::vector<TPalettePage> Pages;
    std::vector<TComponentClass> NoIcon;
    QHash<QString, QImage> Icons; // upper-cased class name
    struct TComponentEditorEntry {
        const std::type_info* Class;
        std::function<bool(const TComponent*)> IsInstance;
        TComponentEditorClass Editor;
    };
    std::vector<TComponentEditorEntry> ComponentEditors;
    struct TPropertyEditorEntry {
        const std::type_info* PropertyType;
        const std::type_info* Class; // nullptr: any object
        std::function<bool(const TPersistent*)> IsInstance;
        QString Name; // empty: any property
        TPropertyEditorClass Editor;
    };
    std::vector<TPropertyEditorEntry> PropertyEditors;
    std::vector<TRenameHandler> RenameHandlers;
};

TRegistry& Registry() {
    // Never freed, like the ancestry table, so registrations stay reachable during static
    // destruction.
    static auto* R = new TRegistry();
    return *R;
}

} // namespace

void RegisterComponents(const QString& Page, const std::vector<TComponentClass>& Classes) {
    auto& Pages = Registry().Pages;
    // Pages are matched by exact name and a new one goes to the end; classes within a page are
    // unique by case-insensitive name, and a repeated class keeps its first registration.
    auto It = std::find_if(Pages.begin(), Pages.end(), [&](const TPalettePage& P) { return P.Name == Page; });
    if (It == Pages.end()) It = Pages.insert(Pages.end(), TPalettePage{Page, {}});
    for (const TComponentClass& Class : Classes) {
        const bool Listed =
            std::any_of(It->Classes.begin(), It->Classes.end(),
                        [&](const TComponentClass& C) { return SameName(C.Name, Class.Name); });
        if (!Listed) It->Classes.push_back(Class);
    }
}

void RegisterNoIcon(const std::vector<TComponentClass>& Classes) {
    // A class already listed, compared case-insensitively, is not added twice.
    for (const TComponentClass& Class : Classes)
        if (!IsNoIcon(Class.Name)) Registry().NoIcon.push_back(Class);
}

const std::vector<TPalettePage>& PalettePages() {
    return Registry().Pages;
}

bool IsNoIcon(const QString& ClassName) {
    const auto& List = Registry().NoIcon;
    return std::any_of(List.begin(), List.end(),
                       [&](const TComponentClass& C) { return SameName(C.Name, ClassName); });
}

const TComponentClass* FindDesignClass(const QString& ClassName) {
    // Palette pages are searched before the no-icon list and the first case-insensitive match
    // wins; the pointer refers into the registry's vectors.
    for (const TPalettePage& Page : Registry().Pages)
        for (const TComponentClass& C : Page.Classes)
            if (SameName(C.Name, ClassName)) return &C;
    for (const TComponentClass& C : Registry().NoIcon)
        if (SameName(C.Name, ClassName)) return &C;
    return nullptr;
}

void RegisterPaletteIcon(const QString& ClassName, const QImage& Icon) {
    // Keys are upper-cased so icon lookup ignores case; an unknown class gives a null image.
    Registry().Icons.insert(ClassName.toUpper(), Icon);
}

QImage PaletteIcon(const QString& ClassName) {
    return Registry().Icons.value(ClassName.toUpper());
}

// Component editors

TComponentEditor::TComponentEditor(TComponent* AComponent, IDesigner* ADesigner)
    : FComponent(AComponent), FDesigner(ADesigner) {}

TComponentEditor::~TComponentEditor() = default;

void TComponentEditor::Edit() {
    // Double-clicking runs the first verb when the editor has any; the base editor has none, so it
    // does nothing.
    if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int) {}

QString TComponentEditor::GetVerb(int) {
    return QString();
}

int TComponentEditor::GetVerbCount() {
    return 0;
}

void RegisterComponentEditor(const std::type_info& ComponentClass,
                             std::function<bool(const TComponent*)> IsInstance,
                             TComponentEditorClass EditorClass) {
    Registry().ComponentEditors.push_back({&ComponentClass, std::move(IsInstance), std::move(EditorClass)});
}

std::unique_ptr<TComponentEditor> GetComponentEditor(TComponent* Component, IDesigner* Designer) {
    // A registration counts only when its instance test accepts the component; its score is the
    // class distance, with UnknownDistance when the test accepts but the table has no link.
    // Because of <= a later registration wins a tie. For example a TCheckBox with editors for
    // TCustomControl (distance 1) and TWinControl (distance 2) gets the first.
    const TComponentEditorClass* Best = nullptr;
    int BestDistance = std::numeric_limits<int>::max();
    for (const auto& Entry : Registry().ComponentEditors) {
        if (!Component || !Entry.IsInstance(Component)) continue;
        int Distance = ClassDistance(typeid(*Component), *Entry.Class);
        if (Distance < 0) Distance = UnknownDistance;
        if (Distance <= BestDistance) {
            BestDistance = Distance;
            Best = &Entry.Editor;
        }
    }
    if (Best) return (*Best)(Component, Designer);
    // With no matching registration, a null component included, the plain editor with no verbs is
    // returned.
    return std::make_unique<TComponentEditor>(Component, Designer);
}

// Property editors

TPropertyEditor::TPropertyEditor(IDesigner* ADesigner, std::vector<TPersistent*> Instances,
                                 const QString& Path, const TPropInfo* Info)
    : FDesigner(ADesigner), FInstances(std::move(Instances)), FPath(Path), FInfo(Info) {}

TPropertyEditor::~TPropertyEditor() = default;

TPropertyAttributes TPropertyEditor::GetAttributes() {
    return paRevertable;
}

QString TPropertyEditor::GetValue() {
    return GetVarValue().toString();
}

void TPropertyEditor::GetValues(const TGetStrProc&) {}

void TPropertyEditor::SetValue(const QString& Value) {
    SetVarValue(Value);
}

void TPropertyEditor::Edit() {}

std::vector<std::unique_ptr<TPropertyEditor>> TPropertyEditor::GetProperties() {
    return {};
}

QString TPropertyEditor::GetName() const {
    // A set member overrides GetName, so GetName and the declared name can differ.
    return FInfo ? FInfo->Name : FPath.section(u'.', -1);
}

TPersistent* TPropertyEditor::GetComponent(int Index) const {
    // Out of range, including any index when there are no instances, raises EListError.
    if (Index < 0 || Index >= PropCount())
        throw EListError(QStringLiteral("List index out of bounds (%d)"), {QString::number(Index)});
    return FInstances[static_cast<size_t>(Index)];
}

QStringList TPropertyEditor::Values() {
    QStringList List;
    GetValues([&](const QString& S) { List << S; });
    return List;
}

QVariant TPropertyEditor::GetVarValue() const {
    // Only the first instance is read, so a multi-selection shows the first object's value; no
    // instances give an invalid QVariant.
    return FInstances.empty() ? QVariant() : GetPropValue(FInstances.front(), FPath);
}

void TPropertyEditor::SetVarValue(const QVariant& Value) {
    // Every instance is written inside NamingTheProperty so a range error names the property, and
    // the designer hears of the change only after the loop finishes.
    NamingTheProperty([&] {
        for (TPersistent* Instance : FInstances)
            SetPropValue(Instance, FPath, Value);
    });
    if (FDesigner) FDesigner->Modified();
}

QString TPropertyEditor::ShownProperty() const {
    // The property as declared, after the nested objects that lead to it; a member of a set is a
    // row of its own under the set's.
    const QString Own = FInfo ? FInfo->Name : FPath.section(u'.', -1);
    // For a path A.B whose editor is a set member M this gives A.B.M; a plain property at B gives
    // B.
    QString Property = FPath.contains(u'.') ? FPath.section(u'.', 0, -2) + u'.' + Own : Own;
    if (const QString Name = GetName(); Name != Own) Property += u'.' + Name;
    return Property;
}

void TPropertyEditor::InvalidValue(const QString& Value) const {
    throw EPropertyError(QStringLiteral("Invalid property value '%s' for %s"),
                         {ShownValueText(Value.trimmed()), ShownProperty()});
}

void TPropertyEditor::NamingTheProperty(const std::function<void()>& Set) const {
    try {
        Set();
    } catch (const EPropRangeError& E) {
        // The rethrown error keeps the original message and appends the property, for example the
        // range message followed by " for A.B".
        throw EPropRangeError(QStringLiteral("%s for %s"), {E.Message(), ShownProperty()});
    }
}

// Integer

TPropertyAttributes TIntegerProperty::GetAttributes() {
    // An integer with named values gets a drop-down list of those names.
    return TPropertyEditor::GetAttributes() | (GetPropInfo()->Enum ? paValueList : 0);
}

QString TIntegerProperty::GetValue() {
    const qint64 V = GetVarValue().toLongLong();
    // The comparison with the int cast keeps values outside int from being narrowed into a wrong
    // name; a value with no name falls back to its digits.
    if (const TEnumInfo* Names = GetPropInfo()->Enum; Names && V == static_cast<int>(V)) {
        const QString Name = Names->NameOf(static_cast<int>(V));
        if (!Name.isEmpty()) return Name;
    }
    return QString::number(V);
}

void TIntegerProperty::GetValues(const TGetStrProc& Proc) {
    if (const TEnumInfo* Names = GetPropInfo()->Enum)
        for (const auto& Value : Names->Values())
            Proc(Value.second);
}

// Digits are tried first, then a name from the property's named values; text matching neither ends
// in InvalidValue, which throws.
void TIntegerProperty::SetValue(const QString& Value) {
    const QString Text = Value.trimmed();
    bool Ok = false;
    const qint64 N = Text.toLongLong(&Ok);
    if (Ok) {
        SetVarValue(N);
        return;
    }
    if (const TEnumInfo* Names = GetPropInfo()->Enum)
        if (auto Named = Names->Find(Text)) {
            SetVarValue(static_cast<qint64>(*Named));
            return;
        }
    // Digits past the 64-bit integers are a number too large for the property, not a wrong word.
    static const QRegularExpression Digits(QStringLiteral("^[-+]?[0-9]+$"));
    if (Digits.match(Text).hasMatch())
        NamingTheProperty([&] { PropRangeError(Text, GetPropInfo()->MinValue, GetPropInfo()->MaxValue); });
    InvalidValue(Value);
}

// Float

QString TFloatProperty::GetValue() {
    // The shortest text that reads back to the same double, so 0.1 shows as 0.1 rather than with
    // trailing digits.
    return QString::number(GetVarValue().toDouble(), 'g', QLocale::FloatingPointShortest);
}

void TFloatProperty::SetValue(const QString& Value) {
    bool Ok = false;
    const double V = Value.trimmed().toDouble(&Ok);
    // InvalidValue throws, so text that is not a number never reaches SetVarValue.
    if (!Ok) InvalidValue(Value);
    SetVarValue(V);
}

// String

QString TStringProperty::GetValue() {
    return GetVarValue().toString();
}

void TStringProperty::SetValue(const QString& Value) {
    SetVarValue(Value);
}

// Enumeration and Boolean

TPropertyAttributes TEnumProperty::GetAttributes() {
    return TPropertyEditor::GetAttributes() | paValueList | paSortList;
}

QString TEnumProperty::GetValue() {
    const QVariant V = GetVarValue();
    // Booleans always show as True or False; other enumerations show the name of the stored
    // ordinal.
    if (GetPropInfo()->Kind == pkBoolean)
        return V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return GetPropInfo()->Enum->NameOf(V.toInt());
}

void TEnumProperty::GetValues(const TGetStrProc& Proc) {
    if (GetPropInfo()->Kind == pkBoolean) {
        Proc(QStringLiteral("False"));
        Proc(QStringLiteral("True"));
        return;
    }
    for (const auto& Value : GetPropInfo()->Enum->Values())
        Proc(Value.second);
}

void TEnumProperty::SetValue(const QString& Value) {
    const QString Text = Value.trimmed();
    if (GetPropInfo()->Kind == pkBoolean) {
        // Only True or False, in any case and after trimming, is accepted; anything else throws
        // through InvalidValue.
        if (SameName(Text, QStringLiteral("True")))
            SetVarValue(true);
        else if (SameName(Text, QStringLiteral("False")))
            SetVarValue(false);
        else
            InvalidValue(Value);
        return;
    }
    auto V = GetPropInfo()->Enum->Find(Text);
    // An unknown name throws, so V is only dereferenced when Find gave a value.
    if (!V) InvalidValue(Value);
    SetVarValue(*V);
}

// Set

namespace {

// One member of a set, True when the set holds it.
class TSetElementProperty : public TPropertyEditor {
public:
    TSetElementProperty(IDesigner* ADesigner, std::vector<TPersistent*> Instances, const QString& Path,
                        const TPropInfo* Info, int Element, QString Name)
        : TPropertyEditor(ADesigner, std::move(Instances), Path, Info), FElement(Element),
          FName(std::move(Name)) {}
    TPropertyAttributes GetAttributes() override { return paValueList | paSortList; }
    QString GetValue() override {
        // Reads bit FElement of the first instance's set value.
        return (GetVarValue().toLongLong() >> FElement) & 1 ? QStringLiteral("True")
                                                            : QStringLiteral("False");
    }
    void GetValues(const TGetStrProc& Proc) override {
        Proc(QStringLiteral("False"));
        Proc(QStringLiteral("True"));
    }
    void SetValue(const QString& Value) override {
        // The whole set is rewritten from the first instance's bits with one bit changed; text
        // other than True or False throws before anything is written.
        qint64 Bits = GetVarValue().toLongLong();
        if (SameName(Value.trimmed(), QStringLiteral("True")))
            Bits |= qint64(1) << FElement;
        else if (SameName(Value.trimmed(), QStringLiteral("False")))
            Bits &= ~(qint64(1) << FElement);
        else
            InvalidValue(Value);
        SetVarValue(Bits);
    }
    QString GetName() const override { return FName; }

private:
    int FElement;
    QString FName;
};

} // namespace

TPropertyAttributes TSetProperty::GetAttributes() {
    return TPropertyEditor::GetAttributes() | paSubProperties | paReadOnly;
}

QString TSetProperty::GetValue() {
    QStringList Names;
    const qint64 Bits = GetVarValue().toLongLong();
    for (const auto& [Value, Name] : GetPropInfo()->Enum->Values())
        if (Value >= 0 && Value < 63 && ((Bits >> Value) & 1)) Names << Name;
    return u'[' + Names.join(QStringLiteral(",")) + u']';
}

void TSetProperty::SetValue(const QString& Value) {
    QString Text = Value.trimmed();
    // Brackets are optional and empty items are dropped, so " [a, b,,] " passes the list a, b.
    if (Text.startsWith(u'[') && Text.endsWith(u']')) Text = Text.mid(1, Text.size() - 2);
    QStringList Names;
    for (const QString& Part : Text.split(u',', Qt::SkipEmptyParts))
        if (!Part.trimmed().isEmpty()) Names << Part.trimmed();
    SetVarValue(Names);
}

std::vector<std::unique_ptr<TPropertyEditor>> TSetProperty::GetProperties() {
    std::vector<std::unique_ptr<TPropertyEditor>> List;
    std::vector<TPersistent*> Instances;
    for (int i = 0; i < PropCount(); ++i)
        Instances.push_back(GetComponent(i));
    // One row per member from 0 to 62, each over every selected instance and the same property
    // path.
    for (const auto& [Value, Name] : GetPropInfo()->Enum->Values())
        if (Value >= 0 && Value < 63)
            List.push_back(std::make_unique<TSetElementProperty>(Designer(), Instances, Path(), GetPropInfo(),
                                                                 Value, Name));
    return List;
}

// Colour

TPropertyAttributes TColorProperty::GetAttributes() {
    return TPropertyEditor::GetAttributes() | paValueList | paDialog;
}

QString TColorProperty::GetValue() {
    // The stored integer is shown through ColorToString, a colour name where there is one.
    return ColorToString(static_cast<TColor>(GetVarValue().toInt()));
}

void TColorProperty::GetValues(const TGetStrProc& Proc) {
    for (const auto& Value : ColorNames().Values())
        Proc(Value.second);
}

void TColorProperty::SetValue(const QString& Value) {
    auto Color = StringToColor(Value.trimmed());
    // Text StringToColor cannot read throws, so Color is only dereferenced when it holds a value.
    if (!Color) InvalidValue(Value);
    SetVarValue(static_cast<int>(*Color));
}

// Strings and binary data

TPropertyAttributes TStringsProperty::GetAttributes() {
    return TPropertyEditor::GetAttributes() | paDialog | paReadOnly;
}

QString TStringsProperty::GetValue() {
    return QStringLiteral("(TStrings)");
}

void TStringsProperty::SetValue(const QString& Value) {
    // Lines end at \n with a trailing \r dropped, so "a\r\nb" gives a and b; the empty string
    // gives no lines rather than one empty line.
    QStringList Lines = Value.split(u'\n');
    for (QString& Line : Lines)
        if (Line.endsWith(u'\r')) Line.chop(1);
    if (Lines.size() == 1 && Lines.front().isEmpty()) Lines.clear();
    SetVarValue(Lines);
}

TPropertyAttributes TBinaryProperty::GetAttributes() {
    return paReadOnly;
}

QString TBinaryProperty::GetValue() {
    return QStringLiteral("(Binary)");
}

void TBinaryProperty::SetValue(const QString& Value) {
    // Binary data cannot be typed in; every call throws.
    InvalidValue(Value);
}

// Events

TPropertyAttributes TMethodProperty::GetAttributes() {
    return TPropertyEditor::GetAttributes() | paSortList;
}

QString TMethodProperty::GetValue() {
    // Reads through the designer's method-name lookup for the first instance, or the stored value
    // without a designer; an instance that is not a component shows nothing.
    auto* Component = dynamic_cast<TComponent*>(GetComponent(0));
    if (!Component) return QString();
    if (Designer()) return Designer()->GetMethodName(Component, GetPropInfo()->Name);
    return GetVarValue().toString();
}

void TMethodProperty::SetValue(const QString& Value) {
    const QString Name = Value.trimmed();
    // An empty name is allowed and clears the handler; any other name must be a valid identifier.
    if (!Name.isEmpty() && !IsValidIdent(Name)) InvalidValue(Value);
    try {
        SetVarValue(Name);
        return;
    } catch (const EPropertyError&) {
        // A handler the form's code does not define: a designed form keeps its name.
        for (int i = 0; i < PropCount(); ++i) {
            auto* Component = dynamic_cast<TComponent*>(GetComponent(i));
            if (!Component || !Component->HasState(csDesigning)) throw;
        }
    }
    for (int i = 0; i < PropCount(); ++i) {
        auto* Component = dynamic_cast<TComponent*>(GetComponent(i));
        void* Object = nullptr;
        // Any object-bound handler on the property is unbound before the name is stored as the
        // event's binding.
        if (const TPropInfo* Info = FindPropPath(Component, Path(), &Object); Info && Info->Unbind)
            Info->Unbind(Object);
        Component->SetEventBinding(GetPropInfo()->Name, Name);
    }
    if (Designer()) Designer()->Modified();
}

// Nested objects

TPropertyAttributes TClassProperty::GetAttributes() {
    // Nested objects are edited through their own rows, never as text.
    return paSubProperties | paReadOnly;
}

namespace {

// The object a class property shows: the nested object, or the component a reference points to.
struct TShownObject {
    void* Object = nullptr;
    const TPropList* Props = nullptr;
    TPersistent* Persistent = nullptr;
};

// An empty result when the path does not resolve or, for a reference, when nothing is referenced;
// a nested object is persistent only when its property says so.
TShownObject ShownObject(TPersistent* Instance, const QString& Path) {
    void* Owner = nullptr;
    const TPropInfo* Info = FindPropPath(Instance, Path, &Owner);
    TShownObject Shown;
    if (!Info || !Owner) return Shown;
    if (Info->Kind == pkObject) {
        Shown.Object = Info->Object(Owner);
        Shown.Props = Info->ObjectProps(Shown.Object);
        if (Shown.Object && Info->ObjectIsPersistent) Shown.Persistent = static_cast<TPersistent*>(Shown.Object);
    } else if (Info->Kind == pkReference) {
        if (TComponent* Target = Info->Get(Owner).value<TComponent*>()) {
            Shown.Persistent = Target;
            Shown.Object = ErasedPointer<TPersistent>(Target);
            Shown.Props = GetPropList(Target);
        }
    }
    return Shown;
}

} // namespace

QString TClassProperty::GetValue() {
    const TPropInfo* Info = GetPropInfo();
    // A reference shows its declared type even when set; a nested persistent object shows its
    // runtime class, any other object its declared type.
    if (Info->Kind == pkReference) return u'(' + ClassNameOf(*Info->RefType) + u')';
    const TShownObject Shown = ShownObject(GetComponent(0), Path());
    if (Shown.Persistent) return u'(' + Shown.Persistent->ClassName() + u')';
    return u'(' + ClassNameOf(*Info->ObjectType) + u')';
}

void TClassProperty::SetValue(const QString& Value) {
    InvalidValue(Value);
}

std::vector<std::unique_ptr<TPropertyEditor>> TClassProperty::GetProperties() {
    std::vector<std::unique_ptr<TPropertyEditor>> List;
    const TShownObject Shown = ShownObject(GetComponent(0), Path());
    if (!Shown.Props) return List;
    // A referenced component is edited as itself; a nested object through its owners' path.
    if (GetPropInfo()->Kind == pkReference) {
        for (const TPropInfo* Sub : Shown.Props->Published())
            if (auto Editor = GetPropertyEditor(Designer(), Shown.Persistent, Sub->Name)) List.push_back(std::move(Editor));
        return List;
    }
    std::vector<TPersistent*> Instances;
    for (int i = 0; i < PropCount(); ++i)
        Instances.push_back(GetComponent(i));
    // Nested rows extend the path from every selected instance, and a sub-property with no editor
    // is skipped.
    for (const TPropInfo* Sub : Shown.Props->Published())
        if (auto Editor = GetPropertyEditor(Designer(), Instances, Path() + u'.' + Sub->Name))
            List.push_back(std::move(Editor));
    return List;
}

// Component references

TPropertyAttributes TComponentProperty::GetAttributes() {
    return TPropertyEditor::GetAttributes() | paValueList | paSortList;
}

TComponent* TComponentProperty::GetComponentReference() const {
    return GetVarValue().value<TComponent*>();
}

void TComponentProperty::SetComponentReference(TComponent* Value) {
    SetVarValue(QVariant::fromValue<TComponent*>(Value));
}

QString TComponentProperty::GetValue() {
    TComponent* Target = GetComponentReference();
    if (!Target) return QString();
    // Named by the designer when there is one, otherwise by the component's own Name.
    return Designer() ? Designer()->GetComponentName(Target) : Target->Name();
}

void TComponentProperty::GetValues(const TGetStrProc& Proc) {
    // Without a designer the list stays empty.
    if (Designer()) Designer()->GetComponentNames(GetPropInfo()->Accepts, Proc);
}

void TComponentProperty::SetValue(const QString& Value) {
    const QString Name = Value.trimmed();
    // Empty text clears the reference.
    if (Name.isEmpty()) {
        SetComponentReference(nullptr);
        return;
    }
    TComponent* Target = Designer() ? Designer()->GetComponent(Name) : nullptr;
    // The name must belong to a component the designer knows and the property's Accepts test
    // allows; otherwise InvalidValue throws.
    if (!Target || !GetPropInfo()->Accepts(Target)) InvalidValue(Value);
    SetComponentReference(Target);
}

// Name

void TComponentNameProperty::SetValue(const QString& Value) {
    auto* Component = dynamic_cast<TComponent*>(GetComponent(0));
    // A name is set on exactly one component; a multi-selection or non-component throws.
    if (!Component || PropCount() != 1) InvalidValue(Value);
    const QString Name = Value.trimmed();
    // An unchanged name returns before any check, so no rename handler runs and nothing is marked
    // modified.
    if (Name == Component->Name()) return;
    if (!IsValidIdent(Name))
        throw EInvalidComponentName(QStringLiteral("'%s' is not a valid component name"), {Name});
    // References by name find the form before its components, and a component of its own name.
    const TComponent* Root = Designer() ? Designer()->GetRoot() : nullptr;
    // The comparison ignores case, so a component cannot be renamed to the form's name in any
    // case; the form itself cannot take a name FindComponent already finds among its components.
    const bool RootsName = Root && Component != Root && Root->Name().compare(Name, Qt::CaseInsensitive) == 0;
    if (RootsName || (Component == Root && Root->FindComponent(Name)))
        throw EDuplicateComponentName(QStringLiteral("A component named %s already exists"), {Name});
    const QString OldName = Component->Name();
    Component->SetName(Name);
    // Handlers run in registration order after the new name is set, each given the old name.
    for (const TRenameHandler& Handler : Registry().RenameHandlers)
        Handler(Component, OldName);
    if (Designer()) Designer()->Modified();
}

std::unique_ptr<TPropertyEditor> GetComponentNameEditor(IDesigner* Designer, TComponent* Instance) {
    // Null when there is no instance or its class publishes no Name.
    const TPropList* Props = Instance ? GetPropList(Instance) : nullptr;
    const TPropInfo* Info = Props ? Props->Find(QStringLiteral("Name")) : nullptr;
    if (!Info) return nullptr;
    return std::make_unique<TComponentNameProperty>(Designer, std::vector<TPersistent*>{Instance},
                                                    QStringLiteral("Name"), Info);
}

void RegisterRenameHandler(TRenameHandler Handler) {
    Registry().RenameHandlers.push_back(std::move(Handler));
}

// Lookup

void RegisterPropertyEditor(const std::type_info& PropertyType, const std::type_info* ComponentClass,
                            std::function<bool(const TPersistent*)> IsInstance, const QString& PropertyName,
                            TPropertyEditorClass EditorClass) {
    Registry().PropertyEditors.push_back(
        {&PropertyType, ComponentClass, std::move(IsInstance), PropertyName, std::move(EditorClass)});
}

namespace {

// The object that holds a dotted property, and the path from it: the nearest persistent on the way,
// since editors of a nested object's properties work on that object.
struct TResolved {
    TPersistent* Base = nullptr;
    QString Path;
    const TPropInfo* Info = nullptr;
};

// Walks the dotted name one property at a time. Each nested persistent object becomes the new Base
// and clears the collected path, while a non-persistent one adds its name to it. For example, if A
// holds a persistent object, A.B resolves to that object with path B; otherwise to Instance with
// A.B. Each part must exist, and every part but the last must be a non-null object.
bool Resolve(TPersistent* Instance, const QString& Name, TResolved& Out) {
    if (!Instance) return false;
    const QStringList Parts = Name.split(u'.');
    TPersistent* Base = Instance;
    QStringList Rest;
    void* Object = ErasedPointer(Instance);
    const TPropList* List = GetPropList(Instance);
    for (qsizetype i = 0; i < Parts.size(); ++i) {
        const TPropInfo* Info = List ? List->Find(Parts[i]) : nullptr;
        if (!Info) return false;
        if (i + 1 == Parts.size()) {
            Rest << Info->Name;
            // The collected path uses each property's declared name, so a path typed in another
            // case comes out as declared.
            Out = {Base, Rest.join(u'.'), Info};
            return true;
        }
        if (Info->Kind != pkObject || !(Object = Info->Object(Object))) return false;
        if (Info->ObjectIsPersistent) {
            Base = static_cast<TPersistent*>(Object);
            Rest.clear();
        } else {
            Rest << Info->Name;
        }
        List = Info->ObjectProps(Object);
    }
    return false;
}

const std::type_info* PropertyClass(const TPropInfo& Info) {
    if (Info.Kind == pkReference) return Info.RefType;
    if (Info.Kind == pkObject) return Info.ObjectType;
    return nullptr;
}

// The editor used when no registration matches; a kind outside the switch gets the plain base
// editor.
TPropertyEditorClass KindEditor(TPropKind Kind) {
    switch (Kind) {
    case pkInteger:
        return PropertyEditorClassOf<TIntegerProperty>();
    case pkFloat:
        return PropertyEditorClassOf<TFloatProperty>();
    case pkBoolean:
    case pkEnumeration:
        return PropertyEditorClassOf<TEnumProperty>();
    case pkString:
        return PropertyEditorClassOf<TStringProperty>();
    case pkSet:
        return PropertyEditorClassOf<TSetProperty>();
    case pkColor:
        return PropertyEditorClassOf<TColorProperty>();
    case pkStrings:
        return PropertyEditorClassOf<TStringsProperty>();
    case pkBinary:
        return PropertyEditorClassOf<TBinaryProperty>();
    case pkObject:
        return PropertyEditorClassOf<TClassProperty>();
    case pkReference:
        return PropertyEditorClassOf<TComponentProperty>();
    case pkEvent:
        return PropertyEditorClassOf<TMethodProperty>();
    }
    return PropertyEditorClassOf<TPropertyEditor>();
}

} // namespace

std::unique_ptr<TPropertyEditor>
GetPropertyEditor(IDesigner* Designer, const std::vector<TPersistent*>& Instances, const QString& Name) {
    if (Instances.empty()) return nullptr;
    TResolved First;
    // Every instance must resolve the same path, or there is no editor; each instance contributes
    // its own nearest persistent object.
    if (!Resolve(Instances.front(), Name, First)) return nullptr;
    std::vector<TPersistent*> Bases;
    for (TPersistent* Instance : Instances) {
        TResolved R;
        if (!Resolve(Instance, Name, R)) return nullptr;
        Bases.push_back(R.Base);
    }
    const TPropInfo& Info = *First.Info;
    const std::type_info* PropType = PropertyClass(Info);
    const TPersistent* Base = First.Base;

    // The score of a registration: lower is better, compared field by field.
    struct TScore {
        int TypeDistance;
        int NoClass;
        int ClassDistance;
        int NoName;
    };
    const TPropertyEditorClass* Best = nullptr;
    TScore BestScore{};
    for (const auto& Entry : Registry().PropertyEditors) {
        // Only object and reference properties have a class; for other kinds the loop ends at once
        // and the kind's editor is used.
        if (!PropType) break;
        const int TypeDistance = ClassDistance(*PropType, *Entry.PropertyType);
        if (TypeDistance < 0) continue;
        int Distance = 0;
        if (Entry.Class) {
            // The instance test and the class distance use the first instance's base only.
            if (!Entry.IsInstance(Base)) continue;
            Distance = ClassDistance(typeid(*Base), *Entry.Class);
            if (Distance < 0) Distance = UnknownDistance;
        }
        if (!Entry.Name.isEmpty() && !SameName(Entry.Name, Info.Name)) continue;
        const TScore Score{TypeDistance, Entry.Class ? 0 : 1, Distance, Entry.Name.isEmpty() ? 1 : 0};
        auto Key = [](const TScore& S) {
            return std::tuple(S.TypeDistance, S.NoClass, S.ClassDistance, S.NoName);
        };
        // With <=, a later registration wins an equal score.
        if (!Best || Key(Score) <= Key(BestScore)) {
            Best = &Entry.Editor;
            BestScore = Score;
        }
    }
    const TPropertyEditorClass Editor = Best ? *Best : KindEditor(Info.Kind);
    return Editor(Designer, Bases, First.Path, First.Info);
}

std::unique_ptr<TPropertyEditor> GetPropertyEditor(IDesigner* Designer, TPersistent* Instance,
                                                   const QString& Name) {
    return GetPropertyEditor(Designer, std::vector<TPersistent*>{Instance}, Name);
}

std::vector<std::unique_ptr<TPropertyEditor>> GetComponentProperties(IDesigner* Designer,
                                                                     TPersistent* Instance) {
    std::vector<std::unique_ptr<TPropertyEditor>> List;
    const TPropList* Props = Instance ? GetPropList(Instance) : nullptr;
    if (!Props) return List;
    // Published properties without an editor are left out, so the list can be shorter than the
    // property list.
    for (const TPropInfo* Info : Props->Published())
        if (auto Editor = GetPropertyEditor(Designer, Instance, Info->Name))
            List.push_back(std::move(Editor));
    return List;
}

void ResetDesignRegistry() {
    TRegistry& R = Registry();
    // Only the palette and editor registries are emptied; registered ancestry stays.
    R.Pages.clear();
    R.NoIcon.clear();
    R.Icons.clear();
    R.ComponentEditors.clear();
    R.PropertyEditors.clear();
    R.RenameHandlers.clear();
}
