#pragma once
// The code of the README's guide, a function a section. Every C++ block of the README is a piece of
// guide.cpp or of first/first.cpp, word for word; tests/examples/guide_test.cpp checks that and runs
// these functions over the sample database.
#include <QImage>
#include <QString>
#include <QStringList>

class TDataSource;
class TForm;
class TSqlDataSet;
class TVyrExprVar;
class TVyrGroup;
class TVyrGrouppage;
class TVyrReport;
class TVyrSubDataBand;
class TVyrTotalvar;
class TVyrTotalvarLabel;

// Makes the printer of that name the current one; a name the printer list does not hold raises
// Printer "NAME" not found.
void SelectPrinter(const QString& Name);

// A report of the guide's and the page it runs.
struct TGuideReport {
    TVyrReport* Report = nullptr;
    TVyrGrouppage* Page = nullptr;
};

// The orders of the sample database by city, on Form: a group per city whose header names it and
// whose footer counts its orders and sums their amounts, the amounts of all cities at the end.
struct TCityReport : TGuideReport {
    TSqlDataSet* Orders = nullptr;
    TDataSource* Source = nullptr;
    TVyrGroup* CityGroup = nullptr;
    TVyrTotalvarLabel* Count = nullptr;
    TVyrTotalvarLabel* Sum = nullptr;
    TVyrTotalvarLabel* Total = nullptr;
};
TCityReport BuildCityReport(TForm* Form, const QString& Database);

// Cork's customers, each followed by its large orders (2,000 and more) and their count and sum; a
// query of the orders runs once a customer with the customer's id.
struct TCustomerOrders : TGuideReport {
    TVyrSubDataBand* OrderBand = nullptr;
    TVyrTotalvarLabel* Sum = nullptr;
};
TCustomerOrders BuildCustomerOrders(TForm* Form, const QString& Database);

// Nests a group per customer inside City's groups, whose cities each begin a page headed by the
// city's name; a customer's name stands only where two of its orders fit below it.
TVyrGroup* NestCustomers(TForm* Form, const TCityReport& City);

// Cork's customers, each with its large orders (2,000 and more), or once with a NULL amount when it
// has none; the report footer shows their count, smallest, average and sum, NULLs left out.
struct TLargeOrders : TGuideReport {
    TVyrTotalvar* Large = nullptr;
};
TLargeOrders BuildLargeOrders(TForm* Form, const QString& Database);

// Makes Page's report header visible with a title: it takes page 1 for itself.
void AddTitlePage(TForm* Form, TVyrGrouppage* Page);

// A run of Page without rows makes nothing and raises "There are no orders to print".
void RefuseEmptyRuns(TVyrGrouppage* Page);

// Sends Page's runs to the "PDF file" printer, into FileName, with the title "Orders by city".
void PrintToPdf(TVyrGrouppage* Page, const QString& FileName);

// Page Number of the document FileName as a picture of its paper at 96 pixels per inch.
QImage PagePicture(const QString& FileName, int Number);

// Every order with its discount as a percentage, "2.5%".
struct TDiscounts : TGuideReport {
    TSqlDataSet* Orders = nullptr;
    TVyrExprVar* Percent = nullptr;
};
TDiscounts BuildDiscounts(TForm* Form, const QString& Database);

// Runs Report without any window or message box, to the file or printer its page setup names (the
// screen would open the viewer). Gives the run's error, empty when it ended well; errors no caller
// can hear (those of the events the run goes on from) are added to Unheard.
QString RunWithoutBoxes(TVyrReport* Report, QStringList& Unheard);

// Prints every page of a stored document on the current printer; raises the printer's error.
void PrintDocument(const QString& FileName);

// Points Customers at a PostgreSQL server rather than an SQLite file.
void UseServer(TSqlDataSet* Customers, const QString& Password);
