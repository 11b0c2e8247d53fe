/*
 * Describes the properties of the host's classes by name, for reading, writing and storing them.
 * Name tables map identifiers to numbers and back for colors and enumerations. A registry keeps
 * each class's declaration and merges it with its base's into one property list, cached per
 * declared type and per dynamic type; each new declaration discards the cache. Lookups walk dotted
 * paths through nested object properties. Incoming values are coerced to the form the property's
 * setter takes, with range checks, and events are bound to methods found on the component or its
 * owners. The host's own classes are declared lazily, on the first lookup.
 */
#include "host/properties.h"
#include "host/controls.h"
#include "host/graphics.h"
#include <QLocale>
#include <map>
#include <memory>
#include <typeindex>

// TEnumInfo

TEnumInfo::TEnumInfo(QString TypeName, const QStringList& Names) : FTypeName(std::move(TypeName)) {
    // Names given as a plain list take values 0, 1, 2 … in order.
    for (int i = 0; i < Names.size(); ++i)
        FValues.emplace_back(i, Names[i]);
}

TEnumInfo::TEnumInfo(QString TypeName, std::vector<std::pair<int, QString>> Values)
    : FTypeName(std::move(TypeName)), FValues(std::move(Values)) {}

// A linear search where the first match wins; an empty string means "no name", and callers test
// isEmpty for that.
QString TEnumInfo::NameOf(int Value) const {
    for (const auto& [V, Name] : FValues)
        if (V == Value) return Name;
    return QString();
}

// Case-insensitive, so "CLRED" finds clRed; the first match in table order wins.
std::optional<int> TEnumInfo::Find(const QString& Ident) const {
    for (const auto& [V, Name] : FValues)
        if (Name.compare(Ident, Qt::CaseInsensitive) == 0) return V;
    return std::nullopt;
}

int TEnumInfo::ValueOf(const QString& Ident) const {
    if (auto V = Find(Ident)) return *V;
    throw EReadError(QStringLiteral("Cannot find %s in %s"), {Ident, FTypeName});
}

// Names of the host's values

const TEnumInfo& ColorNames() {
    // The table is built once, on the first call, and then shared by every caller.
    static const TEnumInfo Names(QStringLiteral("TColor"),
                                 std::vector<std::pair<int, QString>>{
                                     {clBlack, "clBlack"},
                                     {clMaroon, "clMaroon"},
                                     {clGreen, "clGreen"},
                                     {clOlive, "clOlive"},
                                     {clNavy, "clNavy"},
                                     {clPurple, "clPurple"},
                                     {clTeal, "clTeal"},
                                     {clGray, "clGray"},
                                     {clSilver, "clSilver"},
                                     {clRed, "clRed"},
                                     {clLime, "clLime"},
                                     {clYellow, "clYellow"},
                                     {clBlue, "clBlue"},
                                     {clFuchsia, "clFuchsia"},
                                     {clAqua, "clAqua"},
                                     {clLtGray, "clLtGray"},
                                     {clDkGray, "clDkGray"},
                                     {clWhite, "clWhite"},
                                     {clMoneyGreen, "clMoneyGreen"},
                                     {clSkyBlue, "clSkyBlue"},
                                     {clCream, "clCream"},
                                     {clMedGray, "clMedGray"},
                                     {clNone, "clNone"},
                                     {clDefault, "clDefault"},
                                     {clScrollBar, "clScrollBar"},
                                     {clBackground, "clBackground"},
                                     {clActiveCaption, "clActiveCaption"},
                                     {clInactiveCaption, "clInactiveCaption"},
                                     {clMenu, "clMenu"},
                                     {clWindow, "clWindow"},
                                     {clWindowFrame, "clWindowFrame"},
                                     {clMenuText, "clMenuText"},
                                     {clWindowText, "clWindowText"},
                                     {clCaptionText, "clCaptionText"},
                                     {clActiveBorder, "clActiveBorder"},
                                     {clInactiveBorder, "clInactiveBorder"},
                                     {clAppWorkSpace, "clAppWorkSpace"},
                                     {clHighlight, "clHighlight"},
                                     {clHighlightText, "clHighlightText"},
                                     {clBtnFace, "clBtnFace"},
                                     {clBtnShadow, "clBtnShadow"},
                                     {clGrayText, "clGrayText"},
                                     {clBtnText, "clBtnText"},
                                     {clInactiveCaptionText, "clInactiveCaptionText"},
                                     {clBtnHighlight, "clBtnHighlight"},
                                     {cl3DDkShadow, "cl3DDkShadow"},
                                     {cl3DLight, "cl3DLight"},
                                     {clInfoText, "clInfoText"},
                                     {clInfoBk, "clInfoBk"},
                                     {clHotLight, "clHotLight"},
                                     {clGradientActiveCaption, "clGradientActiveCaption"},
                                     {clGradientInactiveCaption, "clGradientInactiveCaption"},
                                     {clMenuHighlight, "clMenuHighlight"},
                                     {clMenuBar, "clMenuBar"},
                                 });
    return Names;
}

