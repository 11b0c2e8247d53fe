/*
 * Tests of the report's value kinds and their formats: each test builds values of the TVyrData
 * kinds, fills them through setters or SetData, and checks what getters, streams and TVyrFormat or
 * TVyrFloatFormat give back as text. The Values fixture holds a TFormatSettingsScope for the fixed
 * settings for the whole of each test, and tests that need other conventions nest a scope of their
 * own inside it. Hex renders a stream as spaced hex bytes without moving its position, so a test
 * can check both the bytes and where the stream was left. The last two tests check the field-type
 * mapping and VyrReadField against an in-memory dataset.
 */
#include "host/controls.h"
#include "host/memdataset.h"
#include "host/sqldataset.h"
#include "host/lists.h"
#include "host/streams.h"
#include "report/VyrCurr.h"
#include "report/VyrData.h"
#include "report/VyrFloat.h"
#include "support/sampledata.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Reads every byte from position 0 as two upper-case hex digits, zero-padded and joined by single
// spaces, so the bytes 'x' and 'y' give "78 79"; an empty stream gives an empty string.
QString Hex(TStream* s) {
    QString R;
    const int64_t Keep = s->Position();
    s->SetPosition(0);
    for (int64_t i = 0; i < s->Size(); ++i) {
        if (!R.isEmpty()) R += u' ';
        R += QStringLiteral("%1").arg(s->ReadUInt8(), 2, 16, QChar(u'0')).toUpper();
    }
    // Putting the position back matters: PlainStreamIsUtf16WithoutMarkAndReused and
    // FormatAsStreamWritesTheMarkAndTheText check that the stream sits at 0 after Hex has read it.
    s->SetPosition(Keep);
    return R;
}

// Every value test runs under the fixed United States settings unless it installs others.
class Values : public ::testing::Test {
protected:
    // A member, so it is built before each test body and lives until the test ends.
    TFormatSettingsScope Scope{TFormatSettings::Fixed()};
};

// Continental conventions for the tests that must not pass by accident with the defaults.
TFormatSettings Continental() {
    // Starts from the fixed settings and swaps the separators, so 1234.5 shows as "1.234,50" here
    // where the defaults would show "1,234.50". With CurrencyFormat 3 the currency string follows
    // the amount after a space, as "1.234,50 EUR".
    TFormatSettings S = TFormatSettings::Fixed();
    S.DecimalSeparator = u',';
    S.ThousandSeparator = u'.';
    S.CurrencyString = QStringLiteral("EUR");
    S.CurrencyFormat = 3;
    S.CurrencyDecimals = 3;
    return S;
}

// One column of the matrix. Make builds a fresh value for every cell, so no cell sees state that
// another cell left behind.
struct TKind {
    const char* Name;
    std::function<std::unique_ptr<TVyrData>()> Make;
    std::function<void(TVyrData&)> Prepare;  // a typical value for the getters
    std::function<QString(TVyrData&)> Render; // what a setter left behind
};

QString RenderText(TVyrData& v) { return v.AsString(); }
QString RenderFloat(TVyrData& v) { return QString::number(v.AsFloat()); }
// The static_cast is only valid because every kind given RenderStream (Blob, Graphic, Memo,
// Unknown) is a TVyrBlob or derives from it.
QString RenderStream(TVyrData& v) { return Hex(static_cast<TVyrBlob&>(v).ValueStream()); }

template <class T> std::function<std::unique_ptr<TVyrData>()> Maker() {
    return [] { return std::unique_ptr<TVyrData>(new T); };
}

// The narrower handlers come first, so if these errors derive from Exception they are not
// swallowed by the last handler. Any other exception propagates and fails the test.
QString Outcome(const std::function<QString()>& f) {
    try {
        return f();
    } catch (const EAbstractError&) {
        return QStringLiteral("A");
    } catch (const EConvertError&) {
        return QStringLiteral("C");
    } catch (const Exception& e) {
        return QStringLiteral("E:") + e.Message();
    }
}

} // namespace

