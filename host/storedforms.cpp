/*
 * Converts a tree of components to indented text and back. TWriter walks the root's published
 * properties, the extra properties its DefineProperties gives, and its owned components, and
 * builds "object Name: Class" blocks into a UTF-8 buffer, two spaces per level. Reading decodes
 * and parses the whole text into TObjNode trees first. TReader::TImpl then creates each component,
 * sets its values and keeps references for FixUp; on an error it frees what it made and restores
 * the root before raising EReadError or EClassNotFound. References into forms not loaded yet wait
 * in a process-wide registry until RegisterRoot sees a root of that name.
 */
#include "host/storedforms.h"
#include "host/controls.h"
#include "host/streams.h"
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

// Text of values

namespace {

// C0 controls, DEL and C1 controls (0x80 to 0x9F); QuoteString writes these as #n codes so that a
// value stays printable and on one line.
bool IsControlChar(char16_t c) {
    return c < 32 || c == 127 || (c >= 0x80 && c < 0xA0);
}

// Writes quoted runs with each apostrophe doubled, and #n codes between them. For example "it's"
// gives 'it''s', "a\tb" gives 'a'#9'b', and the empty string gives ''.
QString QuoteString(const QString& S) {
    if (S.isEmpty()) return QStringLiteral("''");
    QString Result;
    Result.reserve(S.size() + 2);
    bool InQuote = false;
    // Closes an open quote before the code, so the #n stands outside the quotes and the next
    // printable character opens a new run.
    auto Code = [&](uint Value) {
        if (InQuote) Result += u'\'';
        InQuote = false;
        Result += u'#';
        Result += QString::number(Value);
    };
    for (qsizetype i = 0; i < S.size(); ++i) {
        const QChar c = S[i];
        // A high surrogate followed by a low one is a valid pair and is copied whole inside the
        // quotes; a surrogate in any other place counts as lone.
        const bool Pair = c.isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate();
        if (IsControlChar(c.unicode()) || (c.isSurrogate() && !Pair)) {
            // Lone surrogates have no UTF-8 form, so they travel as numbers to come back unchanged.
            Code(c.unicode());
            continue;
        }
        if (!InQuote) Result += u'\'';
        InQuote = true;
        if (c == u'\'') Result += u'\'';
        Result += c;
        // Copies the low half as well and steps past it, so the loop does not treat it as a lone
        // surrogate.
        if (Pair) Result += S[++i];
    }
    // A string whose last character was written as a code has no open quote: "x\n" ends as 'x'#10.
    if (InQuote) Result += u'\'';
    return Result;
}

// The shortest text that the reader turns back into the same double, sign of zero included.
QString FormatFloat(double V) {
    // Number text cannot carry these values, so they get words; FloatWord and ParseNumber on the
    // reading side turn them back into doubles.
    if (std::isnan(V)) return QStringLiteral("NAN");
    if (std::isinf(V)) return V < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (V == 0) return std::signbit(V) ? QStringLiteral("-0") : QStringLiteral("0");
    // The reader takes digits without a point or an exponent for a 64-bit integer, so a whole
    // number beyond that range is written with its exponent.
    constexpr double IntegerLimit = 9223372036854775808.0;
    // The 'e' form always has an exponent, so the parser sees a non-digit and reads a float. Below
    // the limit, 'g' may give bare digits such as "3" for 3.0; the reader takes those as an
    // integer, and PublishedValue turns them back into a double for a float property.
    if (std::fabs(V) >= IntegerLimit) return QString::number(V, 'e', QLocale::FloatingPointShortest);
    return QString::number(V, 'g', QLocale::FloatingPointShortest);
}

// Only bits 0 to 62 are looked at, so the sign bit is never written. For example Bits 5 sets bits
// 0 and 2 and gives "[First, Third]" when those are their names; Bits 0 gives "[]". A set bit
// without a name raises EWriteError.
QString FormatSet(const TEnumInfo& Names, qint64 Bits) {
    QStringList Items;
    for (int i = 0; i < 63; ++i) {
        if (!((Bits >> i) & 1)) continue;
        const QString Name = Names.NameOf(i);
        if (Name.isEmpty())
            throw EWriteError(QStringLiteral("Value %s of %s has no name"),
                              {QString::number(i), Names.TypeName()});
        Items << Name;
    }
    return u'[' + Items.join(QStringLiteral(", ")) + u']';
}

// Unlike FormatScalar's integer case, which can fall back to digits, an enumeration value must
// have a name here.
QString FormatEnum(const TEnumInfo& Names, int Value) {
    const QString Name = Names.NameOf(Value);
    if (Name.isEmpty())
        throw EWriteError(QStringLiteral("Value %s of %s has no name"),
                          {QString::number(Value), Names.TypeName()});
    return Name;
}

} // namespace

// TWriter

TWriter::TWriter(TComponent* Root) : FRoot(Root) {}

TWriter::~TWriter() = default;

void TWriter::WriteRootComponent() {
    WriteObject(FRoot);
}

void TWriter::WriteComponent(TComponent* Component) {
    WriteObject(Component);
}

// The component is in csWriting only while its WriteState runs; the catch clears that state before
// the error goes on. The children come after its own values and before the "end" line, which is
// written at the outer level.
void TWriter::WriteObject(TComponent* Component) {
    // A designed form stands for the class its stored form declared, which is no C++ class.
    const QString Class = Component == FRoot ? Component->DesignClassName() : Component->ClassName();
    // An unnamed component gets a header with only its class, which the parser accepts as "object
    // Class".
    WriteLine(Component->Name().isEmpty() ? QStringLiteral("object ") + Class
                                          : QStringLiteral("object %1: %2").arg(Component->Name(), Class));
    ++FLevel;
    Component->IncludeState(csWriting);
    try {
        Component->WriteState(this);
    } catch (...) {
        Component->ExcludeState(csWriting);
        throw;
    }
    Component->ExcludeState(csWriting);
    WriteChildren(Component);
    --FLevel;
    WriteLine(QStringLiteral("end"));
}

void TWriter::WriteChildren(TComponent* Parent) {
    // A control goes inside the control that parents it when the root owns that one too; everything
    // else the root owns goes at the top, in the root's order.
    auto NestedElsewhere = [this](TComponent* C) {
        auto* Control = dynamic_cast<TControl*>(C);
        if (!Control || !Control->Parent()) return false;
        TComponent* P = Control->Parent();
        // A control is left out at the top when it is parented by some other component the root
        // owns, because WriteChildren of that parent writes it. Controls parented by the root, or
        // by something the root does not own, are written at the top.
        return P != FRoot && P->Owner() == FRoot;
    };
    if (Parent == FRoot) {
        for (int i = 0; i < FRoot->ComponentCount(); ++i) {
            TComponent* C = FRoot->Components(i);
            if (!NestedElsewhere(C)) WriteObject(C);
        }
        return;
    }
    // Below the root, only windowed controls have children here. They are written in their
    // Controls order, and only those the root owns.
    auto* Container = dynamic_cast<TWinControl*>(Parent);
    if (!Container) return;
    for (int i = 0; i < Container->ControlCount(); ++i) {
        TControl* C = Container->Controls(i);
        if (C->Owner() == FRoot && C != FRoot) WriteObject(C);
    }
}

// Published properties come before extras, both without a prefix, so the reader meets them in the
// same order.
void TWriter::WriteProperties(TPersistent* Instance) {
    WriteObjectProperties(ErasedPointer(Instance), GetPropList(Instance), Instance, QString());
    WriteExtras(Instance, QString());
}

