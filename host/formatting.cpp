// Format settings, and numbers formatted to a precision or by a pattern.
#include "host/formatting.h"
#include "host/formatting_internal.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace FormattingInternal;

// ---------------------------------------------------------------------------------------------
// Settings

namespace {

// English names, Sunday first, read by EnglishMonthNames and EnglishDayNames.
const std::array<const char*, 12> EnglishMonths = {"January", "February", "March",     "April",
                                                   "May",     "June",     "July",      "August",
                                                   "September", "October", "November", "December"};
const std::array<const char*, 7> EnglishDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};

// Empty until FormatSettings first reads the system locale or SetFormatSettings stores a value;
// ResetFormatSettings empties it again, so the next read goes back to the locale.
std::optional<TFormatSettings>& CurrentSettings() {
    static std::optional<TFormatSettings> Settings;
    return Settings;
}

// Qt's date and time patterns use m for minutes and AP for the half of the day; ours use n and AMPM.
QString FromQtPattern(const QString& Qt, bool Time) {
    QString R;
    for (qsizetype i = 0; i < Qt.size(); ++i) {
        const QChar c = Qt[i];
        if (c == u'\'') {
            const qsizetype j = Qt.indexOf(u'\'', i + 1);
            const qsizetype End = j < 0 ? Qt.size() : j;
            R += u'"' + Qt.mid(i + 1, End - i - 1) + u'"';
            i = End;
        } else if (Time && c == u'm') {
            R += u'n';
        } else if (Time && c == u'H') {
            R += u'h';
        } else if (Time && (c == u'A' || c == u'a')) {
            // AP and ap are one marker, and a lone A or a also becomes AMPM. Example: "h:mm AP"
            // gives "h:nn AMPM".
            if (i + 1 < Qt.size() && (Qt[i + 1] == u'P' || Qt[i + 1] == u'p')) ++i;
            R += QStringLiteral("AMPM");
        } else if (Time && c == u't') {
            // time zones have no place in the system's patterns
        } else {
            R += c;
        }
    }
    // Trimmed because a dropped zone letter leaves its space behind: "HH:mm:ss t" gives
    // "hh:nn:ss".
    return R.trimmed();
}

// Returns the first character outside quotes that is neither a letter nor a space, e.g. '.' for
// "dd.MM.yyyy"; a pattern of letters and spaces alone gives a space, and one without even a space
// gives Default.
QChar FirstSeparator(const QString& Pattern, QChar Default) {
    bool Quoted = false;
    for (QChar c : Pattern) {
        if (c == u'"' || c == u'\'') Quoted = !Quoted;
        else if (!Quoted && !c.isLetter() && !c.isSpace()) return c;
    }
    return Pattern.contains(u' ') ? QChar(u' ') : Default;
}

// The currency forms below use a plain space, so mapping no-break and narrow no-break spaces lets
// the probe in FromLocale compare texts.
QString NormalizeSpaces(QString S) {
    S.replace(QChar(0x00A0), u' ');
    S.replace(QChar(0x202F), u' ');
    return S;
}

} // namespace

// Short names are the first three letters, e.g. "Sep" and "Wed".
std::array<QString, 12> EnglishMonthNames(bool Short) {
    std::array<QString, 12> R;
    for (size_t i = 0; i < R.size(); ++i) R[i] = QString::fromLatin1(EnglishMonths[i]).left(Short ? 3 : -1);
    return R;
}

std::array<QString, 7> EnglishDayNames(bool Short) {
    std::array<QString, 7> R;
    for (size_t i = 0; i < R.size(); ++i) R[i] = QString::fromLatin1(EnglishDays[i]).left(Short ? 3 : -1);
    return R;
}

TFormatSettings TFormatSettings::Fixed() { return TFormatSettings(); }

TFormatSettings TFormatSettings::FromSystemLocale() { return FromLocale(QLocale::system()); }

