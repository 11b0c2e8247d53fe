/*
 * Tests how report variables get and keep their values. Database variables read fields of a memory
 * data set through a data source. Expression variables are filled by an OnGetData handler, total
 * variables accumulate per level, and page and date-time variables count pages and keep a start
 * time. Each test places variables on a level, usually through TReportPage, then calls
 * StartRunVariables and drives the run with UpdateDataLevel, ReverseUpdateDataLevel,
 * ResetDataLevel or ResetTotalLevel, checking the current and last values. Variables are
 * configured before the run starts, and the data set cursor is positioned before each level
 * update, because the update reads the record under the cursor. Hex and MessageOf turn blob bytes
 * and thrown messages into strings for comparison.
 */
#include "host/formatting.h"
#include "host/forms.h"
#include "host/memdataset.h"
#include "host/messages.h"
#include "host/properties.h"
#include "host/streams.h"
#include "report/PimDS.h"
#include "report/PimPage.h"
#include "report/VyrCurr.h"
#include "report/VyrFloat.h"
#include "report/VyrVar.h"
#include "support/reportfixture.h"
#include "support/runvars.h"

#include <QDateTime>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// A data set of the class whose null fields count as values when its "TableType" is 4.
class TTable : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    // Getter of the "TableType" property registered below; the first test sets it to 4 and then 3
    // to change how a null field reads.
    int TableType() const { return FTableType; }
    void SetTableType(int Value) { FTableType = Value; }

private:
    // Starts at 0, under which the first test's null string field reads as null.
    int FTableType = 0;
};

namespace {

// Runs once at static initialization, registering "TableType" on TTable, with TComponent as its
// base, as an integer property with its getter and setter; the bool exists only to force that run,
// hence [[maybe_unused]].
[[maybe_unused]] const bool TableDeclared = [] {
    DeclareProperties<TTable, TComponent>().Integer("TableType", &TTable::TableType, &TTable::SetTableType);
    return true;
}();

// A run-time report page with its five main bands, each with its level.
struct TReportPage {
    // Members initialize in declaration order, so Form exists before Report and Page are made on
    // it.
    std::unique_ptr<TReportTestForm> Form = std::make_unique<TReportTestForm>();
    TVyrReport* Report = Make<TVyrReport>(Form.get(), QStringLiteral("Report1"), nullptr);
    TVyrGrouppage* Page = Make<TVyrGrouppage>(Form.get(), QStringLiteral("ReportPage"), Report);
    TReportPage() {
        // Drops any messages posted earlier, so each test starts with none queued, before the main
        // bands are added.
        ClearPostedMessages();
        Page->AddMainBands();
    }
    // The detail band's update level, on which most variables in these tests are placed.
    TVyrLevel* Detail() const { return Page->Detail()->UpdateLevel(); }
    // Makes a V on the form with the page as its parent and puts it on Level.
    template <class V> V* Var(const QString& Name, TVyrLevel* Level) {
        auto* v = Make<V>(Form.get(), Name, Page);
        v->SetUpdateLevel(Level);
        return v;
    }
};

// Returns a blob value's stream bytes as upper-case hex pairs separated by spaces; for example the
// bytes 0x00, 0xFF, 0x10 give "00 FF 10". A value that is not a TVyrBlob gives "not a blob", and
// an empty stream gives an empty string.
QString Hex(TVyrData* Value) {
    auto* Blob = dynamic_cast<TVyrBlob*>(Value);
    if (!Blob) return QStringLiteral("not a blob");
    const QByteArray Bytes(reinterpret_cast<const char*>(Blob->ValueStream()->Memory()),
                           static_cast<qsizetype>(Blob->ValueStream()->Size()));
    return QString::fromLatin1(Bytes.toHex(' ').toUpper());
}

// Runs Action and returns the message of the Exception it throws. An exception of another kind
// propagates, and a normal return gives "no exception".
QString MessageOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("no exception");
}

} // namespace

