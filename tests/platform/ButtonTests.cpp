// Push buttons: how the keyboard and the mouse click them, and what becomes of an
// exception that leaves their handler.

#include "Forms.h"
#include "StdCtrls.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Closes and frees every message box the application object has put up.
int DismissMessageBoxes()
{
    // Deleting a box both closes and frees it. The count lets a test check how many boxes were put
    // up.
    int dismissed = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            delete box;
            ++dismissed;
        }
    return dismissed;
}

// One case: its name in the test list, a throw, and the message the application should report for
// it.
struct FailingClick {
    const char* name;
    std::function<void()> fail;
    const char* message;
};

class ButtonHandlerFailure : public ::testing::TestWithParam<FailingClick> {};

TEST_P(ButtonHandlerFailure, IsShownByTheApplicationAndTheProgramCarriesOn)
{
    const FailingClick c = GetParam();
    TApplication application;
    application.Initialize();
    TButton button(nullptr);
    button.SetWidth(80);
    button.SetHeight(25);
    int clicks = 0;
    // The handler counts before throwing, so the count shows it ran even though it never returns.
    button.OnClick = [&](TObject*) {
        ++clicks;
        c.fail();
    };
    button.Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button.Widget()));

    // A second round shows that a failed handler leaves the button usable and that each failure is
    // reported afresh.
    for (int round = 1; round <= 2; ++round) {
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(QTest::mouseClick(button.Widget(), Qt::LeftButton));
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(clicks, round);
        EXPECT_EQ(application.LastExceptionMessage(), c.message);
        EXPECT_NE(errors.find(std::string(c.message) + "\n"), std::string::npos) << errors;
        // Exactly one box per click. Dismissing it keeps the next round's count independent.
        EXPECT_EQ(DismissMessageBoxes(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonHandlerFailure,
    ::testing::Values(
        FailingClick{"StandardError", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        FailingClick{"PlatformException", [] { throw Exception("Scan line index out of range"); },
                     "Scan line index out of range"},
        FailingClick{"NotAnException", [] { throw 42; }, "Unknown exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonHandlerFailure, WithoutAnApplicationObjectStaysInsideTheHandlerCall)
{
    // Holds only while no TApplication is alive, and this test creates none.
    ASSERT_EQ(Application, nullptr);
    TButton button(nullptr);
    int clicks = 0;
    button.OnClick = [&](TObject*) {
        ++clicks;
        throw std::runtime_error("nobody to tell");
    };
    // Called directly rather than through Qt, the throw is still contained in the click, and with
    // no application no box appears.
    EXPECT_NO_THROW(button.Click());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(DismissMessageBoxes(), 0);
}

// ---------------------------------------------------------------------------------

class ButtonKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.SetClientWidth(200);
        form.SetClientHeight(80);
        run = new TButton(&form);
        // The & marks R and S as the letters that Alt clicks.
        run->SetCaption("&Run");
        run->SetLeft(10);
        run->SetTop(10);
        other = new TButton(&form);
        other->SetCaption("&Stop");
        other->SetLeft(100);
        other->SetTop(10);
        run->OnClick = [this](TObject* sender) {
            EXPECT_EQ(sender, run);
            ++runClicks;
        };
        other->OnClick = [this](TObject*) { ++otherClicks; };
        form.Show();
        // The form is made active and waited for so that key events reach its window.
        QApplication::setActiveWindow(form.Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.Widget()));
    }

    TForm form{nullptr};
    TButton* run = nullptr;
    TButton* other = nullptr;
    int runClicks = 0;
    int otherClicks = 0;
};

TEST_F(ButtonKeyboard, EnterReturnAndSpaceClickTheFocusedButton)
{
    run->SetFocus();
    ASSERT_TRUE(run->Focused());
    ASSERT_FALSE(other->Focused());

    // Return, keypad Enter and space each click the focused button once.
    QTest::keyClick(run->Widget(), Qt::Key_Return);
    EXPECT_EQ(runClicks, 1);
    QTest::keyClick(run->Widget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(runClicks, 2);
    QTest::keyClick(run->Widget(), Qt::Key_Space);
    EXPECT_EQ(runClicks, 3);

    other->SetFocus();
    ASSERT_TRUE(other->Focused());
    // Only the focused button receives the key, so run's count stays at 3.
    QTest::keyClick(other->Widget(), Qt::Key_Return);
    EXPECT_EQ(runClicks, 3);
    EXPECT_EQ(otherClicks, 1);
}

TEST_F(ButtonKeyboard, AltWithTheMarkedLetterClicksTheButton)
{
    // Focus is put on the other button, so Alt+R shows that a letter clicks a button that lacks
    // focus.
    other->SetFocus();
    QWindow* window = form.Widget()->windowHandle();
    ASSERT_NE(window, nullptr);

    QTest::keyClick(window, Qt::Key_R, Qt::AltModifier);
    // The key goes through the window, so the click may come later; qWaitFor allows up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runClicks == 1; }, 2000));
    EXPECT_EQ(otherClicks, 0);

    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return otherClicks == 1; }, 2000));
    EXPECT_EQ(runClicks, 1);

    // A letter that marks no button clicks nothing: a marked one clicks while its key is
    // handled, so once a call queued behind the key has run, any click would have come.
    QTest::keyClick(window, Qt::Key_X, Qt::AltModifier);
    QObject behindTheKey;
    bool handled = false;
    // This call is queued after the Alt+X events, so it runs only after they have been handled.
    QMetaObject::invokeMethod(&behindTheKey, [&] { handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handled; }));
    EXPECT_EQ(runClicks, 1);
    EXPECT_EQ(otherClicks, 1);
}

} // namespace