// Recurses into object properties with a dotted prefix such as "Font.", which the reader splits
// again in ReadProperty. Component is set only at the top level, so event bindings are looked up
// only for the component's own properties.
void TWriter::WriteObjectProperties(void* Object, const TPropList* List, TPersistent* Persistent,
                                    const QString& Prefix) {
    if (!List) return;
    auto* Component = Prefix.isEmpty() ? dynamic_cast<TComponent*>(Persistent) : nullptr;
    for (const TPropInfo* Info : List->Published()) {
        // On a form being designed, an event with a kept handler name is written even when
        // IsStoredProp says the property is not stored.
        const bool KeptHandler = Info->Kind == pkEvent && Component && Component->HasState(csDesigning) &&
                                 !Component->EventBinding(Info->Name).isEmpty();
        if (!KeptHandler && !IsStoredProp(Object, *Info)) continue;
        const QString Name = Prefix + Info->Name;
        switch (Info->Kind) {
        case pkObject: {
            void* Nested = Info->Object(Object);
            // A null nested object writes nothing, and reading leaves it as the constructor made
            // it.
            if (!Nested) break;
            TPersistent* NestedPersistent =
                Info->ObjectIsPersistent ? static_cast<TPersistent*>(Nested) : nullptr;
            // A nested object that is not a TPersistent gets its published values but no extras,
            // because only TPersistent has DefineProperties.
            WriteObjectProperties(Nested, Info->ObjectProps(Nested), NestedPersistent, Name + u'.');
            if (NestedPersistent) WriteExtras(NestedPersistent, Name + u'.');
            break;
        }
        case pkEvent: {
            const QString Handler = Component ? Component->EventBinding(Info->Name) : QString();
            // Gives "OnClick = ButtonClick", for example. Nothing is written when the component
            // holds no binding for the event.
            if (!Handler.isEmpty()) WriteLine(Name + QStringLiteral(" = ") + Handler);
            break;
        }
        case pkStrings:
            WriteStrings(Name, Info->Get(Object).toStringList());
            break;
        case pkBinary:
            WriteBinary(Name, Info->Get(Object).toByteArray());
            break;
        case pkReference: {
            // A reference with no name to write produces no line, so reading leaves the property
            // unset.
            const QString Target = ReferenceName(Info->Get(Object).value<TComponent*>());
            if (!Target.isEmpty()) WriteLine(Name + QStringLiteral(" = ") + Target);
            break;
        }
        default:
            WriteLine(Name + QStringLiteral(" = ") + FormatScalar(*Info, Info->Get(Object)));
            break;
        }
    }
}

// Turns one published value into the text after "=". Kinds with their own layout (objects, lists,
// binary, references, events) are handled in WriteObjectProperties, and anything else that reaches
// this function raises EWriteError.
QString TWriter::FormatScalar(const TPropInfo& Info, const QVariant& Value) {
    switch (Info.Kind) {
    case pkInteger: {
        if (Info.Enum) {
            const QString Name = Info.Enum->NameOf(Value.toInt());
            // The name is used only when the whole 64-bit value fits an int. A value of 2^32 + 1
            // truncates to 1 in toInt and would wrongly take the name of 1, so it is written as
            // digits.
            if (!Name.isEmpty() && Value.toLongLong() == Value.toInt()) return Name;
        }
        return QString::number(Value.toLongLong());
    }
    case pkFloat:
        return FormatFloat(Value.toDouble());
    case pkBoolean:
        return Value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case pkString:
        return QuoteString(Value.toString());
    case pkEnumeration:
        return FormatEnum(*Info.Enum, Value.toInt());
    case pkSet:
        return FormatSet(*Info.Enum, Value.toLongLong());
    case pkColor:
        return ColorToString(static_cast<TColor>(Value.toInt()));
    default:
        throw EWriteError(QStringLiteral("Property %s cannot be written"), {Info.Name});
    }
}

// The opening line carries "(", and each item sits on its own line one level deeper, with ")"
// added to the last. For example ["a", "b"] gives "Lines = (", "'a'", "'b')". The parser reads
// list items across line breaks, so this layout reads back.
void TWriter::WriteStrings(const QString& Name, const QStringList& Items) {
    if (Items.isEmpty()) {
        WriteLine(Name + QStringLiteral(" = ()"));
        return;
    }
    WriteLine(Name + QStringLiteral(" = ("));
    ++FLevel;
    for (qsizetype i = 0; i < Items.size(); ++i)
        WriteLine(QuoteString(Items[i]) + (i + 1 == Items.size() ? QStringLiteral(")") : QString()));
    --FLevel;
}

// Writes upper-case hex in lines of 64 characters (32 bytes) one level deeper, with "}" added to
// the last. For example 40 bytes make 80 hex characters: one line of 64, then a line of 16
// followed by "}".
void TWriter::WriteBinary(const QString& Name, const QByteArray& Bytes) {
    if (Bytes.isEmpty()) {
        WriteLine(Name + QStringLiteral(" = {}"));
        return;
    }
    WriteLine(Name + QStringLiteral(" = {"));
    ++FLevel;
    const QByteArray Hex = Bytes.toHex().toUpper();
    constexpr qsizetype LineWidth = 64;
    for (qsizetype i = 0; i < Hex.size(); i += LineWidth) {
        const bool Last = i + LineWidth >= Hex.size();
        WriteLine(QString::fromLatin1(Hex.mid(i, LineWidth)) + (Last ? QStringLiteral("}") : QString()));
    }
    --FLevel;
}