TEST(DatabaseVariables, ReadEachFieldByItsTypeAndNullsByTheTableRule) {
    // Fixed format settings for the scope, so the texts compared below do not depend on the
    // machine's locale.
    TFormatSettingsScope Scope{TFormatSettings::Fixed()};
    TTable Set;
    Set.FieldDefs().Add(QStringLiteral("Big"), ftLargeint);
    Set.FieldDefs().Add(QStringLiteral("Long"), ftLongWord);
    Set.FieldDefs().Add(QStringLiteral("Single"), ftSingle);
    Set.FieldDefs().Add(QStringLiteral("Ext"), ftExtended);
    Set.FieldDefs().Add(QStringLiteral("Money"), ftCurrency);
    Set.FieldDefs().Add(QStringLiteral("Notes"), ftMemo);
    Set.FieldDefs().Add(QStringLiteral("Picture"), ftBlob);
    Set.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    // The values are given in field order. Big and Long hold numbers beyond the 32-bit signed
    // range, and the empty QVariant leaves Name null.
    Set.AppendRecord({qlonglong(3000000000), qlonglong(4000000000), 1.5, 2.5, QStringLiteral("12.3456"),
                      QStringLiteral("ab\r\ncd"), QByteArray("\x00\xFF\x10", 3), QVariant()});
    TDataSource Source;
    Source.SetDataSet(&Set);
    TReportPage R;
    std::vector<TVyrDBVar*> Vars;
    // Nine variables, each named "v" plus its field, all on the detail level. Vars[i] follows the
    // order of this list, and "Nope" is a field the set lacks.
    for (const char* Field : {"Big", "Long", "Single", "Ext", "Money", "Notes", "Picture", "Name", "Nope"}) {
        auto* V = R.Var<TVyrDBVar>(QStringLiteral("v") + QLatin1String(Field), R.Detail());
        V->SetDataSource(&Source);
        V->SetDataField(QLatin1String(Field));
        Vars.push_back(V);
    }
    // Before the run the set is closed: the types come from its field definitions.
    EXPECT_EQ(Vars[1]->FieldDataType(), ftLongWord);
    // Nope has no field definition, so its type is ftUnknown.
    EXPECT_EQ(Vars[8]->FieldDataType(), ftUnknown);
    // Not active until the run starts.
    EXPECT_FALSE(Vars[1]->Active());
    // Starting the run opens the data set and initializes each variable by its field's type.
    StartRunVariables(*R.Page);
    EXPECT_TRUE(Set.Active()); // opened for the run by the page's manager
    // Reads the only record into every detail-level variable.
    R.Page->UpdateDataLevel(R.Detail());

    // Large-integer and long-word fields both read as integers, and 3000000000 and 4000000000 come
    // back unchanged.
    EXPECT_EQ(Vars[0]->DataType(), dtypeInteger);
    EXPECT_EQ(static_cast<TVyrInteger*>(Vars[0]->DataNow())->ValueInteger(), 3000000000);
    EXPECT_EQ(static_cast<TVyrInteger*>(Vars[1]->DataNow())->ValueInteger(), 4000000000);
    EXPECT_EQ(Vars[1]->AsString(), QStringLiteral("4000000000"));
    // The long word reads as text, but AsInteger refuses it with EConvertError.
    EXPECT_THROW(Vars[1]->AsInteger(), EConvertError);
    EXPECT_EQ(Vars[2]->DataType(), dtypeFloat);
    EXPECT_EQ(Vars[2]->AsFloat(), 1.5);
    // An extended field gets no data type of its own: dtypeUnknown.
    EXPECT_EQ(Vars[3]->DataType(), dtypeUnknown);
    EXPECT_EQ(Vars[4]->DataType(), dtypeCurrency);
    // The currency text "12.3456" is kept as 123456 units, that is 12.3456 × 10000.
    EXPECT_EQ(static_cast<TVyrCurrency*>(Vars[4]->DataNow())->ValueCurrency().Units(), 123456);
    // The variable's display text is the field's own display text.
    EXPECT_EQ(Vars[4]->DisplayText(), Set.FieldByName(QStringLiteral("Money"))->DisplayText());
    EXPECT_EQ(Vars[5]->DataType(), dtypeMemo);
    // A memo reads as a blob value, so its bytes can be compared through Hex.
    EXPECT_EQ(Hex(Vars[5]->DataNow()), QStringLiteral("FF FE 61 00 62 00 0D 00 0A 00 63 00 64 00"));
    EXPECT_EQ(Vars[6]->DataType(), dtypeBlob);
    // A blob field keeps its bytes as stored, the zero byte included.
    EXPECT_EQ(Hex(Vars[6]->DataNow()), QStringLiteral("00 FF 10"));
    // Under the default TableType 0 the null string field is null and reads as empty text.
    EXPECT_TRUE(Vars[7]->IsNull());
    EXPECT_EQ(Vars[7]->AsString(), QString());

    // A field the data set lacks leaves the variable without a field; each update empties it.
    TVyrDBVar* Missing = Vars[8];
    // The variable is active although its field is missing, with FieldNo -1 and an unknown type.
    EXPECT_TRUE(Missing->Active());
    EXPECT_EQ(Missing->FieldNo(), -1);
    EXPECT_EQ(Missing->DataType(), dtypeUnknown);
    // Writes a value so the next update can be seen clearing it.
    Missing->SetAsString(QStringLiteral("left over"));
    R.Page->UpdateDataLevel(R.Detail());
    // The value is a blob, since Hex would otherwise give "not a blob", and the update left its
    // stream empty.
    EXPECT_EQ(Hex(Missing->DataNow()), QString());
    EXPECT_EQ(Missing->AsString(), QStringLiteral("Unknown type, check to see if field exists."));

    // On the table kind whose type is 4 the same null field is a value.
    Set.SetTableType(4);
    // The rule is read at each update, so changing the table type takes effect without restarting
    // the run.
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_FALSE(Vars[7]->IsNull());
    // Any other type, here 3, brings the null back.
    Set.SetTableType(3);
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_TRUE(Vars[7]->IsNull());
}

namespace {

// A float value that counts the writes that reach its setter.
class TCountingFloat : public TVyrFloat {
public:
    // Counts each call that reaches the override, before the base setter runs.
    int Writes = 0;
    void SetValueFloat(double Value) override {
        ++Writes;
        TVyrFloat::SetValueFloat(Value);
    }
};

// A database variable of a class of its own, whose current value is a float of a class of its own.
class TCountingDBVar : public TVyrDBVar {
public:
    using TVyrDBVar::TVyrDBVar;
    TCountingFloat* Counting = nullptr;
    // After the base Initialize, replaces the value with a counting float, but only when the field
    // is a float. FDataNow owns the new object, and Counting keeps a raw pointer to it.
    void Initialize() override {
        TVyrDBVar::Initialize();
        if (DataType() != dtypeFloat) return;
        auto Value = std::make_unique<TCountingFloat>();
        Counting = Value.get();
        FDataNow = std::move(Value);
    }
};

} // namespace

TEST(DatabaseVariables, NumbersDatesAndFlagsKeepAccumulatingAndSubclassesStillSetThroughTheirSetters) {
    TFormatSettingsScope Scope{TFormatSettings::Fixed()};
    // Field names and types; Defs[i % 4] lets a fifth variable reuse the first field, Price.
    const std::pair<const char*, TFieldType> Defs[] = {
        {"Price", ftFloat}, {"Money", ftCurrency}, {"Day", ftDate}, {"Flag", ftBoolean}};
    TMemDataSet Set;
    for (const auto& [Name, Type] : Defs)
        Set.FieldDefs().Add(QLatin1String(Name), Type);
    for (int i = 0; i < 3; ++i)
        Set.AppendRecord({std::array{1.5, -4.0, 2.5}[i],
                          QString::fromLatin1(std::array{"2.25", "10", "0.5"}[i]), 45000.0 + i, i != 1});
    TDataSource Source;
    Source.SetDataSet(&Set);
    TReportPage R;
    // The last reads the price through a variable of a class of its own.
    std::vector<TVyrDBVar*> Vars;
    // Vars[0] to Vars[3] read Price, Money, Day and Flag, and Vars[4] reads Price again as a
    // TCountingDBVar.
    for (int i = 0; i < 5; ++i) {
        const QString Field = QLatin1String(Defs[i % 4].first);
        TVyrDBVar* V = i < 4 ? R.Var<TVyrDBVar>(QStringLiteral("v") + Field, R.Detail())
                             : R.Var<TCountingDBVar>(QStringLiteral("vOwn"), R.Detail());
        V->SetDataSource(&Source);
        V->SetDataField(Field);
        Vars.push_back(V);
    }
    auto* Own = static_cast<TCountingDBVar*>(Vars[4]);
    // Starting the run calls Initialize, where Own's value becomes a counting float.
    StartRunVariables(*R.Page);
    const double Prices[] = {1.5, -4.0, 2.5};
    // Money in units of 1/10000: 2.25 gives 22500, 10 gives 100000 and 0.5 gives 5000.
    const int64_t Units[] = {22500, 100000, 5000};
    // Each pass updates from the record under the cursor and moves the cursor only after its
    // checks.
    Set.First();
    for (int i = 0; i < 3; ++i) {
        R.Page->UpdateDataLevel(R.Detail());
        EXPECT_EQ(Vars[0]->AsFloat(), Prices[i]);
        EXPECT_EQ(static_cast<TVyrCurrency*>(Vars[1]->DataNow())->ValueCurrency().Units(), Units[i]);
        EXPECT_EQ(Vars[2]->AsDateTime(), 45000.0 + i);
        EXPECT_EQ(Vars[3]->AsBoolean(), i != 1);
        EXPECT_FALSE(Vars[0]->IsNull() || Vars[1]->IsNull() || Vars[2]->IsNull() || Vars[3]->IsNull());
        EXPECT_EQ(Own->AsFloat(), Prices[i]);
        if (i > 0) {
            // The last values are those of the record before, accumulators included.
            EXPECT_EQ(Vars[0]->DataLast()->AsFloat(), Prices[i - 1]);
            // The last value's accumulator has counted the i records before this one.
            EXPECT_EQ(static_cast<TVyrFloat*>(Vars[0]->DataLast())->Calc()->Count(), i);
            EXPECT_EQ(static_cast<TVyrCurrency*>(Vars[1]->DataLast())->ValueCurrency().Units(), Units[i - 1]);
            EXPECT_EQ(Vars[2]->DataLast()->AsDateTime(), 45000.0 + i - 1);
            // i != 2 is the flag of record i-1: true when i is 1 and false when i is 2.
            EXPECT_EQ(Vars[3]->DataLast()->AsBoolean(), i != 2);
        }
        Set.Next();
    }
    // The values are accumulators: every record added to the sum, count and extremes.
    const TVyrCalc* Price = static_cast<TVyrFloat*>(Vars[0]->DataNow())->Calc();
    // 1.5 - 4.0 + 2.5 = 0.0 over a count of 3, with min -4.0 and max 2.5.
    EXPECT_EQ(Price->Sum(), 0.0);
    EXPECT_EQ(Price->Count(), 3);
    EXPECT_EQ(Price->Min(), -4.0);
    EXPECT_EQ(Price->Max(), 2.5);
    const TVyrCurrency* Money = static_cast<TVyrCurrency*>(Vars[1]->DataNow());
    // 2.25 + 10 + 0.5 = 12.75, or 127500 units, over three records.
    EXPECT_EQ(Money->Calc()->Sum().Units(), 127500);
    EXPECT_EQ(Money->Calc()->Count(), 3);
    // A variable of another class keeps going through its value's setter, once a record.
    ASSERT_NE(Own->Counting, nullptr);
    // One write per record over three updates, so the subclass value's setter is used each time.
    EXPECT_EQ(Own->Counting->Writes, 3);
    EXPECT_EQ(Own->Counting->Calc()->Count(), 3);
}

