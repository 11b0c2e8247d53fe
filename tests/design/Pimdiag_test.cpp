/*
 * Tests the diagnostic form that checks a designed report and prints its findings as a document.
 * Each test builds a report through the design fixture, runs the form's DiagProc through
 * TDiagnosis, and compares the texts read back from the exported pages with the expected sections:
 * Severe Problems, Possible Errors, and Suggestions and Hints. Texts joins a memo's wrapped lines
 * back into whole findings and drops the page header. Whether a designer is passed decides how
 * event handlers set in code are judged.
 */
#include "design/Pimdiag.h"
#include "host/db.h"
#include "host/graphic.h"
#include "host/lists.h"
#include "host/memdataset.h"
#include "host/properties.h"
#include "report/PimDS.h"
#include "report/VyrText.h"
#include "report/VyrVar.h"
#include "support/bandfixture.h"
#include "support/designfixture.h"
#include "support/keptruns.h"

#include <gtest/gtest.h>

namespace {

// The diagnostic of Page of Report, run by a form given Designer, with the documents it showed.
struct TDiagnosis {
    // Declared before Form, so it is built before the constructor body calls DiagProc and is
    // destroyed after the form.
    TKeptRuns Runs;
    std::unique_ptr<TPimDiagForm> Form = std::make_unique<TPimDiagForm>(nullptr);
    TDiagnosis(TVyrReport* Report, IDesigner* Designer) {
        // Must be set before DiagProc. With a designer, events set in code without a handler name
        // count as not filled in, as the loop-event test shows.
        Form->PageDesigner = Designer;
        Form->DiagProc(Report);
    }
    // Every text of every page, a memo's lines joined into the text they wrap.
    QStringList Texts() {
        QStringList Texts;
        // A diagnosis is expected to show one document, but the loop below still reads all of
        // them, so a second document's texts would appear too.
        EXPECT_EQ(Runs.Documents.size(), 1u);
        for (const auto& Doc : Runs.Documents)
            for (int N = 1; N <= Doc->PageCount(); ++N) {
                // Bottom and Left describe the last TextJustify line; -1 means there is no memo
                // line to continue.
                int Bottom = -1, Left = -1;
                for (const QString& Call : ExportedPage(*Doc, N)) {
                    const QStringList P = Call.split(QLatin1Char(' '));
                    // A Textout's text is every token after its first three. Resetting Bottom
                    // stops the next memo line from joining across this text.
                    if (P[0] == QLatin1String("Textout")) {
                        Texts << P.mid(3).join(QLatin1Char(' '));
                        Bottom = -1;
                    } else if (P[0] == QLatin1String("TextJustify")) {
                        // A TextJustify call's words lie between its first seven tokens and its
                        // last five. For example, a 14-token call carries the two words at tokens
                        // 7 and 8.
                        const QString Line = P.mid(7, P.size() - 12).join(QLatin1Char(' '));
                        // Among the trailing tokens, the fourth from the end is the left edge, the
                        // third from the end is the top, and the last is the bottom.
                        const int Top = P[P.size() - 3].toInt();
                        // A line whose top equals the previous line's bottom at the same left
                        // continues it. For example, top 120 after bottom 120, both at left 50, is
                        // appended with no separator; otherwise it starts a new text.
                        if (Bottom == Top && Left == P[P.size() - 4].toInt())
                            Texts.last() += Line;
                        else
                            Texts << Line;
                        Left = P[P.size() - 4].toInt();
                        Bottom = P.last().toInt();
                    }
                }
            }
        // The page header: the logo, title, page number, date and form.
        return Texts.mid(8);
    }
};

// The shared tail of every data source finding; each finding puts the component's class and name
// before it.
const QString NilSource = QStringLiteral(
    ", has a nil DataSource and one or both of the OnDataStart and OnDataSkip events are not filled in.");

// Builds an FF FE byte-order mark followed by the text's raw UTF-16 code units in host byte order,
// to compare with what MiscFinding holds for a label.
QByteArray Utf16(const QString& Text) {
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

} // namespace

TEST(Diagnostic, FindsLevelBlankLabelAndAppearanceMistakesEachInItsSection) {
    TDesignedReport R;
    TVyrGrouppage* P = R.Page;
    auto* Source = R.Add<TDataSource>(QStringLiteral("OrdersSource"));
    P->SetDataSource(Source);
    auto* Guide = R.Add<TVyrDataSourceGuide>(QStringLiteral("OrdersGuide"), P);
    Guide->SetDataSource(Source);
    // The guide takes the page footer's level rather than the detail's, which produces the first
    // UpdateLevel finding.
    Guide->SetUpdateLevel(P->PageFoot()->UpdateLevel());
    TVyrLevel* FootLevel = P->PageFoot()->UpdateLevel();
    // OrderBands runs after the sub band is attached so that it takes its place in the page's band
    // order.
    auto* Loose = R.Add<TVyrSubBand>(QStringLiteral("LooseBand"), P);
    Loose->SetBand(P->Detail());
    P->OrderBands();
    auto Var = [&](const QString& Name, TVyrLevel* Level, TVyrDataTypes Type = dtypeString) {
        auto* V = R.Add<TVyrExprVar>(Name, P);
        V->SetUpdateLevel(Level);
        V->SetDataType(Type);
        return V;
    };
    auto Shows = [&](const QString& Name, TVyrBand* Band, TVyrVar* V) {
        auto* L = R.Add<TVyrvarlabel>(Name, Band);
        L->SetVariable(V);
        return L;
    };
    TVyrExprVar* Amount = Var(QStringLiteral("AmountVar"), FootLevel);
    Shows(QStringLiteral("AmountLabel"), P->Detail(), Amount);
    // TodayVar shares AmountVar's footer level, yet the expected output has no finding for
    // TodayLabel.
    auto* Today = R.Add<TVyrDateTimeVar>(QStringLiteral("TodayVar"), P);
    Today->SetUpdateLevel(FootLevel);
    Shows(QStringLiteral("TodayLabel"), P->Detail(), Today);
    // No finding is expected for this label on the sub band, nor for the next one on the page
    // header.
    Shows(QStringLiteral("LooseLabel"), Loose, Amount);
    Shows(QStringLiteral("HeadLabel"), P->PageHead(), Amount);
    // The total takes the detail's level while its variable keeps the footer's, which gives the
    // SumLabel finding.
    auto* Total = R.Add<TVyrTotalvar>(QStringLiteral("AmountTotal"), P);
    Total->SetVariable(Amount);
    Total->SetUpdateLevel(P->Detail()->UpdateLevel());
    R.Add<TVyrTotalvarLabel>(QStringLiteral("SumLabel"), P->Foot())->SetTotalVariable(Total);

    // Labels that show nothing, or less than was set, on the page header where no level is checked.
    TVyrBand* Head = P->PageHead();
    // Each combination of variable, caption and lines gets its own wording below. The lambda adds
    // lines "Sum" and caption "Total" only when asked.
    auto Blank = [&](const QString& Name, bool HasVar, bool HasCaption, bool HasLines) {
        TVyrvarlabel* L = Shows(Name, Head, HasVar ? Amount : nullptr);
        if (HasCaption) L->SetCaption(QStringLiteral("Total"));
        if (HasLines) L->Lines()->Add(QStringLiteral("Sum"));
    };
    Blank(QStringLiteral("Blank1"), false, false, false);
    Blank(QStringLiteral("Blank2"), false, true, true);
    Blank(QStringLiteral("Blank3"), true, false, true);
    Blank(QStringLiteral("Blank4"), true, true, false);
    Blank(QStringLiteral("Blank5"), true, true, true);
    // A variable alone is the one combination with no finding.
    Blank(QStringLiteral("Fine"), true, false, false);
    // Labels of three kinds with nothing assigned, each reported with its class name.
    R.Add<TVyrCheckLabel>(QStringLiteral("PaidCheck"), Head);
    R.Add<TVyrBarCodeLabel>(QStringLiteral("CodeLabel"), Head);
    R.Add<TVyrImageLabel>(QStringLiteral("LogoImage"), Head);
    // A total label without a total variable is reported by name only.
    R.Add<TVyrTotalvarLabel>(QStringLiteral("NoTotal"), Head);
    // A plain text label with a caption draws no finding.
    R.Add<TVyrTextLabel>(QStringLiteral("Caption"), Head)->SetCaption(QStringLiteral("Orders"));

    // Settings that spoil a label's look.
    auto* Grows = R.Add<TVyrTextLabel>(QStringLiteral("Grows"), Head);
    Grows->SetCaption(QStringLiteral("x"));
    // Stretch on a label in a band that does not stretch, with WrapText left off, gives two
    // findings that print as one text.
    Grows->SetStretch(true);
    auto* Wraps = R.Add<TVyrTextLabel>(QStringLiteral("Wraps"), Head);
    Wraps->SetCaption(QStringLiteral("x"));
    Wraps->SetWrapText(true);
    // Wrapping without stretching is the opposite case, with its own hint.
    Wraps->SetStretch(false);
    auto* Yellow = R.Add<TVyrTextLabel>(QStringLiteral("Yellow"), Head);
    Yellow->SetCaption(QStringLiteral("x"));
    // The colour changes while Transparent keeps its default, which the hint reports.
    Yellow->SetColor(clYellow);
    // A memo variable with no update level, shown by a label whose WrapText and Stretch are off.
    Shows(QStringLiteral("NoteLabel"), Head, Var(QStringLiteral("NoteVar"), nullptr, dtypeMemo));

    TDiagnosis D(R.Report, R.Designer.get());
    const QString Caption = QStringLiteral(" The caption property will not be displayed. ");
    const QString Grown = QStringLiteral("The label Grows has its Stretch property  set to True, but the "
                                         "Stretch property of its band is false.   "
                                         "This may be intentional, but be sure that if Grows needs to "
                                         "stretch, that PageHeaderBand is tall enough "
                                         "to allow it to grow as tall as it needs to be.");
    const QString Unwrapped =
        QStringLiteral("The label Grows has its Stretch property set to true, but its WrapText property is "
                       "set to false. This "
                       "means that Grows will grow in height if necessary, but it will not wrap text, so it "
                       "probably won't have a "
                       "chance to grow in height. This probably is not the result you planned on. If you "
                       "want the label to wrap "
                       "text when necessary, set Stretch to true, and WrapText to true.");
    // Findings appear under their section headings, each group closed by its summary sentence.
    EXPECT_EQ(
        D.Texts(),
        (QStringList{
            "Severe Problems",
            " UpdateLevel Errors",
            "The DataSources updatelevel is different than the Detail bands updatelevel",
            "AmountLabel's variable, AmountVar, has a different UpdateLevel than AmountLabel's parent, "
            "DetailBand",
            "SumLabel's TotalVariable, AmountTotal, has a different UpdateLevel than SumLabel's "
            "TotalVariable "
            "'s variable's UpdateLevel. SumLabel's TotalVariable's variable is AmountVar",
            "The above errors were caused by variables not having the same updatelevel as the bands on which "
            "they were used.  This may be intentional, but generally this indicates an error. ",
            "Possible Errors",
            " Blank Label Errors",
            "Blank1 has no variable, its lines property is nil, and its caption is blank. ",
            "Blank2 has its caption and its Lines property set. The Lines property will not be displayed.",
            "Blank3 has its lines property and its variable set." + Caption,
            "Blank4 has its variable and its caption set." + Caption,
            "Blank5 has its variable, its caption, and its Lines properties set. The caption and Lines "
            "properties will not be displayed. ",
            "The TVyrCheckLabel PaidCheck has no variable",
            "The TVyrBarCodeLabel CodeLabel has no variable",
            "The TVyrImageLabel LogoImage has no variable or picture filled in.",
            "NoTotal has no variable",
            "The above errors were caused by varlabels having both nil variables and nil Lines properties. "
            "The "
            "new VarLabels have both of these properties, and one of the two should not be nil.  The new "
            "VarLabels can be used to display their Lines property much like The old TextLabels used to, or "
            "they can also be set to display variables, just like VarLabels used to. Make sure that either "
            "the varlabels get valid variables, or they get a non-nil value for their lines property before "
            "they print.",
            "Suggestions and Hints",
            "  Misc Errors",
            Grown + Unwrapped,
            "The label Wraps has its Stretch property  set to false, but its WrapText property is set to "
            "True. "
            "This means that Wraps will wrap text to a new line if necessary, but it will not grow in height "
            "in "
            "order to do so. You may have done this intentionally, but be careful to make sure that "
            "eitherWraps's "
            "height is big enough to accomodate any possible caption it may get, or its Stretch property "
            "gets "
            "set to True.",
            "You have changed the color of Yellow from its default, but you have left its transparent "
            "property "
            "to True.  Transparent must be set to false in order to change the color of a label, otherwise "
            "the "
            "label will be the same color as whatever is underneath it.",
            "NoteLabel's variable, NoteVar is of type dTypeMemo, but NoteLabel has its WrapText or Stretch "
            "property set to false. Both of these properties should probably be set to true. Otherwise, the "
            "label will not wrap or move text down to the  next line when text goes beyond the end of the "
            "label.",
            "The above errors effect the appearance of your report, and should probably be fixed."}));
    // Two findings of one label make one text after one byte-order mark.
    const int GrowsRow =
        int(std::find(P->Labels()->begin(), P->Labels()->end(), Grows) - P->Labels()->begin());
    // MiscFinding is looked up by the label's row in the page's label list, found here by
    // searching for Grows.
    EXPECT_EQ(D.Form->MiscFinding(GrowsRow), Utf16(Grown + Unwrapped));
}

TEST(Diagnostic, ChecksThePageAndEachSubDataBandForASourceOrBothLoopEvents) {
    TDesignedReport R;
    TVyrGrouppage* P = R.Page;
    // Named methods on the form let the sub bands' events refer to handlers by name.
    DefineMethod<void(TComponent*)>(R.Form.get(), QStringLiteral("LinesStart"), [](TComponent*) {});
    DefineMethod<void(TComponent*)>(R.Form.get(), QStringLiteral("LinesSkip"), [](TComponent*) {});
    auto Loop = [&](const QString& Name, bool Start, bool Skip) {
        auto* B = R.Add<TVyrSubDataBand>(Name, P);
        B->SetBand(P->Detail());
        // Setting the event through its property name gives it a handler name, which the designer
        // can see.
        if (Start) SetPropValue(B, QStringLiteral("OnDataStart"), QStringLiteral("LinesStart"));
        if (Skip) SetPropValue(B, QStringLiteral("OnDataSkip"), QStringLiteral("LinesSkip"));
    };
    // Only the band with both events named passes; each band with just one event is listed.
    Loop(QStringLiteral("BothNamed"), true, true);
    Loop(QStringLiteral("StartOnly"), true, false);
    Loop(QStringLiteral("SkipOnly"), false, true);
    P->OrderBands();
    // The page's own events are set in code, without a handler's name.
    P->OnDataStart = [](TComponent*) {};
    P->OnDataSkip = [](TComponent*) {};
    // Without a designer, the page's code-set events count as filled in, so the page is absent
    // here.
    const QStringList Expected{"Severe Problems",
                               " DataSource Errors",
                               "The TVyrSubDataBand, StartOnly" + NilSource,
                               "The TVyrSubDataBand, SkipOnly" + NilSource,
                               "Possible Errors",
                               "There are no labels to check.",
                               "Suggestions and Hints",
                               "There are no Labels to check."};
    // The designer names no handler set in code.
    QStringList WithDesigner = Expected;
    // With a designer, the page's finding comes first under DataSource Errors, ahead of the sub
    // bands'.
    WithDesigner.insert(2, "The TVyrGroupPage, ReportPage" + NilSource);
    EXPECT_EQ(TDiagnosis(R.Report, R.Designer.get()).Texts(), WithDesigner);
    // Called from code, a handler set in code fills its event in.
    EXPECT_EQ(TDiagnosis(R.Report, nullptr).Texts(), Expected);
}

TEST(Diagnostic, APageWithoutLabelsSourcesOrEventsHasOnlyItsPageRowAndNothingToCheck) {
    auto Form = std::make_unique<TReportTestForm>();
    auto* Report = Make<TVyrReport>(Form.get(), QStringLiteral("Report1"), nullptr);
    // Only the main bands, with no source, events or labels, so the page's own data source finding
    // is the only severe one.
    Make<TVyrGrouppage>(Form.get(), QStringLiteral("ReportPage"), Report)->AddMainBands();
    EXPECT_EQ(
        TDiagnosis(Report, nullptr).Texts(),
        (QStringList{"Severe Problems", " DataSource Errors", "The TVyrGroupPage, ReportPage" + NilSource,
                     "Possible Errors", "There are no labels to check.", "Suggestions and Hints",
                     "There are no Labels to check."}));
}

TEST(Diagnostic, AVariableWhoseFieldLeftItsDataSetIsNamedWithTheField) {
    TDesignedReport R;
    TVyrGrouppage* P = R.Page;
    // The events are set in code and no designer is passed, so the page itself draws no data
    // source finding.
    P->OnDataStart = [](TComponent*) {};
    P->OnDataSkip = [](TComponent*) {};
    auto* Cust = R.Add<TMemDataSet>(QStringLiteral("Cust"));
    // Cust lists three string fields, so its field names can be checked.
    for (const char* Field : {"Id", "Name", "Town"})
        Cust->FieldDefs().Add(QLatin1String(Field), ftString, 20);
    auto* Source = R.Add<TDataSource>(QStringLiteral("dsCust"));
    Source->SetDataSet(Cust);
    // Unlisted has no field definitions, so a field named against it cannot be checked.
    auto* Unlisted = R.Add<TMemDataSet>(QStringLiteral("Unlisted"));
    auto* UnlistedSource = R.Add<TDataSource>(QStringLiteral("dsUnlisted"));
    UnlistedSource->SetDataSet(Unlisted);
    auto DBVar = [&](const char* Name, TDataSource* From, const char* Field) {
        auto* V = R.Add<TVyrDBVar>(QLatin1String(Name), P);
        V->SetDataSource(From);
        V->SetDataField(QLatin1String(Field));
    };
    // The column "City" was renamed "Town"; a field named in another case is the same field, a data
    // set that lists no field cannot tell, and a variable without a field reads none.
    DBVar("custCityVar", Source, "City");
    // A different letter case still matches the field Name.
    DBVar("custNameVar", Source, "name");
    DBVar("unlistedCityVar", UnlistedSource, "City");
    // An empty field name draws no finding.
    DBVar("DB", Source, "");
    // This sub data band has no source and no events, so its finding is listed before the field
    // finding.
    auto* Loop = R.Add<TVyrSubDataBand>(QStringLiteral("Lines"), P);
    Loop->SetBand(P->Detail());
    P->OrderBands();
    EXPECT_EQ(TDiagnosis(R.Report, nullptr).Texts(),
              (QStringList{"Severe Problems", " DataSource Errors", "The TVyrSubDataBand, Lines" + NilSource,
                           "The TVyrDBVar, custCityVar, reads the field City, which the data set of dsCust "
                           "does not have.",
                           "Possible Errors", "There are no labels to check.", "Suggestions and Hints",
                           "There are no Labels to check."}));
}
