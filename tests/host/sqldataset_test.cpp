/*
 * Tests TSqlDataSet on SQLite files and on a private PostgreSQL server. The parameterised
 * SqlDataSet fixture runs each TEST_P once per engine. Its SetUp loads the sample tables and a
 * kinds table. Query then makes a data set bound to the SQLite file, or to the server connection
 * by name. Across both engines the tests check field types and values, moving over buffered rows,
 * filters and parameters, error messages, and reading columns without opening. The SQLite-only
 * tests cover Julian-day dates, file and statement errors, the declared-type mapping, columns with
 * no declared type, bad rows met while walking, and a round trip through stored component text.
 * One test compares the two engines row by row on the same sample data.
 */
#include "host/lists.h"
#include "host/sqldataset.h"
#include "host/storedforms.h"
#include "support/pgserver.h"
#include "support/sampledata.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each column uses one declared type name that the mapping knows, and x has none. Row 1 fills
// every column. Row 2 sets only k, so the rest are NULL. Row 3 stores dates as Julian day numbers
// and the boolean and currency as text. Row 4 holds a date that does not parse.
const char* const KindsSqlite = R"(
CREATE TABLE kinds (k INTEGER, i INTEGER, b BIGINT, s SMALLINT, r REAL, t TEXT, v VARCHAR(20), c CHAR(3),
                    d DATE, dt DATETIME, tm TIME, bo BOOLEAN, cu CURRENCY, nu NUMERIC(10, 2), n6 NUMERIC(12, 6),
                    me MEMO, bl BLOB, g GRAPHIC, x);
INSERT INTO kinds VALUES (1, 2147483647, 9007199254740993, -32768, 1.5, 'plain', 'Grüße', 'abc', '2024-02-29',
                          '2024-02-29 13:45:30', '23:59:58', 1, 12.3456, 1234.5, 1.123456,
                          'line1' || char(10) || 'line2', x'00FF10', x'89504E47', 5);
INSERT INTO kinds (k) VALUES (2);
INSERT INTO kinds (k, d, dt, bo, cu) VALUES (3, julianday('2024-02-29'), julianday('2024-02-29 13:45:30'), 'false', '7.5');
INSERT INTO kinds (k, d) VALUES (4, 'not a date');
)";

// The server's table uses the nearest native types, drops g and x, and adds money, real,
// timestamptz and uuid. It has only the full row and the all-NULL row.
const char* const KindsPostgres = R"(
CREATE TABLE kinds (k integer, i integer, b bigint, s smallint, r double precision, t text, v varchar(20), c char(3),
                    d date, dt timestamp, tm time, bo boolean, cu numeric(12, 4), nu numeric(10, 2),
                    n6 numeric(12, 6), me text, bl bytea, mo money, f4 real, ts timestamptz, u uuid);
INSERT INTO kinds VALUES (1, 2147483647, 9007199254740993, -32768, 1.5, 'plain', 'Grüße', 'abc', '2024-02-29',
                          '2024-02-29 13:45:30', '23:59:58', true, 12.3456, 1234.5, 1.123456,
                          'line1' || chr(10) || 'line2', '\x00ff10', -1234.5, 1.25, '2024-02-29 13:45:30+00',
                          'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11');
INSERT INTO kinds (k) VALUES (2);
)";

bool IsPostgres(const std::string& Backend) {
    return Backend == "postgresql";
}

// The same tests on the embedded database and on a private server.
class SqlDataSet : public ::testing::TestWithParam<std::string> {
protected:
    // Each SQLite run gets a new file in its own temporary folder, while the server's tables are
    // dropped and created again, so every test starts from the same data.
    void SetUp() override {
        const QString Connection = QStringLiteral("pimtest");
        if (IsPostgres(GetParam())) {
            PIM_REQUIRE_POSTGRES();
            QString Error;
            ASSERT_TRUE(TPrivatePostgres::Instance().Connect(Connection, Error)) << qPrintable(Error);
            QSqlDatabase Db = QSqlDatabase::database(Connection);
            // The tables are dropped before the scripts run, because a table left by an earlier
            // test would still hold the rows it was left with.
            ExecuteSqlScript(Db, QStringLiteral("DROP TABLE IF EXISTS orders; DROP TABLE IF EXISTS customers;"
                                                "DROP TABLE IF EXISTS kinds;"));
            ExecuteSqlScript(Db, ReadSampleScript(QStringLiteral("postgresql")));
            ExecuteSqlScript(Db, QString::fromUtf8(KindsPostgres));
        } else {
            ASSERT_TRUE(FDir.isValid());
            FFile = FDir.filePath(QStringLiteral("sample.db"));
            {
                QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
                Db.setDatabaseName(FFile);
                ASSERT_TRUE(Db.open());
                ExecuteSqlScript(Db, ReadSampleScript(QStringLiteral("sqlite")));
                ExecuteSqlScript(Db, QString::fromUtf8(KindsSqlite));
            }
        }
        // FConnection is set only once SetUp has got this far, and TearDown uses an empty value to
        // skip the cleanup.
        FConnection = Connection;
    }

    void TearDown() override {
        if (FConnection.isEmpty()) return;
        {
            // The copy is scoped so that no QSqlDatabase handle is alive when removeDatabase runs;
            // Qt warns when a connection is removed while still in use.
            QSqlDatabase Db = QSqlDatabase::database(FConnection, false);
            Db.close();
        }
        QSqlDatabase::removeDatabase(FConnection);
    }

