#include "guide.h"
#include "host/cupsprinter.h"
#include "host/formatting.h"
#include "host/forms.h"
#include "host/printers.h"
#include "host/sqldataset.h"
#include "host/streams.h"
#include "output/PimFile.h"
#include "report/PSetup.h"
#include "report/PimPage.h"
#include "report/VyrCtrl.h"
#include "report/VyrData.h"
#include "report/VyrFloat.h"
#include "report/VyrRep.h"
#include "report/VyrText.h"
#include "support/bandfixture.h"
#include "support/cupsfixture.h"
#include "support/fakeprinter.h"
#include "support/pixelprobe.h"
#include "support/runreport.h"
#include "support/sampledata.h"
#include "support/scripteddialogs.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

QString ReadSource(const QString& RelativePath) {
    QFile File(SourceFile(RelativePath));
    return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
}

// Whether Block's lines stand in Source one after the other, each behind the same indentation.
bool HoldsBlock(const QStringList& Source, const QStringList& Block) {
    for (qsizetype Start = 0; Start + Block.size() <= Source.size(); ++Start) {
        const qsizetype At = Source[Start].indexOf(Block[0]);
        if (At < 0 || !Source[Start].left(At).trimmed().isEmpty()) continue;
        const QString Indent = Source[Start].left(At);
        bool Same = true;
        for (qsizetype i = 0; Same && i < Block.size(); ++i)
            Same = Block[i].isEmpty() ? Source[Start + i].trimmed().isEmpty()
                                      : Source[Start + i] == Indent + Block[i];
        if (Same) return true;
    }
    return false;
}

// The texts a document prints, page by page, in drawing order.
std::vector<QStringList> PrintedPages(const QString& FileName) {
    auto Doc = std::make_shared<TPimPimFile>();
    Doc->LoadFromFile(FileName);
    std::vector<QStringList> Pages;
    for (int N = 1; N <= Doc->PageCount(); ++N)
        Pages.push_back(DrawnTexts(*Doc, N));
    return Pages;
}

// A number as the fixed settings print it with two decimals: thousands grouped by commas.
QString TwoDecimals(double Value) {
    QString Text = QString::number(Value, 'f', 2);
    for (qsizetype At = Text.indexOf(u'.') - 3; At > (Text.startsWith(u'-') ? 1 : 0); At -= 3)
        Text.insert(At, u',');
    return Text;
}

// What the city report prints below its page headers over the rows Sql gives: every city with its
// orders, its count and its sum, then the total of all.
QStringList ExpectedBody(const QString& Sql, const QString& CountDigits) {
    QStringList Body;
    QSqlQuery Q(QSqlDatabase::database());
    if (!Q.exec(Sql)) return {Q.lastError().text()};
    QString City;
    int Count = 0;
    double Sum = 0, Total = 0;
    auto EndCity = [&] {
        if (City.isEmpty()) return;
        Body << QStringLiteral("Orders") << QString::number(Count) + CountDigits << TwoDecimals(Sum);
    };
    while (Q.next()) {
        if (Q.value(0).toString() != City) {
            EndCity();
            City = Q.value(0).toString();
            Body << City;
            Count = 0;
            Sum = 0;
        }
        const double Amount = Q.value(4).toDouble();
        // An order not shipped prints an empty date.
        Body << Q.value(1).toString() << Q.value(2).toString().left(10) << Q.value(3).toString().left(10)
             << TwoDecimals(Amount);
        ++Count;
        Sum += Amount;
        Total += Amount;
    }
    EndCity();
    Body << QStringLiteral("All cities") << TwoDecimals(Total);
    return Body;
}

const QStringList PageHeader = {QStringLiteral("Orders by city"), QStringLiteral("Order"),
                                QStringLiteral("Date"), QStringLiteral("Shipped"), QStringLiteral("Amount")};

QString CityQuery(const QString& Where) {
    return QStringLiteral("SELECT c.city, o.id, o.order_date, o.shipped, o.amount FROM orders o "
                          "JOIN customers c ON c.id = o.customer_id %1 ORDER BY c.city, o.id")
        .arg(Where);
}

// The city report over the sample database, into a document file of its own.
struct TCityRun {
    TSampleDatabase Db;
    TFormatSettingsScope Fixed{TFormatSettings::Fixed()};
    TForm Form{nullptr};
    TCityReport City = BuildCityReport(&Form, Db.Path(QStringLiteral("sample.db")));
    QString FileName = Db.Path(QStringLiteral("city.pim"));
    QStringList Unheard;

    explicit TCityRun(const QString& Where = QString()) {
        if (!Where.isEmpty()) City.Orders->SetSQL(CityQuery(Where));
        City.Page->PageSetup()->SetDestination(destFile);
        City.Page->SetPimFileName(FileName);
    }
    QString Run() { return RunWithoutBoxes(City.Report, Unheard); }
};

// The texts of every paragraph of a rich-text file's body, tabs between its labels.
QStringList RichTextParagraphs(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) return {};
    QString Text = QString::fromLatin1(File.readAll());
    Text = Text.mid(Text.indexOf(QStringLiteral("\\pard")));
    Text.replace(QStringLiteral("\\tab "), QStringLiteral("\t"));
    static const QRegularExpression Word(QStringLiteral("\\\\[a-z]+-?[0-9]* ?|[{}]"));
    QStringList Paragraphs;
    for (const QString& Part : Text.split(QStringLiteral("\\par ")))
        Paragraphs << QString(Part).remove(Word).trimmed();
    return Paragraphs;
}

// Every row of a query of the default connection, each as its values.
std::vector<QVariantList> Rows(const QString& Sql) {
    std::vector<QVariantList> Result;
    QSqlQuery Q(QSqlDatabase::database());
    if (!Q.exec(Sql)) {
        ADD_FAILURE() << qPrintable(Q.lastError().text());
        return Result;
    }
    while (Q.next()) {
        QVariantList Row;
        for (int i = 0; i < Q.record().count(); ++i)
            Row << Q.value(i);
        Result.push_back(Row);
    }
    return Result;
}

