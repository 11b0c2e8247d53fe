/*
 * Builds the sample orders report on a form, checks that its stored text reads back and writes out
 * the same bytes, and runs its passes into a document file. Hooks on the group header, detail and
 * group footer bands count, page by page, the customers begun and the orders printed. Those
 * counts, the page count, the page-number foot, the subtotals and the grand total are then checked
 * against queries on the same data, and the same report is run again as rich text. A second test
 * runs the report over the PostgreSQL sample and compares every subtotal and the grand total with
 * sums the server adds and formats itself. A third test writes one extreme number at a time into a
 * single property line of the stored form. Reading must then refuse it with a message naming the
 * line, or the form must run to a document, a page picture and a rich-text file.
 */
#include "orders_layout.h"
#include "examplejobs.h"
#include "host/devicecontext.h"
#include "host/formatting.h"
#include "host/properties.h"
#include "host/sqldataset.h"
#include "host/storedforms.h"
#include "output/PimFile.h"
#include "output/PimOut.h"
#include "output/PimSetup.h"
#include "report/PSetup.h"
#include "report/PimPage.h"
#include "report/VyrRep.h"
#include "report/VyrVar.h"
#include "support/bandfixture.h"
#include "support/devices.h"
#include "support/passdriver.h"
#include "support/pgserver.h"
#include "support/reportfixture.h"
#include "support/sampledata.h"
#include "support/wordprocessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

