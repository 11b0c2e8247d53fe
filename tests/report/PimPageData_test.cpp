#include "host/formatting.h"
#include "host/forms.h"
#include "host/memdataset.h"
#include "host/resstrings.h"
#include "host/sqldataset.h"
#include "output/PimFile.h"
#include "report/PimDS.h"
#include "report/PimPage.h"
#include "report/VyrCtrl.h"
#include "report/VyrData.h"
#include "report/VyrText.h"
#include "report/VyrVar.h"
#include "support/bandfixture.h"
#include "support/reportfixture.h"
#include "support/runreport.h"
#include "support/sampledata.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// A page walking a data set of numbered records; what reaches the application's handler and the
// records the page stood on after each accepted move are noted.
struct TDataLoop {
    std::unique_ptr<TReportTestForm> Form = std::make_unique<TReportTestForm>();
    TVyrGrouppage* Page = Make<TVyrGrouppage>(Form.get(), QStringLiteral("Page1"), nullptr);
    TMemDataSet Set;
    TDataSource Source;
    TToldErrors Errors;
    QStringList& Told = Errors.Messages;
    QList<int> Visited;
    explicit TDataLoop(int Count) {
        FillNumbered(Set, QStringLiteral("N"), Count);
        Source.SetDataSet(&Set);
        Page->SetDataSource(&Source);
        Page->OnAfterDataSkip = [this](TVyrPage*) { Visited << Set.FieldByName(QStringLiteral("N"))->AsInteger(); };
    }
    ~TDataLoop() { Page->SetDataSource(nullptr); }
    // The whole loop as generation drives it: one skip after each record until the data ends.
    void Walk(int Limit = 100) {
        Page->DataStart();
        while (!Page->DataIsFinished() && Limit-- > 0) Page->DataSkip();
        Page->DataFinish();
    }
};

} // namespace

TEST(MasterDataLoop, WalksFilteredRecordsCountingEveryMoveAndReportsProgress) {
    TDataLoop L(4);
    QList<float> Percents;
    L.Page->DataStart();
    EXPECT_EQ(L.Page->Records(), 4);
    while (!L.Page->DataIsFinished()) {
        L.Page->DataSkip();
        Percents << L.Page->PercentDone();
    }
    // The last skip reaches 100 but shows 99: the data has ended, the pages have not.
    EXPECT_EQ(Percents, (QList<float>{25, 50, 75, 99}));
    EXPECT_EQ(L.Visited, (QList<int>{1, 2, 3, 4}));
    L.Page->DataFinish();
    EXPECT_EQ(L.Page->Skipped(), 4);
    EXPECT_TRUE(L.Set.Active()); // CloseDataSet is off

    // A filter taking even records: the start moves on to the first accepted one and every
    // rejected record counts as skipped.
    L.Visited.clear();
    L.Page->OnDataFilter = [&L](TComponent*, bool& Result) {
        Result = L.Set.FieldByName(QStringLiteral("N"))->AsInteger() % 2 == 0;
    };
    L.Page->DataStart();
    EXPECT_EQ(L.Page->Skipped(), 1);
    L.Page->DataSkip();
    EXPECT_EQ(L.Page->Skipped(), 3);
    L.Page->DataSkip();
    EXPECT_TRUE(L.Page->DataIsFinished());
    EXPECT_EQ(L.Visited, (QList<int>{2, 4}));

    // A single record is the current one, not the first; a rejecting filter leaves no record.
    L.Page->OnDataFilter = nullptr;
    L.Page->SetDataRange(drSingleRecord);
    L.Page->SetCloseDataSet(true);
    L.Visited.clear();
    L.Set.First();
    L.Set.MoveBy(2);
    L.Walk();
    EXPECT_EQ(L.Visited, (QList<int>{3}));
    EXPECT_EQ(L.Page->Records(), 1);
    EXPECT_EQ(L.Page->Skipped(), 1);
    EXPECT_FALSE(L.Set.Active());
    L.Set.Open();
    L.Page->OnDataFilter = [](TComponent*, bool& Result) { Result = false; };
    L.Page->DataStart();
    EXPECT_TRUE(L.Page->DataIsFinished());
    EXPECT_TRUE(L.Told.isEmpty());

    // NoRecordCount: no progress is known.
    TDataLoop M(3);
    M.Page->SetNoRecordCount(true);
    M.Walk();
    EXPECT_EQ(M.Visited, (QList<int>{1, 2, 3}));
    EXPECT_EQ(M.Page->PercentDone(), 0);
}