TEST(DatabaseVariables, TheTypeFollowsAFieldOfTheSameNameRedefinedWhileTheSetWasClosed) {
    TMemDataSet Set;
    Set.FieldDefs().Add(QStringLiteral("X"), ftInteger);
    Set.AppendRecord({7});
    TDataSource Source;
    Source.SetDataSet(&Set);
    TReportPage R;
    auto* V = R.Var<TVyrDBVar>(QStringLiteral("v"), R.Detail());
    V->SetDataSource(&Source);
    V->SetDataField(QStringLiteral("X"));
    StartRunVariables(*R.Page);
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_EQ(V->DataType(), dtypeInteger);
    // Integer field X with value 7 reads as an integer.
    EXPECT_EQ(V->AsInteger(), 7);

    // Closes the set and redefines X, under the same name, as a string of size 10.
    Set.Close();
    Set.FieldDefs().Clear();
    Set.FieldDefs().Add(QStringLiteral("X"), ftString, 10);
    Set.Open();
    Set.AppendRecord({QStringLiteral("seven")});
    Set.First();
    // The next update picks up the new definition, and the type follows it.
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_EQ(V->DataType(), dtypeString);
    EXPECT_EQ(V->AsString(), QStringLiteral("seven"));
    // With the set closed, the variable's type goes back to unknown.
    Set.Close();
    EXPECT_EQ(V->DataType(), dtypeUnknown);
}

TEST(DatabaseVariables, ATextFieldsNullLastsForItsOwnRecordOnly) {
    TMemDataSet Set;
    Set.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
    Set.FieldDefs().Add(QStringLiteral("Wide"), ftWideString, 20);
    // Each row gives the value stored in both fields, the expected text and whether the row is
    // null.
    const struct {
        QVariant Value;
        const char* Text;
        bool Null;
    } Rows[] = {{QStringLiteral("Ann"), "Ann", false},
                {QVariant(), "", true},
                {QStringLiteral("Cy"), "Cy", false},
                {QVariant(), "", true},
                {QVariant(), "", true},
                {QStringLiteral("Dee"), "Dee", false}};
    // The same value goes into Name and Wide.
    for (const auto& Row : Rows)
        Set.AppendRecord({Row.Value, Row.Value});
    TDataSource Source;
    Source.SetDataSet(&Set);
    TReportPage R;
    std::vector<TVyrDBVar*> Vars;
    for (const QString& Field : {QStringLiteral("Name"), QStringLiteral("Wide")}) {
        auto* V = R.Var<TVyrDBVar>(QStringLiteral("v") + Field, R.Detail());
        V->SetDataSource(&Source);
        V->SetDataField(Field);
        Vars.push_back(V);
    }
    TVyrFormat Shown; // as a label that prints nothing for a null shows it
    Shown.SetSuppressNulls(true);
    StartRunVariables(*R.Page);
    Set.First();
    // The fourth and fifth rows are two nulls in a row, and a value follows them, so a null must
    // not carry over to the next record.
    for (const auto& Row : Rows) {
        SCOPED_TRACE(Row.Text);
        R.Page->UpdateDataLevel(R.Detail());
        for (TVyrDBVar* V : Vars) {
            EXPECT_EQ(V->IsNull(), Row.Null) << V->Name().toStdString();
            EXPECT_EQ(V->AsString(), QLatin1String(Row.Text)) << V->Name().toStdString();
            EXPECT_EQ(V->DisplayText(), QLatin1String(Row.Text)) << V->Name().toStdString();
            // With SuppressNulls set, a null formats as empty, and each non-null formats as its
            // own text.
            EXPECT_EQ(Shown.FormatAsString(V->DataNow()), QLatin1String(Row.Text)) << V->Name().toStdString();
        }
        Set.Next();
    }
}

