#include "guide.h"
#include "host/devicecontext.h"
#include "host/exceptions.h"
#include "host/forms.h"
#include "host/mathutil.h"
#include "host/pdfprinter.h"
#include "host/printers.h"
#include "host/sqldataset.h"
#include "output/PimFile.h"
#include "report/PSetup.h"
#include "report/PimPage.h"
#include "report/VyrCtrl.h"
#include "report/VyrData.h"
#include "report/VyrRep.h"
#include "report/VyrText.h"
#include "report/VyrVar.h"

#include <QImage>
#include <QSqlDatabase>

namespace {

// A label on Band at Left, Top, in pixels at the report's 96 pixels per inch; first.cpp's helper.
template <class T> T* Place(TForm* Form, TVyrBand* Band, int Left, int Top, int Width) {
    auto* Label = new T(Form);
    Label->SetParent(Band);
    Label->SetBounds(Left, Top, Width, 18);
    return Label;
}

// A variable that takes the field's value at every detail line, or at every update of Level.
TVyrDBVar* FieldVar(TForm* Form, TVyrGrouppage* Page, TDataSource* Source, const QString& Field,
                    TVyrLevel* Level = nullptr) {
    auto* Var = new TVyrDBVar(Form);
    Var->SetParent(Page);
    Var->SetDataSource(Source);
    Var->SetDataField(Field);
    Var->SetUpdateLevel(Level ? Level : Page->Detail()->UpdateLevel());
    return Var;
}

// A report of one A4 page (margins of 20 mm left, 15 mm top) over the rows of an SQL query of the
// SQLite file Database, a detail line of 18 pixels a row, with the page's main bands.
struct TSqlPage {
    TVyrReport* Report;
    TVyrGrouppage* Page;
    TSqlDataSet* Rows;
    TDataSource* Source;
};

TSqlPage SqlPage(TForm* Form, const QString& Database, const QString& Sql) {
    auto* Report = new TVyrReport(Form);
    Report->SetPrompt(false);
    auto* Page = new TVyrGrouppage(Form);
    Page->SetParent(Report);
    TVyrPageSetup* Setup = Page->PageSetup();
    Setup->SetSize(psA4);
    Setup->SetUnits(unitMiliMeters);
    Setup->SetLeftMargin(20);
    Setup->SetTopMargin(15);
    auto* Rows = new TSqlDataSet(Form);
    Rows->SetDatabaseName(Database);
    Rows->SetSQL(Sql);
    auto* Source = new TDataSource(Form);
    Source->SetDataSet(Rows);
    Page->SetDataSource(Source);
    Page->AddMainBands();
    Page->Detail()->SetHeight(18);
    return {Report, Page, Rows, Source};
}

// An update level of its own, for a band whose variables and totals keep their own step.
TVyrLevel* NewLevel(TForm* Form, TVyrPage* Page) {
    auto* Level = new TVyrLevel(Form);
    Level->SetParent(Page);
    return Level;
}

} // namespace

// The printer list answers -1 for a name it does not hold, and -1 as an index is the default
// printer: a misspelt name would print there.
void SelectPrinter(const QString& Name) {
    const int Index = Printer().Printers().indexOf(Name);
    if (Index < 0) throw Exception(QString("Printer \"%1\" not found").arg(Name));
    Printer().SetPrinterIndex(Index);
}