TEST(MasterDataLoop, EndsTheDataOnFaultsInsteadOfPrintingPhantomOrEndlessRecords) {
    // No data set and no start handler: the message reaches the handler, the pass has no data.
    TDataLoop L(3);
    L.Page->SetDataSource(nullptr);
    L.Walk();
    EXPECT_EQ(L.Told, QStringList{LoadStr(SNoDataSource)});
    EXPECT_TRUE(L.Visited.isEmpty());

    // A start handler without a data set and without a skip handler: the first skip ends the data.
    L.Told.clear();
    int Starts = 0;
    L.Page->OnDataStart = [&Starts](TComponent*) { ++Starts; };
    L.Walk();
    EXPECT_EQ(Starts, 1);
    EXPECT_TRUE(L.Page->DataIsFinished());
    EXPECT_TRUE(L.Told.isEmpty());
    L.Page->OnDataStart = nullptr;

    // A record the data set cannot move past: told once, and the data ends there.
    L.Page->SetDataSource(&L.Source);
    L.Set.OnFilterRecord = [](TDataSet* Set, bool& Accept) {
        if (Set->FieldByName(QStringLiteral("N"))->AsInteger() == 3) throw Exception(QStringLiteral("bad row"));
        Accept = true;
    };
    L.Set.SetFiltered(true);
    L.Walk(5);
    EXPECT_EQ(L.Told, QStringList{QStringLiteral("bad row")});
    EXPECT_EQ(L.Visited.size(), 1);
    EXPECT_TRUE(L.Page->DataIsFinished());

    // A single record of an empty set is none.
    TDataLoop E(0);
    E.Page->SetDataRange(drSingleRecord);
    E.Walk();
    EXPECT_TRUE(E.Visited.isEmpty());
    EXPECT_TRUE(E.Page->DataIsFinished());

    // A query that is not open counts no records, without an error.
    TSqlDataSet Query;
    EXPECT_TRUE(IsQueryDataSet(&Query));
    EXPECT_FALSE(IsQueryDataSet(&E.Set));
    EXPECT_EQ(DataSetRecordCount(&Query), 0);
    EXPECT_EQ(DataSetRecordCount(E.Page), 0);
}

// A data set that cannot be opened ends the data; the run hears what the opening raised, of its own
// class, after the data set's name, and an SQL data set's error names its database as well.
TEST(MasterDataLoop, AnOpeningThatFailsIsToldOnceOfItsOwnClassNamingTheDataSetAndDatabase) {
    TDataLoop L(3);
    L.Set.Close();
    L.Set.SetName(QStringLiteral("Numbers"));
    L.Set.BeforeOpen = [](TDataSet*) { throw EConvertError(QStringLiteral("'x' is not a valid integer")); };
    L.Walk();
    EXPECT_TRUE(L.Page->DataIsFinished());
    EXPECT_EQ(L.Told, QStringList{QStringLiteral("Numbers: 'x' is not a valid integer")});
    EXPECT_EQ(L.Errors.Classes, QStringList{QStringLiteral("EConvertError")});

    TSampleDatabase Db;
    TSqlDataSet Customers;
    Customers.SetName(QStringLiteral("Customers"));
    Customers.SetDatabaseName(Db.Path(QStringLiteral("sample.db")));
    Customers.SetSQL(QStringLiteral("SELECT * FROM customer"));
    L.Source.SetDataSet(&Customers);
    L.Told.clear();
    L.Errors.Classes.clear();
    L.Page->DataSourceManager()->CloseDataSources(); // as a new run
    L.Walk();
    EXPECT_EQ(L.Told, QStringList{QStringLiteral("Customers: %1: no such table: customer")
                                      .arg(Db.Path(QStringLiteral("sample.db")))});
    EXPECT_EQ(L.Errors.Classes, QStringList{QStringLiteral("EDatabaseError")});
    L.Source.SetDataSet(&L.Set);
}