// The texts of every page, one page after the other.
QStringList Bodies(const std::vector<QStringList>& Pages) {
    QStringList Body;
    for (const QStringList& Texts : Pages)
        Body << Texts;
    return Body;
}

// What pdfinfo tells of a PDF file; empty when the tool is missing.
QString PdfInfo(const QString& FileName) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()) return QString();
    QProcess Info;
    Info.start(QStringLiteral("pdfinfo"), {FileName});
    Info.waitForFinished(30000);
    return QString::fromUtf8(Info.readAllStandardOutput());
}

// The value after "Name:" in pdfinfo's text.
QString PdfField(const QString& Info, const QString& Name) {
    const QRegularExpression Line(QStringLiteral("(?m)^%1:\\s*(.*)$").arg(Name));
    return Line.match(Info).captured(1).trimmed();
}

// The machine's printers (its CUPS queues and "PDF file") for the life of the object, and again
// afterwards, so that no later test prints where this one chose.
struct TMachinePrinters {
    TMachinePrinters() { Printer().Refresh(); }
    ~TMachinePrinters() { Printer().Refresh(); }
};

// Adds "Page N of M" at the foot of every page of Page, in two passes.
void AddPageCount(TForm* Form, TVyrGrouppage* Page) {
    Page->SetTwoPass(true);
    auto* Text = new TVyrExprVar(Form);
    Text->SetParent(Page);
    Text->SetDataType(dtypeString);
    Text->SetUpdateLevel(Page->PageFoot()->UpdateLevel());
    Text->OnGetData = [Page](TVyrVar* Var) {
        Var->SetAsString(QStringLiteral("Page %1 of %2").arg(Page->PageNumber()).arg(Page->PageCount()));
    };
    auto* Label = new TVyrvarlabel(Form);
    Label->SetParent(Page->PageFoot());
    Label->SetBounds(0, 0, 300, 18);
    Label->SetVariable(Text);
}

const QString CustomerOrdersSql =
    QStringLiteral("SELECT c.city, o.id, o.order_date, o.shipped, o.amount, c.name FROM orders o "
                   "JOIN customers c ON c.id = o.customer_id WHERE c.city IN ('Cork', 'Graz') ORDER BY "
                   "c.city, c.name, o.id");

// What the city report with customers nested prints over CustomerOrdersSql, a page header and the
// repeated city header left out: each city, each of its customers with their orders, the city's count
// and sum, the sum of all.
QStringList ExpectedCustomersByCity(QStringList& Cities, QStringList& Names) {
    QStringList Body;
    QString City, Name;
    int Count = 0;
    double Sum = 0, Total = 0;
    auto EndCity = [&] {
        if (!City.isEmpty()) Body << QStringLiteral("Orders") << QString::number(Count) << TwoDecimals(Sum);
    };
    for (const QVariantList& Row : Rows(CustomerOrdersSql)) {
        if (Row[0].toString() != City) {
            EndCity();
            City = Row[0].toString();
            Cities << City;
            Body << City;
            Count = 0;
            Sum = 0;
        }
        if (Row[5].toString() != Name) {
            Name = Row[5].toString();
            Names << Name;
            Body << Name;
        }
        Body << Row[1].toString() << Row[2].toString().left(10) << Row[3].toString().left(10)
             << TwoDecimals(Row[4].toDouble());
        ++Count;
        Sum += Row[4].toDouble();
        Total += Row[4].toDouble();
    }
    EndCity();
    Body << QStringLiteral("All cities") << TwoDecimals(Total);
    return Body;
}

// How many customer names stand on a page with fewer than two orders (8 texts) below them there.
int StrandedNames(const std::vector<QStringList>& Pages, const QStringList& Names) {
    int Stranded = 0;
    for (const QStringList& Texts : Pages)
        for (qsizetype i = 0; i < Texts.size(); ++i)
            if (Names.contains(Texts[i]) && i + 8 >= Texts.size()) ++Stranded;
    return Stranded;
}

// A value written as the README's pattern table writes it: "text", true or false, a date with an
// optional time, or a number.
std::unique_ptr<TVyrData> TableValue(const QString& Text) {
    static const QRegularExpression Date(
        QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d)(?: (\\d\\d):(\\d\\d):(\\d\\d))?$"));
    if (Text.startsWith(u'"') && Text.endsWith(u'"')) {
        auto V = std::make_unique<TVyrString>();
        V->SetAsString(Text.mid(1, Text.size() - 2));
        return V;
    }
    if (Text == QStringLiteral("true") || Text == QStringLiteral("false")) {
        auto V = std::make_unique<TVyrBoolean>();
        V->SetAsBoolean(Text == QStringLiteral("true"));
        return V;
    }
    if (const auto M = Date.match(Text); M.hasMatch()) {
        auto V = std::make_unique<TVyrDateTime>();
        V->SetAsDateTime(EncodeDate(M.captured(1).toInt(), M.captured(2).toInt(), M.captured(3).toInt()) +
                         (M.captured(4).isEmpty() ? 0.0
                                                  : EncodeTime(M.captured(4).toInt(), M.captured(5).toInt(),
                                                               M.captured(6).toInt(), 0)));
        return V;
    }
    bool Ok = false;
    const double Number = Text.toDouble(&Ok);
    EXPECT_TRUE(Ok) << qPrintable(Text);
    auto V = std::make_unique<TVyrFloat>();
    V->SetAsFloat(Number);
    return V;
}

// What a variable label prints of Value with Pattern.
QString Formatted(const QString& Value, const QString& Pattern) {
    TVyrFormat Format;
    Format.SetDisplayFormat(Pattern);
    return Format.FormatAsString(TableValue(Value).get());
}

} // namespace