// Writes the values the instance's DefineProperties offers through TPropertyCollector. Entries
// without data are skipped, and each value is written by its QVariant type. A type not listed
// below raises EWriteError with the dotted name.
void TWriter::WriteExtras(TPersistent* Instance, const QString& Prefix) {
    TPropertyCollector Collector;
    Collector.Collect(Instance);
    for (const TPropertyCollector::TEntry& Entry : Collector.Entries) {
        if (!Entry.HasData) continue;
        const QString Name = Prefix + Entry.Name;
        if (Entry.IsBinary) {
            WriteBinary(Name, Entry.Binary);
            continue;
        }
        const QVariant& V = Entry.Value;
        QString Text;
        // An identifier is written bare. On reading, ExtraValue makes it a MakeIdent value again,
        // except for True, False, NAN and INF, which it reads as a bool or a double.
        if (IsIdent(V)) {
            Text = IdentOf(V);
        } else {
            switch (V.typeId()) {
            case QMetaType::Bool:
                Text = V.toBool() ? QStringLiteral("True") : QStringLiteral("False");
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::UChar:
            case QMetaType::SChar:
                Text = QString::number(V.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                Text = FormatFloat(V.toDouble());
                break;
            case QMetaType::QString:
                Text = QuoteString(V.toString());
                break;
            case QMetaType::QByteArray:
                WriteBinary(Name, V.toByteArray());
                // continue skips the shared WriteLine below, because WriteBinary and WriteStrings
                // write their own lines.
                continue;
            case QMetaType::QStringList:
                WriteStrings(Name, V.toStringList());
                continue;
            default:
                throw EWriteError(QStringLiteral("Property %s cannot be written"), {Name});
            }
        }
        WriteLine(Name + QStringLiteral(" = ") + Text);
    }
}

// Indents two spaces per level and ends with "\n". The parser also treats "\r" as a blank, so text
// with CRLF line ends reads back as well.
void TWriter::WriteLine(const QString& Line) {
    FText += QByteArray(FLevel * 2, ' ');
    FText += Line.toUtf8();
    FText += '\n';
}

// Gives the text a reference is written with, or an empty string when it cannot be named, in which
// case no line is written. The root, registered roots, components the root owns and unowned
// components are written by their bare names. Other components are written as "Owner.Name", for
// example "DataForm.Table1", which FixUp splits at the first dot.
QString TWriter::ReferenceName(const TComponent* Target) const {
    if (!Target || Target->Name().isEmpty()) return QString();
    if (Target == FRoot || FindRoot(Target->Name()) == Target) return Target->Name();
    if (Target == FRoot || Target->Owner() == FRoot || !Target->Owner()) return Target->Name();
    if (Target->Owner()->Name().isEmpty()) return QString();
    return Target->Owner()->Name() + u'.' + Target->Name();
}

// Reading: the text is parsed whole first, so that cut or garbled text is refused before anything
// is made.

namespace {

// One parsed value; Kind says which of the fields below hold it.
struct TValue {
    enum TKind : uint8_t { vInteger, vFloat, vString, vIdent, vSet, vList, vBinary };
    TKind Kind = vInteger;
    QString Text; // number text, string, identifier
    qint64 Int = 0;
    double Float = 0;
    bool Huge = false; // vFloat: a whole number written with digits, past the 64-bit integers
    QStringList Items; // set names or list strings
    QByteArray Bytes;
    QString Written; // the value as the form writes it, which refusals quote
};

// Line is the line of the property's name, which errors report.
struct TPropNode {
    QString Name;
    TValue Value;
    int Line = 0;
};

// Props and Children keep the order of the text, which is the order in which MakeObject applies
// and creates them.
struct TObjNode {
    QString Name;
    QString ClassName;
    int Line = 0;
    std::vector<TPropNode> Props;
    std::vector<TObjNode> Children;
};

// An error found while reading; turned into the public exception once everything made has been
// freed, when the name of the file it came from is known.
struct TFormError {
    QString Cause;
    int Line = 0; // 0: the text as a whole
    QString Path; // the object and property; empty: the text around them
    // Decides whether RaiseFormError throws EClassNotFound or EReadError.
    bool ClassNotFound = false;
};

// Names in a message are cut to this many characters: a form may hold a name of any length, and a
// message must stay readable.
constexpr qsizetype MaxShownName = 100;

// Text with every run of characters other than blanks longer than MaxShownName cut to that length
// and ended with "...". The names a message repeats (objects, properties, classes, values) are such
// runs; the message's own words are far shorter.
QString ShortenNames(const QString& Text) {
    // Alternates between a run of non-blank characters and a run of blanks. For example, a
    // 150-character name becomes its first 100 characters followed by "...", and the blanks around
    // it are copied unchanged.
    QString Result;
    qsizetype Start = 0;
    while (Start < Text.size()) {
        qsizetype End = Start;
        while (End < Text.size() && !Text[End].isSpace())
            ++End;
        Result += QStringView(Text).sliced(Start, std::min(End - Start, MaxShownName));
        if (End - Start > MaxShownName) Result += QLatin1String("...");
        Start = End;
        while (End < Text.size() && Text[End].isSpace())
            ++End;
        Result += QStringView(Text).sliced(Start, End - Start);
        Start = End;
    }
    return Result;
}

QString ErrorText(const TFormError& E, const QString& FileName) {
    const QString Shown = ShortenNames(E.Cause);
    if (E.Line <= 0)
        return FileName.isEmpty() ? Shown : QStringLiteral("Error reading %1: %2").arg(FileName, Shown);
    const QString Where = FileName.isEmpty()
                              ? QString::number(E.Line)
                              : QStringLiteral("%1 of %2").arg(QString::number(E.Line), FileName);
    if (E.Path.isEmpty()) return QStringLiteral("Error on line %1: %2").arg(Where, Shown);
    return QStringLiteral("Error reading %1 on line %2: %3").arg(ShortenNames(E.Path), Where, Shown);
}

// A recursive-descent parser over the whole text. FPos and FLine track the position, and every
// failure throws a TFormError with the current line. It keeps only a reference to the text, so the
// text must outlive the parser. In the callers, the temporary from DecodeText lives until the end
// of the full expression, which covers ParseObjects.
class TParser {
public:
    explicit TParser(const QString& Text) : FText(Text) {}

    // Single (a whole form) refuses anything after the first object; otherwise a run of top-level
    // objects is read, as a paste holds. Text that is empty or only blanks is refused.
    std::vector<TObjNode> ParseObjects(bool Single) {
        std::vector<TObjNode> Result;
        SkipBlanks();
        while (!AtEnd()) {
            Result.push_back(ParseObject(0));
            SkipBlanks();
            if (Single && !AtEnd()) Fail(QStringLiteral("Text after the end of the form"));
        }
        if (Result.empty()) Fail(QStringLiteral("The form is empty"));
        return Result;
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    // Past the end this gives 0, which is no identifier character, digit or quote, so every
    // scanning loop stops there.
    char16_t Peek(qsizetype Ahead = 0) const {
        return FPos + Ahead < FText.size() ? FText[FPos + Ahead].unicode() : char16_t(0);
    }
    [[noreturn]] void Fail(const QString& Cause) const { throw TFormError{Cause, FLine, QString(), false}; }

    // Counts each line break it passes. SkipSpaces below does not cross lines; it is used where
    // the rest of a construct must stay on the same line.
    void SkipBlanks() {
        while (!AtEnd()) {
            const char16_t c = Peek();
            if (c == u'\n')
                ++FLine;
            else if (c != u' ' && c != u'\t' && c != u'\r')
                break;
            ++FPos;
        }
    }
    // Blanks within one line only.
    void SkipSpaces() {
        while (!AtEnd() && (Peek() == u' ' || Peek() == u'\t' || Peek() == u'\r'))
            ++FPos;
    }

    static bool IsIdentStart(char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    }
    static bool IsIdentChar(char16_t c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); }

    // A name, with dots between its parts when Dotted.
    QString ParseIdent(bool Dotted) {
        if (!IsIdentStart(Peek()))
            Fail(AtEnd() ? QStringLiteral("Unexpected end of text") : QStringLiteral("Identifier expected"));
        const qsizetype Start = FPos;
        while (true) {
            while (IsIdentChar(Peek()))
                ++FPos;
            if (Dotted && Peek() == u'.' && IsIdentStart(Peek(1))) {
                ++FPos;
                continue;
            }
            break;
        }
        return FText.mid(Start, FPos - Start);
    }

    // Skips blanks within the line, then requires c; a missing one is named by What, or reported
    // as the end of the text.
    void Expect(char16_t c, const char* What) {
        SkipSpaces();
        if (Peek() != c)
            Fail(AtEnd() ? QStringLiteral("Unexpected end of text")
                         : QStringLiteral("%1 expected").arg(QLatin1String(What)));
        ++FPos;
    }

    // The depth limit stops deeply nested text from using up the stack. The header is "object
    // Name: Class" or "object Class", with the keyword matched in any case. Each following line is
    // a property ("Word = value"), a nested "object", or "end".
    TObjNode ParseObject(int Depth) {
        if (Depth > 200) Fail(QStringLiteral("Objects nested too deeply"));
        TObjNode Node;
        Node.Line = FLine;
        const QString Keyword = ParseIdent(false);
        if (Keyword.compare(QLatin1String("object"), Qt::CaseInsensitive) != 0)
            Fail(QStringLiteral("'object' expected"));
        SkipSpaces();
        QString First = ParseIdent(false);
        SkipSpaces();
        if (Peek() == u':') {
            ++FPos;
            SkipSpaces();
            Node.Name = First;
            Node.ClassName = ParseIdent(false);
        } else {
            Node.ClassName = First;
        }
        EndOfLine();
        while (true) {
            SkipBlanks();
            if (AtEnd()) Fail(QStringLiteral("Unexpected end of text"));
            const int Line = FLine;
            const qsizetype Start = FPos;
            const QString Word = ParseIdent(true);
            SkipSpaces();
            // The keywords are checked only when no "=" follows, so a property named "End" or
            // "Object" is still read as a property.
            if (Peek() != u'=') {
                if (Word.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) {
                    EndOfLine();
                    return Node;
                }
                if (Word.compare(QLatin1String("object"), Qt::CaseInsensitive) == 0) {
                    // Rewinds to the word so the nested call reads its own "object" keyword and
                    // records its own line.
                    FPos = Start;
                    Node.Children.push_back(ParseObject(Depth + 1));
                    continue;
                }
                Fail(QStringLiteral("'=' expected"));
            }
            ++FPos;
            SkipSpaces();
            TPropNode Prop;
            Prop.Name = Word;
            Prop.Line = Line;
            Prop.Value = ParseValue();
            Node.Props.push_back(std::move(Prop));
            EndOfLine();
        }
    }

    // Leaves the line break in place; the next SkipBlanks consumes it and counts the line.
    void EndOfLine() {
        SkipSpaces();
        if (!AtEnd() && Peek() != u'\n') Fail(QStringLiteral("End of line expected"));
    }

    // Written is the exact slice of text the value took up, which refusals quote through
    // ShownValue.
    TValue ParseValue() {
        const qsizetype Start = FPos;
        TValue V = ParseBareValue();
        V.Written = FText.mid(Start, FPos - Start);
        return V;
    }

    // The first character decides the kind of value: a quote or # starts a string, a sign, $ or
    // digit starts a number, a letter starts a word, and [, ( or { start a set, a list or binary
    // data.
    TValue ParseBareValue() {
        TValue V;
        const char16_t c = Peek();
        if (c == u'\'' || c == u'#') {
            V.Kind = TValue::vString;
            V.Text = ParseString();
        } else if (c == u'-' || c == u'+' || c == u'$' || (c >= u'0' && c <= u'9')) {
            ParseNumber(V);
        } else if (IsIdentStart(c)) {
            V.Kind = TValue::vIdent;
            V.Text = ParseIdent(true);
        } else if (c == u'[') {
            V.Kind = TValue::vSet;
            ++FPos;
            SkipSpaces();
            if (Peek() != u']') {
                while (true) {
                    SkipSpaces();
                    V.Items << ParseIdent(false);
                    SkipSpaces();
                    if (Peek() == u',') {
                        ++FPos;
                        continue;
                    }
                    break;
                }
            }
            Expect(u']', "']'");
        } else if (c == u'(') {
            V.Kind = TValue::vList;
            ++FPos;
            while (true) {
                SkipBlanks();
                if (Peek() == u')') break;
                if (Peek() != u'\'' && Peek() != u'#')
                    Fail(AtEnd() ? QStringLiteral("Unexpected end of text")
                                 : QStringLiteral("String expected"));
                V.Items << ParseString();
            }
            ++FPos;
        } else if (c == u'{') {
            V.Kind = TValue::vBinary;
            ++FPos;
            QByteArray Hex;
            while (true) {
                SkipBlanks();
                if (AtEnd()) Fail(QStringLiteral("Unexpected end of text"));
                const char16_t h = Peek();
                if (h == u'}') break;
                // Characters past ASCII are mapped to 0 before std::isxdigit, which must not be
                // given a value outside the unsigned char range.
                if (!std::isxdigit(h < 128 ? int(h) : 0)) Fail(QStringLiteral("Invalid binary value"));
                Hex += char(h);
                ++FPos;
            }
            ++FPos;
            if (Hex.size() % 2) Fail(QStringLiteral("Invalid binary value"));
            V.Bytes = QByteArray::fromHex(Hex);
        } else {
            Fail(AtEnd() || c == u'\n' ? QStringLiteral("Value expected")
                                       : QStringLiteral("Invalid property value"));
        }
        return V;
    }

    // Quoted parts and #n characters side by side; parts joined with + may continue on further lines.
    // The parts are joined in a loop: a value of very many parts must not cost a stack frame each.
    QString ParseString() {
        QString S;
        while (true) {
            ParseStringParts(S);
            const qsizetype Save = FPos;
            const int SaveLine = FLine;
            SkipBlanks();
            if (Peek() != u'+') {
                FPos = Save;
                FLine = SaveLine;
                return S;
            }
            ++FPos;
            SkipBlanks();
            if (Peek() != u'\'' && Peek() != u'#') Fail(QStringLiteral("String expected"));
        }
    }

    // Appends the quoted parts and #n characters that stand side by side at the current position.
    void ParseStringParts(QString& S) {
        // A doubled apostrophe inside quotes gives one apostrophe, so 'it''s' gives "it's". "#65"
        // and "#$41" both give "A". A quoted part may not cross a line break.
        while (true) {
            if (Peek() == u'\'') {
                ++FPos;
                while (true) {
                    if (AtEnd() || Peek() == u'\n') Fail(QStringLiteral("Unterminated string"));
                    const QChar c = FText[FPos++];
                    if (c == u'\'') {
                        if (Peek() == u'\'') {
                            ++FPos;
                            S += u'\'';
                            continue;
                        }
                        break;
                    }
                    S += c;
                }
            } else if (Peek() == u'#') {
                ++FPos;
                bool Hex = false;
                if (Peek() == u'$') {
                    Hex = true;
                    ++FPos;
                }
                const qsizetype Start = FPos;
                while (Hex ? std::isxdigit(Peek() < 128 ? int(Peek()) : 0)
                           : (Peek() >= u'0' && Peek() <= u'9'))
                    ++FPos;
                bool Ok = false;
                // A "#" with no digits after it leaves an empty slice, which toUInt refuses, so it
                // fails here like a code above 0x10FFFF.
                const uint Code = FText.mid(Start, FPos - Start).toUInt(&Ok, Hex ? 16 : 10);
                if (!Ok || Code > 0x10FFFF) Fail(QStringLiteral("Invalid character code"));
                if (Code > 0xFFFF)
                    S += QString::fromUcs4(reinterpret_cast<const char32_t*>(&Code), 1);
                else
                    S += QChar(char16_t(Code));
            } else {
                return;
            }
        }
    }

    // Reads a sign, then "INF", a "$" hex number, or decimal digits. A sign followed by any word
    // other than INF is refused, so "-NAN" fails. For example "-$8000000000000000" gives the
    // smallest qint64, and "$FFFFFFFFFFFFFFFF" is too big for qint64 and becomes a Huge float.
    void ParseNumber(TValue& V) {
        const qsizetype Start = FPos;
        bool Negative = false;
        if (Peek() == u'-' || Peek() == u'+') {
            Negative = Peek() == u'-';
            ++FPos;
            if (IsIdentStart(Peek())) {
                const QString Word = ParseIdent(false);
                if (Word.compare(QLatin1String("INF"), Qt::CaseInsensitive) != 0)
                    Fail(QStringLiteral("Invalid number"));
                V.Kind = TValue::vFloat;
                V.Float = Negative ? -std::numeric_limits<double>::infinity()
                                   : std::numeric_limits<double>::infinity();
                return;
            }
        }
        if (Peek() == u'$') {
            ++FPos;
            const qsizetype HexStart = FPos;
            while (std::isxdigit(Peek() < 128 ? int(Peek()) : 0))
                ++FPos;
            const QString Digits = FText.mid(HexStart, FPos - HexStart);
            if (Digits.isEmpty()) Fail(QStringLiteral("Invalid number"));
            V.Text = FText.mid(Start, FPos - Start);
            bool Ok = false;
            const quint64 U = Digits.toULongLong(&Ok, 16);
            constexpr quint64 Largest = quint64(std::numeric_limits<qint64>::max());
            // A negative number may reach one past the largest positive value, because the
            // smallest qint64 has that magnitude.
            if (Ok && (U <= Largest || (Negative && U == Largest + 1))) {
                V.Kind = TValue::vInteger;
                // The unsigned subtraction wraps, and the cast then gives the negative value,
                // including the smallest qint64, whose magnitude no qint64 can hold.
                V.Int = Negative ? qint64(0 - U) : qint64(U);
                return;
            }
            // Digits past the 64-bit integers, as with decimal digits: a number no integer holds.
            double Magnitude = 0;
            for (const QChar Digit : Digits)
                Magnitude = Magnitude * 16 + QString(Digit).toInt(nullptr, 16);
            V.Kind = TValue::vFloat;
            V.Huge = true;
            V.Float = Negative ? -Magnitude : Magnitude;
            return;
        }
        bool IsFloat = false;
        // Takes digits, ".", "e" or "E", and a sign only right after an e, so "1.5e-3" is one
        // number. Any character that is not a digit makes it a float; bare digits such as "12"
        // make an integer.
        while ((Peek() >= u'0' && Peek() <= u'9') || Peek() == u'.' || Peek() == u'e' || Peek() == u'E' ||
               ((Peek() == u'-' || Peek() == u'+') && (FText[FPos - 1] == u'e' || FText[FPos - 1] == u'E'))) {
            if (!(Peek() >= u'0' && Peek() <= u'9')) IsFloat = true;
            ++FPos;
        }
        V.Text = FText.mid(Start, FPos - Start);
        bool Ok = false;
        if (IsFloat) {
            V.Kind = TValue::vFloat;
            V.Float = V.Text.toDouble(&Ok);
        } else {
            V.Kind = TValue::vInteger;
            V.Int = V.Text.toLongLong(&Ok);
            // Digits past the 64-bit integers: a large whole float, as earlier writers wrote one.
            if (!Ok) {
                V.Float = V.Text.toDouble(&Ok);
                if (Ok) {
                    V.Kind = TValue::vFloat;
                    V.Huge = true;
                }
            }
        }
        // A text that neither conversion accepts, such as "1.2.3" or a lone "-", is refused here.
        if (!Ok) Fail(QStringLiteral("Invalid number"));
    }

    const QString& FText;
    qsizetype FPos = 0;
    int FLine = 1;
};

QString DecodeText(const QByteArray& Bytes) {
    QByteArrayView View(Bytes);
    if (View.startsWith("\xEF\xBB\xBF")) View = View.sliced(3);
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString Text = Decoder.decode(View);
    if (Decoder.hasError())
        throw TFormError{QStringLiteral("The form is not UTF-8 text"), 0, QString(), false};
    return Text;
}

// What FormatFloat writes for a float that bare digits or a number would not give back: a signed
// zero, and the words of the floats that are not numbers.
std::optional<double> FloatWord(const TValue& V) {
    if (V.Kind == TValue::vInteger && V.Int == 0 && V.Text.startsWith(u'-')) return -0.0;
    if (V.Kind != TValue::vIdent) return std::nullopt;
    if (V.Text.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (V.Text.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0)
        return std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Turns a parsed value into the QVariant an extra property's reader gets. An integer that fits an
// int is an int, otherwise a qint64. Sets and lists both become a QStringList, and a word other
// than True or False becomes a MakeIdent value.
QVariant ExtraValue(const TValue& V) {
    if (const auto F = FloatWord(V)) return QVariant(*F);
    switch (V.Kind) {
    case TValue::vInteger:
        if (V.Int >= std::numeric_limits<int>::min() && V.Int <= std::numeric_limits<int>::max())
            return QVariant(static_cast<int>(V.Int));
        return QVariant(V.Int);
    case TValue::vFloat:
        return QVariant(V.Float);
    case TValue::vString:
        return QVariant(V.Text);
    case TValue::vIdent:
        if (V.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return QVariant(true);
        if (V.Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return QVariant(false);
        return MakeIdent(V.Text);
    case TValue::vSet:
    case TValue::vList:
        return QVariant(V.Items);
    case TValue::vBinary:
        return QVariant(V.Bytes);
    }
    return QVariant();
}

// A refusal quotes the value as the form writes it.
QString ShownValue(const TValue& V) {
    return ShownValueText(V.Written);
}

[[noreturn]] void InvalidValue(const TValue& V) {
    throw EPropertyError(QStringLiteral("Invalid property value %s"), {ShownValue(V)});
}

// The integer a stored value holds for a property that takes Min..Max, Names naming some of its
// values. Every integer property of a form, published or extra, is read here: a number past the
// range (past the 64-bit integers too) and anything that is no integer (a float, a string, a word)
// are refused with the value as written.
qint64 StoredInteger(const TValue& V, qint64 Min, qint64 Max, const TEnumInfo* Names = nullptr) {
    qint64 N = 0;
    if (V.Kind == TValue::vIdent && Names) {
        const auto Named = Names->Find(V.Text);
        if (!Named) throw EReadError(QStringLiteral("Cannot find %s in %s"), {V.Text, Names->TypeName()});
        N = *Named;
    } else if (V.Kind == TValue::vInteger) {
        N = V.Int;
    } else if (V.Kind == TValue::vFloat && V.Huge) {
        PropRangeError(ShownValue(V), Min, Max);
    } else {
        InvalidValue(V);
    }
    if (N < Min || N > Max) PropRangeError(ShownValue(V), Min, Max);
    return N;
}

// The stored value in the form Info's kind takes; CoercePropValue checks it further.
QVariant PublishedValue(const TPropInfo& Info, const TValue& V) {
    switch (Info.Kind) {
    case pkInteger:
        return QVariant(StoredInteger(V, Info.MinValue, Info.MaxValue, Info.Enum));
    case pkFloat:
        if (V.Kind == TValue::vFloat) return QVariant(V.Float);
        if (const auto F = FloatWord(V)) return QVariant(*F);
        if (V.Kind == TValue::vInteger) return QVariant(double(V.Int));
        InvalidValue(V);
    case pkBoolean:
        if (V.Kind == TValue::vIdent && V.Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return QVariant(true);
        if (V.Kind == TValue::vIdent && V.Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return QVariant(false);
        InvalidValue(V);
    case pkString:
        if (V.Kind == TValue::vString) return QVariant(V.Text);
        InvalidValue(V);
    case pkEnumeration:
        if (V.Kind == TValue::vIdent) return QVariant(Info.Enum->ValueOf(V.Text));
        InvalidValue(V);
    case pkSet:
        if (V.Kind == TValue::vSet) {
            qint64 Bits = 0;
            for (const QString& Ident : V.Items) {
                const int Bit = Info.Enum->ValueOf(Ident);
                // Bits 0 to 62 only, the range FormatSet writes, so a shift can never reach the
                // sign bit.
                if (Bit < 0 || Bit > 62) InvalidValue(V);
                Bits |= qint64(1) << Bit;
            }
            return QVariant(Bits);
        }
        InvalidValue(V);
    case pkColor:
        if (V.Kind == TValue::vIdent) {
            auto C = ColorNames().Find(V.Text);
            if (!C)
                throw EReadError(QStringLiteral("Cannot find %s in %s"), {V.Text, QStringLiteral("TColor")});
            return QVariant(static_cast<qint64>(*C));
        }
        // A colour is 32 bits, read as signed or unsigned.
        if (V.Kind == TValue::vInteger && V.Int >= std::numeric_limits<int32_t>::min() &&
            V.Int <= std::numeric_limits<uint32_t>::max())
            return QVariant(V.Int);
        InvalidValue(V);
    case pkStrings:
        if (V.Kind == TValue::vList) return QVariant(V.Items);
        InvalidValue(V);
    case pkBinary:
        if (V.Kind == TValue::vBinary) return QVariant(V.Bytes);
        InvalidValue(V);
    case pkObject:
    case pkReference:
    case pkEvent:
        break;
    }
    InvalidValue(V);
}

// Hands one stored value to the extra property of that name, if the object defines one.
class TExtraReader : public TFiler {
public:
    TExtraReader(const QString& Name, const TValue& Value) : FName(Name), FValue(Value) {}
    bool Found = false;

    void DefineProperty(const QString& Name, const std::function<void(const QVariant&)>& ReadData,
                        const std::function<QVariant()>&, bool) override {
        if (Found || Name.compare(FName, Qt::CaseInsensitive) != 0) return;
        Found = true;
        if (ReadData) ReadData(ExtraValue(FValue));
    }
    void DefineIntegerProperty(const QString& Name, qint64 Min, qint64 Max,
                               const std::function<void(qint64)>& ReadData, const std::function<qint64()>&,
                               bool) override {
        if (Found || Name.compare(FName, Qt::CaseInsensitive) != 0) return;
        Found = true;
        // Integer extras get the same checks against their own Min and Max as published integers.
        const qint64 Value = StoredInteger(FValue, Min, Max);
        if (ReadData) ReadData(Value);
    }
    void DefineBinaryProperty(const QString& Name, const std::function<void(TStream&)>& ReadData,
                              const std::function<void(TStream&)>&, bool) override {
        if (Found || Name.compare(FName, Qt::CaseInsensitive) != 0) return;
        Found = true;
        if (FValue.Kind != TValue::vBinary) InvalidValue(FValue);
        if (!ReadData) return;
        // The bytes are copied into a memory stream that is rewound to 0, so ReadData reads them
        // from the start.
        TMemoryStream Stream;
        Stream.Write(FValue.Bytes.constData(), FValue.Bytes.size());
        Stream.SetPosition(0);
        ReadData(Stream);
    }

private:
    QString FName;
    // Refers to the TPropNode's value, which lives for as long as ReadProperty uses this reader.
    const TValue& FValue;
};

// A reference into another form that is not loaded yet.
struct TWaitingReference {
    std::unique_ptr<TComponentRef<TComponent>> Holder;
    void* Object = nullptr;
    const TPropInfo* Info = nullptr;
    QString RootName;
    QString ComponentName;
};

// Process-wide state shared by every read. The object is allocated with new on first use, and no
// code here deletes it. Roots are kept in the order they were registered, and FindRoot searches
// from the newest.
struct TFormRegistry {
    std::vector<std::unique_ptr<TComponentRef<TComponent>>> Roots;
    std::vector<TWaitingReference> Waiting;

    static TFormRegistry& Get() {
        static auto* Registry = new TFormRegistry();
        return *Registry;
    }
    // Drops freed roots and the waits whose holders are gone, so neither list keeps dead entries.
    void Prune() {
        std::erase_if(Roots, [](const auto& R) { return !R->Get(); });
        std::erase_if(Waiting, [](const TWaitingReference& W) { return !W.Holder->Get(); });
    }
};

bool SameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

// TReader

struct TReader::TImpl {
    // A reference seen while reading, set only in FixUp once every object exists. Line and Path
    // place an error in the text.
    struct TFixup {
        TComponent* Holder = nullptr;
        void* Object = nullptr;
        const TPropInfo* Info = nullptr;
        QString Target;
        int Line = 0;
        QString Path;
    };

    TComponent* Root = nullptr;
    // Every component created, in creation order with each parent before its children; EndLoading
    // runs Loaded in this order.
    std::vector<TComponent*> Made;
    std::vector<TFixup> Fixups;
    std::vector<TWaitingReference> Waiting;
    // The components the root owned before reading; Cleanup frees every owned component that is
    // not in this set.
    QSet<TComponent*> Before;
    QString StoredRootName; // the root's name in the text, which may differ from the root's own
    std::function<QString(const QString&)> Rename;
    // Lets FixUp send a reference written with a stored name to the component renamed by Rename.
    QHash<QString, QString> Renamed; // upper-cased stored name -> the name given instead
    QString FileName;                // the file the text came from; empty: none
    bool DropMissingReferences = false;

    explicit TImpl(TComponent* ARoot) : Root(ARoot) {
        for (int i = 0; i < Root->ComponentCount(); ++i)
            Before.insert(Root->Components(i));
    }

    // Keeps whether the error was EClassNotFound, so that RaiseFormError raises the same class
    // with a placed message.
    [[noreturn]] static void Fail(const Exception& E, int Line, const QString& Path) {
        throw TFormError{E.Message(), Line, Path, dynamic_cast<const EClassNotFound*>(&E) != nullptr};
    }

    // Creates the component owned by Root, records it in Made, and marks it loading and reading. A
    // control nested in the text is parented to the enclosing object, which must be windowed; a
    // top-level control gets TopParent. For example Button1 written inside Panel1 gets Panel1 as
    // its parent. Its values are set next, then its children are made recursively.
    TComponent* MakeObject(const TObjNode& Node, TComponent* Enclosing, TWinControl* TopParent) {
        const QString Path = Node.Name.isEmpty() ? Node.ClassName : Node.Name;
        TComponent* C = nullptr;
        try {
            C = CreateComponentByClassName(Node.ClassName, Root);
        } catch (const Exception& E) {
            Fail(E, Node.Line, Path);
        }
        Made.push_back(C);
        C->IncludeState(csLoading | csReading);
        try {
            QString Name = Node.Name;
            if (Rename && !Name.isEmpty()) {
                Name = Rename(Node.Name);
                // Only changed names are recorded, upper-cased because references match names in
                // any case.
                if (Name != Node.Name) Renamed.insert(Node.Name.toUpper(), Name);
            }
            C->SetName(Name);
            if (auto* Control = dynamic_cast<TControl*>(C)) {
                TWinControl* Parent = nullptr;
                if (Enclosing) {
                    Parent = dynamic_cast<TWinControl*>(Enclosing);
                    if (!Parent)
                        throw EReadError(QStringLiteral("%s cannot hold controls"), {Enclosing->ClassName()});
                } else {
                    Parent = TopParent;
                }
                if (Parent) {
                    try {
                        Control->SetParent(Parent);
                    } catch (const EAbort&) {
                        throw EReadError(QStringLiteral("A %s cannot be placed on a %s"),
                                         {C->ClassName(), Parent->ClassName()});
                    }
                }
            }
        } catch (const Exception& E) {
            Fail(E, Node.Line, Path);
        }
        for (const TPropNode& Prop : Node.Props)
            ReadProperty(C, Path, Prop);
        for (const TObjNode& Child : Node.Children)
            MakeObject(Child, C, nullptr);
        return C;
    }

    // A dotted name such as "Font.Style" walks object properties down to the list that holds the
    // last part. A name missing from that list is offered to DefineProperties as an extra.
    // References are kept for FixUp, except "nil", which is set at once. Events are bound to a
    // method found on the root or its owners. All other values are converted, coerced and set.
    void ReadProperty(TComponent* Component, const QString& ObjectPath, const TPropNode& Prop) {
        const QString Path = ObjectPath + u'.' + Prop.Name;
        try {
            const QStringList Parts = Prop.Name.split(u'.');
            void* Object = ErasedPointer<TPersistent>(Component);
            TPersistent* Persistent = Component;
            const TPropList* List = GetPropList(Component);
            for (qsizetype i = 0; i + 1 < Parts.size(); ++i) {
                const TPropInfo* Info = List ? List->Find(Parts[i], true) : nullptr;
                // Every part but the last must be an object property whose object exists; anything
                // else counts as a property that does not exist.
                if (!Info || Info->Kind != pkObject || !(Object = Info->Object(Object)))
                    throw EReadError(QStringLiteral("Property %s does not exist"), {Prop.Name});
                // A nested object that is not a TPersistent has no DefineProperties, so a missing
                // last part cannot be found as an extra there.
                Persistent = Info->ObjectIsPersistent ? static_cast<TPersistent*>(Object) : nullptr;
                List = Info->ObjectProps(Object);
            }
            const QString Last = Parts.last();
            const TPropInfo* Info = List ? List->Find(Last, true) : nullptr;
            if (!Info) {
                TExtraReader Extra(Last, Prop.Value);
                if (Persistent) Persistent->DefineProperties(&Extra);
                if (!Extra.Found) throw EReadError(QStringLiteral("Property %s does not exist"), {Prop.Name});
                return;
            }
            switch (Info->Kind) {
            case pkObject:
                // An object property takes no value of its own, only dotted values for its parts.
                InvalidValue(Prop.Value);
            case pkReference:
                if (Prop.Value.Kind != TValue::vIdent) InvalidValue(Prop.Value);
                if (SameName(Prop.Value.Text, QStringLiteral("nil")))
                    Info->Set(Object, QVariant::fromValue<TComponent*>(nullptr));
                else
                    Fixups.push_back({Component, Object, Info, Prop.Value.Text, Prop.Line, Path});
                return;
            case pkEvent: {
                if (Prop.Value.Kind != TValue::vIdent || Prop.Value.Text.contains(u'.'))
                    InvalidValue(Prop.Value);
                // Searches the root first, then each owner up the chain, so a handler on an owning
                // object is found as well.
                for (TComponent* R = Root; R; R = R->Owner()) {
                    if (const std::any* Handler = R->MethodAddress(Prop.Value.Text)) {
                        BindEvent(Component, Object, *Info, R->MethodName(Prop.Value.Text), *Handler);
                        return;
                    }
                }
                // A form being designed has no code behind it: it keeps the name for writing.
                if (Root->HasState(csDesigning)) {
                    Component->SetEventBinding(Info->Name, Prop.Value.Text);
                    return;
                }
                throw EReadError(QStringLiteral("Method %s not found"), {Prop.Value.Text});
            }
            default:
                Info->Set(Object, CoercePropValue(*Info, PublishedValue(*Info, Prop.Value)));
                return;
            }
        } catch (const Exception& E) {
            Fail(E, Prop.Line, Path);
        }
    }

    // The stored name matters when the root kept a name other than the one in the text, since
    // references in the text still use the stored name.
    bool IsRootName(const QString& Name) const {
        return SameName(Name, Root->Name()) || (!StoredRootName.isEmpty() && SameName(Name, StoredRootName));
    }

    // Fixes up the references once every object exists; those into forms not loaded yet wait.
    void FixUp() {
        for (const TFixup& F : Fixups) {
            try {
                TComponent* Target = nullptr;
                const qsizetype Dot = F.Target.indexOf(u'.');
                if (Dot >= 0) {
                    const QString Module = F.Target.left(Dot);
                    const QString Name = F.Target.mid(Dot + 1);
                    if (IsRootName(Module)) {
                        Target = Root->FindComponent(Renamed.value(Name.toUpper(), Name));
                    } else if (TComponent* Other = FindRoot(Module)) {
                        Target = Other->FindComponent(Name);
                    } else {
                        Waiting.push_back({std::make_unique<TComponentRef<TComponent>>(F.Holder), F.Object,
                                           F.Info, Module, Name});
                        continue;
                    }
                } else {
                    Target = Root->FindComponent(Renamed.value(F.Target.toUpper(), F.Target));
                    if (!Target && IsRootName(F.Target)) Target = Root;
                    if (!Target) Target = FindRoot(F.Target);
                }
                // A paste into another form brings references to what that form lacks: they stay unset.
                if (DropMissingReferences && (!Target || !F.Info->Accepts(Target))) continue;
                if (!Target) throw EReadError(QStringLiteral("Cannot find component %s"), {F.Target});
                // CoercePropValue may still refuse the target; the error is then placed at the
                // reference's line and path.
                F.Info->Set(F.Object, CoercePropValue(*F.Info, QVariant::fromValue<TComponent*>(Target)));
            } catch (const Exception& E) {
                Fail(E, F.Line, F.Path);
            }
        }
    }

    // Frees what the reading made, and what their constructors made, newest first.
    void Cleanup() {
        while (true) {
            TComponent* Last = nullptr;
            for (int i = Root->ComponentCount() - 1; i >= 0 && !Last; --i)
                if (!Before.contains(Root->Components(i))) Last = Root->Components(i);
            if (!Last) break;
            delete Last;
        }
    }

    // Ends reading everywhere, then runs Loaded on each object made, and ends its loading whatever
    // its Loaded did. An error of a Loaded is raised after all of them ran. A Loaded may free other
    // objects made, which are then skipped: each is watched for being freed, so a large form costs
    // no more per object than a small one.
    void EndLoading(bool WithRoot) {
        std::vector<TComponent*> Loading = Made;
        if (WithRoot) Loading.insert(Loading.begin(), Root);
        for (TComponent* C : Loading)
            C->ExcludeState(csReading);
        std::vector<TComponentRef<TComponent>> Watches(Loading.size());
        for (size_t i = 0; i < Loading.size(); ++i)
            if (Loading[i] != Root) Watches[i].Set(Loading[i]);
        const auto Alive = [&](size_t i) { return Loading[i] == Root || Watches[i].Get(); };
        std::exception_ptr First;
        for (size_t i = 0; i < Loading.size(); ++i) {
            if (!Alive(i)) continue;
            // Taken first: a Loaded may free its own object.
            const QString Name = Loading[i]->Name();
            try {
                Loading[i]->Loaded();
            } catch (Exception& E) {
                // The error keeps its class and says which form it came from.
                if (!First && !FileName.isEmpty() && !dynamic_cast<const EAbort*>(&E))
                    E.SetMessage(QStringLiteral("Error loading %1 of %2: %3")
                                     .arg(ShortenNames(Name), FileName, E.Message()));
                if (!First) First = std::current_exception();
            } catch (...) {
                if (!First) First = std::current_exception();
            }
            // Checked again because the Loaded that just ran may have freed the component.
            if (Alive(i)) Loading[i]->ExcludeState(csLoading);
        }
        if (First) std::rethrow_exception(First);
    }

    // Waits move to the registry only after a read succeeds, so a failed read leaves none behind.
    void Commit() {
        TFormRegistry& R = TFormRegistry::Get();
        for (TWaitingReference& W : Waiting)
            R.Waiting.push_back(std::move(W));
        Waiting.clear();
    }
};

TReader::TReader(TComponent* Root) : FRoot(Root) {}

TReader::~TReader() = default;

namespace {

[[noreturn]] void RaiseFormError(const TFormError& E, const QString& FileName) {
    if (E.ClassNotFound) throw EClassNotFound(ErrorText(E, FileName));
    throw EReadError(ErrorText(E, FileName));
}

} // namespace

// Parses the whole text first, then checks the class and saves the root's state for Undo. Children
// are made before the root's own values, then references are fixed up. On any error Undo frees
// what was made and restores the root's class, states and name before the error is raised. On
// success the waits are committed, the root is registered, which also sets other forms' references
// waiting for it, and loading ends with the root included.
void TReader::ReadRootComponent(const QByteArray& Text) {
    std::vector<TObjNode> Nodes;
    try {
        Nodes = TParser(DecodeText(Text)).ParseObjects(true);
    } catch (const TFormError& E) {
        RaiseFormError(E, FFileName);
    }
    const TObjNode& Node = Nodes.front();
    TImpl Impl(FRoot);
    Impl.FileName = FFileName;
    Impl.StoredRootName = Node.Name;
    const QString OldName = FRoot->Name();
    const bool WasLoading = FRoot->HasState(csLoading);
    const bool WasReading = FRoot->HasState(csReading);
    const QString OldClass = FRoot->DesignClassName();
    const QStringList OldAncestors = FRoot->DesignAncestors();
    // An error while restoring the name is swallowed, so that the error that stopped the read is
    // the one raised.
    auto Undo = [&] {
        Impl.Cleanup();
        if (FRoot->DesignClassName() != OldClass) FRoot->SetDesignClass(OldClass, OldAncestors);
        if (!WasLoading) FRoot->ExcludeState(csLoading);
        if (!WasReading) FRoot->ExcludeState(csReading);
        if (FRoot->Name() != OldName) {
            try {
                FRoot->SetName(OldName);
            } catch (...) {
            }
        }
    };
    try {
        // The class must match the root's C++ class or its design class, in any case. A root being
        // designed takes the stored class instead: designed as TForm and stored as TMainForm, it
        // becomes TMainForm with TForm placed first among its ancestors.
        if (!FRoot->ClassNameIs(Node.ClassName) && !SameName(FRoot->DesignClassName(), Node.ClassName)) {
            if (!FRoot->HasState(csDesigning))
                throw TFormError{QStringLiteral("The form holds a %1, not a %2")
                                     .arg(Node.ClassName, FRoot->DesignClassName()),
                                 Node.Line, Node.Name};
            // A form being designed is no class of the program: it takes the class its stored form
            // declares, derived from the class it stood for until now.
            QStringList Ancestors = FRoot->DesignAncestors();
            Ancestors.prepend(FRoot->DesignClassName());
            FRoot->SetDesignClass(Node.ClassName, Ancestors);
        }
        FRoot->IncludeState(csLoading | csReading);
        // Only an unnamed root takes the stored name. A named root keeps its own name, and
        // IsRootName still accepts the stored one in references.
        if (FRoot->Name().isEmpty() && !Node.Name.isEmpty()) {
            try {
                FRoot->SetName(Node.Name);
            } catch (const Exception& E) {
                TImpl::Fail(E, Node.Line, Node.Name);
            }
        }
        const QString Path = FRoot->Name().isEmpty() ? Node.ClassName : FRoot->Name();
        // Top-level controls are parented to the root when it is windowed; otherwise they get no
        // parent here.
        auto* TopParent = dynamic_cast<TWinControl*>(FRoot);
        for (const TObjNode& Child : Node.Children)
            Impl.MakeObject(Child, nullptr, TopParent);
        // The root's own values come last, so that an error in any object leaves them as they were.
        for (const TPropNode& Prop : Node.Props)
            Impl.ReadProperty(FRoot, Path, Prop);
        Impl.FixUp();
    } catch (const TFormError& E) {
        Undo();
        RaiseFormError(E, FFileName);
    } catch (...) {
        Undo();
        throw;
    }
    Impl.Commit();
    RegisterRoot(FRoot);
    Impl.EndLoading(true);
}

// Reads several top-level objects into an existing root, as a paste does. Rename may give new
// names, Parent takes the top-level controls, and references the root lacks can be dropped. The
// root is neither put into loading nor restored; on error only what was made is freed. Returns the
// top-level components in text order.
std::vector<TComponent*> TReader::ReadComponents(const QByteArray& Text, TWinControl* Parent,
                                                 const std::function<QString(const QString& Name)>& Rename) {
    std::vector<TObjNode> Nodes;
    try {
        Nodes = TParser(DecodeText(Text)).ParseObjects(false);
    } catch (const TFormError& E) {
        RaiseFormError(E, FFileName);
    }
    TImpl Impl(FRoot);
    Impl.Rename = Rename;
    Impl.FileName = FFileName;
    Impl.DropMissingReferences = FDropMissingReferences;
    std::vector<TComponent*> Top;
    try {
        for (const TObjNode& Node : Nodes)
            Top.push_back(Impl.MakeObject(Node, nullptr, Parent));
        Impl.FixUp();
    } catch (const TFormError& E) {
        Impl.Cleanup();
        RaiseFormError(E, FFileName);
    } catch (...) {
        Impl.Cleanup();
        throw;
    }
    Impl.Commit();
    Impl.EndLoading(false);
    return Top;
}

// Whole forms

QByteArray WriteComponentText(TComponent* Root) {
    TWriter Writer(Root);
    Writer.WriteRootComponent();
    return Writer.Text();
}

void ReadComponentText(const QByteArray& Text, TComponent* Root) {
    TReader(Root).ReadRootComponent(Text);
}

void WriteComponentFile(const QString& FileName, TComponent* Root) {
    WriteWholeFile(FileName, WriteComponentText(Root));
}

void ReadComponentFile(const QString& FileName, TComponent* Root) {
    QByteArray Text;
    {
        // The file is read whole into memory and the stream closes at the end of this block,
        // before parsing. The file name set on the reader then appears in every error message.
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyNone);
        Text.resize(static_cast<qsizetype>(Stream.Size()));
        Stream.ReadBuffer(Text.data(), Text.size());
    }
    TReader Reader(Root);
    Reader.SetFileName(FileName);
    Reader.ReadRootComponent(Text);
}

// Loaded forms

void RegisterRoot(TComponent* Root) {
    if (!Root) return;
    TFormRegistry& R = TFormRegistry::Get();
    R.Prune();
    bool Listed = false;
    for (const auto& Ref : R.Roots)
        if (Ref->Get() == Root) Listed = true;
    if (!Listed) R.Roots.push_back(std::make_unique<TComponentRef<TComponent>>(Root));
    // References that waited for this form are fixed up now; a name it lacks stays unset.
    std::vector<TWaitingReference> Ready;
    for (auto It = R.Waiting.begin(); It != R.Waiting.end();) {
        if (SameName(It->RootName, Root->Name())) {
            Ready.push_back(std::move(*It));
            It = R.Waiting.erase(It);
        } else {
            ++It;
        }
    }
    for (TWaitingReference& W : Ready) {
        if (!W.Holder->Get()) continue;
        TComponent* Target = Root->FindComponent(W.ComponentName);
        if (!Target || !W.Info->Accepts(Target)) continue;
        try {
            W.Info->Set(W.Object, QVariant::fromValue<TComponent*>(Target));
        } catch (const Exception&) {
        }
    }
}

void UnRegisterRoot(TComponent* Root) {
    TFormRegistry& R = TFormRegistry::Get();
    // Prune afterwards also drops waits whose holders are gone.
    std::erase_if(R.Roots, [Root](const auto& Ref) { return Ref->Get() == Root; });
    R.Prune();
}

// The newest registration wins when two live roots share a name. Freed roots are skipped without
// being pruned, and an empty name finds nothing.
TComponent* FindRoot(const QString& Name) {
    if (Name.isEmpty()) return nullptr;
    TFormRegistry& R = TFormRegistry::Get();
    for (auto It = R.Roots.rbegin(); It != R.Roots.rend(); ++It)
        if (TComponent* Root = (*It)->Get(); Root && SameName(Root->Name(), Name)) return Root;
    return nullptr;
}

// Pruned first, so no entry in the result is null.
std::vector<TComponent*> RegisteredRoots() {
    TFormRegistry& R = TFormRegistry::Get();
    R.Prune();
    std::vector<TComponent*> Roots;
    for (const auto& Ref : R.Roots)
        Roots.push_back(Ref->Get());
    return Roots;
}

// Forgets every root and wait without freeing any component.
void ResetStoredForms() {
    TFormRegistry& R = TFormRegistry::Get();
    R.Roots.clear();
    R.Waiting.clear();
}
