/*
 * Tests that a report written as form text reads back and writes again byte for byte, and that the
 * reading refuses bad input while leaving the target form unchanged. BuildReport fills one page
 * with a component of each kind and adds a second page. Registries flattens every list a page
 * keeps into one string, so two pages can be compared in one check. ReadError turns a read into a
 * message, which is empty when the text loaded. Each test first registers the report classes and
 * resets the stored forms, so classes and forms from an earlier test do not carry over.
 */
#include "host/exceptions.h"
#include "host/forms.h"
#include "host/messages.h"
#include "host/properties.h"
#include "host/storedforms.h"
#include "report/PimDS.h"
#include "report/PimPage.h"
#include "report/VyrVar.h"
#include "support/reportfixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// The page is made first and then takes its position in the report's page list as its order. The
// first page added gets size 1 - 1 = 0 and the second gets 1, which the round trip test expects
// back after loading.
TVyrGrouppage* AddPage(TComponent* Form, TVyrReport* Report, const QString& Name) {
    auto* P = Make<TVyrGrouppage>(Form, Name, Report);
    P->AddMainBands();
    P->SetOrder(Report->Pages()->size() - 1);
    return P;
}

// Everything a page lists, in list order, after ordering its bands.
QString Registries(TVyrPage* P) {
    // Bands are ordered first so that two pages holding the same bands give the same band list
    // however they were filled.
    P->OrderBands();
    QStringList Parts;
    // Each of the eleven lists goes on its own line with its names separated by spaces. A failed
    // comparison therefore shows which list differs.
    Parts << NamesOf(P->Bands()).join(u' ') << NamesOf(P->Groups()).join(u' ')
          << NamesOf(P->Labels()).join(u' ') << NamesOf(P->Vars()).join(u' ')
          << NamesOf(P->TotalVars()).join(u' ') << NamesOf(P->Levels()).join(u' ')
          << NamesOf(P->DataSourceList()).join(u' ') << NamesOf(P->SubBands()).join(u' ')
          << NamesOf(P->SubDataBands()).join(u' ') << NamesOf(P->DataHFBands()).join(u' ')
          << NamesOf(P->OverLayBands()).join(u' ');
    return Parts.join(u'\n');
}

// The caption holds an apostrophe, double quotes, CR LF, accented and CJK letters, a trailing
// space and a four-byte UTF-8 sequence. These exercise quoting, line breaks and non-ASCII text in
// the written form.
const QString OddCaption =
    QStringLiteral("It's \"quoted\"\r\nnext line é 中 ") + QString::fromUtf8("\xF0\x9F\x98\x80");