TEST(Guide, EveryCodeBlockOfTheReadmeStandsWordForWordInTheSourcesTheTestsRun) {
    const QString Readme = ReadSource(QStringLiteral("README.md"));
    const QStringList Sources = ReadSource(QStringLiteral("examples/guide.cpp")).split(u'\n') +
                                ReadSource(QStringLiteral("examples/first/first.cpp")).split(u'\n');
    static const QRegularExpression Fenced(QStringLiteral("```cpp\n(.*?)```"),
                                           QRegularExpression::DotMatchesEverythingOption);
    int Blocks = 0;
    for (auto M = Fenced.globalMatch(Readme); M.hasNext(); ++Blocks) {
        QStringList Block = M.next().captured(1).split(u'\n');
        Block.removeLast(); // the fence's own line
        EXPECT_TRUE(HoldsBlock(Sources, Block)) << "not in the sources:\n" << qPrintable(Block.join(u'\n'));
    }
    EXPECT_GE(Blocks, 18);

    // The block of the server connection is run as well; it connects only when the data set opens.
    TForm Form(nullptr);
    auto* Customers = new TSqlDataSet(&Form);
    UseServer(Customers, QStringLiteral("secret"));
    EXPECT_EQ(Customers->ConnectionName(), QStringLiteral("sales"));
    EXPECT_EQ(QSqlDatabase::database(QStringLiteral("sales"), false).hostName(),
              QStringLiteral("db.example.com"));
    QSqlDatabase::removeDatabase(QStringLiteral("sales"));
}

TEST(Guide, GroupsCountAndSumEveryCitysOrdersAsTheDatabaseHasThem) {
    TCityRun Run;
    ASSERT_EQ(Run.Run(), QString());
    EXPECT_TRUE(Run.Unheard.isEmpty()) << qPrintable(Run.Unheard.join(u'\n'));
    const std::vector<QStringList> Pages = PrintedPages(Run.FileName);
    // 4000 orders of 18 pixels, 12 cities with a header and a footer of 20, under a page header of 48
    // in a body of 1017.
    EXPECT_EQ(Pages.size(), 78u);
    QStringList Body;
    for (const QStringList& Texts : Pages) {
        ASSERT_EQ(Texts.mid(0, 5), PageHeader);
        Body << Texts.mid(5);
    }
    const QStringList Expected = ExpectedBody(CityQuery(QString()), QString());
    EXPECT_EQ(Body, Expected);
    // Bologna's 336 orders, 38 of them not shipped, which print an empty date rather than a date of zero.
    const qsizetype Bologna = Body.indexOf(QStringLiteral("Bologna"));
    ASSERT_GE(Bologna, 0);
    const qsizetype Footer = Body.indexOf(QStringLiteral("Orders"), Bologna);
    ASSERT_GE(Footer, 0);
    EXPECT_EQ(Body.mid(Footer, 3),
              QStringList({QStringLiteral("Orders"), QStringLiteral("336"), QStringLiteral("447,670.24")}));
    EXPECT_EQ(Body.mid(Bologna, Footer - Bologna).count(QString()), 38);
    EXPECT_FALSE(Body.contains(QStringLiteral("1899-12-30")));
    EXPECT_EQ(Body.mid(Body.size() - 2),
              QStringList({QStringLiteral("All cities"), QStringLiteral("5,029,580.00")}));

    // Without a whole-number format a count prints as totals do, with two decimals.
    Run.City.Count->DataFormat()->SetDigits(2);
    Run.City.Orders->SetSQL(CityQuery(QStringLiteral("WHERE c.city = 'Bologna'")));
    ASSERT_EQ(Run.Run(), QString());
    QStringList Bolognas;
    for (const QStringList& Texts : PrintedPages(Run.FileName))
        Bolognas << Texts.mid(5);
    EXPECT_EQ(Bolognas,
              ExpectedBody(CityQuery(QStringLiteral("WHERE c.city = 'Bologna'")), QStringLiteral(".00")));
    EXPECT_TRUE(Bolognas.contains(QStringLiteral("336.00")));
}

TEST(Guide, RichTextCaptionsShareTheTitlesLineUnlessGivenARowOfTheirOwn) {
    TCityRun Run(QStringLiteral("WHERE o.id <= 3"));
    const QString Rtf = Run.Db.Path(QStringLiteral("city.rtf"));
    Run.City.Page->SetOutputType(otRichText);
    Run.City.Page->SetRtfFile(Rtf);
    ASSERT_EQ(Run.Run(), QString());
    QStringList Paragraphs = RichTextParagraphs(Rtf);
    ASSERT_GE(Paragraphs.size(), 2);
    EXPECT_EQ(Paragraphs.mid(0, 2), QStringList({QStringLiteral("Orders by city"),
                                                 QStringLiteral("Order\tDate\tShipped\tAmount")}));

    for (TVyrLabel* Label : *Run.City.Page->PageHead()->Labels())
        Label->SetRow(0);
    ASSERT_EQ(Run.Run(), QString());
    Paragraphs = RichTextParagraphs(Rtf);
    ASSERT_GE(Paragraphs.size(), 1);
    EXPECT_EQ(Paragraphs[0], QStringLiteral("Orders by city\tOrder\tDate\tShipped\tAmount"));
}