TEST(DatabaseVariables, DisplayTextIsThatOfTheUpdatedRecordAfterTheCursorMovesOn) {
    TMemDataSet Set;
    // Field names are the type name plus the count so far, so the two date-time fields get
    // distinct names.
    const TFieldType Types[] = {ftDateTime, ftDateTime, ftCurrency, ftBoolean,
                                ftMemo,     ftString,   ftFloat,    ftInteger};
    for (TFieldType t : Types)
        Set.FieldDefs().Add(FieldTypeName(t) + QString::number(Set.FieldDefs().Count()), t);
    // Two records; the second has nulls for the second date-time field and for the memo.
    Set.AppendRecord({QDateTime(QDate(1899, 12, 29), QTime(6, 0)),
                      QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)), QStringLiteral("-1234.5"), true,
                      QStringLiteral("memo"), QStringLiteral("Zürich"), 0.1, 7});
    Set.AppendRecord(
        {2958466.0, QVariant(), QStringLiteral("0"), false, QVariant(), QStringLiteral("Kraków"), 2.5, 8});
    TDataSource Source;
    Source.SetDataSet(&Set);
    TReportPage R;
    std::vector<TVyrDBVar*> Vars;
    for (int i = 0; i < Set.FieldDefs().Count(); ++i) {
        auto* V = R.Var<TVyrDBVar>(QStringLiteral("v%1").arg(i), R.Detail());
        V->SetDataSource(&Source);
        V->SetDataField(Set.FieldDefs()[i].Name());
        Vars.push_back(V);
    }
    StartRunVariables(*R.Page);
    // A text handler runs at the update, as it always did; the text it gives is the one kept.
    int Calls = 0;
    // Handler on the integer field, index 7, turning 7 into "#7". Calls shows it runs once per
    // update, and reading DisplayText afterwards does not call it again.
    Set.Fields(7)->OnGetText = [&Calls](TField* Sender, QString& Text, bool) {
        ++Calls;
        Text = QStringLiteral("#") + QString::number(Sender->AsLargeInt());
    };
    auto Texts = [&Vars] {
        QStringList L;
        for (TVyrDBVar* V : Vars)
            L << V->DisplayText();
        return L;
    };
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_EQ(Calls, 1);
    // The cursor moves on, but the texts below are still the first record's, as read at the
    // update.
    Set.Next();
    // A memo with text shows "(MEMO)", while the null memo of the second record shows "(memo)" in
    // the later check.
    EXPECT_EQ(Texts(),
              QStringList({QStringLiteral("1899-12-29 06:00:00"), QStringLiteral("2024-02-29 13:45:30.250"),
                           QStringLiteral("-1234.5"), QStringLiteral("True"), QStringLiteral("(MEMO)"),
                           QStringLiteral("Zürich"), QStringLiteral("0.1"), QStringLiteral("#7")}));
    // Reads the second record, then steps the level back, and the cursor returns to the first
    // record.
    R.Page->UpdateDataLevel(R.Detail());
    R.Page->ReverseUpdateDataLevel(R.Detail());
    Set.First();
    // Stepping back restores the values, not the texts: those stay the last record read's. Years
    // past 9999 keep the calendar's own numbering.
    EXPECT_EQ(Texts(), QStringList({QStringLiteral("10000-01-01 00:00:00"), QString(), QStringLiteral("0"),
                                    QStringLiteral("False"), QStringLiteral("(memo)"),
                                    QStringLiteral("Kraków"), QStringLiteral("2.5"), QStringLiteral("#8")}));
    // Two updates, two handler calls.
    EXPECT_EQ(Calls, 2);
}

TEST(DatabaseVariables, ShareOneOpeningAndAFailingSourceIsToldOncePerRun) {
    TMemDataSet Good, Bad;
    // Counts openings of Good through AfterOpen.
    int Opens = 0;
    for (TMemDataSet* Set : {&Good, &Bad}) {
        Set->FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        Set->AppendRecord({7});
    }
    Good.AfterOpen = [&](TDataSet*) { ++Opens; };
    // Bad fails every opening by throwing from BeforeOpen.
    Bad.BeforeOpen = [](TDataSet*) { throw EDatabaseError(QStringLiteral("no such table: orders")); };
    TDataSource GoodSource, BadSource;
    GoodSource.SetDataSet(&Good);
    BadSource.SetDataSet(&Bad);
    TReportPage R;
    std::vector<TVyrDBVar*> Vars;
    // Two variables on each source: the first pair shares Good, the second pair Bad.
    for (TDataSource* Source : {&GoodSource, &GoodSource, &BadSource, &BadSource}) {
        auto* V = R.Var<TVyrDBVar>(QStringLiteral("v%1").arg(Vars.size()), R.Detail());
        V->SetDataSource(Source);
        V->SetDataField(QStringLiteral("Id"));
        Vars.push_back(V);
    }
    // Collects the messages and class names of errors told, for the checks after the runs.
    TToldErrors Told;
    for (int Run = 1; Run <= 2; ++Run) {
        StartRunVariables(*R.Page);
        R.Page->UpdateDataLevel(R.Detail());
        // Good opens once per run though two variables use it, so Opens equals the run number.
        EXPECT_EQ(Opens, Run);
        EXPECT_TRUE(Vars[0]->Active() && Vars[1]->Active());
        EXPECT_EQ(Vars[1]->AsInteger(), 7);
        // Both variables on the failing source stay inactive, with unknown type.
        EXPECT_FALSE(Vars[2]->Active() || Vars[3]->Active());
        EXPECT_EQ(Vars[3]->DataType(), dtypeUnknown);
        // Bad is told once per run, not once for each of its variables.
        EXPECT_EQ(Told.Messages.size(), Run);
        EndRunVariables(*R.Page);
        // Closes the sources after the run, so the next run's start opens Good again.
        R.Page->DataSourceManager()->CloseDataSources();
        EXPECT_FALSE(Good.Active());
        EXPECT_FALSE(Vars[0]->Active()); // the closing reached the variables through their links
    }
    EXPECT_EQ(Told.Messages, QStringList({QStringLiteral("no such table: orders"),
                                          QStringLiteral("no such table: orders")}));
    // Of the class the opening raised.
    EXPECT_EQ(Told.Classes,
              QStringList({QStringLiteral("EDatabaseError"), QStringLiteral("EDatabaseError")}));
}

TEST(ExpressionVariables, HandlerSeesTheResetValueAndAnErrorLeavesTheVariableReady) {
    TReportPage R;
    auto* V = R.Var<TVyrExprVar>(QStringLiteral("Var1"), R.Detail());
    V->SetDataType(dtypeString);
    int Calls = 0;
    QString Seen;
    bool Recurse = false, Raise = false;
    // The handler records the value it sees on entry, may recurse into UpdateData or throw, and
    // otherwise sets "row" plus the call count.
    V->OnGetData = [&](TVyrVar* Self) {
        ++Calls;
        Seen = Self->AsString();
        if (Recurse) Self->UpdateData();
        if (Raise) throw Exception(QStringLiteral("bad row"));
        Self->SetAsString(QStringLiteral("row%1").arg(Calls));
    };
    EXPECT_EQ(V->AsString(), QString()); // read before any run: values made on demand
    StartRunVariables(*R.Page);
    // A stale value set after the start; the update resets it before calling the handler, so Seen
    // is empty.
    V->SetAsString(QStringLiteral("stale"));
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_EQ(Seen, QString());
    EXPECT_EQ(V->AsString(), QStringLiteral("row1"));

    Recurse = true;
    // The nested UpdateData throws without calling the handler again, so this update counts one
    // call; that is why the later value is "row4", the fourth call.
    EXPECT_EQ(MessageOf([&] { R.Page->UpdateDataLevel(R.Detail()); }),
              QStringLiteral("Circular variable reference for variable: Var1"));
    // After the error the mode is umNoUpdate, so the variable is not left marked.
    EXPECT_EQ(V->UpdateMode(), umNoUpdate);
    Recurse = false;
    Raise = true;
    EXPECT_EQ(MessageOf([&] { R.Page->UpdateDataLevel(R.Detail()); }), QStringLiteral("bad row"));
    EXPECT_EQ(V->UpdateMode(), umNoUpdate);
    // The handler threw before setting anything, so the reset value stays: empty.
    EXPECT_EQ(V->AsString(), QString());
    Raise = false;
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_EQ(V->AsString(), QStringLiteral("row4"));
    EXPECT_TRUE(V->Active());

    // A variable on a form that is designing is not active.
    TReportTestForm Designed;
    Designed.SetDesigning(true);
    EXPECT_FALSE(TVyrExprVar(&Designed).Active());
}