    // SQLite files are read through the data set's own read-only connection, the server through
    // the application's connection.
    std::unique_ptr<TSqlDataSet> Query(const QString& Sql) {
        auto ds = std::make_unique<TSqlDataSet>();
        if (IsPostgres(GetParam()))
            ds->SetConnectionName(FConnection);
        else
            ds->SetDatabaseName(FFile);
        ds->SetSQL(Sql);
        return ds;
    }

    QTemporaryDir FDir;
    QString FFile;
    QString FConnection;
};

// Size is 0 for types without a length. Text is the expected AsString value, or nullptr where the
// value is checked as bytes instead.
struct TExpected {
    const char* Column;
    TFieldType Sqlite;
    TFieldType Postgres;
    int Size;
    const char* Text;
};

} // namespace

TEST_P(SqlDataSet, EveryMappedKindKeepsItsTypeAndValueAndNull) {
    const bool Pg = IsPostgres(GetParam());
    // Row k = 1 comes first, with every column filled, and then k = 2, with all but k NULL.
    auto ds = Query(QStringLiteral("SELECT * FROM kinds WHERE k <= 2 ORDER BY k"));
    ds->Open();
    const TExpected Common[] = {
        {"k", ftInteger, ftInteger, 0, "1"},
        {"i", ftInteger, ftInteger, 0, "2147483647"},
        {"b", ftLargeint, ftLargeint, 0, "9007199254740993"},
        {"s", ftSmallint, ftSmallint, 0, "-32768"},
        {"r", ftFloat, ftFloat, 0, "1.5"},
        {"t", ftString, ftMemo, 0, "plain"},
        {"v", ftString, ftString, 20, "Grüße"},
        {"c", ftFixedChar, ftFixedChar, 3, "abc"},
        {"d", ftDate, ftDate, 0, "2024-02-29"},
        {"dt", ftDateTime, ftDateTime, 0, "2024-02-29 13:45:30"},
        {"tm", ftTime, ftTime, 0, "23:59:58"},
        {"bo", ftBoolean, ftBoolean, 0, "True"},
        {"cu", ftCurrency, ftCurrency, 0, "12.3456"},
        {"nu", ftCurrency, ftCurrency, 0, "1234.5"},
        {"n6", ftFMTBcd, ftFMTBcd, 0, "1.123456"},
        {"me", ftMemo, ftMemo, 0, "line1\nline2"},
        {"bl", ftBlob, ftBlob, 0, nullptr},
    };
    for (const TExpected& e : Common) {
        SCOPED_TRACE(e.Column);
        TField* f = ds->FieldByName(QString::fromLatin1(e.Column));
        EXPECT_EQ(f->DataType(), Pg ? e.Postgres : e.Sqlite) << qPrintable(FieldTypeName(f->DataType()));
        EXPECT_EQ(f->Size(), e.Size);
        EXPECT_FALSE(f->IsNull());
        if (e.Text) {
            EXPECT_EQ(f->AsString(), QString::fromUtf8(e.Text));
        }
    }
    // Dates are day counts, with 45351 for 2024-02-29. 13:45:30 is 49530 seconds, and 49530/86400
    // = 0.5732638889 of a day.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("d"))->AsDateTime(), 45351.0);
    EXPECT_NEAR(ds->FieldByName(QStringLiteral("dt"))->AsDateTime(), 45351.5732638888888889, 1e-9);
    // Currency is scaled by 10000: 12.3456 becomes 123456, and money -1234.5 below becomes
    // -12345000.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("cu"))->AsCurrency(), 123456);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("bl"))->AsBytes(), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("me"))->AsBytes(), QByteArray("line1\nline2"));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("bo"))->AsBoolean());
    if (Pg) {
        TField* Money = ds->FieldByName(QStringLiteral("mo"));
        EXPECT_EQ(Money->DataType(), ftCurrency);
        EXPECT_EQ(Money->AsCurrency(), -12345000);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("f4"))->DataType(), ftSingle);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("f4"))->AsFloat(), 1.25);
        TField* Stamp = ds->FieldByName(QStringLiteral("ts"));
        EXPECT_EQ(Stamp->DataType(), ftTimeStamp);
        // The timestamptz value arrives as local time, so it is compared with the UTC instant
        // converted to local time.
        EXPECT_EQ(Stamp->Value().toDateTime(),
                  QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30), Qt::UTC).toLocalTime());
        EXPECT_EQ(ds->FieldByName(QStringLiteral("u"))->DataType(), ftGuid);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("u"))->AsString(),
                  QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"));
    } else {
        EXPECT_EQ(ds->FieldByName(QStringLiteral("g"))->DataType(), ftGraphic);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("g"))->AsBytes(), QByteArray("\x89PNG"));
        // No declared type: its values decide, whole numbers here.
        EXPECT_EQ(ds->FieldByName(QStringLiteral("x"))->DataType(), ftLargeint);
    }
    // On the all-NULL row, every field after k is null and reads as an empty string.
    ds->Next();
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 2);
    for (int i = 1; i < ds->FieldCount(); ++i) {
        SCOPED_TRACE(ds->Fields(i)->FieldName().toStdString());
        EXPECT_TRUE(ds->Fields(i)->IsNull());
        EXPECT_EQ(ds->Fields(i)->AsString(), QString());
    }
}