QString ColorToString(TColor Color) {
    // A named value prints as its name. Any other value prints as "$" and eight hex digits, so a
    // value with no name always comes out at full width.
    const QString Name = ColorNames().NameOf(Color);
    if (!Name.isEmpty()) return Name;
    return QStringLiteral("$%1").arg(static_cast<uint32_t>(Color), 8, 16, QLatin1Char('0')).toUpper();
}

// Names are tried first, then "$" hex or plain decimal. Any number from the int32 minimum to the
// uint32 maximum is kept as its 32-bit pattern, so "-1" and "$FFFFFFFF" give the same color.
std::optional<TColor> StringToColor(const QString& Text) {
    if (auto V = ColorNames().Find(Text)) return *V;
    bool Ok = false;
    qint64 Value = 0;
    if (Text.startsWith(u'$'))
        Value = static_cast<qint64>(Text.mid(1).toULongLong(&Ok, 16));
    else
        Value = Text.toLongLong(&Ok, 10);
    if (!Ok || Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    return static_cast<TColor>(static_cast<uint32_t>(Value));
}

// For font styles the position is also the bit a set property uses: fsBold is bit 0 and
// fsUnderline is bit 2.
const TEnumInfo& FontStyleNames() {
    static const TEnumInfo Names(QStringLiteral("TFontStyle"),
                                 QStringList{"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
    return Names;
}

const TEnumInfo& FontPitchNames() {
    static const TEnumInfo Names(QStringLiteral("TFontPitch"),
                                 QStringList{"fpDefault", "fpVariable", "fpFixed"});
    return Names;
}

const TEnumInfo& CharsetNames() {
    // Unlike the ordinal tables, charsets carry explicit, non-contiguous numbers.
    static const TEnumInfo Names(
        QStringLiteral("TFontCharset"),
        std::vector<std::pair<int, QString>>{
            {0, "ANSI_CHARSET"},      {1, "DEFAULT_CHARSET"},    {2, "SYMBOL_CHARSET"},
            {77, "MAC_CHARSET"},      {128, "SHIFTJIS_CHARSET"}, {129, "HANGEUL_CHARSET"},
            {130, "JOHAB_CHARSET"},   {134, "GB2312_CHARSET"},   {136, "CHINESEBIG5_CHARSET"},
            {161, "GREEK_CHARSET"},   {162, "TURKISH_CHARSET"},  {163, "VIETNAMESE_CHARSET"},
            {177, "HEBREW_CHARSET"},  {178, "ARABIC_CHARSET"},   {186, "BALTIC_CHARSET"},
            {204, "RUSSIAN_CHARSET"}, {222, "THAI_CHARSET"},     {238, "EASTEUROPE_CHARSET"},
            {255, "OEM_CHARSET"},
        });
    return Names;
}

const TEnumInfo& AlignNames() {
    static const TEnumInfo Names(
        QStringLiteral("TAlign"),
        QStringList{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
    return Names;
}

const TEnumInfo& PenStyleNames() {
    static const TEnumInfo Names(QStringLiteral("TPenStyle"),
                                 QStringList{"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot",
                                             "psClear", "psInsideFrame", "psUserStyle", "psAlternate"});
    return Names;
}

const TEnumInfo& PenModeNames() {
    static const TEnumInfo Names(QStringLiteral("TPenMode"),
                                 QStringList{"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                                             "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen",
                                             "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
                                             "pmNotXor"});
    return Names;
}

const TEnumInfo& BrushStyleNames() {
    static const TEnumInfo Names(QStringLiteral("TBrushStyle"),
                                 QStringList{"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                             "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"});
    return Names;
}

// The registry of declarations

struct TPropRegistry {
    // The declaration of each exact type, as DeclareClass recorded it.
    std::map<std::type_index, PropDetail::TClassDecl> Decls;
    // The merged list of each declared type, with its base's properties included; it owns the
    // lists.
    std::map<std::type_index, std::unique_ptr<TPropList>> Merged;
    // The result for each dynamic type already looked up, nullptr included, so an undeclared,
    // unrelated type is searched only once.
    std::map<std::type_index, const TPropList*> ByDynamicType;
    // Lists dropped by a later declaration stay alive: readers may still hold their entries.
    std::vector<std::unique_ptr<TPropList>> Retired;
    bool InMerge = false;

    static TPropRegistry& Get() {
        // Allocated once and never destroyed, so the registry outlives every static object that
        // might still look up properties.
        static auto* Registry = new TPropRegistry();
        return *Registry;
    }

    // Case-insensitive; returns the first position or -1.
    static int FindIndex(const std::vector<TPropInfo>& List, const QString& Name) {
        for (size_t i = 0; i < List.size(); ++i)
            if (List[i].Name.compare(Name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }

    // Builds a type's list recursively: the base's merged list is copied first, then each of the
    // type's own entries is applied in order. The result is cached in Merged. Guard stops a chain
    // deeper than 64 bases, which includes a cycle, and returns nullptr.
    const TPropList* Merge(const std::type_info& Type, int Guard = 0) {
        auto Done = Merged.find(Type);
        if (Done != Merged.end()) return Done->second.get();
        auto It = Decls.find(Type);
        if (It == Decls.end() || Guard > 64) return nullptr;
        PropDetail::TClassDecl& Decl = It->second;
        auto List = std::make_unique<TPropList>();
        List->FType = Decl.Type;
        // Depth is 0 without a usable base and the base's depth plus one otherwise; GetPropList
        // compares it to pick the deepest match.
        Decl.Depth = 0;
        if (Decl.Base) {
            if (const TPropList* BaseList = Merge(*Decl.Base, Guard + 1)) {
                List->FProps = BaseList->FProps;
                Decl.Depth = Decls.at(*Decl.Base).Depth + 1;
            }
        }
        std::vector<TPropInfo>& Props = List->FProps;
        for (const PropDetail::TDeclEntry& Entry : Decl.Entries) {
            const int Index = FindIndex(Props, Entry.Info.Name);
            // A publish-only entry changes the attributes of an inherited property without
            // declaring a new one; if the name is not inherited, the entry is ignored.
            if (Entry.PublishOnly) {
                if (Index < 0) continue;
                TPropInfo Info = Props[static_cast<size_t>(Index)];
                if (Entry.DefaultGiven) Info.Default = Entry.Info.Default;
                if (Entry.StoredGiven) Info.Stored = Entry.Info.Stored;
                if (Entry.RangeGiven) {
                    Info.MinValue = Entry.Info.MinValue;
                    Info.MaxValue = Entry.Info.MaxValue;
                }
                const bool WasPublished = Info.Published;
                Info.Published = Entry.Info.Published;
                // A property published both before and after keeps its place; otherwise it moves
                // to the end. Example: with inherited A, B, C where B is unpublished, republishing
                // B gives A, C, B. That is the order Published() returns.
                if (WasPublished && Info.Published) {
                    Props[static_cast<size_t>(Index)] = std::move(Info);
                } else {
                    Props.erase(Props.begin() + Index);
                    Props.push_back(std::move(Info));
                }
                continue;
            }
            // A full redeclaration follows the same rule: it is replaced in place when both
            // versions are published, else removed and appended.
            if (Index >= 0 && Props[static_cast<size_t>(Index)].Published && Entry.Info.Published) {
                Props[static_cast<size_t>(Index)] = Entry.Info;
            } else {
                if (Index >= 0) Props.erase(Props.begin() + Index);
                Props.push_back(Entry.Info);
            }
        }
        const TPropList* Result = List.get();
        // Merged owns the list. The returned pointer stays valid after Invalidate, because the
        // list moves to Retired instead of being freed.
        Merged[Type] = std::move(List);
        return Result;
    }
};

namespace {

void DeclareHostClasses();

void EnsureHostDeclared() {
    static bool Declared = false;
    if (Declared) return;
    // The flag is set before declaring, so a lookup reached during the declarations does not start
    // them again.
    Declared = true;
    DeclareHostClasses();
}

} // namespace

// Declaring the same type again reuses its entry and keeps its Base and IsInstance unless new ones
// are given. Any declaration drops every merged list, since a change to a base alters every
// derived list.
PropDetail::TClassDecl& PropDetail::DeclareClass(const std::type_info& Type, const std::type_info* Base,
                                                 std::function<bool(const TPersistent*)> IsInstance) {
    TPropRegistry& R = TPropRegistry::Get();
    Invalidate();
    PropDetail::TClassDecl& Decl = R.Decls[Type];
    Decl.Type = &Type;
    if (Base) Decl.Base = Base;
    if (IsInstance) Decl.IsInstance = std::move(IsInstance);
    return Decl;
}

// Lists are moved to Retired, not freed, so pointers readers hold stay valid; each declaration
// adds to that memory. The dynamic-type cache is cleared because its pointers refer to the old
// lists and its best-base choice may now differ.
void PropDetail::Invalidate() {
    TPropRegistry& R = TPropRegistry::Get();
    for (auto& [Type, List] : R.Merged)
        R.Retired.push_back(std::move(List));
    R.Merged.clear();
    R.ByDynamicType.clear();
}

// TPropInfo and TPropList

const TPropList* TPropInfo::ObjectProps(void* Nested) const {
    // A persistent nested object is looked up by its dynamic type; any other by the static type
    // the property declares.
    if (!Nested || Kind != pkObject) return nullptr;
    if (ObjectIsPersistent) return GetPropList(static_cast<const TPersistent*>(Nested));
    return GetPropList(*ObjectType);
}

// The pointers point into this list and stay valid as long as it does.
std::vector<const TPropInfo*> TPropList::Published() const {
    std::vector<const TPropInfo*> Result;
    for (const TPropInfo& Info : FProps)
        if (Info.Published) Result.push_back(&Info);
    return Result;
}

const TPropInfo* TPropList::Find(const QString& Name, bool PublishedOnly) const {
    for (const TPropInfo& Info : FProps)
        if ((Info.Published || !PublishedOnly) && Info.Name.compare(Name, Qt::CaseInsensitive) == 0)
            return &Info;
    return nullptr;
}

const TPropList* GetPropList(const TPersistent* Instance) {
    if (!Instance) return nullptr;
    EnsureHostDeclared();
    TPropRegistry& R = TPropRegistry::Get();
    // The dynamic type is used, so a derived instance gets its own declaration when there is one.
    const std::type_index Type(typeid(*Instance));
    auto Cached = R.ByDynamicType.find(Type);
    if (Cached != R.ByDynamicType.end()) return Cached->second;
    const TPropList* Result = R.Merge(typeid(*Instance));
    // Without a declaration of its own, the instance's list is chosen by asking each declaration's
    // IsInstance test.
    if (!Result) {
        // An undeclared class has the list of its nearest declared base, the deepest one it is an
        // instance of.
        const PropDetail::TClassDecl* Best = nullptr;
        for (auto& [T, Decl] : R.Decls) {
            if (!Decl.IsInstance || !Decl.IsInstance(Instance)) continue;
            // Depth is only known after a merge, so each candidate is merged before being
            // compared. Example: an undeclared button class matches both TComponent (depth 0) and
            // TControl (depth 1) and gets TControl's list. Of equal depths, the first in map order
            // is kept.
            R.Merge(*Decl.Type); // sets Depth
            if (!Best || Decl.Depth > Best->Depth) Best = &Decl;
        }
        if (Best) Result = R.Merge(*Best->Type);
    }
    R.ByDynamicType[Type] = Result;
    return Result;
}

const TPropList* GetPropList(const std::type_info& Type) {
    EnsureHostDeclared();
    // By static type only: an undeclared type gets nullptr, with no fallback to a base.
    return TPropRegistry::Get().Merge(Type);
}

// Values

bool IsWholeNumber(const QVariant& V) {
    // Only integer types count; Bool and floating-point values do not.
    switch (V.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

namespace {

bool IsFloat(const QVariant& V) {
    return V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float;
}

[[noreturn]] void InvalidValue() {
    throw EPropertyError(QStringLiteral("Invalid property value"));
}

// Compares two values the way the property's kind stores them: numeric kinds as 64-bit integers,
// events as handler names. Object properties never compare equal.
bool SameValue(const TPropInfo& Info, const QVariant& A, const QVariant& B) {
    switch (Info.Kind) {
    case pkInteger:
    case pkEnumeration:
    case pkSet:
    case pkColor:
        return A.toLongLong() == B.toLongLong();
    case pkFloat:
        return A.toDouble() == B.toDouble();
    case pkBoolean:
        return A.toBool() == B.toBool();
    case pkString:
    case pkEvent:
        return A.toString() == B.toString();
    case pkStrings:
        return A.toStringList() == B.toStringList();
    case pkBinary:
        return A.toByteArray() == B.toByteArray();
    case pkReference:
        return A.value<TComponent*>() == B.value<TComponent*>();
    case pkObject:
        return false;
    }
    return false;
}

} // namespace

void CheckPropRange(qint64 Value, qint64 Min, qint64 Max) {
    // Both bounds are inclusive.
    if (Value >= Min && Value <= Max) return;
    PropRangeError(QString::number(Value), Min, Max);
}

void PropRangeError(const QString& Value, qint64 Min, qint64 Max) {
    throw EPropRangeError(QStringLiteral("%s is not within the range %s..%s"),
                          {Value, QString::number(Min), QString::number(Max)});
}

QString ShownValueText(const QString& Value) {
    constexpr qsizetype Longest = 100;
    // Only the first line is shown, without a trailing carriage return. A 150-character line
    // becomes its first 100 characters plus "...", 103 characters in all.
    QString Shown = Value.section(u'\n', 0, 0);
    if (Shown.endsWith(u'\r')) Shown.chop(1);
    if (Shown.size() > Longest) return Shown.left(Longest) + QLatin1String("...");
    return Shown;
}

void CheckFloatPropRange(double Value, double Min, double Max) {
    if (Value >= Min && Value <= Max) return;
    // The shortest text that reads back as the same double, so 0.1 prints as "0.1".
    const auto Text = [](double V) { return QString::number(V, 'g', QLocale::FloatingPointShortest); };
    throw EPropRangeError(QStringLiteral("%s is not within the range %s..%s"),
                          {Text(Value), Text(Min), Text(Max)});
}

bool IsStoredProp(const void* Object, const TPropInfo& Info) {
    // A Stored callback that answers false wins over every other rule. Object properties are
    // always stored, and events only when a handler is assigned. A property without a default is
    // always stored; one with a default only when its value differs from it.
    if (Info.Stored && !Info.Stored(Object)) return false;
    if (Info.Kind == pkObject) return true;
    if (Info.Kind == pkEvent) return Info.Assigned && Info.Assigned(Object);
    if (!Info.Default) return true;
    return !SameValue(Info, Info.Get(Object), *Info.Default);
}

// Converts an incoming value to the form the property's setter takes, or throws EPropertyError or
// EPropRangeError, so a bad value never reaches the setter.
QVariant CoercePropValue(const TPropInfo& Info, const QVariant& Value) {
    switch (Info.Kind) {
    case pkInteger: {
        qint64 N = 0;
        // Integers also accept a QString name from an attached table: for a font's Charset,
        // "SYMBOL_CHARSET" becomes 2. The result is range-checked afterwards.
        if (IsWholeNumber(Value))
            N = Value.toLongLong();
        else if (Info.Enum && Value.typeId() == QMetaType::QString && Info.Enum->Find(Value.toString()))
            N = *Info.Enum->Find(Value.toString());
        else
            InvalidValue();
        CheckPropRange(N, Info.MinValue, Info.MaxValue);
        return QVariant(N);
    }
    case pkFloat:
        // Whole numbers are accepted and widened to double.
        if (!IsWholeNumber(Value) && !IsFloat(Value)) InvalidValue();
        return QVariant(Value.toDouble());
    case pkBoolean:
        if (Value.typeId() != QMetaType::Bool) InvalidValue();
        return Value;
    case pkString:
    case pkEvent:
        if (Value.typeId() != QMetaType::QString) InvalidValue();
        return Value;
    case pkEnumeration: {
        // A name may come as a QString or an identifier, matched case-insensitively. A number must
        // have a name in the table and fit in an int: Align rejects 7, since its names cover 0 to
        // 6.
        if (Value.typeId() == QMetaType::QString || IsIdent(Value)) {
            const QString Ident = IdentOf(Value);
            auto V = Info.Enum->Find(Ident);
            if (!V)
                throw EPropertyError(QStringLiteral("Cannot find %s in %s"), {Ident, Info.Enum->TypeName()});
            return QVariant(*V);
        }
        if (!IsWholeNumber(Value) || Info.Enum->NameOf(Value.toInt()).isEmpty() ||
            Value.toLongLong() != Value.toInt())
            InvalidValue();
        return QVariant(Value.toInt());
    }
    case pkSet: {
        qint64 Bits = 0;
        // A list of names becomes bits, each name's value being its bit: ["fsBold", "fsUnderline"]
        // gives 1 | 4 = 5. Values outside 0 to 62 are rejected so the shift stays in range.
        if (Value.typeId() == QMetaType::QStringList) {
            for (const QString& Ident : Value.toStringList()) {
                auto V = Info.Enum->Find(Ident);
                if (!V)
                    throw EPropertyError(QStringLiteral("Cannot find %s in %s"),
                                         {Ident, Info.Enum->TypeName()});
                if (*V < 0 || *V > 62) InvalidValue();
                Bits |= qint64(1) << *V;
            }
            return QVariant(Bits);
        }
        if (!IsWholeNumber(Value)) InvalidValue();
        Bits = Value.toLongLong();
        // Each set bit below 63 must name a member. Bit 63 is not checked there, but it makes the
        // number negative, and the next test rejects that.
        for (int i = 0; i < 63; ++i)
            if ((Bits >> i) & 1)
                if (Info.Enum->NameOf(i).isEmpty()) InvalidValue();
        if (Bits < 0) InvalidValue();
        return QVariant(Bits);
    }
    case pkColor: {
        // Text goes through StringToColor, so names, "$" hex and decimal are all accepted. A
        // number must lie between the int32 minimum and the uint32 maximum, and is kept as an int
        // with the same 32 bits.
        if (Value.typeId() == QMetaType::QString || IsIdent(Value)) {
            auto C = StringToColor(IdentOf(Value));
            if (!C)
                throw EPropertyError(QStringLiteral("Cannot find %s in %s"),
                                     {IdentOf(Value), QStringLiteral("TColor")});
            return QVariant(static_cast<int>(*C));
        }
        if (!IsWholeNumber(Value)) InvalidValue();
        const qint64 N = Value.toLongLong();
        if (N < std::numeric_limits<int32_t>::min() || N > std::numeric_limits<uint32_t>::max())
            InvalidValue();
        return QVariant(static_cast<int>(static_cast<uint32_t>(N)));
    }
    case pkStrings:
        if (Value.typeId() != QMetaType::QStringList) InvalidValue();
        return Value;
    case pkBinary:
        if (Value.typeId() != QMetaType::QByteArray) InvalidValue();
        return Value;
    case pkReference: {
        // An invalid or null value clears the reference. Otherwise the value must hold a
        // TComponent*, and a non-null component must be one the property accepts.
        if (!Value.isValid() || Value.isNull()) return QVariant::fromValue<TComponent*>(nullptr);
        if (Value.metaType() != QMetaType::fromType<TComponent*>()) InvalidValue();
        TComponent* C = Value.value<TComponent*>();
        if (C && !Info.Accepts(C))
            throw EPropertyError(QStringLiteral("%s is not a %s"), {C->Name(), ClassNameOf(*Info.RefType)});
        return Value;
    }
    case pkObject:
        // A nested object cannot be assigned as a whole; only its own properties can be set.
        InvalidValue();
    }
    InvalidValue();
}

// Each dot steps into an object property's value: "Font.Color" finds Font on the instance, then
// Color in the font's list. Owner receives the object that holds the last property, here the font.
// The result is nullptr for an unknown name, a non-object step or a null nested object.
const TPropInfo* FindPropPath(TPersistent* Instance, const QString& Name, void** Owner, bool PublishedOnly) {
    if (!Instance) return nullptr;
    const QStringList Parts = Name.split(u'.');
    void* Object = ErasedPointer(Instance);
    const TPropList* List = GetPropList(Instance);
    for (int i = 0; i < Parts.size(); ++i) {
        if (!List) return nullptr;
        const TPropInfo* Info = List->Find(Parts[i], PublishedOnly);
        if (!Info) return nullptr;
        if (i == Parts.size() - 1) {
            if (Owner) *Owner = Object;
            return Info;
        }
        if (Info->Kind != pkObject) return nullptr;
        Object = Info->Object(Object);
        if (!Object) return nullptr;
        List = Info->ObjectProps(Object);
    }
    return nullptr;
}

QVariant GetPropValue(const TPersistent* Instance, const QString& Name) {
    void* Object = nullptr;
    const TPropInfo* Info = FindPropPath(const_cast<TPersistent*>(Instance), Name, &Object);
    // An object property has no single value, so reading it is reported the same way as a missing
    // name.
    if (!Info || Info->Kind == pkObject)
        throw EPropertyError(QStringLiteral("Property %s does not exist"), {Name});
    // An event reads as the handler name the component recorded. It reads as an empty string when
    // nothing is assigned or the instance is not a component.
    if (Info->Kind == pkEvent) {
        const auto* Component = dynamic_cast<const TComponent*>(Instance);
        if (!Component || !Info->Assigned(Object)) return QVariant(QString());
        return QVariant(Component->EventBinding(Info->Name));
    }
    return Info->Get(Object);
}

void SetPropValue(TPersistent* Instance, const QString& Name, const QVariant& Value) {
    void* Object = nullptr;
    const TPropInfo* Info = FindPropPath(Instance, Name, &Object);
    if (!Info || Info->Kind == pkObject)
        throw EPropertyError(QStringLiteral("Property %s does not exist"), {Name});
    // Coercing comes first, so a rejected value never reaches Set or Bind.
    const QVariant V = CoercePropValue(*Info, Value);
    if (Info->Kind != pkEvent) {
        Info->Set(Object, V);
        return;
    }
    auto* Component = dynamic_cast<TComponent*>(Instance);
    if (!Component) InvalidValue();
    const QString HandlerName = V.toString();
    // An empty handler name unbinds the event and clears the recorded name.
    if (HandlerName.isEmpty()) {
        Info->Unbind(Object);
        Component->SetEventBinding(Info->Name, QString());
        return;
    }
    // The handler is searched on the component first, then on each owner in turn; the first method
    // found wins, and the name is recorded as that owner spells it.
    for (TComponent* Root = Component; Root; Root = Root->Owner()) {
        if (const std::any* Handler = Root->MethodAddress(HandlerName)) {
            BindEvent(Component, Object, *Info, Root->MethodName(HandlerName), *Handler);
            return;
        }
    }
    throw EPropertyError(QStringLiteral("Method %s not found"), {HandlerName});
}

void BindEvent(TComponent* Component, void* Object, const TPropInfo& Info, const QString& HandlerName,
               const std::any& Handler) {
    // Bind reports whether the handler's type fits the event. The name is recorded only after a
    // successful bind.
    if (!Info.Bind(Object, Handler))
        throw EPropertyError(QStringLiteral("Method %s does not fit %s"), {HandlerName, Info.Name});
    Component->SetEventBinding(Info.Name, HandlerName);
}

// Identifiers

QVariant MakeIdent(const QString& Name) {
    // Wrapping the name marks it as an identifier, so it can be told apart from a string value of
    // the same text.
    return QVariant::fromValue(TIdent{Name});
}

bool IsIdent(const QVariant& Value) {
    return Value.metaType() == QMetaType::fromType<TIdent>();
}

QString IdentOf(const QVariant& Value) {
    // Any value that is neither an identifier nor a QString gives an empty name.
    if (IsIdent(Value)) return Value.value<TIdent>().Name;
    if (Value.typeId() == QMetaType::QString) return Value.toString();
    return QString();
}

// The host's own classes

namespace {

void DeclareHostClasses() {
    // Each modifier applies to the property declared just before it. A class declared with a base,
    // such as TControl with TComponent, inherits the base's properties, here Name and Tag. Color
    // and Font are stored only when they are not taken from the parent.
    DeclareProperties<TComponent>()
        .String("Name", &TComponent::Name, &TComponent::SetName)
        .NotPublished()
        .Integer("Tag", &TComponent::Tag, &TComponent::SetTag)
        .Default(0);

    DeclareProperties<TControl, TComponent>()
        .Integer("Left", &TControl::Left, &TControl::SetLeft)
        .Range(-MaxControlPosition, MaxControlPosition)
        .Integer("Top", &TControl::Top, &TControl::SetTop)
        .Range(-MaxControlPosition, MaxControlPosition)
        .Integer("Width", &TControl::Width, &TControl::SetWidth)
        .Range(0, MaxControlSize)
        .Integer("Height", &TControl::Height, &TControl::SetHeight)
        .Range(0, MaxControlSize)
        .Enumeration("Align", AlignNames(), &TControl::Align, &TControl::SetAlign)
        .Default(alNone)
        .NotPublished()
        .String("Caption", &TControl::Caption, &TControl::SetCaption)
        .Default(QString())
        .NotPublished()
        .Color("Color", &TControl::Color, &TControl::SetColor)
        .Stored([](const TControl& C) { return !C.ParentColor(); })
        .NotPublished()
        .Boolean("Enabled", &TControl::Enabled, &TControl::SetEnabled)
        .Default(true)
        .NotPublished()
        .Object("Font", &TControl::Font)
        .Stored([](const TControl& C) { return !C.ParentFont(); })
        .NotPublished()
        .String("Hint", &TControl::Hint, &TControl::SetHint)
        .Default(QString())
        .NotPublished()
        .Boolean("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
        .Default(false)
        .NotPublished()
        .Boolean("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
        .Default(true)
        .NotPublished()
        .Boolean("Visible", &TControl::Visible, &TControl::SetVisible)
        .Default(true)
        .NotPublished()
        .Event("OnClick", &TControl::OnClick)
        .NotPublished()
        .Event("OnDblClick", &TControl::OnDblClick)
        .NotPublished()
        .Event("OnResize", &TControl::OnResize)
        .NotPublished();

    DeclareProperties<TFont>()
        .Integer("Charset", &TFont::Charset, &TFont::SetCharset)
        .Names(CharsetNames())
        .Color("Color", &TFont::Color, &TFont::SetColor)
        .Integer("Height", &TFont::Height, &TFont::SetHeight)
        .Range(-MaxControlSize, MaxControlSize)
        .String("Name", &TFont::Name, &TFont::SetName)
        .Enumeration("Pitch", FontPitchNames(), &TFont::Pitch, &TFont::SetPitch)
        .Default(fpDefault)
        .Integer("Size", &TFont::Size, &TFont::SetSize)
        .NotPublished()
        .Set("Style", FontStyleNames(), &TFont::Style, &TFont::SetStyle);

    DeclareProperties<TPen>()
        .Color("Color", &TPen::Color, &TPen::SetColor)
        .Default(clBlack)
        .Enumeration("Mode", PenModeNames(), &TPen::Mode, &TPen::SetMode)
        .Default(pmCopy)
        .Enumeration("Style", PenStyleNames(), &TPen::Style, &TPen::SetStyle)
        .Default(psSolid)
        .Integer("Width", &TPen::Width, &TPen::SetWidth)
        .Default(1);

    DeclareProperties<TBrush>()
        .Color("Color", &TBrush::Color, &TBrush::SetColor)
        .Default(clWhite)
        .Enumeration("Style", BrushStyleNames(), &TBrush::Style, &TBrush::SetStyle)
        .Default(bsSolid);
}

} // namespace