// A report with two pages and a component of every kind on the first.
TVyrReport* BuildReport(TComponent* F) {
    // The data source is owned by the form only. The page and variables refer to it by name, and
    // after loading that name must resolve to the loaded form's own dsOrders.
    auto* DS = Make<TDataSource>(F, QStringLiteral("dsOrders"), nullptr);
    auto* Report = Make<TVyrReport>(F, QStringLiteral("Report1"), nullptr);
    Report->SetPrompt(false);
    TVyrGrouppage* P = AddPage(F, Report, QStringLiteral("ReportPage"));
    TVyrGrouppage* P2 = AddPage(F, Report, QStringLiteral("ReportPage1"));
    // The second page keeps a description and a fractional left margin, so a non-integer value
    // must come back as exactly 0.25.
    P2->SetDescription(QStringLiteral("Second"));
    P2->PageSetup()->SetLeftMargin(0.25);
    P->SetDataSource(DS);
    // Two names go in the no-design list; the load check expects them back in this order.
    P->NoDsgList()->Add(QStringLiteral("dsLines"));
    P->NoDsgList()->Add(QStringLiteral("dsNotes"));

    // One variable of each kind is made, in the order that the Ids check of the round trip test
    // expects: expression, field, auto field, date time (marked auto), page, total, plain.
    auto* Expr = Make<TVyrExprVar>(F, QStringLiteral("ExprVar"), P);
    Expr->SetDataType(dtypeString);
    Expr->SetUpdateLevel(P->Detail()->UpdateLevel());
    auto* Field = Make<TVyrDBVar>(F, QStringLiteral("FieldVar"), P);
    Field->SetDataSource(DS);
    Field->SetDataField(QStringLiteral("Name"));
    auto* Auto = Make<TVyrDBVar>(F, QStringLiteral("AutoFieldVar"), P);
    // The id is set apart from the class, so a TVyrDBVar must read back as vidAutoDataVar.
    Auto->SetId(vidAutoDataVar);
    auto* Date = Make<TVyrDateTimeVar>(F, QStringLiteral("svarDateTime"), P);
    Date->SetAutoVar(true);
    Make<TVyrPageVar>(F, QStringLiteral("svarPage"), P);
    // The total refers to the expression variable by name, which the loaded copy must resolve
    // again.
    auto* Total = Make<TVyrTotalvar>(F, QStringLiteral("TotalVar"), P);
    Total->SetVariable(Expr);
    Total->SetIgnoreNulls(true);
    Make<TVyrVar>(F, QStringLiteral("PlainVar"), P);
    // Loading gives a variable without level one, so every variable has its level here.
    for (TVyrVar* V : *P->Vars())
        if (!V->UpdateLevel()) V->SetUpdateLevel(P->Detail()->UpdateLevel());

    // Group1 is keyed on the expression variable; Group2 is put on level 1, which the load check
    // reads back.
    auto* G1 = Make<TVyrGroup>(F, QStringLiteral("Group1"), P);
    G1->AddBands(P);
    G1->SetVariable(Expr);
    auto* G2 = Make<TVyrGroup>(F, QStringLiteral("Group2"), P);
    G2->AddBands(P);
    G2->SetLevel(1);
    // The header reserves room for two detail bands plus 10. The load test expects Reserve() to
    // come out as 2 * 20 + 10 = 50.
    G1->Header()->ReserveSpace()->SetBand(P->Detail());
    G1->Header()->ReserveSpace()->SetBandCount(2);
    G1->Header()->ReserveSpace()->SetSpace(10);

    // Bands of each attached kind are tied to the detail band: a sub band above it, one below it,
    // an overlay, and a sub data band whose head and foot bands point at the sub data band.
    auto* Above = Make<TVyrSubBand>(F, QStringLiteral("AboveBand"), P);
    Above->SetBand(P->Detail());
    Above->SetAbove(true);
    auto* Below = Make<TVyrSubBand>(F, QStringLiteral("BelowBand"), P);
    Below->SetBand(P->Detail());
    auto* Overlay = Make<TVyrOverlayBand>(F, QStringLiteral("OverlayBand"), P);
    Overlay->SetFirst(false);
    Overlay->SetTopOffset(5);
    auto* SubData = Make<TVyrSubDataBand>(F, QStringLiteral("SubDataBand"), P);
    SubData->SetBand(P->Detail());
    SubData->SetDataSource(DS);
    SubData->SetDataRange(drSingleRecord);
    Make<TVyrDataHeadBand>(F, QStringLiteral("DataHead"), P)->SetBand(SubData);
    Make<TVyrDataFootBand>(F, QStringLiteral("DataFoot"), P)->SetBand(SubData);
    P->Detail()->SetStretch(true);
    P->Detail()->SetBorderType(btSingle);

    // The guide is kept with CreateVariables off, so it adds no variables and the variable list
    // stays as made above.
    auto* Guide = Make<TVyrDataSourceGuide>(F, QStringLiteral("DataSourceGuide"), P);
    Guide->SetDataSource(DS);
    Guide->SetCreateVariables(false);

    // The label carries the odd caption, a bold italic font and a binary blob that starts with a
    // zero byte, so both text and raw bytes must survive writing and reading.
    auto* Label = Make<TTestLabel>(F, QStringLiteral("Label1"), P->Detail());
    Label->SetCaption(OddCaption);
    Label->Font()->SetName(QStringLiteral("Arial"));
    Label->Font()->SetSize(12);
    Label->Font()->SetStyle(fsBold | fsItalic);
    Label->SetRow(2);
    Label->Blob = QByteArray::fromHex("00ff10");
    auto* Label2 = Make<TTestLabel>(F, QStringLiteral("Label2"), G1->Header());
    Label2->SetCaption(QStringLiteral("Total"));
    // The second page gets a label of its own on its page head, so it has content in the written
    // text.
    Make<TTestLabel>(F, QStringLiteral("Label3"), P2->PageHead())->SetCaption(QStringLiteral("Page two"));
    return Report;
}