// Starts from the fixed settings and overwrites only what the locale supplies.
TFormatSettings TFormatSettings::FromLocale(const QLocale& L) {
    TFormatSettings S = Fixed();
    // The bare C locale has no conventions of its own worth reading.
    if (L.language() == QLocale::C) return S;
    if (!L.decimalPoint().isEmpty()) S.DecimalSeparator = L.decimalPoint().at(0);
    // A missing group separator reads as a space, and no-break spaces also become plain spaces.
    S.ThousandSeparator = L.groupSeparator().isEmpty() ? QChar(u' ') : L.groupSeparator().at(0);
    if (S.ThousandSeparator == QChar(0x00A0) || S.ThousandSeparator == QChar(0x202F)) S.ThousandSeparator = u' ';
    if (!L.currencySymbol().isEmpty()) S.CurrencyString = L.currencySymbol();

    // The currency layout is read off the locale's own rendering of 1.5 and -1.5.
    const QString Pos = NormalizeSpaces(L.toCurrencyString(1.5, S.CurrencyString));
    // Currency decimals are the digits after the separator in the rendering of 1.5, e.g. "1,50 €"
    // gives 2.
    const qsizetype Point = Pos.indexOf(S.DecimalSeparator);
    if (Point >= 0) {
        int n = 0;
        while (Point + 1 + n < Pos.size() && Pos[Point + 1 + n].isDigit()) ++n;
        S.CurrencyDecimals = uint8_t(n);
    } else {
        S.CurrencyDecimals = 0;
    }
    const bool SymbolFirst = Pos.startsWith(S.CurrencyString);
    const bool Spaced = Pos.contains(u' ');
    // Bit 0 marks the symbol after the number, bit 1 a space, indexing PosForms. Example: "1,50 €"
    // gives 1 + 2 = 3, the form "1 $".
    S.CurrencyFormat = uint8_t((SymbolFirst ? 0 : 1) + (Spaced ? 2 : 0));
    const QString Neg = NormalizeSpaces(L.toCurrencyString(-1.5, S.CurrencyString));
    // Tries each of the 16 negative forms on -1.5 (-15000 units) until one reproduces the locale's
    // own text; if none does, the fixed default stays.
    for (uint8_t f = 0; f < 16; ++f) {
        TFormatSettings Probe = S;
        Probe.NegCurrFormat = f;
        if (CurrToStrF(Currency::FromUnits(-15000), ffCurrency, S.CurrencyDecimals, Probe) == Neg) {
            S.NegCurrFormat = f;
            break;
        }
    }

    S.ShortDateFormat = FromQtPattern(L.dateFormat(QLocale::ShortFormat), false);
    S.LongDateFormat = FromQtPattern(L.dateFormat(QLocale::LongFormat), false);
    S.ShortTimeFormat = FromQtPattern(L.timeFormat(QLocale::ShortFormat), true);
    S.LongTimeFormat = FromQtPattern(L.timeFormat(QLocale::LongFormat), true);
    // Separators are read from the converted short patterns, where literals sit in double quotes
    // that FirstSeparator skips.
    S.DateSeparator = FirstSeparator(S.ShortDateFormat, u'/');
    S.TimeSeparator = FirstSeparator(S.ShortTimeFormat, u':');
    if (!L.amText().isEmpty()) S.TimeAMString = L.amText();
    if (!L.pmText().isEmpty()) S.TimePMString = L.pmText();
    for (int i = 0; i < 12; ++i) {
        S.LongMonthNames[i] = L.monthName(i + 1, QLocale::LongFormat);
        S.ShortMonthNames[i] = L.monthName(i + 1, QLocale::ShortFormat);
    }
    // Index 0 is Sunday, matching EnglishDayNames.
    for (int i = 0; i < 7; ++i) {
        const int QtDay = i == 0 ? 7 : i; // Qt counts from Monday
        S.LongDayNames[i] = L.dayName(QtDay, QLocale::LongFormat);
        S.ShortDayNames[i] = L.dayName(QtDay, QLocale::ShortFormat);
    }
    return S;
}

// Built from the system locale on first use; later locale changes are seen only after
// ResetFormatSettings.
const TFormatSettings& FormatSettings() {
    auto& S = CurrentSettings();
    if (!S) S = TFormatSettings::FromSystemLocale();
    return *S;
}