TEST_P(SqlDataSet, SampleTablesHaveTheirTypesRowsAndValues) {
    auto Customers = Query(QStringLiteral("SELECT * FROM customers ORDER BY id"));
    Customers->Open();
    // One type per sample column, in the column order of customers.
    const TFieldType Types[] = {ftInteger,  ftString,  ftString, ftFixedChar, ftDate,
                                ftCurrency, ftBoolean, ftMemo,   ftBlob};
    ASSERT_EQ(Customers->FieldCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(Customers->Fields(i)->DataType(), Types[i]) << i;
    EXPECT_EQ(Customers->FieldByName(QStringLiteral("name"))->Size(), 40);
    EXPECT_EQ(Customers->RecordCount(), 500);
    auto F = [&](const char* Name) { return Customers->FieldByName(QString::fromLatin1(Name)); };
    EXPECT_EQ(F("name")->AsString(), QStringLiteral("David Novak"));
    EXPECT_EQ(F("city")->AsString(), QStringLiteral("Zürich"));
    EXPECT_EQ(F("country")->AsString(), QStringLiteral("CH"));
    EXPECT_EQ(F("since")->AsDateTime(), 42102.0);
    EXPECT_EQ(F("credit_limit")->AsCurrency(), 791900);
    EXPECT_TRUE(F("active")->AsBoolean());
    EXPECT_TRUE(F("notes")->IsNull());
    // MoveBy is relative: from row 1, moving by 3 reaches row 4. Adding 46 more reaches row 50,
    // whose id is 50.
    Customers->MoveBy(3);
    EXPECT_EQ(F("notes")->AsString(), QStringLiteral("Key account\nVisit every 5 months"));
    Customers->MoveBy(46);
    EXPECT_EQ(F("id")->AsInteger(), 50);
    EXPECT_EQ(F("logo")->AsBytes(), QByteArray::fromHex("89504e470d0a1a0a"));

    auto Orders = Query(QStringLiteral("SELECT * FROM orders ORDER BY id"));
    Orders->Open();
    EXPECT_EQ(Orders->RecordCount(), 4000);
    // The orders table adds a datetime column and a float column to the types checked for
    // customers.
    EXPECT_EQ(Orders->FieldByName(QStringLiteral("shipped"))->DataType(), ftDateTime);
    EXPECT_EQ(Orders->FieldByName(QStringLiteral("discount"))->DataType(), ftFloat);
    EXPECT_EQ(Orders->FieldByName(QStringLiteral("shipped"))->AsString(),
              QStringLiteral("2023-02-24 01:07:00"));
    // 10522900 is the amount 1052.29 scaled by 10000.
    EXPECT_EQ(Orders->FieldByName(QStringLiteral("amount"))->AsCurrency(), 10522900);
}

TEST_P(SqlDataSet, MovesBackAndForthOverBufferedRows) {
    auto ds = Query(QStringLiteral("SELECT id FROM orders ORDER BY id"));
    ds->Open();
    // The server gives its whole result on Open, while SQLite gives rows as the cursor asks for
    // them.
    EXPECT_EQ(ds->FetchedAll(), IsPostgres(GetParam())); // SQLite fetches as the cursor goes
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 1);
    // MoveBy returns how many rows it actually moved, and RecNo counts from 1, so id 11 is at row
    // 11.
    EXPECT_EQ(ds->MoveBy(10), 10);
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 11);
    const TBookmark Mark = ds->GetBookmark();
    // Last reads the remaining rows, after which every engine has fetched all 4000.
    ds->Last();
    EXPECT_TRUE(ds->FetchedAll());
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 4000);
    ds->Prior();
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 3999);
    EXPECT_EQ(ds->RecNo(), 3999);
    // The bookmark still finds id 11 after the buffer has grown to the end.
    ds->GotoBookmark(Mark);
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 11);
    ds->First();
    // Prior on the first row does not move, and it sets Bof.
    ds->Prior();
    EXPECT_TRUE(ds->Bof());
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 1);
    // Closing drops the buffer; opening reads it again.
    ds->Close();
    // A closed set refuses to move, and Open afterwards runs the query again from the start.
    EXPECT_THROW(ds->Next(), EDatabaseError);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 4000);
}

TEST_P(SqlDataSet, FilterAndParametersSelectRecords) {
    auto ds = Query(QStringLiteral("SELECT id, status FROM orders ORDER BY id"));
    // The handler sees each fetched row and accepts only open orders. RecordCount counts accepted
    // rows only, so the first row shown is id 9 and the last is id 3996.
    ds->OnFilterRecord = [](TDataSet* d, bool& Accept) {
        Accept = d->FieldByName(QStringLiteral("status"))->AsString() == u"open";
    };
    ds->SetFiltered(true);
    ds->Open();
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 9);
    EXPECT_EQ(ds->RecordCount(), 444);
    ds->Last();
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 3996);

    auto p = Query(QStringLiteral("SELECT id FROM orders WHERE customer_id = :c ORDER BY id"));
    // The :c placeholder is bound by name before Open, which picks out customer 38's eight orders.
    p->SetParam(QStringLiteral("c"), 38);
    p->Open();
    EXPECT_EQ(p->RecordCount(), 8);
    p->Last();
    EXPECT_EQ(p->Fields(0)->AsInteger(), 3501);
}