// A = abstract-call error, C = conversion error, E: = the general exception with its text.
TEST_F(Values, ConversionMatrixOfEveryKind) {
    const TDateTime Day = EncodeDate(2024, 3, 5); // 45356
    // The order of entries here must match the column order given in the comment above Expected.
    const std::vector<TKind> Kinds = {
        {"String", Maker<TVyrString>(), [](TVyrData& v) { v.SetAsString(QStringLiteral("12")); }, RenderText},
        {"Integer", Maker<TVyrInteger>(), [](TVyrData& v) { v.SetAsInteger(12); }, RenderText},
        {"DateTime", Maker<TVyrDateTime>(), [&](TVyrData& v) { v.SetAsDateTime(Day); }, RenderFloat},
        {"Boolean", Maker<TVyrBoolean>(), [](TVyrData& v) { v.SetAsBoolean(true); }, RenderText},
        {"Blob", Maker<TVyrBlob>(), [](TVyrData& v) { v.SetAsString(QStringLiteral("abc")); }, RenderStream},
        {"Graphic", Maker<TVyrGraphic>(), [](TVyrData& v) { v.SetAsString(QStringLiteral("abc")); }, RenderStream},
        {"Memo", Maker<TVyrMemo>(), [](TVyrData& v) { v.SetAsString(QStringLiteral("abc")); }, RenderStream},
        {"Unknown", Maker<TVyrUnknown>(), [](TVyrData& v) { v.SetAsString(QStringLiteral("abc")); }, RenderStream},
        {"Float", Maker<TVyrFloat>(), [](TVyrData& v) { v.SetAsFloat(2.5); }, RenderText},
        {"Currency", Maker<TVyrCurrency>(), [](TVyrData& v) { v.SetAsFloat(2.5); }, RenderText},
    };
    // Shared by every cell of the SetAsStream row; in the table only the four blob kinds accept
    // it, and each ends up with exactly these two bytes.
    TMemoryStream Bytes;
    Bytes.WriteBuffer("xy", 2);
    // In the table only a memo accepts a list: it stores a byte order mark, then each line
    // followed by CR LF, in UTF-16.
    TStringList Lines;
    Lines.Add(QStringLiteral("a"));
    Lines.Add(QStringLiteral("b"));

    // When Getter is true, the kind's Prepare runs first and Do's result is compared. When it is
    // false, Do runs on an untouched value and the kind's Render shows what it left.
    struct TOp {
        const char* Name;
        bool Getter;
        std::function<QString(TVyrData&)> Do;
    };
    const std::vector<TOp> Ops = {
        {"AsString", true, [](TVyrData& v) { return v.AsString(); }},
        {"AsInteger", true, [](TVyrData& v) { return QString::number(v.AsInteger()); }},
        {"AsFloat", true, [](TVyrData& v) { return QString::number(v.AsFloat()); }},
        {"AsCurrency", true, [](TVyrData& v) { return QString::number(v.AsCurrency().Units()); }},
        {"AsDateTime", true, [](TVyrData& v) { return QString::number(v.AsDateTime()); }},
        {"AsBoolean", true, [](TVyrData& v) { return QString::number(v.AsBoolean()); }},
        {"SetAsString", false, [](TVyrData& v) { v.SetAsString(QStringLiteral("7")); return QString(); }},
        {"SetAsInteger", false, [](TVyrData& v) { v.SetAsInteger(7); return QString(); }},
        {"SetAsFloat", false, [](TVyrData& v) { v.SetAsFloat(-7.9); return QString(); }},
        {"SetAsCurrency", false, [](TVyrData& v) { v.SetAsCurrency(Currency::FromInt(7)); return QString(); }},
        {"SetAsDateTime", false, [&](TVyrData& v) { v.SetAsDateTime(Day); return QString(); }},
        {"SetAsBoolean", false, [](TVyrData& v) { v.SetAsBoolean(true); return QString(); }},
        {"SetAsStream", false, [&](TVyrData& v) { v.SetAsStream(&Bytes); return QString(); }},
        {"SetAsStrings", false, [&](TVyrData& v) { v.SetAsStrings(&Lines); return QString(); }},
    };
    // The message that blob and graphic values raise on AsString; Outcome's general handler adds
    // the "E:" prefix.
    const char* const BlobText = "E:I am not allowing blob or graphic value AsString.";
    // SetAsString("7") on a blob kind stores the mark FF FE and then '7' as one little-endian
    // UTF-16 unit.
    const char* const Mark7 = "FF FE 37 00";
    // columns: String Integer DateTime Boolean Blob Graphic Memo Unknown Float Currency
    const std::vector<std::vector<const char*>> Expected = {
        {"12", "12", "3/5/2024", "True", BlobText, BlobText, "abc", "Unknown type, check to see if field exists.", "2.5", "2.5"},
        {"12", "12", "A", "1", "A", "A", "A", "A", "2", "2"},
        {"12", "12", "45356", "1", "0", "0", "0", "0", "2.5", "2.5"},
        {"120000", "120000", "0", "0", "0", "0", "0", "0", "25000", "25000"},
        {"C", "A", "45356", "A", "A", "A", "A", "A", "A", "A"},
        {"0", "1", "0", "1", "0", "0", "0", "0", "1", "1"},
        {"7", "7", "C", "False", Mark7, Mark7, Mark7, Mark7, "7", "7"},
        {"7", "7", "A", "True", "A", "A", "A", "A", "7", "7"},
        {"-7.9", "-7", "-7.9", "True", "A", "A", "A", "A", "-7.9", "-7.9"},
        {"A", "A", "A", "A", "A", "A", "A", "A", "A", "7"},
        {"3/5/2024", "A", "45356", "A", "A", "A", "A", "A", "A", "A"},
        {"True", "1", "A", "True", "A", "A", "A", "A", "1", "1"},
        {"A", "A", "A", "A", "78 79", "78 79", "78 79", "78 79", "A", "A"},
        {"A", "A", "A", "A", "A", "A", "FF FE 61 00 0D 00 0A 00 62 00 0D 00 0A 00", "A", "A", "A"},
    };
    // Expected has one row per entry of Ops, in the same order, and one column per entry of Kinds;
    // the two asserts stop the test before a misaligned table compares the wrong cells. Some cells
    // show the rules. Currency units are ten-thousandths, so "12" reads as 120000 and 2.5 as
    // 25000. SetAsFloat(-7.9) leaves -7 in an integer, cut toward zero where rounding would give
    // -8. SetAsString("7") raises the conversion error on a date-time and leaves False in a
    // Boolean.
    ASSERT_EQ(Expected.size(), Ops.size());
    for (size_t o = 0; o < Ops.size(); ++o) {
        ASSERT_EQ(Expected[o].size(), Kinds.size());
        for (size_t k = 0; k < Kinds.size(); ++k) {
            auto v = Kinds[k].Make();
            const QString Got = Outcome([&] {
                // Only getters see the prepared value; a setter works on an empty value, so what
                // the setter alone leaves behind is what gets compared.
                if (Ops[o].Getter) {
                    Kinds[k].Prepare(*v);
                    return Ops[o].Do(*v);
                }
                Ops[o].Do(*v);
                return Kinds[k].Render(*v);
            });
            EXPECT_EQ(Got, QString::fromUtf8(Expected[o][k])) << Ops[o].Name << " of " << Kinds[k].Name;
        }
    }
}