TEST(OrdersReport, LaysFiveCustomersOfEightOrdersOnEachOfAHundredPagesAndEndsWithTheGrandTotal) {
    // Db lives for the whole test: Db.Path names the output files beside the sample data, and
    // Db.Value runs the one-value queries the checks below compare with.
    TSampleDatabase Db;
    // Fixed format settings are in force while Fixed lives, so the amounts FormatFloat builds here
    // use the same separators as the report's printed texts.
    TFormatSettingsScope Fixed(TFormatSettings::Fixed());
    TOrdersForm Form;
    Form.SetName(QStringLiteral("OrdersForm"));
    // The returned report is kept so the check below can confirm that FindOrdersParts finds this
    // same object on the form.
    TVyrReport* Report = BuildOrdersReport(&Form, MakeOrdersDataSet(&Form));
    // The stored form that the main job saves, and that examples/orders.rep holds.
    QFile Stored(QFileInfo(SampleScriptPath(QStringLiteral("sqlite"))).dir().filePath(QStringLiteral("../orders.rep")));
    // Without the stored file the byte comparisons below have nothing to compare with, so the test
    // stops here.
    ASSERT_TRUE(Stored.open(QIODevice::ReadOnly));
    const QByteArray Text = Stored.readAll();
    // The freshly built form must write exactly the stored text, so any change to the builder
    // shows up here as a byte difference.
    EXPECT_EQ(WriteComponentText(&Form), Text);
    {
        // Read back into a form that knows the report's handler, it writes the same bytes.
        TOrdersForm Loaded;
        // The handlers must be defined before ReadComponentText is called, since the loaded text
        // refers to them.
        DefineOrdersHandlers(&Loaded);
        ReadComponentText(Text, &Loaded);
        EXPECT_EQ(WriteComponentText(&Loaded), Text);
    }
    TOrdersParts Parts = FindOrdersParts(&Form);
    // Parts.Report must be the very report BuildOrdersReport returned, not a second one found on
    // the form.
    ASSERT_EQ(Parts.Report, Report);
    TVyrGrouppage* Page = Parts.Page;
    ASSERT_NE(Page, nullptr);
    const QString PimName = Db.Path(QStringLiteral("orders.pim"));
    // The page writes to a file, and the name is set before RunPasses so the document can be
    // reloaded from that path afterwards.
    Page->PageSetup()->SetDestination(destFile);
    Page->SetPimFileName(PimName);

    // What the second pass lays out: per page, the customers begun and the orders printed.
    struct TPageLog {
        // Customer ids whose group header printed on this page, in the order printed.
        std::vector<int> Customers;
        // Detail bands printed on this page, one per order.
        int Orders = 0;
        // Group footers printed on this page, one per customer ended there.
        int Footers = 0;
    };
    // Keyed by the page number current when each band printed.
    std::map<int, TPageLog> Pages;
    std::map<int, int> OrdersOf; // customer id: orders printed below its header
    // Id from the last group header printed; each detail band that follows is counted against it
    // in OrdersOf.
    int Customer = 0;
    // True only while the page prints to the document file, so a pass that doesn't print there
    // adds nothing to the counts.
    auto Counting = [Page] { return Page->PrintTo() && Page->PrintTo()->Destination() == adPimFile; };
    TVyrVar* CustomerId = nullptr;
    // Looks the variable up by its name; if several variables share that name, the last one wins.
    for (TVyrVar* V : *Page->Vars())
        if (V->Name() == QStringLiteral("CustomerIdVar")) CustomerId = V;
    ASSERT_NE(CustomerId, nullptr);
    // Takes the first group's header and footer. The hooks set below stay on these bands until
    // they are cleared before the rich-text run.
    TVyrBand* GroupHead = Page->Groups()->at(0)->Header();
    TVyrBand* GroupFoot = Page->Groups()->at(0)->Footer();
    // The lambdas capture locals by reference, and those locals live until the end of the test.
    GroupHead->OnBeforePrint = [&](TVyrBand*) {
        if (!Counting()) return;
        Customer = CustomerId->AsInteger();
        // A header that starts a page is counted on the page number current at that moment.
        Pages[Page->PageNumber()].Customers.push_back(Customer);
    };
    Page->Detail()->OnBeforePrint = [&](TVyrBand*) {
        if (!Counting()) return;
        ++Pages[Page->PageNumber()].Orders;
        // If an order were printed twice across a page break, its customer's count would come out
        // above 8.
        ++OrdersOf[Customer];
    };
    GroupFoot->OnBeforePrint = [&](TVyrBand*) {
        if (Counting()) ++Pages[Page->PageNumber()].Footers;
    };

    TPimOutput Output;
    // Copies the page setup's printer setup into the output before the passes start.
    Page->PageSetup()->GetPimPrinterSetup(Output.PimPrinterSetup());
    RunPasses(*Page, Output);
    // An empty exception text means neither pass stopped on an error.
    EXPECT_EQ(Report->ExceptionText(), QString());

    // The sample's customers have 8 orders each: a header of 22 with room for 2 orders, 8 orders
    // of 18 and a footer of 22 take 188 pixels; the body of 1047 less 52 and 22 for the page's
    // header and footer holds 5 of them, with 33 to spare, too little for the next header.
    const int Customers = Db.Value(QStringLiteral("SELECT count(*) FROM customers")).toInt();
    // The layout figures above need each customer to have 8 orders and a distinct name. These two
    // asserts stop the test if the sample data differs. The arithmetic behind those figures: 1047
    // - 52 - 22 = 973 pixels of body, 5 × 188 = 940, which leaves 33, less than the 58 that a
    // header and two orders need.
    ASSERT_EQ(Db.Value(QStringLiteral("SELECT count(DISTINCT name) FROM customers")).toInt(), Customers);
    ASSERT_EQ(
        Db.Value(QStringLiteral("SELECT count(*) FROM (SELECT customer_id FROM orders GROUP BY customer_id "
                                "HAVING count(*) <> 8)"))
            .toInt(),
        0);
    // Rounds up at 5 customers a page: 500 customers give 504 / 5 = 100 pages, and 501 would give
    // 101.
    const int PageCount = (Customers + 4) / 5;
    EXPECT_EQ(Page->PageCount(), PageCount);
    // Pages gets an entry only when a band is counted, so equal sizes mean every page printed at
    // least one counted band.
    ASSERT_EQ(Pages.size(), size_t(PageCount));
    for (const auto& [Number, Log] : Pages) {
        // Five per page on every page, the last one included, which holds only when the customer
        // count is a multiple of 5.
        EXPECT_EQ(Log.Customers.size(), 5u) << "page " << Number;
        EXPECT_EQ(Log.Orders, 40) << "page " << Number;
        EXPECT_EQ(Log.Footers, 5) << "page " << Number;
    }
    // One entry per customer means every group header printed while counting, and exactly once.
    EXPECT_EQ(OrdersOf.size(), size_t(Customers));
    for (const auto& [Id, Count] : OrdersOf)
        EXPECT_EQ(Count, 8) << "customer " << Id;

    auto Doc = std::make_shared<TPimPimFile>();
    // Reads back what was written to disk rather than the pages held in memory.
    Doc->LoadFromFile(PimName);
    ASSERT_EQ(Doc->PageCount(), PageCount);
    // Formatted with the report's own mask, so this text matches the printed one character for
    // character.
    const QString Sum = FormatFloat(QStringLiteral("#,##0.00"),
                                    Db.Value(QStringLiteral("SELECT SUM(amount) FROM orders")).toDouble());
    // Page numbers start at 1; the last page is numbered PageCount.
    const QStringList First = DrawnTexts(*Doc, 1);
    const QStringList Last = DrawnTexts(*Doc, PageCount);
    // The "of N" text needs the total page count, which only the two-pass run knows when the first
    // page is printed.
    EXPECT_TRUE(First.contains(QStringLiteral("Page 1 of %1").arg(PageCount)))
        << First.join(u'|').toStdString();
    EXPECT_TRUE(Last.contains(QStringLiteral("Page %1 of %1").arg(PageCount)))
        << Last.join(u'|').toStdString();
    // The grand total follows its caption, the last text but the page's foot.
    const qsizetype Caption = Last.indexOf(QStringLiteral("Grand total"));
    ASSERT_GE(Caption, 0) << Last.join(u'|').toStdString();
    // Guards the read of Last[Caption + 1]: a caption that was the last text would have no amount
    // after it.
    ASSERT_LT(Caption + 1, Last.size());
    EXPECT_EQ(Last[Caption + 1], Sum);
    // The first customer by name and its first order, as the page shows them.
    QSqlQuery Q(QSqlDatabase::database());
    // The report's own query limited to one row gives the first customer and its first order,
    // which are the first things laid out.
    ASSERT_TRUE(Q.exec(OrdersSql() + QStringLiteral(" LIMIT 1")) && Q.next());
    // left(10) keeps the first ten characters of the date's text. The discount is printed with the
    // "0.0%" mask and the amount with "#,##0.00".
    for (const QString& Text :
         {QStringLiteral("Orders"), QStringLiteral("Amount"), Q.value(QStringLiteral("customer")).toString(),
          Q.value(QStringLiteral("order_date")).toString().left(10),
          FormatFloat(QStringLiteral("#,##0.00"), Q.value(QStringLiteral("amount")).toDouble()),
          FormatFloat(QStringLiteral("0.0%"), Q.value(QStringLiteral("discount")).toDouble())})
        EXPECT_TRUE(First.contains(Text)) << Text.toStdString();
    // The first customer's subtotal after its caption.
    const QString Subtotal = FormatFloat(
        QStringLiteral("#,##0.00"),
        Db.Value(QStringLiteral("SELECT SUM(amount) FROM orders WHERE customer_id = %1").arg(Q.value(QStringLiteral("customer_id")).toInt()))
            .toDouble());
    // The subtotal query reuses customer_id from the same row Q holds, so it is the first
    // customer's sum.
    const qsizetype SubtotalAt = First.indexOf(QStringLiteral("Subtotal"));
    ASSERT_GE(SubtotalAt, 0);
    // Guards reading First[SubtotalAt + 1] past the end of the list.
    ASSERT_LT(SubtotalAt + 1, First.size());
    EXPECT_EQ(First[SubtotalAt + 1], Subtotal);

    // In rich text, one pass: no page count, so the foot reads "Page N"; the totals are the same.
    GroupHead->OnBeforePrint = nullptr;
    Page->Detail()->OnBeforePrint = nullptr;
    GroupFoot->OnBeforePrint = nullptr;
    const QString RtfName = Db.Path(QStringLiteral("orders.rtf"));
    // Output type and file name are both set before the next run, so it writes rich text to
    // RtfName.
    Page->SetOutputType(otRichText);
    Page->SetRtfFile(RtfName);
    // With one pass the page count is unknown while pages print.
    Page->SetTwoPass(false);
    // RunPasses takes an output object; this one is passed only to satisfy that.
    TPimOutput Unused;
    RunPasses(*Page, Unused);
    QFile Rtf(RtfName);
    ASSERT_TRUE(Rtf.open(QIODevice::ReadOnly));
    const QString RtfText = QString::fromLatin1(Rtf.readAll());
    // The C++ escapes give the rich-text control words tab and par around "Page 1". Requiring the
    // par right after the 1 keeps "Page 10" and later footers from matching.
    EXPECT_EQ(RtfText.count(QStringLiteral("\\tab Page 1\\par")), 1) << RtfText.right(400).toStdString();
    // Catches any "of N" foot whose N starts with 1, such as the "of 100" a two-pass foot would
    // print.
    EXPECT_FALSE(RtfText.contains(QStringLiteral(" of 1")));
    EXPECT_TRUE(RtfText.contains(Sum));
    // One "Subtotal" caption per customer, so 500 customers give 500.
    EXPECT_EQ(RtfText.count(QStringLiteral("Subtotal")), Customers);

    // In a word processor each row's first label starts its line: the title, and every customer's
    // name and city.
    if (!WordProcessorInstalled())
        GTEST_SKIP() << "soffice is not installed; the word processor check is skipped";
    // The word processor converts the rich-text file, working in the directory beside it; Lines
    // are its text lines in order.
    const QStringList Lines = WordProcessorLines(RtfName, QFileInfo(RtfName).absolutePath());
    ASSERT_FALSE(Lines.isEmpty());
    EXPECT_EQ(Lines[0], QStringLiteral("Orders"));
    // The test is skipped above, after all the earlier checks have run, when no word processor is
    // found. Below, "^[^\t]" matches a line whose first character isn't a tab. Counting the title
    // and one line per customer, 500 customers give 501 such lines.
    EXPECT_TRUE(Lines.contains(Q.value(QStringLiteral("customer")).toString()));
    // Those are the only lines that start with text; every other row's text stands at a stop.
    EXPECT_EQ(Lines.filter(QRegularExpression(QStringLiteral("^[^\\t]"))).size(), 1 + Customers);
}