TCityReport BuildCityReport(TForm* Form, const QString& Database) {
    // A group is a run of rows with the same value: the query sorts by it.
    const TSqlPage P = SqlPage(Form, Database,
                               "SELECT c.city, o.id, o.order_date, o.shipped, o.amount FROM orders o "
                               "JOIN customers c ON c.id = o.customer_id ORDER BY c.city, o.id");
    TVyrGrouppage* Page = P.Page;
    TDataSource* Source = P.Source;
    TSqlDataSet* Orders = P.Rows;
    Page->PageHead()->SetHeight(48);
    TVyrDBVar* City = FieldVar(Form, Page, Source, "city");
    TVyrDBVar* Id = FieldVar(Form, Page, Source, "id");
    TVyrDBVar* Date = FieldVar(Form, Page, Source, "order_date");
    TVyrDBVar* Shipped = FieldVar(Form, Page, Source, "shipped");
    TVyrDBVar* Amount = FieldVar(Form, Page, Source, "amount");

    Place<TVyrTextLabel>(Form, Page->PageHead(), 0, 0, 300)->SetCaption("Orders by city");
    const char* Captions[] = {"Order", "Date", "Shipped", "Amount"};
    for (int i = 0; i < 4; ++i) {
        auto* Caption = Place<TVyrTextLabel>(Form, Page->PageHead(), i * 110, 28, 100);
        Caption->SetCaption(Captions[i]);
        Caption->SetHorizontalAlign(i == 3 ? laRight : laLeft); // over the amounts' right edges
        Caption->SetRow(1); // a rich-text file writes a band by rows: this one goes below the title
    }

    auto* CityGroup = new TVyrGroup(Form);
    CityGroup->SetName("CityGroup");
    CityGroup->SetParent(Page);
    CityGroup->AddBands(Page);    // a header and a footer band, each with its own update level
    CityGroup->SetVariable(City); // a new group begins where the city changes
    Place<TVyrvarlabel>(Form, CityGroup->Header(), 0, 0, 300)->SetVariable(City);

    Place<TVyrvarlabel>(Form, Page->Detail(), 0, 0, 100)->SetVariable(Id);
    auto* DateLabel = Place<TVyrvarlabel>(Form, Page->Detail(), 110, 0, 100);
    DateLabel->SetVariable(Date);
    DateLabel->DataFormat()->SetDisplayFormat("yyyy-mm-dd");
    auto* ShippedLabel = Place<TVyrvarlabel>(Form, Page->Detail(), 220, 0, 100);
    ShippedLabel->SetVariable(Shipped);
    ShippedLabel->DataFormat()->SetDisplayFormat("yyyy-mm-dd");
    ShippedLabel->DataFormat()->SetSuppressNulls(true); // not shipped: nothing rather than 1899-12-30
    auto* AmountLabel = Place<TVyrvarlabel>(Form, Page->Detail(), 330, 0, 100);
    AmountLabel->SetVariable(Amount);
    AmountLabel->SetHorizontalAlign(laRight);
    AmountLabel->DataFormat()->SetDisplayFormat("#,##0.00");

    auto* Amounts = new TVyrTotalvar(Form); // adds the amount up at every detail line
    Amounts->SetParent(Page);
    Amounts->SetVariable(Amount);
    Amounts->SetUpdateLevel(Page->Detail()->UpdateLevel());
    TVyrBand* Footer = CityGroup->Footer();
    Place<TVyrTextLabel>(Form, Footer, 0, 0, 100)->SetCaption("Orders");
    auto* Count = Place<TVyrTotalvarLabel>(Form, Footer, 110, 0, 100);
    Count->SetTotalVariable(Amounts);  // at the footer's level: the city's orders
    Count->SetTotalType(ttCount);      // how many values were added, rather than their sum
    Count->DataFormat()->SetDigits(0); // a whole number: a total label prints 336.00 otherwise
    auto* Sum = Place<TVyrTotalvarLabel>(Form, Footer, 330, 0, 100);
    Sum->SetTotalVariable(Amounts); // ttSum, in the system's number form with two decimals
    Sum->SetHorizontalAlign(laRight);
    Place<TVyrTextLabel>(Form, Page->Foot(), 0, 0, 100)->SetCaption("All cities");
    auto* Total = Place<TVyrTotalvarLabel>(Form, Page->Foot(), 330, 0, 100);
    Total->SetTotalVariable(Amounts); // at the report footer's level: every order
    Total->SetHorizontalAlign(laRight);
    return {{P.Report, Page}, Orders, Source, CityGroup, Count, Sum, Total};
}