namespace {

// A number as the fixed settings print it with two decimals: thousands grouped by commas.
QString TwoDecimals(double Value) {
    QString Text = QString::number(Value, 'f', 2);
    for (qsizetype At = Text.indexOf(u'.') - 3; At > (Text.startsWith(u'-') ? 1 : 0); At -= 3)
        Text.insert(At, u',');
    return Text;
}

} // namespace

// A column the query computes and that can be NULL prints its figures and sums them as the database
// has them, whether a NULL, a whole amount (which SQLite keeps as an integer) or a fraction comes
// first.
TEST(MasterDataLoop, AComputedNullableColumnPrintsAndSumsAsTheDatabaseHasItInEveryOrder) {
    TSampleDatabase Db;
    TFormatSettingsScope Fixed(TFormatSettings::Fixed());
    TRunReport R;
    R.Page->Foot()->SetVisible(true);
    TSqlDataSet Orders;
    Orders.SetName(QStringLiteral("Orders"));
    Orders.SetDatabaseName(Db.Path(QStringLiteral("sample.db")));
    R.Source.SetDataSet(&Orders);
    auto Field = [&](const char* Name) {
        auto* Var = Make<TVyrDBVar>(R.Form.get(), QString::fromLatin1(Name) + QStringLiteral("Var"), R.Page);
        Var->SetDataSource(&R.Source);
        Var->SetDataField(QString::fromLatin1(Name));
        Var->SetUpdateLevel(R.Page->Detail()->UpdateLevel());
        return Var;
    };
    TVyrDBVar* Id = Field("id");
    TVyrDBVar* Due = Field("due");
    Make<TVyrvarlabel>(R.Form.get(), QStringLiteral("IdLabel"), R.Page->Detail())->SetVariable(Id);
    auto* DueLabel = Make<TVyrvarlabel>(R.Form.get(), QStringLiteral("DueLabel"), R.Page->Detail());
    DueLabel->SetLeft(100);
    DueLabel->SetVariable(Due);
    DueLabel->DataFormat()->SetDisplayFormat(QStringLiteral("#,##0.00"));
    DueLabel->DataFormat()->SetSuppressNulls(true);
    auto* Dues = Make<TVyrTotalvar>(R.Form.get(), QStringLiteral("Dues"), R.Page);
    Dues->SetVariable(Due);
    Dues->SetUpdateLevel(R.Page->Detail()->UpdateLevel());
    auto* Total = Make<TVyrTotalvarLabel>(R.Form.get(), QStringLiteral("TotalLabel"), R.Page->Foot());
    Total->SetLeft(100);
    Total->SetTotalVariable(Dues);

    for (const char* Order : {"o.id", "o.id % 100, o.id", "o.status, o.id"}) {
        SCOPED_TRACE(Order);
        const QString Sql =
            QStringLiteral(
                "SELECT o.id, CASE WHEN o.status = 'open' OR o.id % 100 = 0 THEN o.amount END AS due "
                "FROM orders o WHERE o.id <= 200 ORDER BY %1")
                .arg(QString::fromLatin1(Order));
        Orders.SetSQL(Sql);
        QStringList Expected;
        QSqlQuery Q(QSqlDatabase::database());
        ASSERT_TRUE(Q.exec(QStringLiteral("SELECT id, due IS NULL, printf('%.2f', due) FROM (%1)").arg(Sql)));
        while (Q.next()) // a NULL prints nothing
            Expected << Q.value(0).toString()
                     << (Q.value(1).toBool() ? QString() : TwoDecimals(Q.value(2).toString().toDouble()));
        ASSERT_TRUE(Q.exec(QStringLiteral("SELECT printf('%.2f', total(due)) FROM (%1)").arg(Sql)));
        ASSERT_TRUE(Q.next());
        Expected << TwoDecimals(Q.value(0).toString().toDouble());

        ASSERT_EQ(R.RunError(), QString());
        TPimPimFile Document;
        Document.LoadFromFile(R.FileName);
        QStringList Printed;
        for (int N = 1; N <= Document.PageCount(); ++N)
            Printed << DrawnTexts(Document, N);
        EXPECT_EQ(Printed, Expected);
        EXPECT_TRUE(Printed.contains(QStringLiteral("1,930.61")));
    }
    R.Source.SetDataSet(&R.Set);
}