// Each kind starts non-null with its empty text ("0" for an integer, "False" for a Boolean, "" for
// a date-time, which prints nothing at 0). Reset clears both a set text and the null flag.
TEST_F(Values, KindsStartEmptyAndResetClearsNull) {
    TVyrString s;
    TVyrInteger i;
    TVyrDateTime d;
    TVyrBoolean b;
    TVyrMemo m;
    const struct {
        TVyrData* Value;
        TVyrDataTypes Type;
        const char* Text;
        const char* Empty;
    } All[] = {{&s, dtypeString, "x", ""},          {&i, dtypeInteger, "5", "0"}, {&d, dtypeDateTime, "3/5/2024", ""},
               {&b, dtypeBoolean, "true", "False"}, {&m, dtypeMemo, "x", ""}};
    for (const auto& c : All) {
        EXPECT_EQ(c.Value->DataType(), c.Type);
        EXPECT_FALSE(c.Value->IsNull());
        EXPECT_EQ(c.Value->AsString(), QString::fromLatin1(c.Empty));
        c.Value->SetAsString(QString::fromLatin1(c.Text));
        EXPECT_NE(c.Value->AsString(), QString::fromLatin1(c.Empty));
        // The null flag is set just before Reset, so the later IsNull check proves that Reset
        // clears it.
        c.Value->SetIsNull(true);
        c.Value->Reset();
        EXPECT_FALSE(c.Value->IsNull());
        EXPECT_EQ(c.Value->AsString(), QString::fromLatin1(c.Empty)) << int(c.Type);
    }
}

// For a string value, AsBoolean is true for "yes", "Y", "true" and "T" and false for the rest
// listed here, including "1".
TEST_F(Values, TextTruthAndBooleanParsing) {
    TVyrString s;
    const std::pair<const char*, bool> Texts[] = {{"yes", true}, {"Y", true}, {"true", true}, {"T", true},
                                                  {"no", false}, {"1", false}, {"", false}, {"False", false}};
    for (auto [Text, Truth] : Texts) {
        s.SetAsString(QString::fromLatin1(Text));
        EXPECT_EQ(s.AsBoolean(), Truth) << Text;
    }
    // A Boolean's own text parser is narrower than a string's AsBoolean: "TRUE" sets it, but "Yes"
    // leaves it false.
    TVyrBoolean b;
    b.SetAsString(QStringLiteral("TRUE"));
    EXPECT_TRUE(b.AsBoolean());
    b.SetAsString(QStringLiteral("Yes"));
    EXPECT_FALSE(b.AsBoolean());
    s.SetAsString(QStringLiteral("x1"));
    EXPECT_EQ(s.AsFloat(), 0); // a bad text reads as 0
    s.SetAsString(QStringLiteral("2.5"));
    EXPECT_EQ(s.AsCurrency().Units(), 25000);
    // 0.00025 is 2.5 ten-thousandths; the tie goes to the even neighbour, so the value is 2 and
    // not 3.
    s.SetAsString(QStringLiteral("0.00025"));
    EXPECT_EQ(s.AsCurrency().Units(), 2); // halves to even
}

TEST_F(Values, OverflowingConversionsRaiseTheConversionError) {
    TVyrInteger i;
    // An integer value holds 64 bits (see IntegersHold64BitsAndRefuseThemAsA32BitInteger), yet
    // SetAsFloat only accepts the 32-bit range: 3e9 is above 2147483647 and raises, and so does
    // NaN.
    EXPECT_THROW(i.SetAsFloat(3e9), EConvertError);
    EXPECT_THROW(i.SetAsFloat(std::nan("")), EConvertError);
    // -2147483648.9 is accepted and lands on the 32-bit minimum, so the range is judged on the
    // value with its fraction cut off; rounding away from zero would give -2147483649 and raise.
    i.SetAsFloat(-2147483648.9);
    EXPECT_EQ(i.AsInteger(), -2147483647 - 1);
    TVyrFloat f;
    f.SetAsFloat(1e300);
    EXPECT_THROW(f.AsInteger(), EConvertError);
    EXPECT_THROW(f.AsCurrency(), EConvertError);
    TVyrCurrency c;
    EXPECT_THROW(c.SetAsFloat(1e300), EConvertError);
    EXPECT_THROW(c.SetAsFloat(std::numeric_limits<double>::infinity()), EConvertError);
    TVyrString s;
    s.SetAsString(QStringLiteral("1e300"));
    EXPECT_THROW(s.AsCurrency(), EConvertError);
}

// SetData takes the value across kinds where a conversion exists (string "42" into an integer),
// together with the null flag. Blob kinds only take other blob kinds, and nullptr raises the same
// cast error.
TEST_F(Values, SetDataTakesOverMatchingKindsAndRefusesOthers) {
    TVyrString From;
    From.SetAsString(QStringLiteral("42"));
    From.SetIsNull(true);
    TVyrInteger To;
    To.SetData(&From);
    EXPECT_EQ(To.AsInteger(), 42);
    EXPECT_TRUE(To.IsNull());

    TVyrMemo Memo;
    Memo.SetAsString(QStringLiteral("text"));
    TVyrBlob Blob;
    Blob.SetData(&Memo);
    // The memo's 10 bytes are copied as stored: the mark FF FE, then four UTF-16 units for "text".
    EXPECT_EQ(Hex(Blob.ValueStream()), QStringLiteral("FF FE 74 00 65 00 78 00 74 00"));
    EXPECT_THROW(Blob.SetData(&From), EInvalidCast);
    EXPECT_THROW(Blob.SetData(nullptr), EInvalidCast);
    // Copying a value onto itself must not clear the stream before reading it; the size stays 10.
    Blob.SetData(&Blob); // itself: nothing lost
    EXPECT_EQ(Blob.ValueStream()->Size(), 10);

    TVyrFloat F1, F2;
    // Both SetAsFloat calls feed the value's Calc. After the copy, the sum 5 + (-2) = 3 and the
    // count of 2 show that SetData carries the accumulated state, and that the total type can be
    // chosen after the copy.
    F1.SetAsFloat(5);
    F1.SetAsFloat(-2);
    F2.SetData(&F1);
    F2.SetTotalType(ttSum);
    EXPECT_EQ(F2.AsFloat(), 3);
    EXPECT_EQ(F2.Calc()->Count(), 2);
    TVyrCurrency C;
    // Float and currency refuse each other in both directions, even though both read and write
    // floats.
    EXPECT_THROW(F2.SetData(&C), EInvalidCast);
    EXPECT_THROW(C.SetData(&F1), EInvalidCast);
}