TCustomerOrders BuildCustomerOrders(TForm* Form, const QString& Database) {
    const TSqlPage P =
        SqlPage(Form, Database, "SELECT id, name FROM customers WHERE city = 'Cork' ORDER BY name, id");
    TVyrGrouppage* Page = P.Page;
    TSqlDataSet* Customers = P.Rows;
    Place<TVyrvarlabel>(Form, Page->Detail(), 0, 0, 300)->SetVariable(FieldVar(Form, Page, P.Source, "name"));

    auto* Orders = new TSqlDataSet(Form); // a customer's large orders, the customer bound to :customer
    Orders->SetDatabaseName(Database);
    Orders->SetSQL("SELECT id, order_date, amount FROM orders "
                   "WHERE customer_id = :customer AND amount >= 2000 ORDER BY id");
    auto* OrderSource = new TDataSource(Form);
    OrderSource->SetDataSet(Orders);
    auto* OrderBand = new TVyrSubDataBand(Form); // loops over the orders once a customer
    OrderBand->SetParent(Page);
    OrderBand->SetBand(Page->Detail()); // below the customer's line
    OrderBand->SetDataSource(OrderSource);
    OrderBand->SetHeight(18);
    OrderBand->SetUpdateLevel(NewLevel(Form, Page)); // its variables take each order's values
    OrderBand->SetCloseDataSet(true); // closed after each customer: the next loop opens it afresh
    // The page moves to each customer before printing it; the query is to take that customer's id.
    Page->OnAfterDataSkip = [Customers, Orders](TVyrPage*) {
        Orders->SetParam("customer", Customers->FieldByName("id")->Value());
    };
    TVyrDBVar* Id = FieldVar(Form, Page, OrderSource, "id", OrderBand->UpdateLevel());
    TVyrDBVar* Date = FieldVar(Form, Page, OrderSource, "order_date", OrderBand->UpdateLevel());
    TVyrDBVar* Amount = FieldVar(Form, Page, OrderSource, "amount", OrderBand->UpdateLevel());
    Place<TVyrvarlabel>(Form, OrderBand, 20, 0, 80)->SetVariable(Id);
    auto* DateLabel = Place<TVyrvarlabel>(Form, OrderBand, 110, 0, 100);
    DateLabel->SetVariable(Date);
    DateLabel->DataFormat()->SetDisplayFormat("yyyy-mm-dd");
    auto* AmountLabel = Place<TVyrvarlabel>(Form, OrderBand, 330, 0, 100);
    AmountLabel->SetVariable(Amount);
    AmountLabel->SetHorizontalAlign(laRight);
    AmountLabel->DataFormat()->SetDisplayFormat("#,##0.00");

    auto* OrderFoot = new TVyrDataFootBand(Form); // after a customer's orders, if there are any
    OrderFoot->SetParent(Page);
    OrderFoot->SetBand(OrderBand);
    OrderFoot->SetHeight(18);
    OrderFoot->SetUpdateLevel(NewLevel(Form, Page)); // a level of its own: its totals restart after it
    auto* Amounts = new TVyrTotalvar(Form);
    Amounts->SetParent(Page);
    Amounts->SetVariable(Amount);
    Amounts->SetUpdateLevel(OrderBand->UpdateLevel()); // adds up every order
    auto* Count = Place<TVyrTotalvarLabel>(Form, OrderFoot, 110, 0, 100);
    Count->SetTotalVariable(Amounts);
    Count->SetTotalType(ttCount);
    Count->DataFormat()->SetDigits(0);
    auto* Sum = Place<TVyrTotalvarLabel>(Form, OrderFoot, 330, 0, 100);
    Sum->SetTotalVariable(Amounts); // the customer's orders
    return {{P.Report, Page}, OrderBand, Sum};
}