TEST(LevelUpdates, MarkingIsLazyUpdatingIsEagerAndTheLastValueStepsBack) {
    TMemDataSet Set;
    Set.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
    Set.FieldDefs().Add(QStringLiteral("Name"), ftString, 10);
    for (int i = 1; i <= 3; ++i)
        Set.AppendRecord({i * 10, QStringLiteral("n%1").arg(i)});
    TDataSource Source;
    Source.SetDataSet(&Set);
    TReportPage R;
    auto* Id = R.Var<TVyrDBVar>(QStringLiteral("Id"), R.Detail());
    Id->SetDataSource(&Source);
    Id->SetDataField(QStringLiteral("Id"));
    auto* Name = R.Var<TVyrDBVar>(QStringLiteral("NameVar"), R.Detail());
    Name->SetDataSource(&Source);
    Name->SetDataField(QStringLiteral("Name"));
    auto* Twice = R.Var<TVyrExprVar>(QStringLiteral("Twice"), R.Detail());
    Twice->SetDataType(dtypeInteger);
    int Calls = 0;
    // Twice doubles Id; Calls counts its evaluations.
    Twice->OnGetData = [&](TVyrVar* Self) {
        ++Calls;
        Self->SetAsInteger(Id->AsInteger() * 2);
    };
    // Other is on the page head's level, not the detail's.
    auto* Other = R.Var<TVyrExprVar>(QStringLiteral("Other"), R.Page->PageHead()->UpdateLevel());
    int OtherCalls = 0;
    Other->OnGetData = [&](TVyrVar*) { ++OtherCalls; };
    StartRunVariables(*R.Page);

    // Marking only sets the mode; nothing is evaluated until a value is read.
    R.Page->VarMarkUpdate(R.Detail(), umNeedUpdate);
    EXPECT_EQ(Calls, 0);
    // The first read computes 10 × 2 = 20, and the second read uses the stored value, so Calls
    // stays 1.
    EXPECT_EQ(Twice->AsInteger(), 20);
    EXPECT_EQ(Twice->AsInteger(), 20);
    EXPECT_EQ(Calls, 1);
    // Name is also read on demand after the mark and gives "n1".
    EXPECT_EQ(Name->AsString(), QStringLiteral("n1"));

    Set.Next();
    // UpdateDataLevel evaluates at once, so Calls is 2 before any read.
    R.Page->UpdateDataLevel(R.Detail());
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(Twice->AsInteger(), 40);
    EXPECT_EQ(Id->AsInteger(), 20);
    EXPECT_EQ(Calls, 2);
    // The last values are the first record's: Id 10, Twice 20, Name "n1".
    EXPECT_EQ(Id->DataLast()->AsInteger(), 10);
    EXPECT_EQ(Twice->DataLast()->AsInteger(), 20);
    EXPECT_EQ(Name->AsString(), QStringLiteral("n2"));
    EXPECT_EQ(Name->DataLast()->AsString(), QStringLiteral("n1"));
    // Stepping back makes the last values current again without calling the handler.
    R.Page->ReverseUpdateDataLevel(R.Detail());
    EXPECT_EQ(Id->AsInteger(), 10);
    EXPECT_EQ(Twice->AsInteger(), 20);
    EXPECT_EQ(Name->AsString(), QStringLiteral("n1"));
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(OtherCalls, 0); // other levels are left alone

    // A level whose data ran out: the values go empty and null, the previous ones kept as last.
    R.Page->ResetDataLevel(R.Detail());
    EXPECT_TRUE(Id->IsNull());
    // A null integer reads as 0, while the previous value stays as last.
    EXPECT_EQ(Id->AsInteger(), 0);
    EXPECT_EQ(Id->DataLast()->AsInteger(), 10);
    EXPECT_EQ(Calls, 2);
}