TEST_P(SqlDataSet, OpeningFailsWithTheDatabasesMessage) {
    const bool Pg = IsPostgres(GetParam());
    // The message of the database error that Step raises; "none" when it raises none.
    auto Raised = [](const std::function<void()>& Step) {
        try {
            Step();
        } catch (const EDatabaseError& e) {
            return e.Message();
        }
        return QStringLiteral("none");
    };
    // The database's message after the data set's name and the SQLite file or the server's database.
    const QString Named = QStringLiteral("Orders: %1: ")
                              .arg(Pg ? QSqlDatabase::database(FConnection, false).databaseName() : FFile);
    auto ds = Query(QStringLiteral("SELECT * FROM nosuch"));
    ds->SetName(QStringLiteral("Orders"));
    const QString Message = Raised([&] { ds->Open(); });
    // The server's message goes on with the line it stood on, in its own words.
    if (Pg)
        EXPECT_TRUE(
            Message.startsWith(Named + QStringLiteral("ERROR:  relation \"nosuch\" does not exist\n")))
            << qPrintable(Message);
    else
        EXPECT_EQ(Message.toStdString(), (Named + QStringLiteral("no such table: nosuch")).toStdString());
    // A failed Open leaves the set inactive, yet it can be given new SQL and opened again.
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->State(), dsInactive);
    EXPECT_THROW(ds->First(), EDatabaseError);
    ds->SetSQL(QStringLiteral("SELECT count(*) AS n FROM customers"));
    ds->Open();
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 500);
    // SQL can be set only while the set is closed. Text that is only blanks is refused on Open.
    EXPECT_THROW(ds->SetSQL(QString()), EDatabaseError); // not while open
    ds->Close();
    ds->SetSQL(QStringLiteral("  "));
    EXPECT_THROW(ds->Open(), EDatabaseError);

    // A row that fails as it is read, which on SQLite is when the cursor reaches it.
    ds->SetSQL(
        Pg ? QStringLiteral("SELECT id, 1 / (id - 300) AS r FROM orders ORDER BY id")
           : QStringLiteral("SELECT id, CASE WHEN id = 300 THEN abs(-9223372036854775807 - 1) END AS r "
                            "FROM orders ORDER BY id"));
    // The walk is needed because SQLite raises only when the cursor reaches row 300. The server's
    // message ends with the SQLSTATE in parentheses.
    EXPECT_EQ(Raised([&] {
                  ds->Open();
                  while (!ds->Eof())
                      ds->Next();
              }).toStdString(),
              (Named + (Pg ? QStringLiteral("ERROR:  division by zero\n(22012)")
                           : QStringLiteral("integer overflow")))
                  .toStdString());
    ds->Close();

    TSqlDataSet Unknown;
    Unknown.SetConnectionName(QStringLiteral("nosuch"));
    Unknown.SetSQL(QStringLiteral("SELECT 1"));
    // Without a name, the data set is named by its class.
    EXPECT_EQ(Raised([&] { Unknown.Open(); }),
              QStringLiteral("TSqlDataSet: Unknown database connection 'nosuch'"));
    if (!Pg) return; // an SQLite file that cannot be opened: DatesStoredAsJulianDaysAndTextValuesConvert
    // A server's database that cannot be opened is named as well.
    {
        // A connection to the private server's socket folder and port, naming a database that does
        // not exist. The local handle goes out of scope before removeDatabase below.
        QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pimnosuch"));
        Db.setHostName(TPrivatePostgres::Instance().SocketDir());
        Db.setPort(TPrivatePostgres::Instance().Port());
        Db.setUserName(QStringLiteral("postgres"));
        Db.setDatabaseName(QStringLiteral("nosuch_db"));
    }
    TSqlDataSet Away;
    Away.SetName(QStringLiteral("Orders"));
    Away.SetConnectionName(QStringLiteral("pimnosuch"));
    Away.SetSQL(QStringLiteral("SELECT 1"));
    const QString NoDatabase = Raised([&] { Away.Open(); });
    // Connection failures use the same prefix, with the server's database name in place of a file.
    EXPECT_TRUE(NoDatabase.startsWith(QStringLiteral("Orders: nosuch_db: ")) &&
                NoDatabase.contains(QStringLiteral("\"nosuch_db\" does not exist")))
        << qPrintable(NoDatabase);
    QSqlDatabase::removeDatabase(QStringLiteral("pimnosuch"));
}