TVyrGroup* NestCustomers(TForm* Form, const TCityReport& City) {
    TVyrGrouppage* Page = City.Page;
    City.Orders->SetSQL("SELECT c.city, o.id, o.order_date, o.shipped, o.amount, c.name FROM orders o "
                        "JOIN customers c ON c.id = o.customer_id ORDER BY c.city, c.name, o.id");
    TVyrDBVar* Customer = FieldVar(Form, Page, City.Source, "name");
    auto* CustomerGroup = new TVyrGroup(Form); // made after the city group, so it nests inside it
    CustomerGroup->SetName("CustomerGroup");
    CustomerGroup->SetParent(Page);
    CustomerGroup->AddBands(Page);
    CustomerGroup->SetVariable(Customer);
    CustomerGroup->Footer()->SetVisible(false); // a header a customer, no footer
    Place<TVyrvarlabel>(Form, CustomerGroup->Header(), 20, 0, 300)->SetVariable(Customer);
    TVyrBand* CityHeader = City.CityGroup->Header();
    CityHeader->SetNewPage(true);       // each city begins a page
    CityHeader->SetNewPageRepeat(true); // and heads every further page it fills
    TVyrReserveSpace* Room = CustomerGroup->Header()->ReserveSpace();
    Room->SetBand(Page->Detail());
    Room->SetBandCount(2); // a customer's name moves to the next page unless two orders fit below it
    return CustomerGroup;
}

TLargeOrders BuildLargeOrders(TForm* Form, const QString& Database) {
    // Every customer of Cork with each of its large orders; NULL for a customer without any.
    const TSqlPage P = SqlPage(Form, Database,
                               "SELECT c.name, o.amount FROM customers c LEFT JOIN orders o "
                               "ON o.customer_id = c.id AND o.amount >= 2000 "
                               "WHERE c.city = 'Cork' ORDER BY c.name, o.id");
    TVyrGrouppage* Page = P.Page;
    Place<TVyrvarlabel>(Form, Page->Detail(), 0, 0, 200)->SetVariable(FieldVar(Form, Page, P.Source, "name"));
    TVyrDBVar* Amount = FieldVar(Form, Page, P.Source, "amount");
    auto* AmountLabel = Place<TVyrvarlabel>(Form, Page->Detail(), 330, 0, 100);
    AmountLabel->SetVariable(Amount);
    AmountLabel->SetHorizontalAlign(laRight);
    AmountLabel->DataFormat()->SetSuppressNulls(true);

    auto* Large = new TVyrTotalvar(Form);
    Large->SetParent(Page);
    Large->SetVariable(Amount);
    Large->SetUpdateLevel(Page->Detail()->UpdateLevel());
    Large->SetIgnoreNulls(true); // a NULL is neither added nor counted; without this it counts as 0
    const TVyrTotalType Totals[] = {ttCount, ttMin, ttAverage, ttSum};
    for (int i = 0; i < 4; ++i) {
        auto* Label = Place<TVyrTotalvarLabel>(Form, Page->Foot(), i * 110, 0, 100);
        Label->SetTotalVariable(Large);
        Label->SetTotalType(Totals[i]);
    }
    return {{P.Report, Page}, Large};
}

void AddTitlePage(TForm* Form, TVyrGrouppage* Page) {
    TVyrBand* Title = Page->Head(); // made by AddMainBands, but not visible
    Title->SetVisible(true);        // on a page of its own, page 1: the rows begin on page 2
    Title->SetHeight(40);
    Place<TVyrTextLabel>(Form, Title, 0, 0, 300)->SetCaption("Orders of 2023 and 2024");
}

void RefuseEmptyRuns(TVyrGrouppage* Page) {
    Page->SetNoDataQuit(true); // no rows: no page at all, not even the headers and footers
    // Nothing is written either, and Run would return as from a run that made its pages: what
    // OnNoData raises is what Run raises.
    Page->OnNoData = [](TComponent*) { throw Exception("There are no orders to print"); };
}