// Any Exception from reading becomes its message. An empty result means the text loaded.
QString ReadError(const QByteArray& Text, TComponent* Root) {
    try {
        ReadComponentText(Text, Root);
    } catch (const Exception& E) {
        return E.Message();
    }
    return QString();
}

} // namespace

// The same form text is checked four ways: SaveToFile, LoadReport into a new form, reading into a
// designed form, and the registries of each page.
TEST(VyrReport, ReportSavedLoadedAndSavedAgainIsTheSameReport) {
    RegisterReportTestClasses();
    ResetStoredForms();
    TReportTestForm Form;
    Form.SetName(QStringLiteral("ReportForm"));
    TVyrReport* Report = BuildReport(&Form);
    ClearPostedMessages();
    const QByteArray Text = WriteComponentText(&Form);

    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("report.txt"));
    // The saved file must equal the text of the whole owning form, not just the report object.
    Report->SaveToFile(FileName);
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), Text);

    TReportTestForm Loaded;
    // Writing the loaded form again must give the same bytes. Comparing as std::string makes gtest
    // print the text that differs.
    TVyrReport* Copy = TVyrReport::LoadReport(FileName, &Loaded);
    ClearPostedMessages();
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(WriteComponentText(&Loaded).toStdString(), Text.toStdString());

    // Loaded into a designed form, the pages order and stack their bands with a strip under each.
    TReportTestForm Designed;
    // Reading into a designing form starts the design-time arrangement. ProcessMessages lets it
    // run before the positions are checked.
    Designed.SetDesigning(true);
    ReadComponentText(Text, &Designed);
    Application()->ProcessMessages();
    auto* DesignedPage = static_cast<TVyrPage*>(Designed.FindComponent(QStringLiteral("ReportPage")));
    auto* Original = static_cast<TVyrPage*>(Form.FindComponent(QStringLiteral("ReportPage")));
    // The source page is ordered the same way, so the two band lists can be compared.
    Original->OrderBands();
    EXPECT_EQ(NamesOf(DesignedPage->Bands()), NamesOf(Original->Bands()));
    // Bands stack from 0, each with its head strip right under it, and the next band starts 15
    // below the band. For example, two bands of height 20 sit at tops 0 and 35, with heads at 20
    // and 55.
    int y = 0;
    for (TVyrBand* B : *DesignedPage->Bands()) {
        EXPECT_EQ(B->Top(), y) << B->Name().toStdString();
        EXPECT_EQ(DesignedPage->HeadOf(B)->Top(), y + B->Height());
        y += B->Height() + 15;
    }

    // Pages must come back with the same names in the same order before their registries are
    // compared one by one.
    ASSERT_EQ(NamesOf(Copy->Pages()), NamesOf(Report->Pages()));
    for (size_t i = 0; i < Report->Pages()->size(); ++i)
        EXPECT_EQ(Registries((*Copy->Pages())[i]), Registries((*Report->Pages())[i]));
    auto* P = static_cast<TVyrPage*>(Loaded.FindComponent(QStringLiteral("ReportPage")));
    // References must point at objects of the loaded form: the report, the data source and the
    // page setup's own page.
    EXPECT_EQ(P->Report(), Copy);
    EXPECT_EQ(P->DataSource(), Loaded.FindComponent(QStringLiteral("dsOrders")));
    EXPECT_EQ(P->NoDsgList()->ToStringList(), QStringList({"dsLines", "dsNotes"}));
    EXPECT_EQ(P->Order(), 0);
    auto* P2 = static_cast<TVyrPage*>(Loaded.FindComponent(QStringLiteral("ReportPage1")));
    EXPECT_EQ(P2->Order(), 1);
    EXPECT_EQ(P2->PageSetup()->LeftMargin(), 0.25);
    EXPECT_EQ(P2->PageSetup()->Page(), P2);
    auto* Label = static_cast<TTestLabel*>(Loaded.FindComponent(QStringLiteral("Label1")));
    EXPECT_EQ(Label->Caption(), OddCaption);
    EXPECT_EQ(Label->Blob, QByteArray::fromHex("00ff10"));
    EXPECT_EQ(Label->Font()->Style(), fsBold | fsItalic);
    // Group1Header is the header band that AddBands made for Group1, found in the loaded form
    // under that name.
    auto* Header = static_cast<TVyrBand*>(Loaded.FindComponent(QStringLiteral("Group1Header")));
    EXPECT_EQ(Header->ReserveSpace()->Band(), P->Detail());
    EXPECT_EQ(Header->ReserveSpace()->Reserve(), 2 * 20 + 10);
    EXPECT_TRUE(Header->UpdateLevel()->IsHeader());
    auto* Group2 = static_cast<TVyrGroup*>(Loaded.FindComponent(QStringLiteral("Group2")));
    EXPECT_EQ(Group2->Level(), 1);
    // The footer's band name holds a space, so it is written and read as a quoted string.
    EXPECT_EQ(Group2->Footer()->BandName(), QStringLiteral("Group2 Footer"));
    // A plus marks an auto variable. The plain TVyrVar reports vidAbstract.
    QStringList Ids;
    for (TVyrVar* V : *P->Vars())
        Ids << VyrVarIdName(V->Id()) + (V->AutoVar() ? QStringLiteral("+") : QString());
    EXPECT_EQ(Ids.join(u' '), QStringLiteral("vidExprVar vidDBVar vidAutoDataVar vidDateTimeVar+ vidPageVar "
                                             "vidTotalVar vidAbstract"));
}