TEST(Guide, PrintsAStoredDocumentOnThePrinterChosenByNameAndRaisesThePrintersErrors) {
    std::vector<std::unique_ptr<TFakePrinter>> List;
    List.push_back(TFakePrinter::Office(QStringLiteral("Office Laser")));
    List.push_back(TFakePrinter::Office(QStringLiteral("Front Desk")));
    TFakePrinterList Printers(std::move(List), 1);
    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    ASSERT_EQ(Run.Run(), QString());
    const int Pages = int(PrintedPages(Run.FileName).size());
    ASSERT_EQ(Pages, 7);

    SelectPrinter(QStringLiteral("Office Laser"));
    // A name the list does not hold is refused, rather than taken for the default printer.
    try {
        SelectPrinter(QStringLiteral("Office Lazer"));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Printer \"Office Lazer\" not found"));
    }
    PrintDocument(Run.FileName);
    ASSERT_EQ(Printers[0]->Jobs.size(), 1u);
    EXPECT_EQ(Printers[0]->Jobs[0].Pages.size(), size_t(Pages));
    EXPECT_TRUE(Printers[0]->Jobs[0].Ended);
    EXPECT_TRUE(Printers[1]->Jobs.empty());

    // The printer's errors reach the caller, whether a page fails or the finished job.
    for (TFakePrinter::TFailPoint Point : {TFakePrinter::fpNewPage, TFakePrinter::fpEndDoc}) {
        Printers[0]->FailAt = Point;
        try {
            PrintDocument(Run.FileName);
            ADD_FAILURE() << "no exception at " << int(Point);
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("The fake printer failed"));
        }
    }
}

TEST(Guide, ARunTellsItsErrorOnceToItsCallerAndShowsNoWindowOrMessageBox) {
    TScriptedDialogs Dialogs; // a message box or a modal form fails the test
    TFakePrinterList Printers(OfficePrinter());
    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    QStringList Windows;
    Run.City.Page->Detail()->OnBeforePrint = [&Windows](TVyrBand*) {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->isVisible()) Windows << QString::fromLatin1(W->metaObject()->className());
    };

    // A label's event has no caller to hear it: the application's handler does, and printing goes on.
    Run.City.Sum->OnBeforePrint = [](TVyrLabel*) { throw Exception(QStringLiteral("No sum today")); };
    EXPECT_EQ(Run.Run(), QString());
    EXPECT_EQ(Run.Unheard, QStringList({QStringLiteral("No sum today")}));
    EXPECT_EQ(PrintedPages(Run.FileName).size(), 7u);
    Run.City.Sum->OnBeforePrint = nullptr;
    Run.Unheard.clear();

    // A query that fails ends the run: its caller hears it, the handler does not, and the file the
    // run writes, a document or a rich-text file, stays as the run before left it.
    Run.City.Orders->SetSQL(QStringLiteral("SELECT * FROM nosuch"));
    const QString Rtf = Run.Db.Path(QStringLiteral("city.rtf"));
    Run.City.Page->SetRtfFile(Rtf);
    for (const QString& File : {Run.FileName, Rtf}) {
        Run.City.Page->SetOutputType(File == Rtf ? otRichText : otNormal);
        WriteWholeFile(File, "earlier");
        EXPECT_TRUE(Run.Run().contains(QStringLiteral("no such table: nosuch"))) << qPrintable(File);
        EXPECT_TRUE(Run.Unheard.isEmpty()) << qPrintable(Run.Unheard.join(u'\n'));
        QFile Written(File);
        EXPECT_TRUE(Written.open(QIODevice::ReadOnly));
        EXPECT_EQ(Written.readAll(), QByteArray("earlier")) << qPrintable(File);
    }
    Run.City.Page->SetOutputType(otNormal);

    // So does a printer that fails.
    Run.Unheard.clear();
    Run.City.Orders->SetSQL(CityQuery(QStringLiteral("WHERE c.city = 'Cork'")));
    Run.City.Page->PageSetup()->SetDestination(destPrinter);
    Printers[0]->FailAt = TFakePrinter::fpEndDoc;
    EXPECT_EQ(Run.Run(), QStringLiteral("The fake printer failed"));
    EXPECT_TRUE(Run.Unheard.isEmpty()) << qPrintable(Run.Unheard.join(u'\n'));
    ASSERT_EQ(Printers[0]->Jobs.size(), 1u);

    Windows.removeDuplicates();
    EXPECT_TRUE(Windows.isEmpty()) << qPrintable(Windows.join(u' '));
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST(Guide, MasterAndDetailPrintEachCustomersOrdersAndTheirSumFromAQueryRunOnceACustomer) {
    TSampleDatabase Db;
    TFormatSettingsScope Fixed{TFormatSettings::Fixed()};
    TForm Form(nullptr);
    TCustomerOrders R = BuildCustomerOrders(&Form, Db.Path(QStringLiteral("sample.db")));
    // A data head band above each customer's orders.
    auto* OrderHead = new TVyrDataHeadBand(&Form);
    OrderHead->SetParent(R.Page);
    OrderHead->SetBand(R.OrderBand);
    OrderHead->SetHeight(18);
    auto* Caption = new TVyrTextLabel(&Form);
    Caption->SetParent(OrderHead);
    Caption->SetBounds(20, 0, 200, 18);
    Caption->SetCaption(QStringLiteral("Large orders"));
    const QString FileName = Db.Path(QStringLiteral("orders.pim"));
    R.Page->PageSetup()->SetDestination(destFile);
    R.Page->SetPimFileName(FileName);
    QStringList Unheard;
    ASSERT_EQ(RunWithoutBoxes(R.Report, Unheard), QString());
    EXPECT_TRUE(Unheard.isEmpty()) << qPrintable(Unheard.join(u'\n'));

    // Each customer, then its large orders under the head band with their count and sum as the
    // database has them; a customer without one prints its name alone, with neither head nor foot.
    QStringList Expected, Names;
    QStringList FirstOrders; // the first customer's orders and foot
    int Alone = 0;
    for (const QVariantList& C :
         Rows(QStringLiteral("SELECT id, name FROM customers WHERE city = 'Cork' ORDER BY name, id"))) {
        Expected << C[1].toString();
        Names << C[1].toString();
        QStringList Orders;
        for (const QVariantList& O :
             Rows(QStringLiteral("SELECT id, order_date, amount FROM orders "
                                 "WHERE customer_id = %1 AND amount >= 2000 ORDER BY id")
                      .arg(C[0].toInt())))
            Orders << O[0].toString() << O[1].toString() << TwoDecimals(O[2].toDouble());
        const QVariantList Foot = Rows(QStringLiteral("SELECT COUNT(*), SUM(amount) FROM orders "
                                                      "WHERE customer_id = %1 AND amount >= 2000")
                                           .arg(C[0].toInt()))[0];
        if (Foot[0].toInt() > 0)
            Orders = QStringList(QStringLiteral("Large orders")) + Orders +
                     QStringList({Foot[0].toString(), TwoDecimals(Foot[1].toDouble())});
        else
            ++Alone;
        if (FirstOrders.isEmpty()) FirstOrders = Orders;
        Expected << Orders;
    }
    EXPECT_EQ(Bodies(PrintedPages(FileName)), Expected);
    EXPECT_EQ(Names.size(), 41);
    EXPECT_EQ(Alone, 4);

    // Without a level of its own the foot band shows no totals, only the total variable's name.
    TVyrBand* OrderFoot = nullptr;
    for (TVyrBand* Band : *R.Page->Bands())
        if (dynamic_cast<TVyrDataFootBand*>(Band)) OrderFoot = Band;
    ASSERT_NE(OrderFoot, nullptr);
    TVyrLevel* FootLevel = OrderFoot->UpdateLevel();
    OrderFoot->SetUpdateLevel(nullptr);
    R.Sum->TotalVariable()->SetName(QStringLiteral("Amounts"));
    ASSERT_EQ(RunWithoutBoxes(R.Report, Unheard), QString());
    const QStringList Nameless = Bodies(PrintedPages(FileName));
    EXPECT_EQ(Nameless.mid(8, 2), QStringList({QStringLiteral("Amounts"), QStringLiteral("Amounts")}));
    EXPECT_FALSE(Nameless.contains(QStringLiteral("4,394.04")));
    OrderFoot->SetUpdateLevel(FootLevel);

    // Left open, the query keeps the rows of the first customer it was opened for.
    R.OrderBand->SetCloseDataSet(false);
    ASSERT_EQ(RunWithoutBoxes(R.Report, Unheard), QString());
    QStringList Stale;
    for (const QString& Name : Names)
        Stale << Name << FirstOrders;
    EXPECT_EQ(Bodies(PrintedPages(FileName)), Stale);
}