TEST_F(Values, TextsCopiedBackAndForthKeepEveryHolderOfAnEarlierText) {
    TVyrString Now, Last;
    Now.SetAsString(QStringLiteral("a much longer first text"));
    Last.SetData(&Now);
    const QString Held = Last.AsString();
    Now.SetAsString(QStringLiteral("short"));
    Last.SetData(&Now);
    // After copying back and forth both holders say "short". Held, the text Last gave out before,
    // must still read as the long text, so later writes to either holder do not change a text
    // already handed out.
    Now.SetData(&Last);
    EXPECT_EQ(Last.AsString(), QStringLiteral("short"));
    EXPECT_EQ(Now.AsString(), QStringLiteral("short"));
    EXPECT_EQ(Held, QStringLiteral("a much longer first text"));
    Now.SetData(&Now);
    EXPECT_EQ(Now.AsString(), QStringLiteral("short"));

    // Values read as the same text when AsString gives the same text, whatever their kind.
    TVyrInteger I1, I2;
    // SetValueInteger takes 3000000000, beyond the 32-bit range, so the comparison covers the full
    // 64-bit text.
    I1.SetValueInteger(3000000000);
    I2.SetValueInteger(3000000000);
    EXPECT_TRUE(VyrSameText(&I1, &I2));
    I2.SetValueInteger(3000000001);
    EXPECT_FALSE(VyrSameText(&I1, &I2));
    TVyrString Digits;
    Digits.SetAsString(QStringLiteral("3000000000"));
    EXPECT_TRUE(VyrSameText(&I1, &Digits));
    TVyrDateTime Morning, Evening;
    // 45351.25 and 45351.75 are 06:00 and 18:00 on the same day, so their texts agree.
    Morning.SetAsDateTime(45351.25);
    Evening.SetAsDateTime(45351.75);
    EXPECT_TRUE(VyrSameText(&Morning, &Evening)); // the date alone
    TVyrBoolean Yes, No;
    Yes.SetAsBoolean(true);
    EXPECT_FALSE(VyrSameText(&Yes, &No));
    No.SetAsBoolean(true);
    EXPECT_TRUE(VyrSameText(&Yes, &No));
}

// AsString drops the byte order mark that SetAsString stored, and AsStrings splits the text at CR
// LF into two lines.
TEST_F(Values, MemoReadsBackWithoutTheByteOrderMark) {
    TVyrMemo m;
    m.SetAsString(QStringLiteral("Zeile eins\r\nZeile zwei"));
    EXPECT_EQ(m.AsString(), QStringLiteral("Zeile eins\r\nZeile zwei"));
    TStringList* Lines = m.AsStrings();
    ASSERT_EQ(Lines->Count(), 2);
    EXPECT_EQ(Lines->Strings(1), QStringLiteral("Zeile zwei"));
    // text without a mark and an odd trailing byte
    TMemoryStream Raw;
    // "h" and "i" as little-endian UTF-16 units, then a lone fifth byte '!'. With no mark the
    // bytes are still read as UTF-16, and the half unit at the end is dropped.
    Raw.WriteBuffer("h\0i\0!", 5);
    m.SetAsStream(&Raw);
    EXPECT_EQ(m.AsString(), QStringLiteral("hi"));
    // An empty text stores no mark at all: the stream has 0 bytes.
    m.SetAsString(QString());
    EXPECT_EQ(m.ValueStream()->Size(), 0);
    EXPECT_EQ(m.AsString(), QString());
}

TEST_F(Values, PlainStreamIsUtf16WithoutMarkAndReused) {
    TVyrString s;
    s.SetAsString(QStringLiteral("abc"));
    TStream* First = s.AsStream();
    EXPECT_EQ(Hex(First), QStringLiteral("61 00 62 00 63 00"));
    EXPECT_EQ(First->Position(), 0);
    const QString Long(300, u'x');
    s.SetAsString(Long);
    TStream* Second = s.AsStream();
    // The same stream object is rewritten rather than replaced, and 300 characters give 600 bytes,
    // with no cap on length.
    EXPECT_EQ(Second, First);
    EXPECT_EQ(Second->Size(), 600); // long texts are kept whole
    TVyrBlob b;
    b.SetAsString(QStringLiteral("abc"));
    // For a blob kind, AsStream hands out the value's own stream, not a copy.
    EXPECT_EQ(b.AsStream(), b.ValueStream());
}

TEST_F(Values, FormatAsStreamWritesTheMarkAndTheText) {
    TVyrString s;
    s.SetAsString(QStringLiteral("abc"));
    TVyrFormat f;
    TStream* Out = f.FormatAsStream(&s);
    EXPECT_EQ(Hex(Out), QStringLiteral("FF FE 61 00 62 00 63 00"));
    EXPECT_EQ(Out->Position(), 0);
    s.SetAsString(QStringLiteral("d"));
    // The format hands back its one stream each time, rewritten: only the mark and 'd' remain, 4
    // bytes, with none of the earlier bytes left over.
    EXPECT_EQ(f.FormatAsStream(&s), Out);
    EXPECT_EQ(Hex(Out), QStringLiteral("FF FE 64 00"));
    EXPECT_EQ(s.AsFormat(&f), QStringLiteral("d"));
}

