// The application object's message processing after each frame: what it handles at once
// and what within a quarter of a millisecond, and that wherever the program's own code
// goes on after Qt has run, it finds the upper halves of the vector registers clear.

#include "Forms.h"
#include "StdCtrls.h"
#include "VectorState.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Counts the events of one type a widget receives.
class EventCounter : public QObject {
public:
    EventCounter(QWidget* widget, QEvent::Type type) : type_(type) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == type_;
        return false;
    }

private:
    QEvent::Type type_;
};

// A press and a release of the left button inside widget, posted as the window system's
// messages are.
void PostClick(QWidget* widget)
{
    const QPointF inside(5, 5);
    const QPointF global = widget->mapToGlobal(inside);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, inside, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, inside, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

// A window with a button, as the program's, and an application object whose message
// processing goes by a clock the test moves.
class MessageProcessing : public ::testing::Test {
public:
    void SetUp() override
    {
        application.Initialize();
        application.SetMessageClock([this] { return now; });
        form.SetClientWidth(200);
        form.SetClientHeight(80);
        button = new TButton(&form);
        button->SetCaption("&Stop");
        button->SetLeft(10);
        button->SetTop(10);
        button->OnClick = [this](TObject*) { ++clicks; };
        form.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));
        // Whatever showing the window left waiting is handled before the test begins.
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
        application.ProcessMessages();
    }

    // A press and a release of the space bar, which click a focused button.
    void PostSpace()
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(button->Widget(), new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
    }

    TApplication application;
    Clock::time_point now = Clock::time_point(1000s);
    TForm form{nullptr};
    TButton* button = nullptr;
    int clicks = 0;
};

struct Arrival {
    const char* name;
    // Makes something arrive and returns how to tell that it has been handled.
    std::function<std::function<bool()>(MessageProcessing&)> arrive;
    // By the very next ProcessMessages, however soon it comes.
    bool handledAtOnce;
};

class MessageArrival : public MessageProcessing, public ::testing::WithParamInterface<Arrival> {};

// A click, a key or a repaint waits at most a check interval after the last look, so it
// takes effect within a quarter of a millisecond of arriving (and a frame's time); a call
// queued after a frame runs before the next frame.
TEST_P(MessageArrival, IsHandledWithinACheckIntervalOrAtOnceIfQueued)
{
    const Arrival arrival = GetParam();
    const std::function<bool()> handled = arrival.arrive(*this);
    ASSERT_FALSE(handled());

    now += 100us;
    application.ProcessMessages();
    EXPECT_EQ(handled(), arrival.handledAtOnce) << "a tenth of a millisecond after the last look";

    now += TApplication::MessageCheckInterval;
    application.ProcessMessages();
    EXPECT_TRUE(handled()) << "a check interval later";
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, MessageArrival,
    ::testing::Values(
        Arrival{"QueuedCall",
                [](MessageProcessing& test) {
                    auto ran = std::make_shared<bool>(false);
                    test.application.QueueCall([ran] { *ran = true; });
                    return [ran] { return *ran; };
                },
                true},
        Arrival{"Click",
                [](MessageProcessing& test) {
                    PostClick(test.button->Widget());
                    return [&test] { return test.clicks == 1; };
                },
                false},
        Arrival{"Key",
                [](MessageProcessing& test) {
                    test.PostSpace();
                    return [&test] { return test.clicks == 1; };
                },
                false},
        Arrival{"Repaint",
                [](MessageProcessing& test) {
                    auto paints = std::make_shared<EventCounter>(test.form.Widget(), QEvent::Paint);
                    test.form.Widget()->update();
                    return [paints] { return paints->count > 0; };
                },
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// On the steady clock, a click posted a millisecond before the message processing is
// handled by it.
TEST(MessageProcessingOnTheClock, AClickAMillisecondOldIsHandled)
{
    TApplication application;
    application.Initialize();
    TButton button(nullptr);
    button.SetWidth(80);
    button.SetHeight(25);
    int clicks = 0;
    button.OnClick = [&](TObject*) { ++clicks; };
    button.Widget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button.Widget()));
    for (int round = 0; round < 3; ++round) {
        application.ProcessMessages();
        PostClick(button.Widget());
        std::this_thread::sleep_for(1ms);
        application.ProcessMessages();
        EXPECT_EQ(clicks, round + 1);
    }
}

// ---------------------------------------------------------------------------------------

// Whether Qt's painting leaves the upper halves of the vector registers in use here: it
// does where its fills take their AVX2 path. Elsewhere there is nothing to clear.
std::optional<bool> PaintingLeavesUpperHalvesInUse(QWidget* window)
{
    window->repaint();
    return UpperVectorStateInUse();
}

struct ReturnFromQt {
    const char* name;
    // Runs Qt and comes back to the program's code; returns what that code found.
    std::function<std::optional<bool>(MessageProcessing&)> run;
};

class UpperHalvesAfterQt : public MessageProcessing, public ::testing::WithParamInterface<ReturnFromQt> {};

TEST_P(UpperHalvesAfterQt, AreClearWhereTheProgramsCodeGoesOn)
{
    if (PaintingLeavesUpperHalvesInUse(form.Widget()) != true)
        GTEST_SKIP() << "Qt's painting leaves the upper halves clear on this processor";
    EXPECT_EQ(GetParam().run(*this), false);
}

INSTANTIATE_TEST_SUITE_P(
    Returns, UpperHalvesAfterQt,
    ::testing::Values(ReturnFromQt{"ProcessMessagesThatPainted",
                                   [](MessageProcessing& test) {
                                       EventCounter paints(test.form.Widget(), QEvent::Paint);
                                       test.form.Widget()->update();
                                       test.now += TApplication::MessageCheckInterval;
                                       test.application.ProcessMessages();
                                       EXPECT_GT(paints.count, 0);
                                       return UpperVectorStateInUse();
                                   }},
                      ReturnFromQt{"AHandlerAfterAPaint",
                                   [](MessageProcessing& test) {
                                       std::optional<bool> found;
                                       test.button->OnClick = [&](TObject*) { found = UpperVectorStateInUse(); };
                                       test.form.Widget()->repaint();
                                       QTest::mouseClick(test.button->Widget(), Qt::LeftButton);
                                       return found;
                                   }},
                      ReturnFromQt{"DrawingOnACanvas",
                                   [](MessageProcessing& test) {
                                       // The first drawing fills the form's new surface.
                                       test.form.Canvas()->MoveTo(10, 40);
                                       test.form.Canvas()->LineTo(60, 40);
                                       return UpperVectorStateInUse();
                                   }},
                      ReturnFromQt{"Initialize",
                                   [](MessageProcessing& test) {
                                       test.form.Widget()->repaint();
                                       test.application.Initialize();
                                       return UpperVectorStateInUse();
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