TEST(Guide, CustomersNestInCitiesThatEachBeginAPageHeadedByTheCityWhereverItGoesOn) {
    TCityRun Run;
    TVyrGroup* CustomerGroup = NestCustomers(&Run.Form, Run.City);
    Run.City.Orders->SetSQL(CustomerOrdersSql);
    ASSERT_EQ(Run.Run(), QString());
    QStringList Cities, Names;
    const QStringList Expected = ExpectedCustomersByCity(Cities, Names);
    ASSERT_EQ(Cities, QStringList({QStringLiteral("Cork"), QStringLiteral("Graz")}));
    std::vector<QStringList> Pages = PrintedPages(Run.FileName);
    QStringList Body;
    QString City;
    int CityStarts = 0;
    for (const QStringList& Texts : Pages) {
        ASSERT_EQ(Texts.mid(0, 5), PageHeader);
        QStringList Page = Texts.mid(5);
        ASSERT_FALSE(Page.isEmpty());
        // Every page begins with its city's name, and holds no other city.
        EXPECT_TRUE(Cities.contains(Page[0])) << qPrintable(Page[0]);
        for (const QString& Other : Cities) {
            if (Other != Page[0]) {
                EXPECT_FALSE(Page.contains(Other)) << qPrintable(Page.join(u' '));
            }
        }
        if (Page[0] == City)
            Page.removeFirst(); // the header repeated on a page the city goes on to
        else
            ++CityStarts;
        City = Texts[5];
        Body << Page;
    }
    EXPECT_EQ(CityStarts, 2);
    EXPECT_GE(Pages.size(), 16u);
    EXPECT_EQ(Body, Expected);
    EXPECT_EQ(StrandedNames(Pages, Names), 0);
    // Both groups were made with Level 0; the run numbers them in the order they were made.
    EXPECT_EQ(Run.City.CityGroup->Level(), 0);
    EXPECT_EQ(CustomerGroup->Level(), 1);

    // Without the reserved space some names stand at a page's foot with less than two orders.
    CustomerGroup->Header()->ReserveSpace()->SetBand(nullptr);
    ASSERT_EQ(Run.Run(), QString());
    EXPECT_GT(StrandedNames(PrintedPages(Run.FileName), Names), 0);
    CustomerGroup->Header()->ReserveSpace()->SetBand(Run.City.Page->Detail());

    // With the levels the other way round the customer is the outer group. A city then breaks only
    // where its customer does too, so the city header's NewPage is never its own and Cork and Graz
    // share a page.
    Run.City.CityGroup->SetLevel(1);
    CustomerGroup->SetLevel(0);
    ASSERT_EQ(Run.Run(), QString());
    Pages = PrintedPages(Run.FileName);
    ASSERT_GE(Pages[0].size(), 7);
    EXPECT_EQ(Pages[0].mid(5, 2), QStringList({Names[0], QStringLiteral("Cork")}));
    EXPECT_TRUE(std::any_of(Pages.begin(), Pages.end(), [](const QStringList& Texts) {
        return Texts.contains(QStringLiteral("Cork")) && Texts.contains(QStringLiteral("Graz"));
    }));
}