TEST_P(SqlDataSet, AClosedSetReadsItsColumnsWithoutFetchingARow) {
    const bool Pg = IsPostgres(GetParam());
    // The last column fails on every row it is computed for, so only a set that fetches no row
    // can say what its columns are.
    const QString Failing = Pg ? QStringLiteral("1 / (o.id - o.id)")
                               : QStringLiteral("abs(-9223372036854775807 - 1 + o.id - o.id)");
    auto ds = Query(
        QStringLiteral(
            "SELECT o.id, o.order_date, o.shipped, o.status, o.discount, o.amount, c.id AS customer_id, "
            "c.name, c.city, %1 AS boom FROM orders o JOIN customers c ON c.id = o.customer_id "
            "ORDER BY c.name -- by customer")
            .arg(Failing));
    TStringList Names;
    // Reading the names leaves the set closed, even with a JOIN, an alias and a trailing line
    // comment in the statement.
    ds->GetFieldNames(&Names);
    EXPECT_EQ(Names.CommaText(),
              QStringLiteral("id,order_date,shipped,status,discount,amount,customer_id,name,city,boom"));
    EXPECT_FALSE(ds->Active());
    // Only the first nine columns are checked. boom's type is left out, because its value fails on
    // every row.
    const TFieldType Types[] = {ftInteger,  ftDate,    ftDateTime, ftString, ftFloat,
                                ftCurrency, ftInteger, ftString,   ftString};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ds->FieldDefs()[i].DataType(), Types[i]) << i;
    EXPECT_EQ(ds->FieldDefs()[3].Size(), 10);
    EXPECT_EQ(ds->FieldDefs()[7].Size(), 40);
    // Opening evaluates rows, so the same statement throws from Open.
    EXPECT_THROW(ds->Open(), EDatabaseError);

    // a new statement drops the old columns; a bad one raises and leaves none
    ds->SetSQL(QStringLiteral("SELECT name, city FROM customers;"));
    // Setting new SQL clears the column definitions until something reads them again. The trailing
    // semicolon is accepted.
    EXPECT_EQ(ds->FieldDefs().Count(), 0);
    ds->UpdateFieldDefs();
    EXPECT_EQ(ds->FieldDefs().Count(), 2);
    ds->SetSQL(QStringLiteral("SELECT nosuch FROM customers"));
    // A statement with an unknown column raises and leaves no definitions behind.
    EXPECT_THROW(ds->GetFieldNames(&Names), EDatabaseError);
    EXPECT_EQ(ds->FieldDefs().Count(), 0);
    ds->SetSQL(QStringLiteral("DELETE FROM customers"));
    // A statement that returns no columns is refused, and the count below shows the DELETE was not
    // run.
    EXPECT_THROW(ds->UpdateFieldDefs(), EDatabaseError);
    ds->SetSQL(QStringLiteral("SELECT count(*) AS n FROM customers"));
    ds->Open();
    EXPECT_EQ(ds->Fields(0)->AsInteger(), 500); // nothing was deleted
}

TEST_P(SqlDataSet, AClosedSetNamesTheRepeatedColumnsOfAJoinAsTheOpenSetDoes) {
    auto ds = Query(QStringLiteral("SELECT o.id, c.id, c.name FROM orders o JOIN customers c ON c.id = "
                                   "o.customer_id WHERE o.id < 3"));
    TStringList Closed, Opened;
    ds->GetFieldNames(&Closed);
    // The repeated id becomes id_1 in a closed set, and an opened set gives the same names.
    EXPECT_EQ(Closed.CommaText(), QStringLiteral("id,id_1,name"));
    ds->Open();
    ds->GetFieldNames(&Opened);
    EXPECT_EQ(Opened.CommaText(), Closed.CommaText());
}

// The name generator uses the parameter itself, so the test names end in /sqlite and /postgresql.
INSTANTIATE_TEST_SUITE_P(Engines, SqlDataSet, ::testing::Values("sqlite", "postgresql"),
                         [](const ::testing::TestParamInfo<std::string>& Info) { return Info.param; });

namespace {

// An SQLite file in Dir made by Script, closed again so that the data sets open it themselves.
QString SqliteFile(const QTemporaryDir& Dir, const QString& Name, const QString& Script) {
    const QString File = Dir.filePath(Name + QStringLiteral(".db"));
    {
        QSqlDatabase Db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        Db.setDatabaseName(File);
        // The connection is registered under Name, and removed again after the scope so that no
        // handle stays open on the file.
        if (!Db.open()) throw Exception(QStringLiteral("Cannot make %s"), {File});
        ExecuteSqlScript(Db, Script);
    }
    QSqlDatabase::removeDatabase(Name);
    return File;
}

} // namespace

TEST(SqliteDataSet, DatesStoredAsJulianDaysAndTextValuesConvert) {
    QTemporaryDir Dir;
    const QString File = SqliteFile(Dir, QStringLiteral("kinds"), QString::fromUtf8(KindsSqlite));
    TSqlDataSet ds;
    ds.SetDatabaseName(File);
    ds.SetSQL(QStringLiteral("SELECT d, dt, bo, cu FROM kinds WHERE k = 3"));
    ds.Open();
    // Row 3 stores its date and datetime as Julian day numbers, yet they read back as the same
    // texts as the ISO strings of row 1.
    EXPECT_EQ(ds.Fields(0)->AsString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(ds.Fields(1)->AsString(), QStringLiteral("2024-02-29 13:45:30"));
    // The text 'false' reads as false, and the text '7.5' as currency 75000, which is 7.5 scaled
    // by 10000.
    EXPECT_FALSE(ds.Fields(2)->AsBoolean());
    EXPECT_EQ(ds.Fields(3)->AsCurrency(), 75000);
    ds.Close();
    // A value that is no date is refused when its row is read, with the field's name.
    ds.SetSQL(QStringLiteral("SELECT d FROM kinds WHERE k = 4"));
    try {
        // The bad date is in the only row, and that row is read during Open, so Open throws
        // EConvertError and the set stays inactive.
        ds.Open();
        FAIL() << "opened";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("'not a date' is not a valid value for field 'd' of type Date"));
    }
    EXPECT_FALSE(ds.Active());
    // A file that is not there is not made: the database says so, after the data set's class, for want
    // of a name, and the path it tried.
    TSqlDataSet Missing;
    Missing.SetDatabaseName(Dir.filePath(QStringLiteral("missing.db")));
    Missing.SetSQL(QStringLiteral("SELECT 1"));
    try {
        Missing.Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TSqlDataSet: ") + Dir.filePath(QStringLiteral("missing.db")) +
                                   QStringLiteral(": unable to open database file"));
    }
    // Opening a missing file does not create it.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("missing.db"))));
}