TEST(OrdersReport, OverThePostgresSamplePrintsTheServersOwnSubtotalsAndGrandTotal) {
    // Skips the test when no PostgreSQL server is available.
    PIM_REQUIRE_POSTGRES();
    const QString Connection = QStringLiteral("orders");
    QString Error;
    // Connect registers the connection under this name; on failure Error holds the reason, which
    // is printed.
    ASSERT_TRUE(TPrivatePostgres::Instance().Connect(Connection, Error)) << qPrintable(Error);
    QSqlDatabase Db = QSqlDatabase::database(Connection);
    // The postgresql variant of the sample is loaded on this connection before the report reads
    // from it.
    LoadSampleDatabase(Db, QStringLiteral("postgresql"));
    TFormatSettingsScope Fixed(TFormatSettings::Fixed());
    QTemporaryDir Dir;
    const QString PimName = Dir.filePath(QStringLiteral("orders.pim"));
    {
        // The form lives only inside this block, so it and its report are gone before the document
        // is read back.
        TOrdersForm Form;
        TSqlDataSet* Orders = MakeOrdersDataSet(&Form);
        // Points the data set at the PostgreSQL connection rather than the default one.
        Orders->SetConnectionName(Connection);
        BuildOrdersReport(&Form, Orders);
        TOrdersParts Parts = FindOrdersParts(&Form);
        Parts.Page->PageSetup()->SetDestination(destFile);
        Parts.Page->SetPimFileName(PimName);
        // Run drives the report's passes itself, without the counting hooks of the first test.
        Parts.Report->Run();
    }

    // The amount after each caption, page by page.
    auto Doc = std::make_shared<TPimPimFile>();
    Doc->LoadFromFile(PimName);
    // 500 customers at 5 a page.
    ASSERT_EQ(Doc->PageCount(), 100);
    QStringList Subtotals, GrandTotals;
    for (int N = 1; N <= Doc->PageCount(); ++N) {
        const QStringList Texts = DrawnTexts(*Doc, N);
        // The bound i + 1 < size keeps Texts[i + 1] inside the list when a caption is a page's
        // last text.
        for (qsizetype i = 0; i + 1 < Texts.size(); ++i) {
            if (Texts[i] == u"Subtotal") Subtotals << Texts[i + 1];
            if (Texts[i] == u"Grand total") GrandTotals << Texts[i + 1];
        }
    }
    // The server adds and formats the amounts itself, customers in the report's order.
    const QString Sum = QStringLiteral("SELECT to_char(SUM(o.amount), 'FM9,999,999,990.00') FROM orders o ");
    QSqlQuery Q(Db);
    // Grouped per customer in the report's order, by name and then by id, so a tie in names keeps
    // one fixed order.
    ASSERT_TRUE(Q.exec(Sum + QStringLiteral("JOIN customers c ON c.id = o.customer_id "
                                            "GROUP BY c.id, c.name ORDER BY c.name, c.id")));
    QStringList Sums;
    while (Q.next())
        Sums << Q.value(0).toString();
    // One sum per customer; the report must print all 500 subtotals in this same order.
    ASSERT_EQ(Sums.size(), 500);
    EXPECT_EQ(Subtotals, Sums);
    // The same query with no join or grouping adds every order for the grand total.
    ASSERT_TRUE(Q.exec(Sum) && Q.next());
    EXPECT_EQ(GrandTotals, QStringList{Q.value(0).toString()});
    // A fixed literal as well, so the check doesn't rest only on the server's own sum.
    EXPECT_EQ(GrandTotals, QStringList{QStringLiteral("5,029,580.00")});
    // Qt's removeDatabase expects no query or database handle still using the connection, so both
    // are released first.
    Q = QSqlQuery();
    Db.close();
    Db = QSqlDatabase();
    QSqlDatabase::removeDatabase(Connection);
}