TEST(Guide, CountMinimumAndAverageTakeNullsAsZeroUnlessNullsAreIgnored) {
    TSampleDatabase Db;
    TFormatSettingsScope Fixed{TFormatSettings::Fixed()};
    TForm Form(nullptr);
    TLargeOrders R = BuildLargeOrders(&Form, Db.Path(QStringLiteral("sample.db")));
    const QString FileName = Db.Path(QStringLiteral("large.pim"));
    R.Page->PageSetup()->SetDestination(destFile);
    R.Page->SetPimFileName(FileName);
    const QString Join = QStringLiteral("FROM customers c LEFT JOIN orders o ON o.customer_id = c.id "
                                        "AND o.amount >= 2000 WHERE c.city = 'Cork'");
    for (bool Ignore : {true, false}) {
        R.Large->SetIgnoreNulls(Ignore);
        QStringList Unheard;
        ASSERT_EQ(RunWithoutBoxes(R.Report, Unheard), QString());
        const QString Sql =
            Ignore ? QStringLiteral("SELECT COUNT(o.amount), MIN(o.amount), AVG(o.amount), SUM(o.amount) ")
                   : QStringLiteral("SELECT COUNT(*), MIN(COALESCE(o.amount, 0)), "
                                    "AVG(COALESCE(o.amount, 0)), SUM(o.amount) ");
        const QVariantList Totals = Rows(Sql + Join)[0];
        QStringList Expected;
        for (const QVariant& V : Totals)
            Expected << TwoDecimals(V.toDouble());
        const QStringList Body = Bodies(PrintedPages(FileName));
        EXPECT_EQ(Body.mid(Body.size() - 4), Expected) << "IgnoreNulls " << Ignore;
    }
    // The four customers without a large order are what tells the two apart.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) - COUNT(o.amount) ") + Join)[0][0].toInt(), 4);
}

TEST(Guide, AVisibleReportHeaderIsPageOneOnItsOwn) {
    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    AddPageCount(&Run.Form, Run.City.Page);
    ASSERT_EQ(Run.Run(), QString());
    std::vector<QStringList> Pages = PrintedPages(Run.FileName);
    ASSERT_EQ(Pages.size(), 7u);
    EXPECT_EQ(Pages[0].mid(0, 5), PageHeader);
    EXPECT_EQ(Pages[0].last(), QStringLiteral("Page 1 of 7"));

    AddTitlePage(&Run.Form, Run.City.Page);
    ASSERT_EQ(Run.Run(), QString());
    Pages = PrintedPages(Run.FileName);
    ASSERT_EQ(Pages.size(), 8u);
    // The title alone: no page header and no page footer on its page.
    EXPECT_EQ(Pages[0], QStringList({QStringLiteral("Orders of 2023 and 2024")}));
    QStringList Body;
    for (size_t i = 1; i < Pages.size(); ++i) {
        ASSERT_EQ(Pages[i].mid(0, 5), PageHeader);
        EXPECT_EQ(Pages[i].last(), QStringLiteral("Page %1 of 8").arg(i + 1));
        Body << Pages[i].mid(5, Pages[i].size() - 6);
    }
    EXPECT_EQ(Body, ExpectedBody(CityQuery(QStringLiteral("WHERE c.city = 'Cork'")), QString()));
}