TEST_F(Values, HoursAndMinutesThroughFloatAndCurrency) {
    const struct {
        double Days;
        const char* Text;
    } Cases[] = {
        {0.0625, "01:30"}, {0.075, "01:48"}, {1.0, "24:00"},    {0.000347, "00:00"},    {1.5, "36:00"},
        {-0.0625, "-01:30"}, {-0.02083333, "-00:30"}, {100, "2400:00"}, {0, "00:00"},
    };
    TVyrFormat f;
    f.SetDisplayFormat(QStringLiteral("HH:MM"));
    // "HH:MM" reads the number as days and shows whole hours and minutes, with hours uncapped. For
    // example, 0.0625 × 24 = 1.5 h gives 01:30; 0.075 × 24 = 1.8 h gives 01:48; 100 days gives
    // 2400:00. The minutes are rounded, not cut: -0.02083333 × 1440 = -29.99999 shows -00:30
    // rather than -00:29.
    for (const auto& c : Cases) {
        TVyrFloat v;
        v.SetAsFloat(c.Days);
        EXPECT_EQ(f.FormatAsString(&v), QString::fromLatin1(c.Text)) << "float " << c.Days;
        TVyrCurrency m;
        m.SetAsFloat(c.Days);
        EXPECT_EQ(f.FormatAsString(&m), QString::fromLatin1(c.Text)) << "currency " << c.Days;
    }
    TVyrInteger i;
    i.SetAsInteger(2);
    EXPECT_EQ(f.FormatAsString(&i), QStringLiteral("48:00"));
    TVyrFloat Huge;
    Huge.SetAsFloat(1e300);
    EXPECT_THROW(f.FormatAsString(&Huge), EConvertError);
    // Only the exact upper-case text selects hours and minutes. Here the letters stay as literal
    // text and 1.5 follows them as the whole number 2.
    f.SetDisplayFormat(QStringLiteral("hh:mm")); // not the magic text: a number pattern
    TVyrFloat v;
    v.SetAsFloat(1.5);
    EXPECT_EQ(f.FormatAsString(&v), QStringLiteral("hh:mm2"));
}

TEST_F(Values, NumberOutputFollowsTheSettings) {
    TFormatSettingsScope Local(Continental());
    TVyrFloat v;
    v.SetAsFloat(1234.5);
    TVyrFloatFormat Total;
    // A TVyrFloatFormat starts as ffNumber with 2 digits, unlike TVyrFormat's ffGeneral and 0 (see
    // FormatSettersAndAssign).
    EXPECT_EQ(Total.FloatFormat(), ffNumber);
    EXPECT_EQ(Total.Digits(), 2);
    EXPECT_EQ(Total.FormatAsString(&v), QStringLiteral("1.234,50"));

    TVyrCurrency c;
    c.SetAsFloat(1234.5);
    Total.SetFloatFormat(ffCurrency);
    EXPECT_EQ(Total.FormatAsString(&c), QStringLiteral("1.234,50 EUR"));
    // The decimals now come from the settings' CurrencyDecimals, 3, instead of Digits, and this
    // holds for a float value as well as a currency one.
    Total.SetUseCurrencyDecimals(true);
    EXPECT_EQ(Total.FormatAsString(&c), QStringLiteral("1.234,500 EUR"));
    EXPECT_EQ(Total.FormatAsString(&v), QStringLiteral("1.234,500 EUR"));

    TVyrFloat Neg;
    Neg.SetAsFloat(-1234.5);
    TVyrFormat Pattern;
    // The section after ';' is used for negatives. The pattern's ',' and '.' mark the thousands
    // and decimal places and are shown with the settings' '.' and ','.
    Pattern.SetDisplayFormat(QStringLiteral("#,##0.00;(#,##0.00)"));
    EXPECT_EQ(Pattern.FormatAsString(&Neg), QStringLiteral("(1.234,50)"));
    TVyrCurrency NegC;
    NegC.SetAsFloat(-1234.5);
    EXPECT_EQ(Pattern.FormatAsString(&NegC), QStringLiteral("(1.234,50)"));

    TVyrFormat Plain;
    TVyrInteger i;
    i.SetAsInteger(1234);
    // With no pattern, an integer gets no thousands separator, and a float still uses the
    // settings' decimal comma.
    EXPECT_EQ(Plain.FormatAsString(&i), QStringLiteral("1234"));
    EXPECT_EQ(Plain.FormatAsString(&v), QStringLiteral("1234,5"));
}