TEST(OrdersReport, HostileNumbersInTheStoredFormAreRefusedByLineAndPropertyOrRunWithoutFault) {
    // Each case puts one value into the stored orders report, in the property Name of the object
    // Object. Range empty: the form loads and runs to a document, a picture of its first page and a
    // rich-text file, with no fault the sanitizers see, unless the run is Refused with that message.
    // Otherwise reading refuses the value as out of that range, naming the line and the property.
    struct TCase {
        // Component name whose own property line is rewritten.
        const char* Object;
        // Property name, dotted for a nested property such as Font.Height.
        const char* Name;
        // Text placed after " = " as the property's new value.
        const char* Value;
        // Tail of the expected read error; empty means the value must read.
        const char* Range;
        // When set, reading succeeds but Run must throw EPropertyError with exactly this message.
        const char* Refused = nullptr;
    };
    // Message tails for each range; the case table pairs them with values on both sides of a
    // bound.
    const char* const Position = "is not within the range -1000000..1000000";
    const char* const Size = "is not within the range 0..1000000";
    const char* const Resolution = "is not within the range 1..10000";
    const char* const Length = "is not within the range 0..10000";
    // Out-of-range values sit next to edge values that must pass. For example, TitleLabel Left
    // -1000001 is refused while -1000000 reads, and 2147483648 doesn't even fit an int.
    const std::vector<TCase> Cases = {
        {"OrdersReport", "PixelsPerInch", "0", Resolution},
        {"OrdersReport", "PixelsPerInch", "-1", Resolution},
        {"OrdersReport", "PixelsPerInch", "-2147483648", Resolution},
        {"OrdersReport", "PixelsPerInch", "2147483647", Resolution},
        {"OrdersReport", "PixelsPerInch", "10001", Resolution},
        {"OrdersReport", "PixelsPerInch", "1", ""},
        {"OrdersReport", "PixelsPerInch", "10000", ""},
        {"OrdersReport", "SWidth", "-2147483648", Size},
        {"OrdersForm", "Width", "-2147483648", Size},
        {"OrdersForm", "Height", "2147483647", Size},
        {"OrdersForm", "Height", "1000000", ""},
        {"OrdersReport", "Width", "-1", Size},
        {"OrdersReport", "Width", "1000000", ""},
        {"OrdersReport", "Height", "0", ""},
        {"OrdersReport", "Left", "-2147483648", Position},
        {"DetailBand", "Height", "2147483647", Size},
        {"DetailBand", "Height", "1000000", ""},
        {"DetailBand", "Width", "-2147483648", Size},
        {"PageFooterBand", "Height", "1000000", ""},
        {"TitleLabel", "Left", "2147483647", Position},
        {"TitleLabel", "Left", "-1000001", Position},
        {"TitleLabel", "Left", "1000000", ""},
        {"TitleLabel", "Left", "-1000000", ""},
        {"TitleLabel", "Top", "-2147483648", Position},
        {"TitleLabel", "Top", "1000000", ""},
        {"TitleLabel", "Width", "1000001", Size},
        {"TitleLabel", "Width", "1000000", ""},
        {"TitleLabel", "Height", "-1", Size},
        {"TitleLabel", "Height", "1000000", ""},
        {"AmountLabel", "Left", "1000000", ""},
        {"AmountLabel", "Top", "2147483647", Position},
        {"AmountLabel", "Width", "-2147483648", Size},
        {"AmountLabel", "Width", "1000000", ""},
        {"AmountLabel", "Height", "1000000", ""},
        {"GrandTotalLabel", "Left", "-1000000", ""},
        {"GrandTotalLabel", "Height", "2147483648", Size},
        {"HeaderRule", "Width", "1000000", ""},
        {"HeaderRule", "Top", "-1000000", ""},
        {"TitleLabel", "Font.Height", "-2147483648", Position},
        {"TitleLabel", "Font.Height", "-1000000", ""},
        {"OrderCaption", "Row", "2147483647", "is not within the range 0..9999"},
        {"OrderCaption", "Row", "9999", ""},
        {"CustomerGroupHeader", "ReserveSpace.BandCount", "2147483647", ""},
        {"ReportPage", "PageSetup.Height", "-5", Length},
        {"ReportPage", "PageSetup.Height", "-INF", Length},
        {"ReportPage", "PageSetup.Width", "1e+300", Length},
        {"ReportPage", "PageSetup.Width", "10000", ""},
        {"ReportPage", "PageSetup.LeftMargin", "10001", Length},
        // Within its range, but more than the paper: no room is left for a line.
        {"ReportPage", "PageSetup.TopMargin", "10000", "",
         "The margins of ReportPage leave nothing of the paper's Height of 297 mm to print on: "
         "TopMargin 10000, BottomMargin 10."},
    };
    // Registered once, before any form is read in the loop.
    RegisterOrdersClasses();
    TSampleDatabase Db;
    TFormatSettingsScope Fixed(TFormatSettings::Fixed());
    QFile Stored(SourceFile(QStringLiteral("examples/orders.rep")));
    // The stored report is read again from disk for this test, not built in code.
    ASSERT_TRUE(Stored.open(QIODevice::ReadOnly));
    // Sixteen orders: two customers, a page of data.
    const QString Good =
        QString::fromUtf8(Stored.readAll())
            .replace(QStringLiteral("o.order_date, o.id'"), QStringLiteral("o.order_date, o.id LIMIT 16'"));
    // Each case copies these lines and changes one, so every case starts from the unchanged text.
    const QStringList Lines = Good.split(u'\n');
    for (const TCase& C : Cases) {
        // SCOPED_TRACE tags every failure below with the object, property and value being tried.
        const QString Value = QLatin1String(C.Value);
        SCOPED_TRACE(QStringLiteral("%1.%2 = %3")
                         .arg(QLatin1String(C.Object), QLatin1String(C.Name), Value)
                         .toStdString());
        // The property's line among the object's own, before anything nested in it.
        const qsizetype Start = Lines.indexOf(
            QRegularExpression(QStringLiteral("^ *object %1: .*").arg(QLatin1String(C.Object))));
        // The object's "object Name: ..." line must exist, matched at any indent.
        ASSERT_GE(Start, 0);
        // Indent of the object's own properties: the column of the "o" of "object" plus 2. A line
        // "  object X: T" gives 4 spaces.
        const QString Indent = QString(Lines[Start].indexOf(u'o') + 2, u' ');
        qsizetype At = Start + 1;
        // Stops at the property's line, at a nested object, or where the indent ends the object's
        // block, so a nested object's property of the same name is never picked.
        while (At < Lines.size() && Lines[At].startsWith(Indent) &&
               !Lines[At].startsWith(Indent + QStringLiteral("object ")) &&
               !Lines[At].startsWith(Indent + QLatin1String(C.Name) + QStringLiteral(" = ")))
            ++At;
        // If the walk stopped anywhere other than the property's line, the case's object or name
        // is wrong.
        ASSERT_TRUE(Lines[At].startsWith(Indent + QLatin1String(C.Name) + QStringLiteral(" = ")));
        QStringList Mutated = Lines;
        // Only that one line changes, and the indent is kept so the structure reads as before.
        Mutated[At] = Indent + QLatin1String(C.Name) + QStringLiteral(" = ") + Value;

        TOrdersForm Form;
        // A fresh form each case, with handlers defined before reading, as for any stored orders
        // form.
        DefineOrdersHandlers(&Form);
        if (*C.Range) {
            // "-INF" is shown as "-inf" in the message; every other value is shown as written.
            const QString Shown = Value == QStringLiteral("-INF") ? QStringLiteral("-inf") : Value;
            const QString Message = QStringLiteral("Error reading %1.%2 on line %3: %4 %5")
                                        .arg(QLatin1String(C.Object), QLatin1String(C.Name),
                                             QString::number(At + 1), Shown, QLatin1String(C.Range));
            try {
                ReadComponentText(Mutated.join(u'\n').toUtf8(), &Form);
                // Reaching this line means no EReadError was thrown.
                ADD_FAILURE() << "read without error";
            } catch (const EReadError& E) {
                EXPECT_EQ(E.Message(), Message);
            }
            // A refused read leaves no components behind on the form.
            EXPECT_EQ(Form.ComponentCount(), 0);
            continue;
        }
        ReadComponentText(Mutated.join(u'\n').toUtf8(), &Form);
        TOrdersParts Parts = FindOrdersParts(&Form);
        ASSERT_NE(Parts.Page, nullptr);
        const QString PimName = Db.Path(QStringLiteral("hostile.pim"));
        // A document left by an earlier case is removed so the exists check below reflects this
        // run only.
        QFile::remove(PimName);
        Parts.Page->PageSetup()->SetDestination(destFile);
        Parts.Page->SetPimFileName(PimName);
        if (C.Refused) {
            try {
                Parts.Report->Run();
                ADD_FAILURE() << "ran without error";
            } catch (const EPropertyError& E) {
                EXPECT_EQ(E.Message(), QLatin1String(C.Refused));
            }
            // A refused run must not write the document at all.
            EXPECT_FALSE(QFile::exists(PimName));
            continue;
        }
        Parts.Report->Run();
        auto Doc = std::make_shared<TPimPimFile>();
        Doc->LoadFromFile(PimName);
        // A run that isn't refused must produce at least one page.
        ASSERT_GE(Doc->PageCount(), 1);
        // Drawing the first page as a picture puts the extreme sizes through painting as well.
        WritePagePicture(*Doc, 1, Db.Path(QStringLiteral("hostile.png")));
        Parts.Page->SetOutputType(otRichText);
        Parts.Page->SetRtfFile(Db.Path(QStringLiteral("hostile.rtf")));
        // The same form runs a second time, now as rich text; a non-empty file means that run
        // wrote its output.
        Parts.Report->Run();
        EXPECT_TRUE(QFileInfo(Db.Path(QStringLiteral("hostile.rtf"))).size() > 0);
    }
}