// The expected text shows the default properties each class writes when nothing else is set.
TEST(VyrReport, SmallFormIsWrittenExactly) {
    RegisterReportTestClasses();
    ResetStoredForms();
    TReportTestForm Form;
    Form.SetName(QStringLiteral("Small"));
    auto* Report = Make<TVyrReport>(&Form, QStringLiteral("Report1"), nullptr);
    auto* Page = Make<TVyrGrouppage>(&Form, QStringLiteral("ReportPage"), Report);
    // Order 3 is written as it is set, not as the page's position in the report.
    Page->SetOrder(3);
    auto* Band = Make<TVyrBand>(&Form, QStringLiteral("DetailBand"), Page);
    Band->SetBounds(0, 20, 100, 20);
    Band->SetBandName(QStringLiteral("Detail"));
    auto* Head = Make<TVyrLevel>(&Form, QStringLiteral("HeadLevel"), Page);
    Head->SetIsHeader(true);
    auto* Level = Make<TVyrLevel>(&Form, QStringLiteral("DetailLevel"), Page);
    Band->SetUpdateLevel(Level);
    Page->SetDetail(Band);
    // The variable's level is written by name as UpdateLevel, followed by AutoVar False and its
    // ID. The band's level is written as Updatelevel.
    auto* Var = Make<TVyrPageVar>(&Form, QStringLiteral("svarPage"), Page);
    Var->SetUpdateLevel(Head);
    ClearPostedMessages();
    (void)Report;

    // Levels write IsHeader only when set; an empty NoDsgList is not written; the page's bounds are
    // the report's business and are not written either.
    EXPECT_EQ(WriteComponentText(&Form).toStdString(), "object Small: TReportTestForm\n"
                                                       "  Left = 0\n"
                                                       "  Top = 0\n"
                                                       "  Width = 320\n"
                                                       "  Height = 240\n"
                                                       "  object Report1: TVyrReport\n"
                                                       "    Left = 0\n"
                                                       "    Top = 0\n"
                                                       "    Width = 400\n"
                                                       "    Height = 200\n"
                                                       "    PixelsPerInch = 96\n"
                                                       "    STop = 0\n"
                                                       "    SLeft = 0\n"
                                                       "    SWidth = 800\n"
                                                       "    SHeight = 400\n"
                                                       "    MTop = 0\n"
                                                       "    MLeft = 0\n"
                                                       "    SAlign = alNone\n"
                                                       "    Version = vPim1_0\n"
                                                       "    object ReportPage: TVyrGrouppage\n"
                                                       "      PageSetup.Height = 11\n"
                                                       "      PageSetup.Width = 8.5\n"
                                                       "      Detail = DetailBand\n"
                                                       "      Order = 3\n"
                                                       "      object DetailBand: TVyrBand\n"
                                                       "        Left = 0\n"
                                                       "        Top = 20\n"
                                                       "        Width = 100\n"
                                                       "        Height = 20\n"
                                                       "        BandName = 'Detail'\n"
                                                       "        Updatelevel = DetailLevel\n"
                                                       "      end\n"
                                                       "      object HeadLevel: TVyrLevel\n"
                                                       "        Left = 0\n"
                                                       "        Top = 0\n"
                                                       "        Width = 0\n"
                                                       "        Height = 0\n"
                                                       "        IsHeader = True\n"
                                                       "      end\n"
                                                       "      object DetailLevel: TVyrLevel\n"
                                                       "        Left = 0\n"
                                                       "        Top = 0\n"
                                                       "        Width = 0\n"
                                                       "        Height = 0\n"
                                                       "      end\n"
                                                       "      object svarPage: TVyrPageVar\n"
                                                       "        Left = 0\n"
                                                       "        Top = 0\n"
                                                       "        Width = 0\n"
                                                       "        Height = 0\n"
                                                       "        UpdateLevel = HeadLevel\n"
                                                       "        AutoVar = False\n"
                                                       "        ID = vidPageVar\n"
                                                       "      end\n"
                                                       "    end\n"
                                                       "  end\n"
                                                       "end\n");
}