TEST(SqliteDataSet, AFolderAFileOfSomethingElseAndASecondStatementAreToldAsWhatTheyAre) {
    QTemporaryDir Dir;
    const QString Database = SqliteFile(
        Dir, QStringLiteral("one"), QStringLiteral("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1);"));
    const QString Text = Dir.filePath(QStringLiteral("notes.db"));
    {
        QFile File(Text);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' make a file that is not a database.
        File.write(QByteArray(4096, 'x'));
    }
    const QString Folder = Dir.filePath(QStringLiteral("folder.db"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("folder.db")));
    // SQLite would read an empty file as a database without tables.
    const QString Empty = Dir.filePath(QStringLiteral("empty.db"));
    {
        QFile File(Empty);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    }
    // A data set without a name is named by its class.
    const QString Named = QStringLiteral("TSqlDataSet: ");
    const QString OneStatement = Named + QStringLiteral("A data set takes one SQL statement");
    const struct {
        QString Database;
        const char* Sql;
        // Message stays empty unless an EDatabaseError is caught, so an empty expected message
        // means the set opened.
        QString Message; // empty: it opens
    } Cases[] = {
        {Folder, "SELECT 1", Named + Folder + QStringLiteral(" is a directory")},
        {Text, "SELECT a FROM t", Named + Text + QStringLiteral(" is not an SQLite database")},
        {Empty, "SELECT a FROM t",
         Named + Empty + QStringLiteral(" is an empty file, not an SQLite database")},
        {Database, "SELECT a FROM t; SELECT a FROM t", OneStatement},
        {Database, "SELECT a FROM t;\n  DELETE FROM t;", OneStatement},
        // SQLite is handed the text's length in bytes: in characters it would read half of it,
        // and here stop inside the first statement (in UTF-8 as well).
        {Database,
         "SELECT a FROM t WHERE 'Grüße €€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€€' <> '';\nSELECT a FROM t",
         OneStatement},
        {Database, "SELECT a FROM t;  \n", QString()},
        {Database, "SELECT missing FROM t", Named + Database + QStringLiteral(": no such column: missing")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Sql);
        // Opening and reading the columns of a closed set tell the same.
        for (const bool Columns : {false, true}) {
            TSqlDataSet Set;
            Set.SetDatabaseName(C.Database);
            Set.SetSQL(QString::fromUtf8(C.Sql));
            QString Message;
            try {
                // Each case runs twice, through Open and through UpdateFieldDefs, with a new set
                // each time, and both must raise the same message.
                Columns ? Set.UpdateFieldDefs() : Set.Open();
            } catch (const EDatabaseError& E) {
                Message = E.Message();
            }
            EXPECT_EQ(Message, C.Message) << Columns;
        }
    }
}

TEST(SqliteDataSet, ColumnTypesFollowTheDeclaredNames) {
    const struct {
        const char* Declared;
        int ValueType;
        TFieldType Type;
        int Size;
    } Cases[] = {
        {"INTEGER", 0, ftInteger, 0},
        {"int", 0, ftInteger, 0},
        {"BIGINT", 0, ftLargeint, 0},
        {"UNSIGNED BIG INT", 0, ftInteger, 0},
        {"REAL", 0, ftFloat, 0},
        {"DOUBLE PRECISION", 0, ftFloat, 0},
        {"TEXT", 0, ftString, 0},
        {"varchar(40)", 0, ftString, 40},
        {"NCHAR(2)", 0, ftFixedChar, 2},
        {"VARYING CHARACTER(9)", 0, ftString, 9},
        {"BLOB", 0, ftBlob, 0},
        {"DATE", 0, ftDate, 0},
        {"DATETIME", 0, ftDateTime, 0},
        {"TIME", 0, ftTime, 0},
        {"BOOLEAN", 0, ftBoolean, 0},
        {"CURRENCY", 0, ftCurrency, 0},
        {"MONEY", 0, ftCurrency, 0},
        {"NUMERIC", 0, ftCurrency, 0},
        {"NUMERIC(10,4)", 0, ftCurrency, 0},
        {"DECIMAL(10, 5)", 0, ftFMTBcd, 0},
        {"MEMO", 0, ftMemo, 0},
        {"CLOB", 0, ftMemo, 0},
        {"GRAPHIC", 0, ftGraphic, 0},
        {"WHATEVER", 0, ftFloat, 0},
        {"", QMetaType::LongLong, ftLargeint, 0},
        {"", QMetaType::Double, ftFloat, 0},
        {"", QMetaType::QString, ftString, 0},
        {"", QMetaType::QByteArray, ftBlob, 0},
    };
    for (const auto& c : Cases) {
        // Declared names are matched with any length kept. A 0 value type means only the name
        // decides, and an empty name means the QMetaType of the values decides.
        const TSqlColumnType t = SqliteColumnType(QString::fromLatin1(c.Declared), c.ValueType);
        EXPECT_EQ(t.DataType, c.Type) << c.Declared;
        EXPECT_EQ(t.Size, c.Size) << c.Declared;
    }
}

