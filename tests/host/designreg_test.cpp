/*
 * Exercises the designer's property editors on components placed on a form under a TTestDesigner.
 * Values are set as text through GetPropertyEditor and read back in their canonical spelling, and
 * a refused value surfaces as an EPropertyError message while the component keeps its old value,
 * as the checks after each refusal show. A second test registers editor classes with
 * RegisterPropertyEditor and checks which one GetPropertyEditor picks. Registrations and stored
 * forms are global, so the fixture resets both after every test.
 */
#include "host/buttons.h"
#include "host/db.h"
#include "host/designreg.h"
#include "host/forms.h"
#include "host/memdataset.h"
#include "host/properties.h"
#include "host/storedforms.h"
#include "support/testdesigner.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct DesignRegistry : ::testing::Test {
    // Without these resets, editors registered by one test would still be chosen in the next.
    void TearDown() override {
        ResetDesignRegistry();
        ResetStoredForms();
    }
};

// The component is owned by Owner, so the owning form frees it; only controls take a parent, and
// the if constexpr lets non-controls such as TDataSource compile here.
template <class T> T* Place(TComponent* Owner, const QString& Name, TWinControl* Parent = nullptr) {
    auto* C = new T(Owner);
    C->SetName(Name);
    if constexpr (std::is_base_of_v<TControl, T>)
        if (Parent) C->SetParent(Parent);
    return C;
}

// Returns the message of the EPropertyError that SetValue throws, or "taken" when the value is
// accepted, so a test can compare a refusal with one string.
QString Refusal(TPropertyEditor& Editor, const QString& Value) {
    try {
        Editor.SetValue(Value);
    } catch (const EPropertyError& E) {
        return E.Message();
    }
    return QStringLiteral("taken");
}

// Editor classes that differ only in N; the chosen editor's class name carries N, which Chosen
// reads back to tell registrations apart.
template <int N> class TMark : public TComponentProperty {
public:
    using TComponentProperty::TComponentProperty;
};

TEST_F(DesignRegistry, EditorsByKindShowListsTakeTypedValuesAndKeepTheOldValueOnARefusal) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    TTestDesigner D(&Form);
    auto* Button = Place<TBitBtn>(&Form, "Button1", &Form);
    QStringList Names;
    for (const auto& E : GetComponentProperties(&D, Button))
        Names << E->GetName() + u'=' + E->GetValue();
    EXPECT_EQ(Names.mid(0, 7),
              (QStringList{"Tag=0", "Left=0", "Top=0", "Width=75", "Height=25", "Caption=", "Enabled=True"}));
    EXPECT_TRUE(Names.contains("Font=(TFont)"));
    EXPECT_TRUE(Names.contains("OnClick="));

    // The lookup ignores case: "margin" finds the Margin property, and refusals still name it
    // Margin.
    auto Margin = GetPropertyEditor(&D, Button, "margin");
    // A leading space is accepted, and so is the out-of-range number's, so the refusal below comes
    // from the range check rather than from parsing.
    Margin->SetValue(" 12");
    EXPECT_EQ(Refusal(*Margin, "twelve"), "Invalid property value 'twelve' for Margin");
    EXPECT_EQ(Refusal(*Margin, " 99999999999999999999"),
              "99999999999999999999 is not within the range -2147483648..2147483647 for Margin");
    EXPECT_EQ(Button->Margin(), 12);
    // Only the one accepted value counts as a modification; the two refusals do not.
    EXPECT_EQ(D.Modifieds, 1);

    auto Kind = GetPropertyEditor(&D, Button, "Kind");
    EXPECT_EQ(Kind->Values().size(), 11);
    // Enumeration names are matched without regard to case and stored in their declared spelling,
    // bkOK.
    Kind->SetValue("BKOK");
    EXPECT_EQ(Kind->GetValue(), "bkOK");
    EXPECT_EQ(Refusal(*Kind, "bkNothing"), "Invalid property value 'bkNothing' for Kind");
    auto Cancel = GetPropertyEditor(&D, Button, "Cancel");
    EXPECT_EQ(Cancel->Values(), (QStringList{"False", "True"}));
    Cancel->SetValue("true");
    EXPECT_TRUE(Button->Cancel());
    EXPECT_EQ(Refusal(*Cancel, "maybe"), "Invalid property value 'maybe' for Cancel");

    // A nested object and its properties, a set with its members, a colour and named integers.
    auto Font = GetPropertyEditor(&D, Button, "Font");
    EXPECT_EQ(Font->GetAttributes(), paSubProperties | paReadOnly);
    QStringList Subs;
    for (const auto& E : Font->GetProperties())
        Subs << E->GetName();
    EXPECT_EQ(Subs, (QStringList{"Charset", "Color", "Height", "Name", "Pitch", "Style"}));
    auto Style = GetPropertyEditor(&D, Button, "Font.Style");
    Style->SetValue("[fsBold]");
    // Row 1 of the set's sub-properties is fsItalic; setting it to True adds that member to the
    // set that already holds fsBold.
    Style->GetProperties()[1]->SetValue("True");
    // Each member's row is named as its value.
    EXPECT_EQ(Style->GetProperties()[1]->GetName(), "fsItalic");
    EXPECT_EQ(Style->GetValue(), "[fsBold,fsItalic]");
    auto Color = GetPropertyEditor(&D, Button, "Font.Color");
    Color->SetValue("clred");
    EXPECT_EQ(Color->GetValue(), "clRed");
    // A colour is taken by name, in any case, or as a $-prefixed hexadecimal value.
    Color->SetValue("$00123456");
    EXPECT_EQ(Button->Font()->Color(), TColor(0x123456));
    EXPECT_EQ(Refusal(*Color, "reddish"), "Invalid property value 'reddish' for Font.Color");
    EXPECT_EQ(Refusal(*Style->GetProperties()[1], "maybe"),
              "Invalid property value 'maybe' for Font.Style.fsItalic");
    EXPECT_EQ(GetPropertyEditor(&D, Button, "Font.Charset")->GetValue(), "DEFAULT_CHARSET");

    // An event keeps a name the form defines no handler for while designed, and binds one it does.
    auto Click = GetPropertyEditor(&D, Button, "OnClick");
    Click->SetValue("Button1Click");
    EXPECT_EQ(Click->GetValue(), "Button1Click");
    EXPECT_TRUE(WriteComponentText(&Form).contains("OnClick = Button1Click"));
    int Clicked = 0;
    DefineMethod<void(TComponent*)>(&Form, "Go", [&](TComponent*) { ++Clicked; });
    // Once the form defines Go, the lowercase "go" binds to it and the stored name takes the
    // method's spelling, so clicking calls the lambda once.
    Click->SetValue("go");
    Button->OnClick(Button);
    EXPECT_EQ(Clicked, 1);
    EXPECT_EQ(Refusal(*Click, "1go"), "Invalid property value '1go' for OnClick");
    EXPECT_EQ(Click->GetValue(), "Go");
}