// Each case replaces one value of the good text and reads the file. A value that should be refused
// must raise an EReadError that names the object, property, line and file.
TEST(VyrReport, TheReportsAndPagesStoredIntegersAreIntegersOfTheirRangeOrRefusedNamingTheFile) {
    RegisterReportTestClasses();
    ResetStoredForms();
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("small.rep"));
    // Line indexes matter below: 2 to 8 hold Report1's values, 10 holds the page's Order and 12
    // holds the band's Width.
    const QString Good = QStringLiteral("object Small: TReportTestForm\n"
                                        "  object Report1: TVyrReport\n"
                                        "    PixelsPerInch = 96\n"
                                        "    STop = 0\n"
                                        "    SLeft = 0\n"
                                        "    SWidth = 800\n"
                                        "    SHeight = 400\n"
                                        "    MTop = 0\n"
                                        "    MLeft = 0\n"
                                        "    object ReportPage: TVyrGrouppage\n"
                                        "      Order = 3\n"
                                        "      object DetailBand: TVyrBand\n"
                                        "        Width = 100\n"
                                        "      end\n"
                                        "    end\n"
                                        "  end\n"
                                        "end\n");
    // A case whose Refusal is empty must load without error.
    const struct {
        const char* Line;
        const char* Value;
        const char* Refusal; // empty: taken
    } Cases[] = {
        {"PixelsPerInch", "99999999999999999999", "99999999999999999999 is not within the range 1..10000"},
        {"PixelsPerInch", "'abc'", "Invalid property value 'abc'"},
        {"PixelsPerInch", "NAN", "Invalid property value NAN"},
        {"PixelsPerInch", "300", ""},
        {"STop", "12.7", "Invalid property value 12.7"},
        {"SLeft", "True", "Invalid property value True"},
        {"SWidth", "4294967392", "4294967392 is not within the range 0..1000000"},
        {"SHeight", "-INF", "Invalid property value -INF"},
        {"MTop", "$100000000", "$100000000 is not within the range -1000000..1000000"},
        {"MLeft", "1e3", "Invalid property value 1e3"},
        {"MLeft", "-1000000", ""},
        {"Order", "99999999999999999999",
         "99999999999999999999 is not within the range -2147483648..2147483647"},
        {"Order", "'1'", "Invalid property value '1'"},
        {"Order", "-2147483648", ""},
        {"Width", "99999999999999999999", "99999999999999999999 is not within the range 0..1000000"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 = %2").arg(QLatin1String(C.Line), QLatin1String(C.Value)).toStdString());
        QStringList Lines = Good.split(u'\n');
        qsizetype At = 0;
        // The search assumes every case names a property present in the good text; each one here
        // does.
        while (!Lines[At].trimmed().startsWith(QLatin1String(C.Line) + QStringLiteral(" = ")))
            ++At;
        // The text is kept through "= " and the new value is put after it. For example, "    STop
        // = 0" becomes "    STop = 12.7".
        Lines[At] = Lines[At].left(Lines[At].indexOf(u'=') + 2) + QLatin1String(C.Value);
        {
            QFile F(File);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(Lines.join(u'\n').toUtf8());
        }
        TReportTestForm Form;
        const QString Object = At < 9    ? QStringLiteral("Report1")
                               : At < 11 ? QStringLiteral("ReportPage")
                                         : QStringLiteral("DetailBand");
        // If the read returns, the case must be one expected to load. If it throws, the message
        // must match the refusal exactly.
        try {
            ReadComponentFile(File, &Form);
            EXPECT_STREQ(C.Refusal, "");
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Error reading %1.%2 on line %3 of %4: %5")
                                       .arg(Object, QLatin1String(C.Line), QString::number(At + 1), File,
                                            QLatin1String(C.Refusal)));
        }
        // Posted messages and stored forms are reset between cases, so one case's form does not
        // stay around for the next.
        ClearPostedMessages();
        ResetStoredForms();
    }
}