TEST(PostgresDataSet, HoldsTheSameSampleDataAsSqlite) {
    PIM_REQUIRE_POSTGRES();
    QString Error;
    ASSERT_TRUE(TPrivatePostgres::Instance().Connect(QStringLiteral("pg"), Error)) << qPrintable(Error);
    // The server's sample tables are dropped and created again, so both engines hold the same
    // script's data.
    ExecuteSqlScript(QSqlDatabase::database(QStringLiteral("pg")),
                     QStringLiteral("DROP TABLE IF EXISTS orders; DROP TABLE IF EXISTS customers;") +
                         ReadSampleScript(QStringLiteral("postgresql")));
    QTemporaryDir Dir;
    const QString File = SqliteFile(Dir, QStringLiteral("lite"), ReadSampleScript(QStringLiteral("sqlite")));
    for (const char* Table : {"customers", "orders"}) {
        const QString Sql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QString::fromLatin1(Table));
        TSqlDataSet Pg, Lite;
        Pg.SetConnectionName(QStringLiteral("pg"));
        Pg.SetSQL(Sql);
        Lite.SetDatabaseName(File);
        Lite.SetSQL(Sql);
        Pg.Open();
        Lite.Open();
        ASSERT_EQ(Pg.FieldCount(), Lite.FieldCount());
        for (int i = 0; i < Pg.FieldCount(); ++i)
            EXPECT_EQ(Pg.Fields(i)->DataType(), Lite.Fields(i)->DataType());
        int Rows = 0;
        // The loop stops as soon as either set reaches Eof. The check after it then requires both
        // to be at Eof, so a difference in row count fails.
        for (; !Pg.Eof() && !Lite.Eof(); Pg.Next(), Lite.Next(), ++Rows) {
            for (int i = 0; i < Pg.FieldCount(); ++i) {
                // Comparing AsBytes and IsNull checks each value in its stored form as well as in
                // its null state, on both engines.
                ASSERT_EQ(Pg.Fields(i)->AsBytes(), Lite.Fields(i)->AsBytes())
                    << Table << " row " << Rows << " " << Pg.Fields(i)->FieldName().toStdString();
                ASSERT_EQ(Pg.Fields(i)->IsNull(), Lite.Fields(i)->IsNull());
            }
        }
        EXPECT_TRUE(Pg.Eof() && Lite.Eof());
        EXPECT_EQ(Rows, QString::fromLatin1(Table) == u"orders" ? 4000 : 500);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg"));
}

// A computed column has no declared type: it is typed by all of its values, so that its numbers stay
// numbers, and keep their fractions, whichever row comes first. The sample's amounts are whole in
// every hundredth order, which SQLite then keeps as integers.
TEST(SqliteDataSet, AColumnWithoutADeclaredTypeIsTypedByAllItsValuesInWhateverOrder) {
    QTemporaryDir Dir;
    const QString File =
        SqliteFile(Dir, QStringLiteral("sample"), ReadSampleScript(QStringLiteral("sqlite")));
    // A plain Qt connection computes the reference total and count, independent of the data set.
    QSqlDatabase Check = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    Check.setDatabaseName(File);
    ASSERT_TRUE(Check.open());
    // %1 is the last order id: the literal 300 for the reference query, and the :last parameter
    // for the data set.
    const QString Columns = QStringLiteral(
        "SELECT o.id,"
        " CASE WHEN o.status = 'open' OR o.id % 100 = 0 THEN o.amount END AS due,"
        " CASE WHEN o.status = 'open' THEN o.id END AS open_id,"
        " CASE WHEN o.status = 'open' THEN 'due' WHEN o.id % 100 = 0 THEN o.amount END AS note,"
        " CASE WHEN o.id = 9 THEN x'00ff' END AS mark,"
        " NULL AS nought "
        "FROM orders o WHERE o.id <= %1 ");
    double SqlSum = 0;
    int SqlCount = 0;
    {
        QSqlQuery Q(Check);
        // total() and count() skip NULLs, so they give the sum and the number of non-null due
        // values.
        ASSERT_TRUE(Q.exec(QStringLiteral("SELECT total(due), count(due) FROM (%1)").arg(Columns.arg(300))));
        ASSERT_TRUE(Q.next());
        SqlSum = Q.value(0).toDouble();
        SqlCount = Q.value(1).toInt();
    }
    EXPECT_EQ(SqlCount, 36);
    // Order 1 is shipped: its NULL comes first. Order 100's whole amount comes first in the other.
    for (const char* Order : {"ORDER BY o.id", "ORDER BY o.id % 100, o.id"}) {
        SCOPED_TRACE(Order);
        TSqlDataSet ds;
        ds.SetDatabaseName(File);
        // The values are asked with the parameters the rows are read with.
        ds.SetSQL(Columns.arg(QStringLiteral(":last")) + QString::fromLatin1(Order));
        // The parameter is bound before Open, and the column types are worked out with the same
        // parameter value as the rows.
        ds.SetParam(QStringLiteral("last"), 300);
        ds.Open();
        TField* Due = ds.FieldByName(QStringLiteral("due"));
        EXPECT_EQ(Due->DataType(), ftFloat) << qPrintable(FieldTypeName(Due->DataType()));
        // An id-only column maps to ftLargeint. Mixed text and numbers map to ftString, where the
        // number 2234 reads as "2234". A column that is NULL on every row maps to ftString.
        EXPECT_EQ(ds.FieldByName(QStringLiteral("open_id"))->DataType(), ftLargeint);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("note"))->DataType(), ftString);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("mark"))->DataType(), ftBlob);
        EXPECT_EQ(ds.FieldByName(QStringLiteral("nought"))->DataType(), ftString);
        double Sum = 0;
        int Count = 0;
        for (; !ds.Eof(); ds.Next()) {
            const int Id = ds.Fields(0)->AsInteger();
            if (!Due->IsNull()) {
                Sum += Due->AsFloat();
                ++Count;
            }
            if (Id == 9) {
                EXPECT_EQ(Due->AsFloat(), 1930.61);
                EXPECT_EQ(Due->AsString(), QStringLiteral("1930.61"));
                EXPECT_EQ(ds.FieldByName(QStringLiteral("note"))->AsString(), QStringLiteral("due"));
                EXPECT_EQ(ds.FieldByName(QStringLiteral("mark"))->AsBytes(), QByteArray("\x00\xff", 2));
            }
            if (Id == 100) {
                EXPECT_EQ(Due->AsFloat(), 2234.0);
                EXPECT_EQ(ds.FieldByName(QStringLiteral("note"))->AsString(), QStringLiteral("2234"));
            }
        }
        // The data set's non-null count and sum must match SQL's own, so no value was lost or
        // rounded.
        EXPECT_EQ(Count, SqlCount);
        EXPECT_NEAR(Sum, SqlSum, 1e-6);
    }
    Check.close();
    // The handle is emptied before removeDatabase, so the connection is no longer in use when it
    // is removed.
    Check = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

