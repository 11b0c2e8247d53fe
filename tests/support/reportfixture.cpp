/*
 * Supplies the form and label classes that stored test reports name, registers them once with the
 * property system, and adds small helpers: an error collector on the application handler, a fixed
 * test paper and a numbered data set.
 */
#include "support/reportfixture.h"
#include "host/db.h"
#include "host/exceptions.h"
#include "host/forms.h"
#include "host/memdataset.h"
#include "host/properties.h"
#include "host/streams.h"
#include "report/PSetup.h"

TReportTestForm::TReportTestForm(TComponent* AOwner) : TForm(AOwner) {}

TTestLabel::TTestLabel(TComponent* AOwner) : TVyrLabel(AOwner) {}

void TTestLabel::DefineProperties(TFiler* Filer) {
    TVyrLabel::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        QStringLiteral("Blob"),
        [this](TStream& Stream) {
            // The read takes every byte left in the stream, so the blob must be the last data its
            // stream holds.
            Blob.resize(static_cast<qsizetype>(Stream.Size() - Stream.Position()));
            Stream.ReadBuffer(Blob.data(), Blob.size());
        },
        [this](TStream& Stream) { Stream.WriteBuffer(Blob.constData(), Blob.size()); }, !Blob.isEmpty());
}

void RegisterReportTestClasses() {
    // A function-local static is initialised once, so repeated calls register nothing twice.
    static const bool Done = [] {
        DeclareProperties<TReportTestForm, TControl>();
        DeclareProperties<TTestLabel, TVyrLabel>().Publish("Caption").Publish("Font").Publish("ParentFont");
        RegisterClasses<TReportTestForm, TTestLabel>();
        return true;
    }();
    (void)Done;
}

TToldErrors::TToldErrors() {
    // This replaces any handler already installed, and the destructor sets it to null instead of
    // restoring the earlier one.
    Application()->OnException = [this](TComponent*, const Exception& E) {
        Messages << E.Message();
        Classes << ClassNameOf(typeid(E));
    };
}

TToldErrors::~TToldErrors() {
    Application()->OnException = nullptr;
}

void UseTestPaper(TVyrPageSetup* Setup) {
    // Margin adjustment is turned off first so the half-inch margins below are kept exactly as
    // given.
    Setup->SetAdjustMargin(false);
    Setup->SetSize(psCustom);
    Setup->SetWidth(3);
    Setup->SetHeight(4);
    Setup->SetLeftMargin(0.5);
    Setup->SetTopMargin(0.5);
    Setup->SetRightMargin(0.5);
    Setup->SetBottomMargin(0.5);
}

void FillNumbered(TMemDataSet& Set, const QString& Field, int Records) {
    Set.FieldDefs().Add(Field, ftInteger);
    Set.Open();
    // Records 0 or less leaves the set open and empty.
    for (int i = 1; i <= Records; ++i) Set.AppendRecord({i});
}