// What a report derives from the sample's orders, shown at two places in every form that fixes
// them, against the database's own round() and printf(). Many of these figures are halves at their
// 15 digits that the double holds a hair below (526.145 is 526.14499999999998): they round up, as
// in the database and as the plain display's 526.145 says they should.
TEST_F(Values, DerivedFiguresOfTheSampleOrdersRoundAsTheDatabaseRoundsThem) {
    TSampleDatabase Sample;
    TSqlDataSet Figures;
    // Each of the four selects yields one row per order, so 16000 rows means 4000 orders. round
    // then printf gives the database's two-place figure; printf alone shows how its own formatting
    // rounds x.
    Figures.SetSQL(QStringLiteral(
        "SELECT kind, x, printf('%.2f', round(x, 2)) AS rounded, printf('%.2f', x) AS printed FROM ("
        " SELECT 'a*d' AS kind, amount * discount AS x FROM orders"
        " UNION ALL SELECT 'a*(1-d)', amount * (1 - discount) FROM orders"
        " UNION ALL SELECT 'a/2', amount / 2.0 FROM orders"
        " UNION ALL SELECT 'a*1.19', amount * 1.19 FROM orders)"));
    Figures.Open();

    TVyrFormat Pattern;
    Pattern.SetDisplayFormat(QStringLiteral("#,##0.00"));
    TVyrFormat Fixed;
    Fixed.SetFloatFormat(ffFixed);
    Fixed.SetDigits(2);
    TVyrFloatFormat Total; // a total label's number form, two decimals
    TVyrFormat Money;
    Money.SetFloatFormat(ffCurrency);
    Money.SetUseCurrencyDecimals(true);
    // Matches a display ending in a dot, two digits and a 5, that is, a value whose default text
    // is an exact half at two places.
    const QRegularExpression HalfAtTwoPlaces(QStringLiteral("\\.\\d\\d5$"));

    int Rows = 0;
    int Halves = 0;
    // Halves held below: at 17 digits a double shows the binary's digits, 526.14499999999998, and
    // rounding those at two places takes the half down.
    int HeldBelow = 0;
    QStringList Wrong;
    for (Figures.First(); !Figures.Eof(); Figures.Next()) {
        ++Rows;
        const QString Kind = Figures.FieldByName(QStringLiteral("kind"))->AsString();
        const double x = Figures.FieldByName(QStringLiteral("x"))->AsFloat();
        const QString Rounded = Figures.FieldByName(QStringLiteral("rounded"))->AsString();
        const QString Printed = Figures.FieldByName(QStringLiteral("printed"))->AsString();
        TVyrFloat Value;
        Value.SetAsFloat(x);
        if (HalfAtTwoPlaces.match(TVyrFormat().FormatAsString(&Value)).hasMatch()) ++Halves;
        // 17 significant digits show the double's binary value. For example, 526.14499999999998 at
        // two places gives 526.14 where the database gives 526.15, so such rows are counted.
        if (FloatToStrF(x, ffFixed, 17, 2) != Rounded) ++HeldBelow;
        // Shown is taken by value, so removing the commas (the fixed settings' thousands
        // separator) leaves the caller's text alone. Only the first 20 mismatches are kept, to
        // bound the failure message.
        auto Check = [&](const char* Form, QString Shown, const QString& Want) {
            Shown.remove(u',');
            if (Shown != Want && Wrong.size() < 20)
                Wrong << QStringLiteral("%1 of %2 (%3) shows %4, the database %5")
                             .arg(Kind, FloatToStr(x), QString::fromLatin1(Form), Shown, Want);
        };
        Check("printf", Printed, Rounded);
        Check("pattern", Pattern.FormatAsString(&Value), Rounded);
        Check("ffFixed", Fixed.FormatAsString(&Value), Rounded);
        Check("ffNumber", Total.FormatAsString(&Value), Rounded);
        // This matches only when the fixed settings put "$" straight before the amount and have
        // two currency decimals, since UseCurrencyDecimals is on.
        Check("ffCurrency", Money.FormatAsString(&Value), u'$' + Rounded);
        // Halves of amounts and the gross amounts are exact in currency and print alike from it.
        if (Kind == u"a/2" || Kind == u"a*1.19") {
            TVyrCurrency Exact;
            Exact.SetAsFloat(x);
            Check("currency pattern", Pattern.FormatAsString(&Exact), Rounded);
            Check("currency ffNumber", Total.FormatAsString(&Exact), Rounded);
        }
    }
    // These counts tie the test to the sample data: the comparisons above have really seen 2440
    // displayed halves and 956 held-below cases.
    EXPECT_EQ(Rows, 16000);
    EXPECT_EQ(Halves, 2440);
    EXPECT_EQ(HeldBelow, 956);
    EXPECT_TRUE(Wrong.isEmpty()) << Wrong.join(u'\n').toStdString();
}

TEST_F(Values, BooleanPatternsCaseAndNulls) {
    TVyrBoolean Yes, No;
    Yes.SetAsBoolean(true);
    TVyrFormat f;
    EXPECT_EQ(f.FormatAsString(&Yes), QStringLiteral("True"));
    f.SetDisplayFormat(QStringLiteral("yes;no"));
    EXPECT_EQ(f.FormatAsString(&Yes), QStringLiteral("yes"));
    EXPECT_EQ(f.FormatAsString(&No), QStringLiteral("no"));
    f.SetDisplayFormat(QStringLiteral("Ja"));
    EXPECT_EQ(f.FormatAsString(&Yes), QStringLiteral("Ja"));
    // A pattern with one section is shown for true only; false prints nothing.
    EXPECT_EQ(f.FormatAsString(&No), QString());
    f.SetDisplayFormat(QString(300, u'y'));
    // The shown text is cut to 255 characters.
    EXPECT_EQ(f.FormatAsString(&Yes).size(), 255);
    f.SetDisplayFormat(QStringLiteral("   "));
    EXPECT_EQ(f.FormatAsString(&No), QStringLiteral("False")); // blanks are no pattern

    f.SetDisplayFormat(QStringLiteral("yes;no"));
    f.SetTextCase(tcUpper);
    EXPECT_EQ(f.FormatAsString(&Yes), QStringLiteral("YES"));
    // With SuppressNulls off, a null Boolean still prints its value's pattern text; with it on,
    // nothing prints.
    Yes.SetIsNull(true);
    EXPECT_EQ(f.FormatAsString(&Yes), QStringLiteral("YES"));
    f.SetSuppressNulls(true);
    EXPECT_EQ(f.FormatAsString(&Yes), QString());

    TVyrString Accented;
    Accented.SetAsString(QStringLiteral("àbc Déf"));
    TVyrFormat Case;
    Case.SetTextCase(tcUpper);
    // Upper and lower case here change only the unaccented letters: à and é stay as they are.
    EXPECT_EQ(Case.FormatAsString(&Accented), QStringLiteral("àBC DéF"));
    Case.SetTextCase(tcLower);
    EXPECT_EQ(Case.FormatAsString(&Accented), QStringLiteral("àbc déf"));
}