TEST(SqliteDataSet, ABadRowMetWhileWalkingEndsTheSetBeforeIt) {
    QTemporaryDir Dir;
    // Rows 1 to 300 hold valid dates, and row 301 holds the text 'soon' in its DATE column.
    const QString File = SqliteFile(
        Dir, QStringLiteral("bad"),
        QStringLiteral("CREATE TABLE t (n INTEGER, d DATE);"
                       "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 300)"
                       "INSERT INTO t SELECT n, date('2024-01-01', '+' || n || ' days') FROM s;"
                       "INSERT INTO t VALUES (301, 'soon');"));
    TSqlDataSet ds;
    ds.SetDatabaseName(File);
    ds.SetSQL(QStringLiteral("SELECT n, d FROM t ORDER BY n"));
    ds.Open(); // the first rows arrive before the bad one is reached
    // Walked starts at 1 for the row Open positions on, and it counts each row that Next reaches.
    int Walked = 1, Errors = 0;
    while (!ds.Eof()) {
        try {
            ds.Next();
            if (!ds.Eof()) ++Walked;
        } catch (const EConvertError&) {
            ++Errors;
        }
    }
    EXPECT_EQ(Errors, 1);
    EXPECT_EQ(Walked, 300);
    // The cursor stays on row 300, and the set counts only the 300 rows before the bad one.
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 300);
    EXPECT_EQ(ds.RecordCount(), 300);
}

TEST(SqliteDataSet, AStoredFormKeepsTheQueryAndTheSourceReadingItAndOpensWhereverItIsLoaded) {
    QTemporaryDir Dir;
    const QString File = SqliteFile(Dir, QStringLiteral("stored"),
                                    QStringLiteral("CREATE TABLE t (n INTEGER, s TEXT);"
                                                   "INSERT INTO t VALUES (1, 'one'), (2, 'two');"));

    TComponent Root(nullptr);
    Root.SetName(QStringLiteral("Data"));
    // The data set and both sources are created with Root as their owner. Their names become the
    // object names in the written text.
    auto* Query = new TSqlDataSet(&Root);
    Query->SetName(QStringLiteral("Numbers"));
    Query->SetDatabaseName(File);
    Query->SetSQL(QStringLiteral("SELECT n, s FROM t\nWHERE s <> 'none' ORDER BY n"));
    auto* Source = new TDataSource(&Root);
    Source->SetName(QStringLiteral("NumbersSource"));
    Source->SetDataSet(Query);
    auto* Unbound = new TDataSource(&Root); // no data set: nothing of it is written
    Unbound->SetName(QStringLiteral("Spare"));

    const QByteArray Text = WriteComponentText(&Root);
    // The newline in the SQL is written as #10 between quoted parts, and the quotes inside it are
    // doubled. DataSet is written as the data set's component name.
    const QString Expected =
        QStringLiteral("object Data: TComponent\n"
                       "  object Numbers: TSqlDataSet\n"
                       "    DatabaseName = '%1'\n"
                       "    SQL = 'SELECT n, s FROM t'#10'WHERE s <> ''none'' ORDER BY n'\n"
                       "  end\n"
                       "  object NumbersSource: TDataSource\n"
                       "    DataSet = Numbers\n"
                       "  end\n"
                       "  object Spare: TDataSource\n"
                       "  end\n"
                       "end\n")
            .arg(File);
    EXPECT_EQ(Text.toStdString(), Expected.toStdString());

    TComponent Fresh(nullptr);
    // Reading the text into a new root and writing it back gives identical text, so every property
    // round-trips.
    ReadComponentText(Text, &Fresh);
    EXPECT_EQ(WriteComponentText(&Fresh), Text);
    auto* Loaded = dynamic_cast<TSqlDataSet*>(Fresh.FindComponent(QStringLiteral("Numbers")));
    auto* LoadedSource = dynamic_cast<TDataSource*>(Fresh.FindComponent(QStringLiteral("NumbersSource")));
    ASSERT_TRUE(Loaded && LoadedSource);
    // The DataSet reference is resolved to the loaded Numbers object, not to the original one.
    EXPECT_EQ(LoadedSource->DataSet(), Loaded);
    EXPECT_TRUE(Loaded->ConnectionName().isEmpty());
    // The loaded set has no connection name and opens through the SQLite file path it was stored
    // with.
    Loaded->Open();
    EXPECT_EQ(Loaded->RecordCount(), 2);
    Loaded->Last();
    EXPECT_EQ(Loaded->Fields(1)->AsString(), QStringLiteral("two"));
}