TEST(Guide, ARunWithoutRowsPrintsEmptyGroupsUnlessToldToQuitAndThenMakesNothing) {
    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    ASSERT_EQ(Run.Run(), QString());
    QFile Earlier(Run.FileName);
    ASSERT_TRUE(Earlier.open(QIODevice::ReadOnly));
    const QByteArray Cork = Earlier.readAll();
    Earlier.close();

    // No rows: one page with the headers and footers, an empty group among them.
    Run.City.Orders->SetSQL(CityQuery(QStringLiteral("WHERE c.city = 'Atlantis'")));
    ASSERT_EQ(Run.Run(), QString());
    EXPECT_EQ(Bodies(PrintedPages(Run.FileName)),
              PageHeader + QStringList({QString(), QStringLiteral("Orders"), QStringLiteral("0"),
                                        QStringLiteral("0.00"), QStringLiteral("All cities"),
                                        QStringLiteral("0.00")}));

    // Told to quit, the run makes nothing and raises what OnNoData raises; the file stays.
    WriteWholeFile(Run.FileName, Cork);
    RefuseEmptyRuns(Run.City.Page);
    EXPECT_EQ(Run.Run(), QStringLiteral("There are no orders to print"));
    EXPECT_TRUE(Run.Unheard.isEmpty()) << qPrintable(Run.Unheard.join(u'\n'));
    ASSERT_TRUE(Earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(Earlier.readAll(), Cork);
    Earlier.close();
    // The handler's error ends a run without rows whether NoDataQuit is set or not.
    Run.City.Page->SetNoDataQuit(false);
    EXPECT_EQ(Run.Run(), QStringLiteral("There are no orders to print"));
    ASSERT_TRUE(Earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(Earlier.readAll(), Cork);
    Earlier.close();
    Run.City.Page->SetNoDataQuit(true);
    // Without the handler the run returns as if it had made its pages.
    Run.City.Page->OnNoData = nullptr;
    EXPECT_EQ(Run.Run(), QString());
    ASSERT_TRUE(Earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(Earlier.readAll(), Cork);
}

TEST(Guide, APrintedReportIsAPdfWithItsTitleAndAPageIsAPicture) {
    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    ASSERT_EQ(Run.Run(), QString());
    // Page 1 is full, page 7 holds Cork's last rows: the ink begins at the margins, 20 mm from the
    // left and 15 mm from the top, and on page 7 stops well above the paper's foot.
    for (int Number : {1, 7}) {
        const QImage Picture = PagePicture(Run.FileName, Number);
        EXPECT_EQ(Picture.size(), QSize(794, 1123)); // A4 at 96 pixels per inch
        const QRect Ink = InkBounds(Picture);
        EXPECT_NEAR(Ink.left(), 76, 3) << Number;
        EXPECT_NEAR(Ink.top(), 60, 6) << Number;
        if (Number == 1) {
            EXPECT_GT(Ink.bottom(), 1000);
        } else {
            EXPECT_LT(Ink.bottom(), 700);
        }
    }

    TMachinePrinters Printers;
    const QString Pdf = Run.Db.Path(QStringLiteral("cork.pdf"));
    PrintToPdf(Run.City.Page, Pdf);
    ASSERT_EQ(Run.Run(), QString());
    const QString Info = PdfInfo(Pdf);
    if (Info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed (Debian package poppler-utils)";
    EXPECT_EQ(PdfField(Info, QStringLiteral("Title")), QStringLiteral("Orders by city"));
    EXPECT_EQ(PdfField(Info, QStringLiteral("Pages")), QStringLiteral("7"));
    // The document of a run has the same title.
    Run.City.Page->PageSetup()->SetDestination(destFile);
    ASSERT_EQ(Run.Run(), QString());
    auto Doc = std::make_shared<TPimPimFile>();
    Doc->LoadFromFile(Run.FileName);
    EXPECT_EQ(Doc->Description(), QStringLiteral("Orders by city"));
    Run.City.Page->PageSetup()->SetDestination(destPrinter);
    // Without a description the title says so.
    Run.City.Page->SetDescription(QString());
    ASSERT_EQ(Run.Run(), QString());
    EXPECT_EQ(PdfField(PdfInfo(Pdf), QStringLiteral("Title")), QStringLiteral("Untitled Report"));
}

TEST(Guide, ARichTextFileHasTheReportsPageHeaderOnceAtItsTopAndThePageFooterOnceAtItsEnd) {
    TCityRun Run(QStringLiteral("WHERE c.city IN ('Cork', 'Graz') AND o.id < 100"));
    const QString Rtf = Run.Db.Path(QStringLiteral("city.rtf"));
    Run.City.Page->SetOutputType(otRichText);
    Run.City.Page->SetRtfFile(Rtf);
    AddTitlePage(&Run.Form, Run.City.Page);
    auto* Foot = new TVyrTextLabel(&Run.Form);
    Foot->SetParent(Run.City.Page->PageFoot());
    Foot->SetCaption(QStringLiteral("Printed by the guide"));
    Run.City.CityGroup->Header()->SetNewPage(true);
    ASSERT_EQ(Run.Run(), QString());

    QStringList Expected = {QStringLiteral("Orders of 2023 and 2024"), QStringLiteral("Orders by city"),
                            QStringLiteral("Order\tDate\tShipped\tAmount")};
    // The body as the city test expects it, a label a tab apart from the next of its band.
    const QStringList Body =
        ExpectedBody(CityQuery(QStringLiteral("WHERE c.city IN ('Cork', 'Graz') AND o.id < 100")), QString());
    for (qsizetype i = 0; i < Body.size();) {
        if (Body[i] == QStringLiteral("Cork") || Body[i] == QStringLiteral("Graz")) {
            Expected << Body[i++];
        } else if (Body[i] == QStringLiteral("Orders")) {
            Expected << Body.mid(i, 3).join(u'\t');
            i += 3;
        } else if (Body[i] == QStringLiteral("All cities")) {
            Expected << Body.mid(i, 2).join(u'\t');
            i += 2;
        } else {
            Expected << Body.mid(i, 4).join(u'\t');
            i += 4;
        }
    }
    Expected << QStringLiteral("Printed by the guide") << QString();
    EXPECT_EQ(RichTextParagraphs(Rtf), Expected);
    // Graz's header begins a page of the word processor's, without the page header.
    QFile File(Rtf);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    EXPECT_EQ(Text.count("\\page"), 1);
    EXPECT_LT(Text.indexOf("\\page"), Text.indexOf("Graz"));
    EXPECT_GT(Text.indexOf("\\page"), Text.indexOf("Orders\\tab")); // after Cork's footer
}

TEST(Guide, AReportPrintsOnTheCupsQueueNamedAndTheJobCarriesItsTitle) {
    TCupsServer* Server = TCupsServer::Instance();
    if (!Server) GTEST_SKIP() << "no private CUPS server: " << TCupsServer::SkipReason().toStdString();
    // The machine's printers again once the server has stopped.
    struct TShutdown {
        ~TShutdown() {
            TCupsServer::Shutdown();
            Printer().Refresh();
        }
    } Shutdown;
    const QString Ppd = FindPpd(QStringLiteral("Generic-PDF_Printer-PDF.ppd"));
    if (Ppd.isEmpty()) GTEST_SKIP() << "the PPD files of cups-filters are not installed";
    Server->AddQueue(QStringLiteral("Office"), Ppd);
    Server->AddQueue(QStringLiteral("FrontDesk"), Ppd);
    Server->SetDefault(QStringLiteral("Office"));
    Printer().Refresh(); // the server's queues and "PDF file"

    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    Run.City.Page->SetDescription(QStringLiteral("Orders of Cork"));
    Run.City.Page->PageSetup()->SetDestination(destPrinter);
    SelectPrinter(QStringLiteral("FrontDesk"));
    ASSERT_EQ(Run.Run(), QString());
    auto* Queue = dynamic_cast<TCupsPrinter*>(Printer().Backend());
    ASSERT_NE(Queue, nullptr);
    EXPECT_EQ(Queue->Name(), QStringLiteral("FrontDesk"));
    ASSERT_GT(Queue->LastJobId(), 0);
    EXPECT_EQ(Server->JobAttributes(Queue->LastJobId()).value(QStringLiteral("job-name")),
              QStringLiteral("Orders of Cork"));
    const QString Info = PdfInfo(Server->JobDocument(Queue->LastJobId()));
    if (Info.isEmpty()) GTEST_SKIP() << "pdfinfo is not installed (Debian package poppler-utils)";
    EXPECT_EQ(PdfField(Info, QStringLiteral("Pages")), QStringLiteral("7"));
    EXPECT_EQ(PdfField(Info, QStringLiteral("Title")), QStringLiteral("Orders of Cork"));
}

TEST(Guide, EveryPatternOfTheReadmesTablePrintsWhatTheTableSays) {
    TFormatSettingsScope Fixed{TFormatSettings::Fixed()};
    const QString Readme = ReadSource(QStringLiteral("README.md"));
    const QString Section = Readme.mid(Readme.indexOf(QStringLiteral("\n## Patterns\n")));
    static const QRegularExpression Row(
        QStringLiteral("(?m)^\\| ([^|`]+) \\| `([^`]+)` \\| (`[^`]*`|\\*nothing\\*) \\|$"));
    int Checked = 0;
    for (auto M = Row.globalMatch(Section.left(Section.indexOf(QStringLiteral("\n## "), 1))); M.hasNext();
         ++Checked) {
        const auto R = M.next();
        const QString Prints = R.captured(3) == QStringLiteral("*nothing*")
                                   ? QString()
                                   : R.captured(3).mid(1, R.captured(3).size() - 2);
        EXPECT_EQ(Formatted(R.captured(1), R.captured(2)), Prints) << qPrintable(R.captured(0));
    }
    EXPECT_GE(Checked, 33);

    // "/" and ":" are the settings' separators, "." and "," their decimal and thousands ones; quoted,
    // they stand as written.
    TFormatSettings Dotted = TFormatSettings::Fixed();
    Dotted.DateSeparator = u'.';
    Dotted.DecimalSeparator = u',';
    Dotted.ThousandSeparator = u'.';
    TFormatSettingsScope Settings{Dotted};
    EXPECT_EQ(Formatted(QStringLiteral("2024-06-14 15:05:09"), QStringLiteral("dd/mm/yyyy")),
              QStringLiteral("14.06.2024"));
    EXPECT_EQ(Formatted(QStringLiteral("2024-06-14 15:05:09"), QStringLiteral("dd\"/\"mm\"/\"yyyy")),
              QStringLiteral("14/06/2024"));
    EXPECT_EQ(Formatted(QStringLiteral("1234.5"), QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
    EXPECT_EQ(Formatted(QStringLiteral("\"1406\""), QStringLiteral("00/00")), QStringLiteral("14.06"));
}

TEST(Guide, ADiscountPrintsAsAPercentageOnceTheVariableMultipliesIt) {
    TSampleDatabase Db;
    TFormatSettingsScope Fixed{TFormatSettings::Fixed()};
    TForm Form(nullptr);
    TDiscounts R = BuildDiscounts(&Form, Db.Path(QStringLiteral("sample.db")));
    R.Orders->SetSQL(QStringLiteral("SELECT id, discount FROM orders WHERE id <= 40 ORDER BY id"));
    const QString FileName = Db.Path(QStringLiteral("discounts.pim"));
    R.Page->PageSetup()->SetDestination(destFile);
    R.Page->SetPimFileName(FileName);
    QStringList Unheard;
    ASSERT_EQ(RunWithoutBoxes(R.Report, Unheard), QString());
    QStringList Expected;
    for (const QVariantList& Row : Rows(QStringLiteral(
             "SELECT id, printf('%.1f%%', discount * 100) FROM orders WHERE id <= 40 ORDER BY id")))
        Expected << Row[0].toString() << Row[1].toString();
    EXPECT_EQ(Bodies(PrintedPages(FileName)), Expected);
    EXPECT_TRUE(Expected.contains(QStringLiteral("7.5%")));

    // As text, the figures are laid into the pattern as an edit mask: 5 prints as "5. %".
    R.Percent->SetDataType(dtypeString);
    ASSERT_EQ(RunWithoutBoxes(R.Report, Unheard), QString());
    const QStringList AsText = Bodies(PrintedPages(FileName));
    ASSERT_EQ(AsText.size(), Expected.size());
    EXPECT_EQ(AsText[3], QStringLiteral("5. %")); // order 2, 5.0%
    EXPECT_EQ(AsText[7], QStringLiteral("0. %")); // order 4, 0.0%
}

TEST(Guide, AStretchingBandKeptTogetherStartsANewPageRatherThanBeSplit) {
    TCityRun Run(QStringLiteral("WHERE c.city = 'Cork'"));
    // Cork's footer with sixty lines of notes below its figures: more than the rest of page 7 holds.
    TVyrBand* Footer = Run.City.CityGroup->Footer();
    Footer->SetStretch(true);
    auto* Notes = new TVyrTextLabel(&Run.Form);
    Notes->SetParent(Footer);
    Notes->SetBounds(0, 20, 300, 18);
    TStringList Lines;
    for (int i = 1; i <= 60; ++i)
        Lines.Add(QStringLiteral("Note %1").arg(i));
    Notes->SetLines(&Lines);
    Notes->SetWrapText(true);
    Notes->SetStretch(true);
    const QStringList Body = ExpectedBody(CityQuery(QStringLiteral("WHERE c.city = 'Cork'")), QString());
    const QString LastAmount = Body.at(Body.indexOf(QStringLiteral("Orders")) - 1);
    for (bool Keep : {false, true}) {
        Footer->SetKeepTogether(Keep);
        ASSERT_EQ(Run.Run(), QString());
        const std::vector<QStringList> Pages = PrintedPages(Run.FileName);
        ASSERT_EQ(Pages.size(), 8u) << Keep;
        ASSERT_GT(Pages[7].size(), 5) << Keep;
        if (Keep) {
            // Page 7 ends with the last order, and the whole footer stands on page 8.
            EXPECT_EQ(Pages[6].last(), LastAmount);
            EXPECT_EQ(Pages[7][5], QStringLiteral("Orders"));
        } else {
            // The footer begins on page 7 below the last order and its notes go on to page 8.
            EXPECT_TRUE(Pages[6].contains(QStringLiteral("Orders")));
            EXPECT_NE(Pages[7][5], QStringLiteral("Orders"));
        }
    }
}
