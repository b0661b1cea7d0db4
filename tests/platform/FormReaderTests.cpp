// Building a form from its description: properties, components, tab order, event binding
// and the errors a bad description raises.

#include "Forms.h"
#include "StdCtrls.h"
#include "Image.h"

#include <QWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

// Test form whose published table names the fields and handlers that the description refers to.
// Each handler appends its name to calls and stores its sender, so a test can check both which
// handler ran and what argument it got.
class TSampleForm : public TForm {
public:
    using TForm::TForm;
    static const char* ClassName() { return "TSampleForm"; }

    // Null until the reader creates the component of the same name and stores it through the
    // published table. The tests assert that all four pointers are set after reading.
    TButton* First = nullptr;
    TButton* Second = nullptr;
    TButton* Third = nullptr;
    TImage* Picture = nullptr;

    // Handler names in the order they ran. The list stays empty after a description is read,
    // because OnCreate is only bound then, not run.
    std::vector<std::string> calls;
    TObject* lastSender = nullptr;

    void FormCreate(TObject* sender) { Note("FormCreate", sender); }
    void FormClose(TObject* sender, TCloseAction& action)
    {
        Note("FormClose", sender);
        // Setting caNone refuses the close, which is why CloseQuery returns false in the event
        // test.
        action = caNone;
    }
    void FirstClick(TObject* sender) { Note("FirstClick", sender); }
    void SecondClick(TObject* sender) { Note("SecondClick", sender); }

protected:
    // The reader resolves names such as "object First: TButton" and "OnClick = FirstClick" only
    // through these entries. A name missing here gives the "Field ... not found" or "Method ...
    // not found" errors tested below. A field's declared type is also checked against the class
    // given in the description.
    void DeclarePublished(TPublishedTable& table) override
    {
        table.Field("First", First);
        table.Field("Second", Second);
        table.Field("Third", Third);
        table.Field("Picture", Picture);
        table.Method("FormCreate", this, &TSampleForm::FormCreate);
        table.Method("FormClose", this, &TSampleForm::FormClose);
        table.Method("FirstClick", this, &TSampleForm::FirstClick);
        table.Method("SecondClick", this, &TSampleForm::SecondClick);
    }

private:
    void Note(const std::string& call, TObject* sender)
    {
        calls.push_back(call);
        lastSender = sender;
    }
};

// In the order the designer writes it: the border style comes before the client size.
constexpr const char* SampleDescription = R"(object SampleForm: TSampleForm
  Left = 192
  Top = 103
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'It''s a sample'
  ClientHeight = 300
  ClientWidth = 385
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDesktopCenter
  OnClose = FormClose
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Picture: TImage
    Left = 16
    Top = 16
    Width = 105
    Height = 105
  end
  object First: TButton
    Left = 136
    Top = 232
    Width = 75
    Height = 25
    Caption = '&Run'
    TabOrder = 1
    OnClick = FirstClick
  end
  object Second: TButton
    Left = 284
    Top = 232
    Width = 80
    Height = 26
    Caption = '&Stop'
    TabOrder = 0
    OnClick = SecondClick
  end
  object Third: TButton
    Left = 10
    Top = 270
    Width = 50
    Height = 20
    Caption = 'Third'
    TabOrder = 2
  end
end
)";

// Runs at namespace scope, so the description is registered under the class name before any test
// starts. The first test asserts that this registration succeeded before relying on it.
const bool sampleRegistered = RegisterFormDescription(TSampleForm::ClassName(), SampleDescription);