TEST_F(Values, DatesTextsAndOtherKindsThroughTheFormat) {
    TVyrDateTime d;
    TVyrFormat f;
    EXPECT_EQ(f.FormatAsString(&d), QString()); // 0 prints nothing
    d.SetAsDateTime(EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 0, 0));
    // The default shows the date alone; the 14:07 time part is dropped.
    EXPECT_EQ(f.FormatAsString(&d), QStringLiteral("3/5/2024"));
    f.SetDisplayFormat(QStringLiteral("yyyy-mm-dd hh:nn"));
    // "mm" right after a date part is the month here, and "nn" gives the minutes.
    EXPECT_EQ(f.FormatAsString(&d), QStringLiteral("2024-03-05 14:07"));
    f.SetDisplayFormat(QStringLiteral("dddd d mmmm"));
    EXPECT_EQ(f.FormatAsString(&d), QStringLiteral("Tuesday 5 March"));
    // Unlike the null Boolean above, a null date prints nothing even with SuppressNulls off.
    d.SetIsNull(true);
    f.SetDisplayFormat(QString());
    EXPECT_EQ(f.FormatAsString(&d), QString());

    TVyrString Phone;
    Phone.SetAsString(QStringLiteral("5551234567"));
    // The mask places the ten digits into the (999)000-0000 layout, adding the brackets and the
    // dash.
    f.SetDisplayFormat(QStringLiteral("!(999)000-0000;0;_"));
    EXPECT_EQ(f.FormatAsString(&Phone), QStringLiteral("(555)123-4567"));

    TVyrUnknown u;
    // An unknown value prints its message instead of raising, while a graphic value raises.
    EXPECT_EQ(f.FormatAsString(&u), QStringLiteral("Unknown type, check to see if field exists."));
    TVyrGraphic g;
    EXPECT_THROW(f.FormatAsString(&g), Exception);
    TVyrMemo m;
    m.SetAsString(QStringLiteral("memo"));
    EXPECT_EQ(f.FormatAsString(&m), QStringLiteral("memo"));
}

TEST_F(Values, FormatSettersAndAssign) {
    TVyrFormat f;
    EXPECT_EQ(f.Width(), 15);
    EXPECT_EQ(f.FloatFormat(), ffGeneral);
    EXPECT_EQ(f.Digits(), 0);
    EXPECT_EQ(f.TextCase(), tcNone);
    f.SetDisplayFormat(QStringLiteral("0.0"));
    f.SetWidth(10);
    f.SetTextCase(tcLower);
    f.SetSuppressNulls(true);
    TVyrFloatFormat g;
    // Assign also copies f's Digits 0 and ffGeneral, replacing the ffNumber and 2 digits a
    // TVyrFloatFormat starts with.
    g.Assign(&f);
    EXPECT_EQ(g.DisplayFormat(), QStringLiteral("0.0"));
    EXPECT_EQ(g.Width(), 10);
    EXPECT_EQ(g.Digits(), 0);
    EXPECT_EQ(g.FloatFormat(), ffGeneral);
    EXPECT_EQ(g.TextCase(), tcLower);
    EXPECT_TRUE(g.SuppressNulls());
}

TEST_F(Values, ChangedSettingsRepaintTheLabelOnce) {
    TControl Label(nullptr);
    int Repaints = 0;
    // The hook captures Label and Repaints by reference and counts only invalidations of this
    // label.
    SetInvalidateHook([&](TControl* c) { Repaints += c == &Label; });
    TVyrFloatFormat f;
    f.SetVyrLabel(&Label);
    f.SetDigits(2);
    f.SetFloatFormat(ffNumber);
    f.SetWidth(15);
    // Setting a value equal to the current one does not repaint; that these three cause nothing
    // also shows that a TVyrFloatFormat starts with width 15.
    EXPECT_EQ(Repaints, 0); // all unchanged
    f.SetDigits(3);
    f.SetDisplayFormat(QStringLiteral("0"));
    f.SetTextCase(tcUpper);
    EXPECT_EQ(Repaints, 3);
    // No repaint happens between BeginLoading and EndLoading, and EndLoading adds none of its own.
    Label.BeginLoading();
    f.SetWidth(5);
    Label.EndLoading();
    EXPECT_EQ(Repaints, 3); // nothing is drawn while the label is being read
    // Cleared so that later tests never call a hook whose captured locals are gone.
    SetInvalidateHook(nullptr);
}

TEST_F(Values, IntegersHold64BitsAndRefuseThemAsA32BitInteger) {
    TVyrInteger Big;
    const int64_t Three = 3000000000;
    Big.SetValue(&Three);
    EXPECT_EQ(Big.AsString(), QStringLiteral("3000000000"));
    EXPECT_EQ(Big.AsFloat(), 3e9);
    // 3000000000 × 10000 = 30000000000000 ten-thousandths, so currency holds the full 64-bit
    // value.
    EXPECT_EQ(Big.AsCurrency().Units(), 30000000000000);
    try {
        Big.AsInteger();
        ADD_FAILURE() << "no exception";
    } catch (const EConvertError& e) {
        // The conversion error's text quotes the value that did not fit.
        EXPECT_EQ(e.Message(), QStringLiteral("3000000000 is out of the integer range"));
    }
    TVyrInteger Copy;
    Copy.SetData(&Big); // between integers nothing is cut, nothing raises
    EXPECT_EQ(Copy.ValueInteger(), Three);
    // The 32-bit minimum itself is in range and reads back unchanged.
    Big.SetValueInteger(-2147483648LL);
    EXPECT_EQ(Big.AsInteger(), -2147483647 - 1);
}