// The old text uses a DataSet property and writes names in any case: order, UPDATELEVEL, isheader,
// true and VIDPAGEVAR.
TEST(VyrReport, OlderFormsAndBadIdentifiersAreReadAsTheyDeserve) {
    RegisterReportTestClasses();
    ResetStoredForms();
    const QByteArray Old = "object Old: TReportTestForm\n"
                           "  object Report1: TVyrReport\n"
                           "    object ReportPage: TVyrGrouppage\n"
                           "      DataSet = Table1\n"
                           "      PageHead = PageHeaderBand\n"
                           "      order = 0\n"
                           "      object PageHeaderBand: TVyrBand\n"
                           "        UPDATELEVEL = PageHeaderLevel\n"
                           "      end\n"
                           "      object PageHeaderLevel: TVyrLevel\n"
                           "        isheader = true\n"
                           "      end\n"
                           "      object svarPage: TVyrPageVar\n"
                           "        id = VIDPAGEVAR\n"
                           "      end\n"
                           "      object SubData: TVyrSubDataBand\n"
                           "        DataSet = Table2\n"
                           "      end\n"
                           "    end\n"
                           "  end\n"
                           "end\n";
    TReportTestForm Form;
    ASSERT_EQ(ReadError(Old, &Form), QString());
    ClearPostedMessages();
    auto* Page = static_cast<TVyrPage*>(Form.FindComponent(QStringLiteral("ReportPage")));
    ASSERT_NE(Page, nullptr);
    // The sub data band read from old text is still listed as a sub data band of the page.
    EXPECT_EQ(NamesOf(Page->SubDataBands()), QStringList({"SubData"}));
    // DataSet is accepted on reading but is never written back.
    EXPECT_FALSE(WriteComponentText(&Form).contains("DataSet"));
    // Names are read in any case; a page variable without a level takes the page header's.
    auto* PageVar = static_cast<TVyrVar*>(Form.FindComponent(QStringLiteral("svarPage")));
    EXPECT_EQ(PageVar->Id(), vidPageVar);
    EXPECT_EQ(PageVar->UpdateLevel(), Form.FindComponent(QStringLiteral("PageHeaderLevel")));
    EXPECT_TRUE(PageVar->UpdateLevel()->IsHeader());

    const QByteArray Bad = "object Bad: TReportTestForm\n"
                           "  object Report1: TVyrReport\n"
                           "    object ReportPage: TVyrGrouppage\n"
                           "      object Var1: TVyrExprVar\n"
                           "        AutoVar = False\n"
                           "        ID = vidFoo\n"
                           "      end\n"
                           "    end\n"
                           "  end\n"
                           "end\n";
    // A form that fails leaves the owner and the registries of what it held as they were.
    TReportTestForm Other;
    // The target form already holds a report, a page and a variable, so a failed read can be
    // checked for leaving them alone.
    auto* Existing = Make<TVyrReport>(&Other, QStringLiteral("Existing"), nullptr);
    TVyrGrouppage* Kept = AddPage(&Other, Existing, QStringLiteral("KeptPage"));
    Make<TVyrExprVar>(&Other, QStringLiteral("KeptVar"), Kept);
    ClearPostedMessages();
    const QString Before = Registries(Kept);
    const int Count = Other.ComponentCount();
    const QString Message = ReadError(Bad, &Other);
    // Text read from memory gives a message without the "of file" part.
    EXPECT_EQ(Message.toStdString(), "Error reading Var1.ID on line 6: Cannot find vidFoo in TVyrVarId");
    // The failed read adds no component, changes no registry of the kept page and adds no page to
    // the existing report.
    EXPECT_EQ(Other.ComponentCount(), Count);
    EXPECT_EQ(Registries(Kept), Before);
    EXPECT_EQ(NamesOf(Existing->Pages()), QStringList({"KeptPage"}));
    ClearPostedMessages();
}