void PrintToPdf(TVyrGrouppage* Page, const QString& FileName) {
    SelectPrinter("PDF file");
    dynamic_cast<TPdfFilePrinter*>(Printer().Backend())->SetFileName(FileName);
    Page->SetDescription("Orders by city"); // the PDF's title; on a printer, the job's name
    Page->PageSetup()->SetDestination(destPrinter);
}

QImage PagePicture(const QString& FileName, int Number) {
    auto Doc = std::make_shared<TPimPimFile>();
    Doc->LoadFromFile(FileName);
    const TPimPrinterSetup* Paper = Doc->PimPrinterSetup(); // its size in inches
    const int Width = int(Round(Paper->Width() * 96)), Height = int(Round(Paper->Length() * 96));
    auto Picture = DeviceContext::CreateImage(Width, Height, 96, 96); // white, 96 pixels an inch
    Doc->PlayPage(Picture.get(), Number);
    Picture->EndDoc(); // the drawing ends: the image holds all of it
    return *Picture->Image();
}

TDiscounts BuildDiscounts(TForm* Form, const QString& Database) {
    const TSqlPage P = SqlPage(Form, Database, "SELECT id, discount FROM orders ORDER BY id");
    TVyrGrouppage* Page = P.Page;
    Place<TVyrvarlabel>(Form, Page->Detail(), 0, 0, 100)->SetVariable(FieldVar(Form, Page, P.Source, "id"));
    TVyrDBVar* Discount = FieldVar(Form, Page, P.Source, "discount"); // 0.025 for 2.5%
    auto* Percent = new TVyrExprVar(Form);
    Percent->SetParent(Page);
    Percent->SetDataType(dtypeFloat); // a number: a text would take the pattern as an edit mask
    Percent->SetUpdateLevel(Page->Detail()->UpdateLevel());
    Percent->OnGetData = [Discount](TVyrVar* Var) { Var->SetAsFloat(Discount->AsFloat() * 100); };
    auto* PercentLabel = Place<TVyrvarlabel>(Form, Page->Detail(), 110, 0, 60);
    PercentLabel->SetVariable(Percent);
    PercentLabel->SetHorizontalAlign(laRight);
    PercentLabel->DataFormat()->SetDisplayFormat("0.0%"); // "%" only prints: it does not multiply
    return {{P.Report, Page}, P.Rows, Percent};
}

QString RunWithoutBoxes(TVyrReport* Report, QStringList& Unheard) {
    Report->SetPrompt(false);        // no destination question
    Report->SetSuppressStatus(true); // no status window, and so no question whether to stop
    // Only what no caller of Run can hear reaches the application's handler: without one, each such
    // error shows in a message box.
    auto Before = Application()->OnException;
    Application()->OnException = [&Unheard](TComponent*, const Exception& E) { Unheard << E.Message(); };
    QString Error;
    try {
        Report->Run();
    } catch (const Exception& E) {
        Error = E.Message(); // told once, here: a failing query, file or printer
    }
    Application()->OnException = Before;
    return Error;
}

void PrintDocument(const QString& FileName) {
    auto Doc = std::make_shared<TPimPimFile>();
    Doc->LoadFromFile(FileName); // raises for a file that is not a whole document
    TPimPrinter Printer;
    Doc->SendPages(&Printer, 1, Doc->PageCount()); // raises what fails while a page prints
    // The printer's refusal of the finished job is kept rather than raised: raise it, by its class
    // (a file that could not be written is an EWriteError).
    Printer.RaiseFailure();
}

void UseServer(TSqlDataSet* Customers, const QString& Password) {
    QSqlDatabase Db = QSqlDatabase::addDatabase("QPSQL", "sales");
    Db.setHostName("db.example.com");
    Db.setDatabaseName("sales");
    Db.setUserName("report");
    Db.setPassword(Password);
    Customers->SetConnectionName("sales"); // in place of SetDatabaseName(File)
}