TEST_F(DesignRegistry, AReferenceListsItsClassAcrossModulesAndTheNearestRegistrationEditsIt) {
    TForm Form(nullptr);
    Form.SetName("Form1");
    TTestDesigner D(&Form);
    auto* Source = Place<TDataSource>(&Form, "Src1");
    auto* Local = Place<TMemDataSet>(&Form, "Local");
    TForm Module(nullptr);
    Module.SetName("Module1");
    auto* Shared = Place<TMemDataSet>(&Module, "Shared");
    TTestDesigner::OpenModule(&Module);

    auto Ref = GetPropertyEditor(&D, Source, "DataSet");
    // Candidates are the form's own datasets by bare name and the opened module's datasets
    // prefixed with the module name; Src1 is left out and refused because it is not a dataset.
    EXPECT_EQ(Ref->Values(), (QStringList{"Local", "Module1.Shared"}));
    Ref->SetValue("module1.shared");
    EXPECT_EQ(Source->DataSet(), Shared);
    EXPECT_EQ(Ref->GetValue(), "Module1.Shared");
    EXPECT_EQ(Refusal(*Ref, "Src1"), "Invalid property value 'Src1' for DataSet");
    EXPECT_EQ(Source->DataSet(), Shared);
    Ref->SetValue("Local");
    EXPECT_EQ(Source->DataSet(), Local);
    // An empty value clears the reference to nullptr.
    Ref->SetValue("");
    EXPECT_EQ(Source->DataSet(), nullptr);

    auto Chosen = [&] {
        auto E = GetPropertyEditor(&D, Source, "DataSet");
        return ClassNameOf(typeid(*E)).section("TMark<", 1).section('>', 0, 0).toInt();
    };
    // The nearest property class, then the nearest object class (any class beats none), then a
    // name of any case, then the later.
    RegisterPropertyEditor<TComponent>(QString(), PropertyEditorClassOf<TMark<1>>());
    EXPECT_EQ(Chosen(), 1);
    RegisterPropertyEditor<TDataSet>(QString(), PropertyEditorClassOf<TMark<2>>());
    // Registration 3 wins over 2 because it names TComponent as the object class, and any object
    // class beats none.
    RegisterPropertyEditor<TDataSet, TComponent>("dataset", PropertyEditorClassOf<TMark<3>>());
    EXPECT_EQ(Chosen(), 3);
    RegisterPropertyEditor<TDataSet, TDataSource>(QString(), PropertyEditorClassOf<TMark<4>>());
    EXPECT_EQ(Chosen(), 4);
    // With property and object class equal, a name match in any case (5) beats no name (4), and
    // the name "Other" (6) does not match at all.
    RegisterPropertyEditor<TDataSet, TDataSource>("DATASET", PropertyEditorClassOf<TMark<5>>());
    RegisterPropertyEditor<TDataSet, TDataSource>("Other", PropertyEditorClassOf<TMark<6>>());
    EXPECT_EQ(Chosen(), 5);
    // Between equally near registrations with matching names, the later one (7) wins.
    RegisterPropertyEditor<TDataSet, TDataSource>("DataSet", PropertyEditorClassOf<TMark<7>>());
    EXPECT_EQ(Chosen(), 7);
    // TMemDataSet is two steps below TComponent; asking the other way round, where no derivation
    // exists, gives -1.
    EXPECT_EQ(ClassDistance(typeid(TMemDataSet), typeid(TComponent)), 2);
    EXPECT_EQ(ClassDistance(typeid(TComponent), typeid(TMemDataSet)), -1);
}

} // namespace