TEST(TotalVariables, AccumulatePerLevelAndResetOnlyBeforeTheNextValue) {
    TReportTestForm Form;
    auto* Page = Make<TVyrGrouppage>(&Form, QStringLiteral("P"), nullptr);
    std::vector<TVyrLevel*> L;
    for (int i = 0; i < 3; ++i) {
        L.push_back(Make<TVyrLevel>(&Form, QStringLiteral("L%1").arg(i), Page));
        // L1 is the only header level; L0 and L2 are data levels.
        L.back()->SetIsHeader(i == 1);
    }
    // Each source gives the value of the current row of its column; nullopt is a null.
    struct TColumn {
        TVyrDataTypes Type;
        std::vector<std::optional<QVariant>> Rows;
    };
    // The columns are floats; the same floats with a null, summed once ignoring nulls (total 1)
    // and once not (total 2); booleans; strings; and currency 0.1 for ten rows.
    const std::vector<TColumn> Columns = {
        {dtypeFloat, {5.0, -2.0, 7.0}},
        {dtypeFloat, {5.0, std::nullopt, 7.0}},
        {dtypeFloat, {5.0, std::nullopt, 7.0}},
        {dtypeBoolean, {true, false, true}},
        {dtypeString, {QStringLiteral("9"), QStringLiteral("x"), QStringLiteral("1")}},
        {dtypeCurrency, std::vector<std::optional<QVariant>>(10, QVariant(0.1))},
    };
    size_t Row = 0;
    std::vector<TVyrTotalvar*> Totals;
    for (size_t c = 0; c < Columns.size(); ++c) {
        auto* Source = Make<TVyrExprVar>(&Form, QStringLiteral("Source%1").arg(c), Page);
        Source->SetDataType(Columns[c].Type);
        Source->SetUpdateLevel(L[2]);
        Source->OnGetData = [&Columns, &Row, c](TVyrVar* Self) {
            const auto& Rows = Columns[c].Rows;
            // Row wraps by the column's length, so rows from 3 on repeat the first three values.
            const std::optional<QVariant>& v = Rows[Row % Rows.size()];
            if (!v)
                Self->SetIsNull(true);
            else if (v->typeId() == QMetaType::Bool)
                Self->SetAsBoolean(v->toBool());
            else if (v->typeId() == QMetaType::QString)
                Self->SetAsString(v->toString());
            else
                Self->SetAsFloat(v->toDouble());
        };
        auto* Total = Make<TVyrTotalvar>(&Form, QStringLiteral("Total%1").arg(c + 1), Page);
        Total->SetVariable(Source);
        Total->SetUpdateLevel(L[2]);
        // Only the second total ignores nulls.
        Total->SetIgnoreNulls(c == 1);
        Totals.push_back(Total);
    }
    StartRunVariables(*Page);
    // Row is captured by reference, so three updates of L2 feed rows 0, 1 and 2 to every source.
    for (Row = 0; Row < 3; ++Row)
        Page->UpdateDataLevel(L[2]);

    auto Sum = [&](int t, int Level, TVyrTotalType Type = ttSum) {
        return Totals[t]->GetLevelNow(L[Level], Type)->AsFloat();
    };
    // 5 - 2 + 7 = 10 over three values, with max 7.
    EXPECT_EQ(Sum(0, 0), 10);
    EXPECT_EQ(Sum(0, 0, ttCount), 3);
    EXPECT_EQ(Sum(0, 0, ttMax), 7);
    // The min at L2 is -2, and ttValue gives the latest value, 7.
    EXPECT_EQ(Sum(0, 2, ttMin), -2);
    EXPECT_EQ(Totals[0]->Getlevel(L[2], ttValue)->AsFloat(), 7);
    EXPECT_EQ(Sum(0, 1), 0); // the header level takes nothing
    EXPECT_EQ(Sum(0, 1, ttCount), 0);
    // Ignoring the null: 5 + 7 = 12 over two values.
    EXPECT_EQ(Sum(1, 0), 12); // nulls skipped
    EXPECT_EQ(Sum(1, 0, ttCount), 2);
    // Not ignoring it: the null adds 0 but counts, so 12 over three.
    EXPECT_EQ(Sum(2, 0), 12); // nulls add their empty value and count
    EXPECT_EQ(Sum(2, 0, ttCount), 3);
    // Booleans add 1 for each true: true, false, true gives 2.
    EXPECT_EQ(Sum(3, 0), 2);
    // The strings "9", "x", "1" add nothing to the sum but are counted three times.
    EXPECT_EQ(Sum(4, 0), 0);
    EXPECT_EQ(Sum(4, 0, ttCount), 3);
    // Only the total of the currency source is a currency total.
    EXPECT_FALSE(Totals[0]->IsCurrency());
    EXPECT_TRUE(Totals[5]->IsCurrency());
    // Seven more updates, ten rows in all; the first float column gets 5, -2, 7, 5, -2, 7, 5.
    for (Row = 3; Row < 10; ++Row)
        Page->UpdateDataLevel(L[2]);
    auto* Money = dynamic_cast<TVyrCurrency*>(Totals[5]->GetLevelNow(L[0], ttSum));
    ASSERT_NE(Money, nullptr);
    EXPECT_EQ(Money->ValueCurrency().Units(), 10000); // ten times 0.1 is exactly 1.0000

    // After a band printed: the old total still reads until the next value arrives.
    Page->ResetTotalLevel(L[2]);
    // A direct UpdateAtlevel right after the reset neither resets nor adds, so the old total still
    // reads.
    Totals[0]->UpdateAtlevel(L[2]);
    EXPECT_EQ(Sum(0, 2), 35); // three rounds of 5, -2, 7 and one 5
    EXPECT_EQ(Totals[0]->GetLevelLast(L[2], ttSum)->AsFloat(), 35);
    Row = 1; // -2
    // The next value resets the pending level first and then adds, giving -2 over a count of 1.
    Page->UpdateDataLevel(L[2]);
    EXPECT_EQ(Sum(0, 2), -2);
    EXPECT_EQ(Sum(0, 2, ttCount), 1);
    Row = 2; // 7: the reset happened once
    Page->UpdateDataLevel(L[2]);
    // -2 + 7 = 5 over two values; L0 was never reset, so 35 - 2 + 7 = 40.
    EXPECT_EQ(Sum(0, 2), 5);
    EXPECT_EQ(Sum(0, 2, ttCount), 2);
    EXPECT_EQ(Sum(0, 0), 40);

    // A total cannot be read as a plain variable: AsString and IsNull both throw, naming the
    // total.
    EXPECT_EQ(MessageOf([&] { (void)Totals[0]->AsString(); }),
              QStringLiteral("Invalid access to totalvar: Total1"));
    EXPECT_EQ(MessageOf([&] { (void)Totals[0]->IsNull(); }),
              QStringLiteral("Invalid access to totalvar: Total1"));
    EXPECT_EQ(Totals[0]->DataLast()->AsFloat(), 0); // and the levels are kept
    EXPECT_EQ(Sum(0, 0), 40);

    // A level added after Initialize, or none, has no accumulators: it reads empty and takes nothing.
    auto* Late = Make<TVyrLevel>(&Form, QStringLiteral("Late"), Page);
    // The level calls are given a level made after the run started, and then a null level.
    for (TVyrLevel* Level : {Late, static_cast<TVyrLevel*>(nullptr)}) {
        Page->ResetTotalLevel(Level);
        Totals[0]->UpdateAtlevel(Level);
        Totals[0]->ResetAtlevel(Level);
        Totals[0]->ResetMarkedLevel(Level);
        EXPECT_EQ(Totals[0]->GetLevelNow(Level, ttCount)->AsFloat(), 0);
        EXPECT_EQ(Totals[0]->GetLevelLast(Level, ttSum)->AsFloat(), 0);
    }
    EXPECT_EQ(Sum(0, 0), 40); // level 0 untouched, though the late level is numbered 0 too
}

// A float source on the detail level summed by a total; Update gives the source its next value.
struct TSummedSource {
    TReportPage R;
    TVyrLevel* Detail = R.Detail();
    TVyrLevel* Header = R.Page->Head()->UpdateLevel(); // a header level: adds nothing
    TVyrExprVar* Source = R.Var<TVyrExprVar>(QStringLiteral("Source"), Detail);
    TVyrTotalvar* Total = R.Var<TVyrTotalvar>(QStringLiteral("Total"), Detail);
    // The value the source's handler gives at the next update.
    double Next = 0;
    TSummedSource() {
        Source->SetDataType(dtypeFloat);
        Source->OnGetData = [this](TVyrVar* Self) { Self->SetAsFloat(Next); };
        Total->SetVariable(Source);
        // The run starts in the constructor, so the tests only call Update.
        StartRunVariables(*R.Page);
    }
    void Update(double Value) {
        Next = Value;
        R.Page->UpdateDataLevel(Detail);
    }
    // The current and last sums of the total at a level.
    double NowOf(TVyrLevel* Level) const { return Total->GetLevelNow(Level, ttSum)->AsFloat(); }
    double LastOf(TVyrLevel* Level) const { return Total->GetLevelLast(Level, ttSum)->AsFloat(); }
};