void SetFormatSettings(const TFormatSettings& Value) { CurrentSettings() = Value; }

void ResetFormatSettings() { CurrentSettings().reset(); }

// FSaved copies the settings in effect, loading them from the locale if none were set; the
// destructor stores that copy back, so nested scopes restore correctly only when they end in
// reverse order.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings& Value) : FSaved(FormatSettings()) {
    SetFormatSettings(Value);
}

TFormatSettingsScope::~TFormatSettingsScope() { SetFormatSettings(FSaved); }

// ---------------------------------------------------------------------------------------------
// Decimal digits of a number

namespace {

// Value = 0.Digits x 10^Exponent. Digits carry no leading or trailing zeros; none means zero.
struct TDecimal {
    bool Negative = false;
    // Example: 123 has Digits "123" with Exponent 3, and 0.05 has "5" with Exponent -1.
    int Exponent = 0;
    int Count = 0;
    // Room for a double's 17 digits, a currency's at most 19, and the one RoundAt may add in
    // front.
    char Digits[24];
    bool IsZero() const { return Count == 0; }
};

// A number to be formatted: every digit it has, how many significant digits may be shown, and how
// many of its digits are its own. A double holds 15 digits faithfully (every decimal of 15 digits
// comes back from the nearest double), the digits after them are the binary's; currency is exact.
struct TNumber {
    TDecimal Full;
    // The most significant digits any format may show; Rounded and FormatNumberF clamp Precision
    // into 1..MaxPrecision.
    int MaxPrecision = 15;
    bool IsCurrency = false;
    // Digits taken as exact; Rounded cuts to them before any other rounding.
    int OwnDigits = 15;
};

// A zero always gets Exponent 0, so every zero has one form.
void TrimZeros(TDecimal& d) {
    while (d.Count > 0 && d.Digits[d.Count - 1] == '0')
        --d.Count;
    if (d.Count == 0) d.Exponent = 0;
}

// Example: 123.0 prints as "1.2300000000000000e+02", whose digits with the point skipped trim to
// "123", and exponent 2 gives Exponent 3.
TDecimal DigitsOf(double Value) {
    TDecimal d;
    d.Negative = std::signbit(Value);
    if (Value == 0) return d;
    // 17 significant digits tell every double apart.
    char Buf[40];
    const auto End =
        std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, 16).ptr;
    const char* p = Buf;
    for (; p < End && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.Digits[d.Count++] = *p;
    int Exponent = 0;
    // from_chars does not accept a leading '+', so it is skipped; a '-' is kept and parsed.
    if (p < End) std::from_chars(p + (p[1] == '+' ? 2 : 1), End, Exponent);
    d.Exponent = Exponent + 1;
    TrimZeros(d);
    return d;
}

TDecimal DigitsOf(Currency Value) {
    TDecimal d;
    const int64_t u = Value.Units();
    d.Negative = u < 0;
    // Negating in unsigned arithmetic covers the most negative value, whose magnitude int64_t
    // cannot hold.
    uint64_t Abs = u < 0 ? uint64_t(0) - uint64_t(u) : uint64_t(u);
    if (Abs == 0) return d;
    char Reversed[24];
    int n = 0;
    for (; Abs; Abs /= 10)
        Reversed[n++] = char('0' + Abs % 10);
    for (int i = 0; i < n; ++i)
        d.Digits[i] = Reversed[n - 1 - i];
    d.Count = n;
    // Units are ten-thousandths: 15000 units gives digits "15000" and Exponent 1, trimmed to "15",
    // i.e. 1.5.
    d.Exponent = n - 4;
    TrimZeros(d);
    return d;
}

// Keeps Count significant digits, rounding the decimal digits half away from zero.
void RoundAt(TDecimal& d, int Count) {
    if (d.IsZero() || Count >= d.Count) return;
    // Count 0 still rounds on the first digit: 0.6 (digits "6", Exponent 0) becomes 1; below 0 the
    // number becomes zero.
    if (Count < 0) {
        d.Count = 0;
        d.Exponent = 0;
        return;
    }
    const bool Up = d.Digits[Count] >= '5';
    d.Count = Count;
    if (Up) {
        int i = Count - 1;
        while (i >= 0 && d.Digits[i] == '9')
            d.Digits[i--] = '0';
        // A carry through all nines adds a digit in front: 99.5 kept to 2 digits becomes 100.
        if (i < 0) {
            std::memmove(d.Digits + 1, d.Digits, size_t(d.Count));
            d.Digits[0] = '1';
            ++d.Count;
            ++d.Exponent;
        } else {
            ++d.Digits[i];
        }
    }
    TrimZeros(d);
}

// The number rounded to Precision significant digits and at most Decimals places after the point.
// It is taken to its own digits first (or to Precision, when more are asked for), so that a half
// is a half at every number of places: 526.145 is held as 526.14499999999998, shows as 526.145 with
// no places fixed, and so as 526.15 at two.
TDecimal Rounded(const TNumber& n, int Precision, int Decimals) {
    TDecimal d = n.Full;
    if (d.IsZero()) return d;
    Precision = std::clamp(Precision, 1, n.MaxPrecision);
    RoundAt(d, std::max(Precision, n.OwnDigits));
    // Places counts digits from the first one to the last decimal kept. Example: 0.006 at 2
    // decimals has Exponent -2 and Places 0, rounding to 0.01; 0.0004 gives Places -1 and becomes
    // zero.
    const int64_t Places = int64_t(d.Exponent) + std::clamp(Decimals, 0, 9999);
    RoundAt(d, int(std::min<int64_t>(Precision, Places)));
    return d;
}

// Positions outside the held digits read as '0', e.g. 1200 ("12", Exponent 4) yields "1200".
char DigitAt(const TDecimal& d, int Index) {
    return Index >= 0 && Index < d.Count ? d.Digits[Index] : '0';
}

// The integer part; with Group, Thousands between the groups of three.
void AddIntegerDigits(TTextBuffer& R, const TDecimal& d, bool Group = false, QChar Thousands = QChar()) {
    // Example: 1234567 (Exponent 7) gets a separator after 6 and after 3 places remain:
    // "1,234,567".
    for (int i = 0; i < d.Exponent; ++i) {
        R.Add(char16_t(DigitAt(d, i)));
        const int Pos = d.Exponent - 1 - i;
        if (Group && Pos > 0 && Pos % 3 == 0) R.Add(Thousands);
    }
}

void AddFractionDigits(TTextBuffer& R, const TDecimal& d, int Count) {
    for (int i = 0; i < Count; ++i)
        R.Add(char16_t(DigitAt(d, d.Exponent + i)));
}

void AddExponent(TTextBuffer& R, int Exp, bool AlwaysSign, int MinDigits) {
    if (Exp < 0)
        R.Add(u'-');
    else if (AlwaysSign)
        R.Add(u'+');
    R.AddNumber(uint64_t(std::abs(Exp)), MinDigits);
}

// Called only for non-finite values, so anything not NaN is an infinity.
const char* Special(double Value) {
    if (std::isnan(Value)) return "NAN";
    return Value < 0 ? "-INF" : "INF";
}

// Scientific form when the integer part needs more than Precision digits or Exponent is below -3:
// 0.0001 (Exponent -3) stays "0.0001", while 0.00001 (Exponent -4) is written with mantissa 1 and
// exponent -5.
void FormatGeneral(TTextBuffer& R, const TDecimal& d, int Precision, int Digits, const TFormatSettings& S) {
    if (d.IsZero()) {
        R.Add(u'0');
        return;
    }
    if (d.Negative) R.Add(u'-');
    if (d.Exponent > Precision || d.Exponent < -3) {
        R.Add(char16_t(d.Digits[0]));
        if (d.Count > 1) {
            R.Add(S.DecimalSeparator);
            for (int i = 1; i < d.Count; ++i)
                R.Add(char16_t(d.Digits[i]));
        }
        R.Add(u'E');
        // Digits sets only the least number of exponent digits, at most 4.
        AddExponent(R, d.Exponent - 1, false, std::clamp(Digits, 0, 4));
        return;
    }
    if (d.Exponent <= 0) {
        R.Add(u'0');
        R.Add(S.DecimalSeparator);
        for (int i = 0; i < -d.Exponent; ++i)
            R.Add(u'0');
        for (int i = 0; i < d.Count; ++i)
            R.Add(char16_t(d.Digits[i]));
        return;
    }
    AddIntegerDigits(R, d);
    if (d.Count > d.Exponent) {
        R.Add(S.DecimalSeparator);
        for (int i = d.Exponent; i < d.Count; ++i)
            R.Add(char16_t(d.Digits[i]));
    }
}

// The mantissa always has Precision digits, padded with zeros. Example: 1234.5 at Precision 3
// rounds to "123" and is written 1.23E+ with exponent 3.
void FormatExponent(TTextBuffer& R, const TDecimal& d, int Precision, int Digits, const TFormatSettings& S) {
    if (d.Negative && !d.IsZero()) R.Add(u'-');
    R.Add(char16_t(DigitAt(d, 0)));
    if (Precision > 1) R.Add(S.DecimalSeparator);
    for (int i = 1; i < Precision; ++i)
        R.Add(char16_t(DigitAt(d, i)));
    R.Add(u'E');
    AddExponent(R, d.IsZero() ? 0 : d.Exponent - 1, true, std::clamp(Digits, 0, 4));
}

void FormatNumberF(TTextBuffer& R, const TNumber& n, TFloatFormat Format, int Precision, int Digits,
                   const TFormatSettings& S) {
    Precision = std::clamp(Precision, 1, n.MaxPrecision);
    switch (Format) {
    case ffExponent:
        FormatExponent(R, Rounded(n, Precision, 9999), Precision, Digits, S);
        return;
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        Digits = std::clamp(Digits, 0, 18);
        const TDecimal d = Rounded(n, Precision, Digits);
        // Falls back to general form when the integer part has more digits than Precision, e.g.
        // 1e20 (Exponent 21) at Precision 15.
        if (d.Exponent > Precision) {
            FormatGeneral(R, Rounded(n, Precision, 9999), Precision, 0, S);
            return;
        }
        TTextBuffer Number;
        // ffNumber and ffCurrency group thousands; ffFixed does not.
        if (d.Exponent > 0)
            AddIntegerDigits(Number, d, Format != ffFixed, S.ThousandSeparator);
        else
            Number.Add(u'0');
        if (Digits > 0) {
            Number.Add(S.DecimalSeparator);
            AddFractionDigits(Number, d, Digits);
        }
        // A negative that rounds to zero is printed with no minus.
        const bool Negative = d.Negative && !d.IsZero();
        if (Format != ffCurrency) {
            if (Negative) R.Add(u'-');
            R.Add(Number.View());
            return;
        }
        // '$' stands for CurrencyString and '1' for the formatted number; the stored indexes are
        // taken modulo the table sizes.
        static const char* const PosForms[4] = {"$1", "1$", "$ 1", "1 $"};
        static const char* const NegForms[16] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                 "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                 "$ -1", "1- $", "($ 1)", "(1 $)"};
        const char* Form = Negative ? NegForms[S.NegCurrFormat % 16] : PosForms[S.CurrencyFormat % 4];
        for (const char* p = Form; *p; ++p) {
            if (*p == '$')
                R.Add(S.CurrencyString);
            else if (*p == '1')
                R.Add(Number.View());
            else
                R.Add(char16_t(*p));
        }
        return;
    }
    case ffGeneral:
    default:
        FormatGeneral(R, Rounded(n, Precision, 9999), Precision, Digits, S);
        return;
    }
}