TEST(FieldValues, ValueTypeOfEveryFieldTypeNumber) {
    // Row i is field type i; above 51 every number is unknown.
    const char* Expected = "USIIIBFCFDDDbbIbMGbbbbbSSIbbbbbbbbbbDFSSDUIIIUbbbUbF";
    ASSERT_EQ(strlen(Expected), 52u);
    auto Letter = [](TVyrDataTypes t) {
        // Indexes a ten-letter string by the enum value, so its letters must follow the order of
        // TVyrDataTypes.
        return "USFIBDbMGC"[t];
    };
    // Goes past 51 to check that every higher number maps to 'U'.
    for (int t = 0; t < 60; ++t) {
        const char Want = t < 52 ? Expected[t] : 'U';
        EXPECT_EQ(Letter(GetPimDataType(static_cast<TFieldType>(t))), Want) << "field type " << t;
        // For every mapped type, the created value reports the very type it was made for.
        EXPECT_EQ(VyrCreateData(GetPimDataType(static_cast<TFieldType>(t)))->DataType(),
                  GetPimDataType(static_cast<TFieldType>(t)));
    }
}

TEST(FieldValues, EachFieldTypeIsReadIntoItsValueExactly) {
    TFormatSettingsScope Scope{TFormatSettings::Fixed()};
    TMemDataSet ds;
    struct TCase {
        TFieldType Type;
        QVariant Stored;
        QString Read; // AsString of the value, or the hex of its stream for the blob kinds
    };
    // The length is passed explicitly, so the leading zero byte does not end the array.
    const QByteArray Raw("\x00\x01\xFF\x80", 4);
    // Memo fields gain a mark, and a lone LF becomes CR LF, while an existing CR LF is kept. A
    // wide memo's value is compared as text, so it is not a blob kind.
    const std::vector<TCase> Cases = {
        {ftString, QStringLiteral("abc"), QStringLiteral("abc")},
        {ftWideString, QStringLiteral("中é"), QStringLiteral("中é")},
        {ftSmallint, -7, QStringLiteral("-7")},
        {ftLargeint, qlonglong(3000000000), QStringLiteral("3000000000")},
        {ftLongWord, qlonglong(4000000000), QStringLiteral("4000000000")},
        {ftByte, 200, QStringLiteral("200")},
        {ftBoolean, true, QStringLiteral("True")},
        {ftSingle, 1.5, QStringLiteral("1.5")},
        {ftFloat, -0.25, QStringLiteral("-0.25")},
        {ftCurrency, QStringLiteral("12.3456"), QStringLiteral("12.3456")},
        {ftDate, QDate(2024, 3, 5), QStringLiteral("3/5/2024")},
        {ftMemo, QStringLiteral("ab\r\ncd\r\n"), QStringLiteral("FF FE 61 00 62 00 0D 00 0A 00 63 00 64 00")},
        {ftMemo, QStringLiteral("x\ny"), QStringLiteral("FF FE 78 00 0D 00 0A 00 79 00")},
        {ftWideMemo, QStringLiteral("long text"), QStringLiteral("long text")},
        {ftBlob, Raw, QStringLiteral("00 01 FF 80")},
        {ftGraphic, Raw, QStringLiteral("00 01 FF 80")},
        {ftExtended, 2.5, QStringLiteral("")}, // not read: the value stays empty
    };
    for (size_t i = 0; i < Cases.size(); ++i)
        ds.FieldDefs().Add(QStringLiteral("F%1").arg(i), Cases[i].Type);
    QVariantList Row;
    for (const TCase& c : Cases) Row.push_back(c.Stored);
    ds.AppendRecord(Row);
    ds.Open();
    for (size_t i = 0; i < Cases.size(); ++i) {
        const TField& Field = *ds.Fields(static_cast<int>(i));
        const std::unique_ptr<TVyrData> Value = VyrCreateData(GetPimDataType(Field.DataType()));
        // The value starts null, so the IsNull check below proves that VyrReadField clears the
        // flag for every case, the unknown one included.
        Value->SetIsNull(true);
        VyrReadField(Field, *Value);
        EXPECT_FALSE(Value->IsNull()) << i;
        QString Got;
        // Unknown values also pass the blob cast, as in the matrix, so they are excluded by type
        // and leave Got empty.
        if (auto* Blob = dynamic_cast<TVyrBlob*>(Value.get()); Blob && Value->DataType() != dtypeUnknown)
            Got = Hex(Blob->ValueStream());
        else if (Value->DataType() != dtypeUnknown)
            Got = Value->AsString();
        EXPECT_EQ(Got, Cases[i].Read) << "field " << i;
    }
    // Exact values and types where text would hide a difference.
    auto Read = [&](int i) {
        // Each call makes and reads a fresh value, so the checks below do not share state.
        std::unique_ptr<TVyrData> v = VyrCreateData(GetPimDataType(ds.Fields(i)->DataType()));
        VyrReadField(*ds.Fields(i), *v);
        return v;
    };
    // 4000000000 is beyond the 32-bit range and is kept exactly; "12.3456" becomes 123456
    // ten-thousandths with no rounding.
    EXPECT_EQ(static_cast<TVyrInteger&>(*Read(4)).ValueInteger(), 4000000000);
    EXPECT_EQ(Read(7)->DataType(), dtypeFloat);
    EXPECT_EQ(Read(7)->AsFloat(), 1.5);
    EXPECT_EQ(Read(9)->DataType(), dtypeCurrency);
    EXPECT_EQ(static_cast<TVyrCurrency&>(*Read(9)).ValueCurrency().Units(), 123456);
    EXPECT_EQ(Read(10)->AsDateTime(), EncodeDate(2024, 3, 5));
    EXPECT_EQ(Read(16)->DataType(), dtypeUnknown);
    // A field that cannot give the value raises; the caller decides what the value keeps.
    TVyrInteger Small;
    TVyrString NotABlob;
    EXPECT_NO_THROW(VyrReadField(*ds.Fields(14), NotABlob)); // bytes into a text value go nowhere
    EXPECT_THROW(VyrReadField(*ds.Fields(0), Small), EConvertError); // "abc" is no integer
}