TEST(TotalVariables, LastTotalsFollowEveryChangeOfTheirLevelEvenWhereNothingIsAdded) {
    TSummedSource S;
    // The page head level is a header, so it adds nothing.
    ASSERT_TRUE(S.Header->IsHeader());

    S.Update(1);
    S.Update(2);
    EXPECT_EQ(S.NowOf(S.Detail), 3);
    // Now is 1 + 2 = 3; last is the sum before the second update, 1.
    EXPECT_EQ(S.LastOf(S.Detail), 1);
    // A header's accumulator changed through the pointer handed out is copied at the next update.
    S.Total->GetLevelNow(S.Header, ttSum)->SetAsFloat(4);
    S.Update(3);
    // The header added nothing, yet its last total became the 4 set through the pointer.
    EXPECT_EQ(S.LastOf(S.Header), 4);
    // So is one whose last accumulator was changed from outside: it takes the current one again.
    S.Total->GetLevelLast(S.Header, ttSum)->SetAsFloat(100);
    S.Update(4);
    // The 100 written from outside is replaced: the last total goes back to the current 4.
    EXPECT_EQ(S.LastOf(S.Header), 4);
    EXPECT_EQ(S.NowOf(S.Header), 4);
    // A reset of the header happens before the next value; stepping back brings the old total and
    // the pending reset back, and the next update resets it again.
    S.R.Page->ResetTotalLevel(S.Header);
    S.Update(5);
    // The reset runs before the value, so the header reads 0 and keeps 4 as last.
    EXPECT_EQ(S.NowOf(S.Header), 0);
    EXPECT_EQ(S.LastOf(S.Header), 4);
    S.R.Page->ReverseUpdateDataLevel(S.Detail);
    // The step back brings the header's 4 back, and the detail's 1 + 2 + 3 + 4 = 10.
    EXPECT_EQ(S.NowOf(S.Header), 4);
    EXPECT_EQ(S.NowOf(S.Detail), 10);
    // The pending reset came back too, so the header resets to 0 again; the detail reads 10 + 6 =
    // 16.
    S.Update(6);
    EXPECT_EQ(S.NowOf(S.Header), 0);
    EXPECT_EQ(S.LastOf(S.Header), 4);
    EXPECT_EQ(S.NowOf(S.Detail), 16);
    // A reset at the level itself and a saved state put back reach the last totals too.
    S.Total->ResetAtlevel(S.Header);
    S.Total->GetLevelNow(S.Header, ttSum)->SetAsFloat(7);
    // The state is saved with 7 at the header; after another reset, restoring it makes 7 the
    // header's last total at the next update.
    TVyrVarState Saved = S.Total->SaveState();
    S.Total->ResetAtlevel(S.Header);
    S.Total->RestoreState(Saved);
    S.Update(7);
    EXPECT_EQ(S.LastOf(S.Header), 7);
    // The detail's last total is 16, and now it reads 16 + 7 = 23.
    EXPECT_EQ(S.LastOf(S.Detail), 16);
    EXPECT_EQ(S.NowOf(S.Detail), 23);

    // A variable made while the level updates joins it from the next update on; the update under
    // way walks the variables it started with.
    TVyrExprVar* Late = nullptr;
    int LateCalls = 0;
    // Makes Late during the first update only and starts it by hand with SetRunning and
    // Initialize.
    S.Source->OnGetData = [&](TVyrVar* Self) {
        Self->SetAsFloat(S.Next);
        if (Late) return;
        Late = S.R.Var<TVyrExprVar>(QStringLiteral("Late"), S.Detail);
        Late->SetDataType(dtypeInteger);
        Late->OnGetData = [&](TVyrVar*) { ++LateCalls; };
        Late->SetRunning(true);
        Late->Initialize();
    };
    S.Update(8);
    // 23 + 8 = 31; Late, made during this update, was not called.
    EXPECT_EQ(S.NowOf(S.Detail), 31);
    EXPECT_EQ(LateCalls, 0);
    S.Update(9);
    // Late joins at the next update, with one call; the detail reads 31 + 9 = 40.
    EXPECT_EQ(LateCalls, 1);
    EXPECT_EQ(S.NowOf(S.Detail), 40);

    // A header level made a data level during the run adds from the next update on, and back.
    const double HeaderBefore = S.NowOf(S.Header);
    // As a data level, the header adds the 10, and its last total is the value before.
    S.Header->SetIsHeader(false);
    S.Update(10);
    EXPECT_EQ(S.NowOf(S.Header), HeaderBefore + 10);
    EXPECT_EQ(S.LastOf(S.Header), HeaderBefore);
    S.Header->SetIsHeader(true);
    S.Update(11);
    // Once a header again, the header does not take the 11; the detail reads 40 + 10 + 11 = 61.
    EXPECT_EQ(S.NowOf(S.Header), HeaderBefore + 10);
    EXPECT_EQ(S.NowOf(S.Detail), 61);
}

TEST(TotalVariables, SteppingBackCopyingALevelAndARefusedSumKeepLastTotalsAndPendingResets) {
    TSummedSource S;
    S.Update(1);
    S.Update(2);
    // A level nobody touched since the update keeps its last total through two steps back.
    S.Total->GetLevelNow(S.Header, ttSum)->SetAsFloat(4);
    S.Update(3);
    S.R.Page->ReverseUpdateDataLevel(S.Detail);
    // The step back leaves the header at 4, with 4 as its last total.
    EXPECT_EQ(S.NowOf(S.Header), 4);
    EXPECT_EQ(S.Total->GetLevelLast(S.Header, ttSum)->AsFloat(), 4);
    // A second step back still leaves the header at 4.
    S.R.Page->ReverseUpdateDataLevel(S.Detail);
    EXPECT_EQ(S.NowOf(S.Header), 4);
    // Copying a level copies its accumulator, not its pending reset: stepping back takes the reset
    // back too.
    EXPECT_EQ(S.NowOf(S.Detail), 3);
    // The detail is back at 3, the sum before the third update. Reset, UpdateAtlevel and a step
    // back take the reset back, so the next value gives 3 + 5 = 8.
    S.R.Page->ResetTotalLevel(S.Detail);
    S.Total->UpdateAtlevel(S.Detail);
    S.R.Page->ReverseUpdateDataLevel(S.Detail);
    S.Update(5);
    EXPECT_EQ(S.NowOf(S.Detail), 8);

    // A currency sum out of range on the first level leaves the reset of the level after it
    // pending, as that level has not added yet.
    TReportTestForm Form;
    auto* Page = Make<TVyrGrouppage>(&Form, QStringLiteral("P"), nullptr);
    std::vector<TVyrLevel*> L;
    for (int i = 0; i < 2; ++i)
        L.push_back(Make<TVyrLevel>(&Form, QStringLiteral("L%1").arg(i), Page));
    auto* Money = Make<TVyrExprVar>(&Form, QStringLiteral("Money"), Page);
    Money->SetDataType(dtypeCurrency);
    Money->SetUpdateLevel(L[1]);
    // Each update gives the same currency amount of 900000000000000 whole units.
    Money->OnGetData = [](TVyrVar* Self) { Self->SetAsCurrency(Currency::FromInt(900000000000000LL)); };
    auto* Sum = Make<TVyrTotalvar>(&Form, QStringLiteral("Sum"), Page);
    Sum->SetVariable(Money);
    Sum->SetUpdateLevel(L[1]);
    StartRunVariables(*Page);
    Page->UpdateDataLevel(L[1]);
    Page->ResetTotalLevel(L[1]);
    // The second update throws, and L1 still reads the one value, as its reset was not carried
    // out.
    EXPECT_ANY_THROW(Page->UpdateDataLevel(L[1]));
    EXPECT_EQ(Sum->GetLevelNow(L[1], ttSum)->AsCurrency().Units(),
              Currency::FromInt(900000000000000LL).Units());
}