TEST(FormDescription, CreateFormAppliesPropertiesAndRunsOnCreate)
{
    ASSERT_TRUE(sampleRegistered);
    TApplication application;
    application.Initialize();
    TSampleForm* form = nullptr;
    // The OnCreate handler is bound by the description, so CreateForm must read it before running
    // FormCreate. That is why calls holds exactly FormCreate, with the form itself as sender.
    application.CreateForm(form);

    ASSERT_NE(form, nullptr);
    EXPECT_EQ(application.MainForm(), form);
    EXPECT_EQ(form->Owner(), &application);
    EXPECT_EQ(form->Name(), "SampleForm");
    EXPECT_EQ(form->calls, std::vector<std::string>{"FormCreate"});
    EXPECT_EQ(form->lastSender, form);

    // The doubled quote in 'It''s a sample' reads back as a single apostrophe.
    EXPECT_EQ(form->Caption(), "It's a sample");
    EXPECT_EQ(form->ClientWidth(), 385);
    EXPECT_EQ(form->ClientHeight(), 300);
    EXPECT_EQ(form->BorderStyle(), bsSingle);
    EXPECT_EQ(form->BorderIcons(), TBorderIcons(biSystemMenu | biMinimize));
    EXPECT_EQ(form->Position(), poDesktopCenter);
    // Dotted names such as Font.Height set a property of the form's Font object rather than of the
    // form.
    EXPECT_EQ(form->Font()->Height(), -11);
    EXPECT_EQ(form->Font()->Name(), "MS Sans Serif");

    QWidget* window = form->Widget();
    // ClientWidth and ClientHeight become the window's size, 385 by 300.
    EXPECT_EQ(window->size(), QSize(385, 300));
    // A single border: the size is fixed and the window has no maximise button.
    EXPECT_EQ(window->minimumSize(), QSize(385, 300));
    EXPECT_EQ(window->maximumSize(), QSize(385, 300));
    // BorderIcons lists biSystemMenu and biMinimize but not biMaximize, so only the minimise and
    // close hints are set.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST(FormDescription, ComponentsAreCreatedOwnedPlacedAndChainedByTabOrder)
{
    TSampleForm form(nullptr);
    form.ReadDescription(SampleDescription);

    ASSERT_NE(form.First, nullptr);
    ASSERT_NE(form.Second, nullptr);
    ASSERT_NE(form.Third, nullptr);
    ASSERT_NE(form.Picture, nullptr);
    // The four objects in the description give four components owned by the form, each parented to
    // the form's widget.
    EXPECT_EQ(form.ComponentCount(), 4);
    EXPECT_EQ(form.Second->Owner(), &form);
    EXPECT_EQ(form.Second->Name(), "Second");
    EXPECT_EQ(form.Second->Widget()->parentWidget(), form.Widget());

    EXPECT_EQ(form.First->Caption(), "&Run");
    EXPECT_EQ(form.Second->Caption(), "&Stop");
    EXPECT_EQ(form.Second->Widget()->geometry(), QRect(284, 232, 80, 26));
    EXPECT_EQ(form.Picture->Widget()->geometry(), QRect(16, 16, 105, 105));
    EXPECT_EQ(form.First->TabOrder(), 1);
    EXPECT_EQ(form.Second->TabOrder(), 0);

    // Sorted by TabOrder, the chain runs Second (0), First (1), Third (2), although the
    // description lists First before Second. Picture does not come between them.
    EXPECT_EQ(form.Second->Widget()->nextInFocusChain(), form.First->Widget());
    EXPECT_EQ(form.First->Widget()->nextInFocusChain(), form.Third->Widget());
}

TEST(FormDescription, EventsAreBoundByNameAndReceiveTheirSender)
{
    TSampleForm form(nullptr);
    form.ReadDescription(SampleDescription);
    // Reading the description binds OnCreate but does not run it.
    EXPECT_TRUE(form.calls.empty());

    // Each click must reach the handler named by that button's OnClick and pass the clicked button
    // as sender.
    form.First->Click();
    EXPECT_EQ(form.lastSender, form.First);
    form.Second->Click();
    EXPECT_EQ(form.lastSender, form.Second);
    form.Third->Click(); // no handler: nothing happens
    // DoCreate runs the bound OnCreate now, and CloseQuery then runs FormClose; these give the
    // last two entries in calls.
    form.DoCreate();
    EXPECT_FALSE(form.CloseQuery()); // the handler answered caNone

    EXPECT_EQ(form.calls, (std::vector<std::string>{"FirstClick", "SecondClick", "FormCreate", "FormClose"}));
}

TEST(FormDescription, SizeableFormWithMaximiseIconCanBeMaximised)
{
    TSampleForm form(nullptr);
    form.ReadDescription(R"(object F: TSampleForm
  BorderIcons = [biSystemMenu, biMinimize, biMaximize]
  ClientWidth = 200
  ClientHeight = 100
end)");
    // With no BorderStyle line the form keeps bsSizeable. Its window is then not fixed to the
    // client size, and biMaximize turns on the maximise hint.
    EXPECT_EQ(form.BorderStyle(), bsSizeable);
    EXPECT_TRUE(form.Widget()->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.Widget()->size(), QSize(200, 100));
    EXPECT_NE(form.Widget()->maximumSize(), QSize(200, 100));
}

// ---------------------------------------------------------------------------------

struct BadDescription {
    // Suffix for the test name, produced by the lambda at the end of INSTANTIATE_TEST_SUITE_P.
    const char* name;
    const char* text;
    // Only a substring of the exception text is required to match.
    const char* message;
};

class FormDescriptionError : public ::testing::TestWithParam<BadDescription> {};

TEST_P(FormDescriptionError, ThrowsAnExceptionThatSaysWhatIsWrong)
{
    const BadDescription c = GetParam();
    TSampleForm form(nullptr);
    try {
        form.ReadDescription(c.text);
        // Reached only if ReadDescription returns normally. An exception of a type other than
        // Exception would escape and fail the test as well.
        FAIL() << "no exception";
    } catch (const Exception& error) {
        EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormDescriptionError,
    ::testing::Values(
        BadDescription{"UnknownFormProperty", "object F: TSampleForm\n  Flavour = 3\nend",
                       "Property F.Flavour does not exist"},
        BadDescription{"UnknownComponentProperty",
                       "object F: TSampleForm\n  object First: TButton\n    Flavour = 'x'\n  end\nend",
                       "Property First.Flavour does not exist"},
        BadDescription{"UnknownField", "object F: TSampleForm\n  object Fourth: TButton\n  end\nend",
                       "Field F.Fourth not found"},
        BadDescription{"ClassMismatch", "object F: TSampleForm\n  object First: TImage\n  end\nend",
                       "Class TImage does not fit field First"},
        BadDescription{"UnknownMethod",
                       "object F: TSampleForm\n  object First: TButton\n    OnClick = Nowhere\n  end\nend",
                       "Method Nowhere not found"},
        BadDescription{"HandlerOfTheWrongKind",
                       "object F: TSampleForm\n  object First: TButton\n    OnClick = FormClose\n  end\nend",
                       "Invalid event First.OnClick"},
        BadDescription{"WrongValueKind", "object F: TSampleForm\n  ClientWidth = 'wide'\nend",
                       "Invalid property value for ClientWidth"},
        BadDescription{"UnknownEnumeration", "object F: TSampleForm\n  BorderStyle = bsRound\nend",
                       "Invalid property value for BorderStyle"},
        BadDescription{"UnterminatedString", "object F: TSampleForm\n  Caption = 'open\nend",
                       "line 2: unterminated string"},
        BadDescription{"MissingEquals", "object F: TSampleForm\n  Caption 'x'\nend", "line 2: '=' expected"},
        BadDescription{"MissingEnd", "object F: TSampleForm\n  Caption = 'x'\n", "identifier expected"},
        BadDescription{"TextAfterEnd", "object F: TSampleForm\nend\nend", "line 3: text after the last end"},
        BadDescription{"NotAnObject", "thing F: TSampleForm\nend", "'object' expected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormDescription, AFormClassWithoutDescriptionCannotBeFound)
{
    // Lookup is by class name, and a name that was never registered throws.
    EXPECT_THROW(FindFormDescription("TNoSuchForm"), Exception);
}

} // namespace