// Doubles may show up to 18 digits, of which 15 are taken as their own; currency shows all 19 as
// its own.
TNumber NumberOf(double Value) { return TNumber{DigitsOf(Value), 18, false, 15}; }
TNumber NumberOf(Currency Value) { return TNumber{DigitsOf(Value), 19, true, 19}; }

} // namespace

QString FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& Settings) {
    QString R;
    FloatToStrF(Value, Format, Precision, Digits, R, Settings);
    return R;
}

void FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits, QString& Into,
                 const TFormatSettings& Settings) {
    TTextBuffer R;
    // Non-finite values give NAN, INF or -INF whatever the format.
    if (!std::isfinite(Value))
        R.AddLatin1(Special(Value));
    else
        FormatNumberF(R, NumberOf(Value), Format, Precision, Digits, Settings);
    R.CopyTo(Into);
}

QString FloatToStr(double Value, const TFormatSettings& Settings) {
    return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

// Precision is always 19; Digits is held to 0..4, the places a currency has, except in exponent
// form, where it counts exponent digits.
QString CurrToStrF(Currency Value, TFloatFormat Format, int Digits, const TFormatSettings& Settings) {
    QString R;
    CurrToStrF(Value, Format, Digits, R, Settings);
    return R;
}

void CurrToStrF(Currency Value, TFloatFormat Format, int Digits, QString& Into,
                const TFormatSettings& Settings) {
    TTextBuffer R;
    FormatNumberF(R, NumberOf(Value), Format, 19, Format == ffExponent ? Digits : std::clamp(Digits, 0, 4),
                  Settings);
    R.CopyTo(Into);
}

QString CurrToStr(Currency Value, const TFormatSettings& Settings) {
    return CurrToStrF(Value, ffGeneral, 0, Settings);
}

// ---------------------------------------------------------------------------------------------
// Number patterns

namespace {

// Up to three sections split at ';' outside quotes; quotes stay in the text for later passes, and
// everything from a third ';' on is dropped.
std::vector<QString> SplitSections(const QString& Format) {
    std::vector<QString> R(1);
    QChar Quote;
    for (QChar c : Format) {
        if (!Quote.isNull()) {
            if (c == Quote) Quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            Quote = c;
        } else if (c == u';') {
            if (R.size() == 3) break;
            R.emplace_back();
            continue;
        }
        R.back() += c;
    }
    return R;
}

// Only E or e followed by a sign starts an exponent; a bare E is literal text.
bool IsExponentAt(const QString& F, qsizetype i) {
    return (F[i] == u'E' || F[i] == u'e') && i + 1 < F.size() && (F[i + 1] == u'+' || F[i + 1] == u'-');
}

// What a section asks for, read before any digit is placed.
struct TSection {
    QString Text;
    int IntPlaces = 0;
    int IntMin = 0;
    int DecPlaces = 0;
    int DecMin = 0;
    bool Thousands = false;
    bool Scientific = false;
};

// Example: "#,#00.0#" gives IntPlaces 4, IntMin 2 (the placeholders from the first integer '0'
// on), DecPlaces 2, DecMin 1 and Thousands. Placeholders after E+ or E- are exponent digits and
// end the scan.
TSection ScanSection(const QString& F) {
    TSection s;
    s.Text = F;
    bool AfterPoint = false;
    int FirstZero = -1;
    for (qsizetype i = 0; i < F.size(); ++i) {
        const QChar c = F[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype j = F.indexOf(c, i + 1);
            i = j < 0 ? F.size() : j;
        } else if (c == u'0' || c == u'#') {
            if (AfterPoint) {
                ++s.DecPlaces;
                if (c == u'0') s.DecMin = s.DecPlaces;
            } else {
                if (c == u'0' && FirstZero < 0) FirstZero = s.IntPlaces;
                ++s.IntPlaces;
            }
        } else if (c == u'.') {
            AfterPoint = true;
        } else if (c == u',') {
            if (!AfterPoint) s.Thousands = true;
        } else if (IsExponentAt(F, i)) {
            s.Scientific = true;
            break;
        }
    }
    s.IntMin = FirstZero < 0 ? 0 : s.IntPlaces - FirstZero;
    return s;
}

// A pattern split into its sections and scanned once.
struct TNumberPattern {
    std::vector<TSection> Sections;
    // A missing or empty section counts as absent, so "0;;zero" uses the first section for
    // negatives.
    bool Has(size_t i) const { return Sections.size() > i && !Sections[i].Text.isEmpty(); }
};

TNumberPattern CompileNumberPattern(const QString& Format) {
    TNumberPattern P;
    for (const QString& Section : SplitSections(Format))
        P.Sections.push_back(ScanSection(Section));
    return P;
}

// The digits of a section, before the pattern places them.
struct TPlaced {
    QVarLengthArray<char16_t, 48> Int;  // integer digits, padded to the section's minimum
    QVarLengthArray<char16_t, 48> Frac; // fraction digits, trailing zeros dropped down to the minimum
    int Exponent = 0;
    bool Zero = true;
};

void PlaceDigits(TPlaced& p, const TNumber& n, const TSection& s) {
    TDecimal d;
    QVarLengthArray<char16_t, 48> Int;
    if (s.Scientific) {
        const int Significant = std::max(1, s.IntPlaces + s.DecPlaces);
        d = Rounded(n, Significant, 9999);
        p.Exponent = d.IsZero() ? 0 : d.Exponent - s.IntPlaces;
        for (int i = 0; i < s.IntPlaces; ++i)
            Int.append(char16_t(DigitAt(d, i)));
        for (int i = 0; i < s.DecPlaces; ++i)
            p.Frac.append(char16_t(DigitAt(d, s.IntPlaces + i)));
    } else {
        d = Rounded(n, n.MaxPrecision, s.DecPlaces);
        for (int i = 0; i < d.Exponent; ++i)
            Int.append(char16_t(DigitAt(d, i)));
        for (int i = 0; i < s.DecPlaces; ++i)
            p.Frac.append(char16_t(DigitAt(d, d.Exponent + i)));
    }
    p.Zero = d.IsZero();
    // Leading zeros are dropped and zeros added back only up to IntMin: 0.5 under "#.##" shows
    // ".5", and under "0.##" shows "0.5".
    qsizetype Lead = 0;
    while (Lead < Int.size() && Int[Lead] == u'0')
        ++Lead;
    for (qsizetype i = Int.size() - Lead; i < s.IntMin; ++i)
        p.Int.append(u'0');
    p.Int.append(Int.constData() + Lead, Int.size() - Lead);
    while (p.Frac.size() > s.DecMin && p.Frac.back() == u'0')
        p.Frac.removeLast();
}

// Integer digits are right-aligned to the integer placeholders, and placeholders beyond the digit
// count write nothing. Example: 1234 under "#0": the first placeholder writes the surplus "12" and
// its own "3", the second writes "4".
void EmitSection(TTextBuffer& R, const TSection& s, const TPlaced& p, const TFormatSettings& S) {
    const QString& F = s.Text;
    const int L = int(p.Int.size());
    int IntIndex = 0; // integer placeholders met so far
    int FracIndex = 0;
    bool AfterPoint = false;
    bool IntDone = false;
    auto PutIntDigit = [&](int k) {
        R.Add(p.Int[k]);
        const int Pos = L - 1 - k;
        // Grouping counts positions in the whole integer part, so separators fall by value, not
        // where commas stood in the pattern.
        if (s.Thousands && Pos > 0 && Pos % 3 == 0) R.Add(S.ThousandSeparator);
    };
    // Digits that have no placeholder of their own all go where the first one stands.
    auto PutAllInt = [&] {
        if (IntDone) return;
        for (int k = 0; k < L; ++k) PutIntDigit(k);
        IntDone = true;
    };
    auto PutQuoted = [&](qsizetype& i) {
        const QChar q = F[i];
        const qsizetype j = F.indexOf(q, i + 1);
        const qsizetype End = j < 0 ? F.size() : j;
        R.Add(QStringView(F).mid(i + 1, End - i - 1));
        i = End;
    };
    for (qsizetype i = 0; i < F.size(); ++i) {
        const QChar c = F[i];
        if (c == u'"' || c == u'\'') {
            PutQuoted(i);
        } else if (c == u'0' || c == u'#') {
            if (AfterPoint) {
                if (FracIndex < p.Frac.size()) R.Add(p.Frac[FracIndex]);
                ++FracIndex;
            } else if (!IntDone) {
                const int Pos = s.IntPlaces - 1 - IntIndex;
                if (IntIndex == 0)
                    for (int k = 0; k < L - s.IntPlaces; ++k) PutIntDigit(k);
                if (Pos < L) PutIntDigit(L - 1 - Pos);
                if (++IntIndex == s.IntPlaces) IntDone = true;
            }
        } else if (c == u'.') {
            if (!AfterPoint) {
                PutAllInt();
                AfterPoint = true;
                // The separator is written only when fraction digits remain, so 12 under "0.##"
                // gives "12".
                if (!p.Frac.isEmpty()) R.Add(S.DecimalSeparator);
            }
        } else if (c == u',') {
            // a flag, not a character of the output
        } else if (IsExponentAt(F, i)) {
            PutAllInt();
            R.Add(c);
            // E+ always shows the exponent's sign and E- only a minus; the zeros after it set the
            // least digit count, at most 4.
            const bool AlwaysSign = F[i + 1] == u'+';
            i += 2;
            int MinDigits = 0;
            while (i < F.size() && F[i] == u'0') {
                ++MinDigits;
                ++i;
            }
            // Steps back so that the following increment lands on the first character after the
            // exponent zeros.
            --i;
            AddExponent(R, p.Exponent, AlwaysSign, std::min(MinDigits, 4));
            // whatever follows the exponent is literal text
            for (++i; i < F.size(); ++i) {
                const QChar t = F[i];
                if (t == u'"' || t == u'\'')
                    PutQuoted(i);
                else if (t != u'0' && t != u'#' && t != u',' && t != u'.')
                    R.Add(t);
            }
            break;
        } else {
            R.Add(c);
        }
    }
    // Catches sections whose integer digits were never written, such as one with no placeholders:
    // 7 under "Items: " gives "Items: 7".
    PutAllInt();
}


TPatternHold<TNumberPattern> NumberPatternOf(const QString& Format) {
    return PatternOf<TNumberPattern, CompileNumberPattern>(Format);
}

void FormatPattern(TTextBuffer& R, const QString& Format, const TNumber& n, const TFormatSettings& S) {
    if (Format.isEmpty()) {
        // An empty pattern means general form at full precision.
        FormatNumberF(R, n, ffGeneral, n.IsCurrency ? 19 : 15, 0, S);
        return;
    }
    const TPatternHold<TNumberPattern> Held = NumberPatternOf(Format);
    const TNumberPattern& P = *Held;
    size_t Index = 0;
    if (n.Full.IsZero())
        Index = P.Has(2) ? 2 : 0;
    else if (n.Full.Negative)
        Index = P.Has(1) ? 1 : 0;
    TPlaced Placed;
    PlaceDigits(Placed, n, P.Sections[Index]);
    if (Placed.Zero && Index != 2 && P.Has(2)) {
        Index = 2;
        Placed = TPlaced();
        PlaceDigits(Placed, n, P.Sections[Index]);
    }
    // Only the first section gets an automatic minus; a second section writes its sign as its own
    // text, as in "(0.00)".
    if (Index == 0 && n.Full.Negative && !Placed.Zero) R.Add(u'-');
    EmitSection(R, P.Sections[Index], Placed, S);
}

} // namespace

QString FormatFloat(const QString& Format, double Value, const TFormatSettings& Settings) {
    QString R;
    FormatFloat(Format, Value, R, Settings);
    return R;
}

void FormatFloat(const QString& Format, double Value, QString& Into, const TFormatSettings& Settings) {
    TTextBuffer R;
    if (!std::isfinite(Value)) {
        R.AddLatin1(Special(Value));
    } else {
        TNumber n = NumberOf(Value);
        // Patterns show at most the 15 digits a double holds; FloatToStrF allows up to 18.
        n.MaxPrecision = 15;
        FormatPattern(R, Format, n, Settings);
    }
    R.CopyTo(Into);
}

QString FormatCurr(const QString& Format, Currency Value, const TFormatSettings& Settings) {
    QString R;
    FormatCurr(Format, Value, R, Settings);
    return R;
}

void FormatCurr(const QString& Format, Currency Value, QString& Into, const TFormatSettings& Settings) {
    TTextBuffer R;
    // Currency keeps its 19-digit limit here.
    FormatPattern(R, Format, NumberOf(Value), Settings);
    R.CopyTo(Into);
}