// 500 damaged copies of a full report are read. Each one must either load, and then survive
// message delivery, band layout and writing, or raise and leave its form empty.
TEST(VyrReport, DamagedReportFormsRaiseOrLoadAndNeverCrash) {
    RegisterReportTestClasses();
    ResetStoredForms();
    QByteArray Text;
    {
        TReportTestForm Form;
        Form.SetName(QStringLiteral("ReportForm"));
        BuildReport(&Form);
        Text = WriteComponentText(&Form);
    }
    ClearPostedMessages();
    const QList<QByteArray> Lines = Text.split('\n');
    // The fixed seed makes the same damage every run, so a failure can be reproduced.
    std::mt19937 Random(18);
    auto Pick = [&](qsizetype Count) {
        // Count is never 0 here, because the text and its line list are not empty.
        return static_cast<qsizetype>(Random() % static_cast<uint32_t>(Count));
    };
    int Loaded = 0;
    for (int i = 0; i < 500; ++i) {
        QByteArray Damaged;
        switch (i % 4) {
        case 0:
            // The cut falls in 0 to size - 1, so the text is always shortened.
            Damaged = Text.left(Pick(Text.size()));
            break;
        case 1: {
            QList<QByteArray> L = Lines;
            L.removeAt(Pick(L.size()));
            Damaged = L.join('\n');
            break;
        }
        case 2: {
            QList<QByteArray> L = Lines;
            // Both indexes may be the same, which leaves the text unchanged; such a copy simply
            // loads.
            L.swapItemsAt(Pick(L.size()), Pick(L.size()));
            Damaged = L.join('\n');
            break;
        }
        default:
            Damaged = Text;
            // Pick(95) gives 0 to 94, so the byte becomes a printable ASCII character from 32 to
            // 126.
            Damaged[Pick(Damaged.size())] = static_cast<char>(32 + Pick(95));
            break;
        }
        auto Form = std::make_unique<TReportTestForm>();
        // Every other form is designed, so the design-time upkeep runs on what was read as well.
        if (i % 2) Form->SetDesigning(true);
        // Forms that loaded get their pending messages delivered and every page ordered and
        // arranged, so the upkeep runs on damaged data too.
        if (ReadError(Damaged, Form.get()).isEmpty()) {
            ++Loaded;
            DeliverPostedMessages();
            for (int c = 0; c < Form->ComponentCount(); ++c)
                if (auto* P = dynamic_cast<TVyrPage*>(Form->Components(c))) {
                    P->OrderBands();
                    P->ArrangeBands();
                }
            WriteComponentText(Form.get());
        } else {
            // A read that raises must leave the form without any component.
            EXPECT_EQ(Form->ComponentCount(), 0);
        }
        Form.reset();
        ClearPostedMessages();
    }
    // More than a fifth of the damaged copies must still load, so the check of loaded forms is not
    // left empty.
    EXPECT_GT(Loaded, 100);
}

// Handling WM_VYR_NOCOPYREPORT looks at the clipboard text. A button that only names a report
// passes, while text holding a TVyrReport object raises and empties the clipboard.
TEST(VyrReport, AReportCopiedAsTextIsRefusedAndAButtonIsNot) {
    TVyrReport Report(nullptr);
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->setText(QStringLiteral("object RunButton: TVyrReportButton\n  Report = Report1\nend\n"));
    // Button text raises nothing and stays on the clipboard.
    EXPECT_NO_THROW(Report.Perform(WM_VYR_NOCOPYREPORT));
    EXPECT_FALSE(Clipboard->text().isEmpty());
    // The report here is nested inside a form object, and it is still found and refused.
    Clipboard->setText(QStringLiteral("object Form1: TForm\n  object Report1: TVyrReport\n  end\nend\n"));
    try {
        Report.Perform(WM_VYR_NOCOPYREPORT);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("You cannot copy a report."));
    }
    EXPECT_TRUE(Clipboard->text().isEmpty());
}