TEST(LevelUpdates, AVariableLeftMarkedByAFailedUpdateStillSeesItsLastValue) {
    TReportPage R;
    TVyrLevel* Detail = R.Detail();
    bool Raise = false;
    auto* First = R.Var<TVyrExprVar>(QStringLiteral("First"), Detail);
    First->SetDataType(dtypeFloat);
    // When First throws, the update stops before X, which stays marked umNeedUpdate.
    First->OnGetData = [&](TVyrVar*) {
        if (Raise) throw Exception(QStringLiteral("bad row"));
    };
    auto* X = R.Var<TVyrExprVar>(QStringLiteral("X"), Detail);
    X->SetDataType(dtypeFloat);
    double Next = 0;
    bool XRaises = false;
    std::vector<double> SeenLast;
    X->OnGetData = [&](TVyrVar* Self) {
        // Records X's last value at each evaluation.
        SeenLast.push_back(Self->DataLast()->AsFloat());
        if (XRaises) throw Exception(QStringLiteral("bad X"));
        Self->SetAsFloat(Next);
    };
    StartRunVariables(*R.Page);
    auto Update = [&](double Value, bool FirstRaises) {
        Next = Value;
        Raise = FirstRaises;
        R.Page->UpdateDataLevel(Detail);
    };
    Update(1, false);
    EXPECT_ANY_THROW(Update(2, true));
    EXPECT_EQ(X->UpdateMode(), umNeedUpdate);
    SeenLast.clear();
    Update(3, false);
    // X runs twice in this update: once seeing 1, the value of the last completed update, and once
    // seeing the 3 it had just set.
    EXPECT_EQ(SeenLast, (std::vector<double>{1, 3}));
    Update(4, false);
    EXPECT_ANY_THROW(Update(5, true));
    XRaises = true;
    EXPECT_ANY_THROW(Update(6, false));
    // After failures with and without X throwing, X's last value is still 4, from the last
    // completed update.
    EXPECT_EQ(X->DataLast()->AsFloat(), 4);
}

TEST(PageAndDateTimeVariables, CountPagesAndKeepTheStartTime) {
    const TDateTime Start = EncodeDate(2024, 3, 5) + EncodeTime(9, 30, 0, 0);
    TDateTime Clock = Start;
    // The clock returns Clock, so the run's start time is fixed, and the clock can be moved on
    // afterwards.
    SetNowClock([&Clock] { return Clock; });
    TReportPage R;
    TVyrLevel* PageHead = R.Page->PageHead()->UpdateLevel();
    TVyrLevel* Head = R.Page->Head()->UpdateLevel();
    auto* PageNo = R.Var<TVyrPageVar>(QStringLiteral("svarPage"), PageHead);
    auto* Caption = R.Var<TVyrExprVar>(QStringLiteral("Caption"), PageHead);
    Caption->SetDataType(dtypeString);
    Caption->OnGetData = [&](TVyrVar* Self) {
        Self->SetAsString(QStringLiteral("Page ") + PageNo->AsString());
    };
    auto* Started = R.Var<TVyrDateTimeVar>(QStringLiteral("svarDateTime"), Head);
    // Before the run the page number reads 0.
    EXPECT_EQ(PageNo->AsInteger(), 0);
    StartRunVariables(*R.Page);
    // The clock moves after the start, to show that Started keeps the start time.
    Clock = Start + 1;
    for (int i = 0; i < 3; ++i)
        R.Page->UpdateDataLevel(PageHead);
    // Three page-head updates count pages 1, 2 and 3, and Caption reads the number at its own
    // update.
    EXPECT_EQ(PageNo->AsInteger(), 3);
    EXPECT_EQ(Caption->AsString(), QStringLiteral("Page 3"));
    R.Page->UpdateDataLevel(Head);
    R.Page->ReverseUpdateDataLevel(Head);
    // An update and a step back at Head leave the start time as both the current and the last
    // value.
    EXPECT_EQ(Started->AsDateTime(), Start);
    EXPECT_EQ(Started->DataLast()->AsDateTime(), Start);

    EndRunVariables(*R.Page); // stopping initializes again
    EXPECT_FALSE(PageNo->Running());
    EXPECT_EQ(PageNo->AsInteger(), 0);
    // Initializing again at the end reads the clock anew, giving Start + 1.
    EXPECT_EQ(Started->AsDateTime(), Start + 1);
    // Puts the real clock back for the tests that follow.
    ResetNowClock();
}

TEST(VariableLevels, LoadedTakesTheMainBandsLevelsOrStaysNil) {
    TReportPage R;
    TReportTestForm Bare;
    auto* Empty = Make<TVyrGrouppage>(&Bare, QStringLiteral("Empty"), nullptr);
    // The same three variables are made on a page with main bands and on a bare page.
    for (TVyrPage* Page : {static_cast<TVyrPage*>(R.Page), static_cast<TVyrPage*>(Empty)}) {
        TComponent* Owner = Page->Owner();
        auto* Db = Make<TVyrDBVar>(Owner, QStringLiteral("Db"), Page);
        auto* Started = Make<TVyrDateTimeVar>(Owner, QStringLiteral("Started"), Page);
        auto* PageNo = Make<TVyrPageVar>(Owner, QStringLiteral("PageNo"), Page);
        for (TVyrVar* V :
             {static_cast<TVyrVar*>(Db), static_cast<TVyrVar*>(Started), static_cast<TVyrVar*>(PageNo)})
            V->Loaded();
        // On the page with bands, Loaded gives the database variable the detail level, the
        // date-time variable the head's level and the page variable the page head's. On the bare
        // page, each level stays null.
        const bool Bands = Page == R.Page;
        EXPECT_EQ(Db->UpdateLevel(), Bands ? R.Detail() : nullptr);
        EXPECT_EQ(Started->UpdateLevel(), Bands ? R.Page->Head()->UpdateLevel() : nullptr);
        EXPECT_EQ(PageNo->UpdateLevel(), Bands ? R.Page->PageHead()->UpdateLevel() : nullptr);
    }
}
