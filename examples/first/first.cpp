// A first report: the sample database's customers under a page header, "Page N of M" at every foot.
// Usage: first DATABASE OUTDIR [PRINTER], where DATABASE is an SQLite file or
// postgresql://user:password@host:port/db (a socket folder as ?host=/path). Writes the document file
// OUTDIR/first.pim, then prints it on PRINTER, or into OUTDIR/first.pdf on the "PDF file" printer; needs
// no display.
#include "host/exceptions.h"
#include "host/forms.h"
#include "host/pdfprinter.h"
#include "host/sqldataset.h"
#include "report/PSetup.h"
#include "report/PimPage.h"
#include "report/VyrRep.h"
#include "report/VyrText.h"
#include "report/VyrVar.h"

#include <QApplication>
#include <QDir>
#include <QUrlQuery>
#include <cstdio>

// The data set reads an SQLite file on its own; a server it reads through a connection made here.
void UseDatabase(TSqlDataSet* Set, const QString& Database) {
    if (!Database.startsWith("postgresql://")) return Set->SetDatabaseName(Database);
    const QUrl Url(Database);
    const QString Socket = QUrlQuery(Url).queryItemValue("host");
    QSqlDatabase Db = QSqlDatabase::addDatabase("QPSQL", "first");
    Db.setHostName(Socket.isEmpty() ? Url.host() : Socket);
    Db.setPort(Url.port(5432));
    Db.setUserName(Url.userName());
    Db.setPassword(Url.password());
    Db.setDatabaseName(Url.path().mid(1));
    Set->SetConnectionName(Db.connectionName());
}

// The printer list answers -1 for a name it does not hold, and -1 as an index is the default
// printer: a misspelt name would print there.
void SelectPrinter(const QString& Name) {
    const int Index = Printer().Printers().indexOf(Name);
    if (Index < 0) throw Exception(QString("Printer \"%1\" not found").arg(Name));
    Printer().SetPrinterIndex(Index);
}

// A label on Band at Left, Top, in pixels at the report's 96 pixels per inch.
template <class T> T* Place(TForm* Form, TVyrBand* Band, int Left, int Top, int Width) {
    auto* Label = new T(Form);
    Label->SetParent(Band);
    Label->SetBounds(Left, Top, Width, 18);
    return Label;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    try {
        if (argc != 3 && argc != 4) throw Exception("usage: first DATABASE OUTDIR [PRINTER]");
        // The report prints on the printer chosen here; "PDF file" writes its pages to a file.
        SelectPrinter(argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString("PDF file"));
        const QDir Out(argv[2]);
        QDir().mkpath(Out.path());
        auto* Pdf = dynamic_cast<TPdfFilePrinter*>(Printer().Backend());
        if (Pdf) Pdf->SetFileName(Out.filePath("first.pdf"));

        TForm Form(nullptr); // owns every part of the report and frees them
        auto* Report = new TVyrReport(&Form);
        Report->SetPrompt(false); // no destination question
        auto* Page = new TVyrGrouppage(&Form);
        Page->SetParent(Report);
        Page->SetTwoPass(true); // the first pass counts the pages for "of M"
        TVyrPageSetup* Setup = Page->PageSetup();
        Setup->SetSize(psA4);
        Setup->SetUnits(unitMiliMeters); // margins in millimetres
        Setup->SetLeftMargin(20);
        Setup->SetTopMargin(15);

        auto* Customers = new TSqlDataSet(&Form);
        Customers->SetSQL("SELECT id, name, city FROM customers ORDER BY name, id");
        UseDatabase(Customers, argv[1]);
        Customers->Open(); // a wrong database or query raises here, before any output
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(Customers);
        Page->SetDataSource(Source); // one detail line a row
        Page->AddMainBands();
        Page->PageHead()->SetHeight(48);
        Page->Detail()->SetHeight(18);

        Place<TVyrTextLabel>(&Form, Page->PageHead(), 0, 0, 300)->SetCaption("Customers");
        const char* Columns[][2] = {{"No.", "id"}, {"Customer", "name"}, {"City", "city"}};
        for (int i = 0, Left = 0; i < 3; ++i, Left += 200) {
            Place<TVyrTextLabel>(&Form, Page->PageHead(), Left, 28, 180)->SetCaption(Columns[i][0]);
            auto* Field = new TVyrDBVar(&Form); // takes the field's value at every detail line
            Field->SetParent(Page);
            Field->SetDataSource(Source);
            Field->SetDataField(Columns[i][1]);
            Field->SetUpdateLevel(Page->Detail()->UpdateLevel());
            Place<TVyrvarlabel>(&Form, Page->Detail(), Left, 0, 180)->SetVariable(Field);
        }

        auto* PageText = new TVyrExprVar(&Form); // computed by its handler at every page foot
        PageText->SetParent(Page);
        PageText->SetDataType(dtypeString);
        PageText->SetUpdateLevel(Page->PageFoot()->UpdateLevel());
        PageText->OnGetData = [Page](TVyrVar* Var) {
            Var->SetAsString(QString("Page %1 of %2").arg(Page->PageNumber()).arg(Page->PageCount()));
        };
        Place<TVyrvarlabel>(&Form, Page->PageFoot(), 0, 0, 300)->SetVariable(PageText);

        Setup->SetDestination(destFile);
        Page->SetPimFileName(Out.filePath("first.pim"));
        Report->Run();
        Setup->SetDestination(destPrinter);
        Report->Run();
        std::printf("%d pages in %s and %s\n", Page->PageCount(), qPrintable(Out.filePath("first.pim")),
                    qPrintable(Pdf ? Pdf->LastFileName() : Printer().Printers()[Printer().PrinterIndex()]));
    } catch (const Exception& E) {
        std::fprintf(stderr, "first: %s\n", qPrintable(E.Message()));
        return 1;
    }
    return 0;
}
