// Where the Channel window opens: beside the main window on the side with room for it, so
// that it leaves the picture in view; and whether a place remembered from another run is
// still on a screen.

#include "MainWindowFixture.h"

#include "ChannelWindow.h"
#include "WindowPlace.h"

#include <QScreen>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int Gap = 7;

TEST(PlaceBeside, TheWindowGoesOnTheSideWithRoomAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize channel(360, 500);
    struct Case {
        const char* what;
        QRect main;
        QPoint expected;
    };
    const Case cases[] = {
        {"room on the right", QRect(100, 200, 589, 484), QPoint(100 + 589 + Gap, 200)},
        {"near the right edge, room on the left", QRect(1300, 200, 589, 484), QPoint(1300 - Gap - 360, 200)},
        {"at the right edge", QRect(1331, 0, 589, 484), QPoint(1331 - Gap - 360, 0)},
        {"just fits on the right", QRect(1920 - 589 - Gap - 360, 50, 589, 484), QPoint(1920 - 360, 50)},
        {"low on the screen: moved up to stay on it", QRect(100, 900, 589, 484), QPoint(696, 1080 - 500)},
        {"above the screen's top: moved down", QRect(100, -40, 589, 484), QPoint(696, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceBeside(c.main, channel, screen, Gap), c.expected)
            << c.what << ": " << PlaceBeside(c.main, channel, screen, Gap).x();

    // No room either side: on the side with more room, against the screen's edge, over the
    // main window as little as can be.
    const QRect narrow(0, 0, 1024, 768);
    EXPECT_EQ(PlaceBeside(QRect(300, 100, 589, 484), channel, narrow, Gap), QPoint(0, 100)) << "more room on the left";
    EXPECT_EQ(PlaceBeside(QRect(150, 100, 589, 484), channel, narrow, Gap), QPoint(1024 - 360, 100))
        << "more room on the right";
    // A screen that does not start at 0, as the second of two.
    EXPECT_EQ(PlaceBeside(QRect(3000, 100, 589, 484), channel, QRect(1920, 0, 1600, 900), Gap), QPoint(3000 - Gap - 360, 100));
}

// On a 1920 x 1080 screen the Channel window leaves the main window whole wherever that
// stands: with its plots beside its figures where that fits beside the main window, else
// with them under the figures. Sizes are the windows' framed ones as a window manager with
// a title bar of 21 pixels gives them.
TEST(PlaceClearOf, OnAFullHdScreenTheChannelWindowNeverCoversTheMainWindow)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize main(587, 501);
    const std::vector<QSize> layouts = {QSize(749, 606), QSize(384, 1058)};
    struct Case {
        const char* what;
        int mainLeft;
        std::size_t layout;
    };
    const Case cases[] = {
        {"main window at the left edge", 0, 0},
        {"main window centred", (1920 - 587) / 2, 1},
        {"main window at the right edge", 1920 - 587, 0},
        {"main window a little right of centre", 700, 1},
        {"main window a little left of centre", 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect mainFrame(QPoint(c.mainLeft, 289), main);
        const TPlacement placement = PlaceClearOf(mainFrame, layouts, screen, Gap);
        EXPECT_EQ(placement.Layout, c.layout);
        const QRect channel(placement.At, layouts[placement.Layout]);
        EXPECT_FALSE(channel.intersects(mainFrame)) << channel.x() << "," << channel.y();
        EXPECT_TRUE(screen.contains(channel)) << channel.x() << "," << channel.y();
    }
    // Where no layout fits beside it, the narrowest that the screen's height takes goes
    // where it covers least.
    const QRect small(0, 0, 1024, 768);
    const QRect mainFrame(300, 100, 589, 484);
    EXPECT_EQ(PlaceClearOf(mainFrame, layouts, small, Gap).Layout, 0u) << "the narrow one is taller than the screen";
    const std::vector<QSize> shorter = {layouts[0], QSize(384, 700)};
    const TPlacement cramped = PlaceClearOf(mainFrame, shorter, small, Gap);
    EXPECT_EQ(cramped.Layout, 1u);
    EXPECT_EQ(cramped.At, PlaceBeside(mainFrame, shorter[1], small, Gap));
}

TEST(CanBeReached, APlaceIsKeptOnlyWhenItsTitleBarIsOnAScreen)
{
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QSize size(589, 484);
    EXPECT_TRUE(CanBeReached(QPoint(100, 100), size, screens));
    EXPECT_TRUE(CanBeReached(QPoint(2500, 900), size, screens)) << "on the second screen, partly below it";
    EXPECT_TRUE(CanBeReached(QPoint(-200, 0), size, screens)) << "partly off to the left";
    EXPECT_FALSE(CanBeReached(QPoint(-400, 100), size, screens)) << "title bar's middle off the screens";
    EXPECT_FALSE(CanBeReached(QPoint(100, 1080), size, screens)) << "below the first screen";
    EXPECT_FALSE(CanBeReached(QPoint(4000, 100), size, screens)) << "a screen that is gone";
    EXPECT_FALSE(CanBeReached(QPoint(100, -5), size, screens)) << "title bar above the screen";
    // Beyond any desktop, as a hand-written place can be: no sum overflows.
    EXPECT_FALSE(CanBeReached(QPoint(INT_MAX, 0), size, screens));
    EXPECT_FALSE(CanBeReached(QPoint(INT_MAX - 100, INT_MIN), QSize(INT_MAX, 10), screens));
}

// Near the right edge of the screen, the window opens on the left, clear of the picture.
TEST_F(MainWindowTest, NearTheRightEdgeTheChannelWindowOpensOnTheLeft)
{
    const QRect screen = Form1->Widget()->screen()->availableGeometry();
    // Its size, from a first opening.
    Form1->ShowChannelWindow();
    TChannelWindow* window = Form1->ChannelWindow();
    ASSERT_NE(window, nullptr);
    const QSize size = window->frameGeometry().size();
    window->hide();
    // The test screen is small: the main window stands partly past its right edge, with
    // room on the left for the Channel window.
    const int mainLeft = screen.left() + size.width() + Gap + 10;
    Form1->Widget()->move(mainLeft, screen.top() + 20);
    Form1->ShowChannelWindow();
    const QRect main = Form1->Widget()->frameGeometry();
    EXPECT_EQ(window->frameGeometry().right(), main.left() - Gap - 1) << "left of the main window, the gap between";
    EXPECT_EQ(window->y(), std::clamp(main.top(), screen.top(), screen.bottom() + 1 - window->frameGeometry().height()))
        << "level with the main window's top, as far as the screen lets it be";
    EXPECT_FALSE(window->frameGeometry().intersects(main)) << "the picture stays in view";
}

// Where there is room beside the main window only for the narrow layout, the Channel
// window takes it, plots under the figures, and covers nothing of the main window; with
// room for the wide one, it opens wide. The test screen is small: the main window stands
// partly past its right edge to leave the room wanted on the left.
TEST_F(MainWindowTest, TheChannelWindowStacksItsPlotsWhereOnlyThatLeavesThePictureInView)
{
    const QRect screen = Form1->Widget()->screen()->availableGeometry();
    Form1->ShowChannelWindow();
    TChannelWindow* window = Form1->ChannelWindow();
    ASSERT_NE(window, nullptr);
    window->hide();
    const auto openWithRoomLeft = [&](int room) {
        Form1->Widget()->move(screen.left() + room + Gap, screen.top() + 10);
        Form1->ShowChannelWindow();
    };
    // The wide layout's width, from an opening with room for it.
    openWithRoomLeft(screen.width() - 20);
    ASSERT_FALSE(window->PlotsUnder());
    const int wide = window->frameGeometry().width();
    window->hide();
    struct Case {
        int roomLeft;
        bool plotsUnder;
    };
    for (const Case c : {Case{wide - 1, true}, Case{wide, false}}) {
        SCOPED_TRACE(c.roomLeft);
        openWithRoomLeft(c.roomLeft);
        const QRect main = Form1->Widget()->frameGeometry();
        EXPECT_EQ(window->PlotsUnder(), c.plotsUnder);
        EXPECT_FALSE(window->frameGeometry().intersects(main)) << "the picture and its scales stay in view";
        EXPECT_TRUE(screen.contains(window->frameGeometry())) << "on the screen";
        const QSize opened = window->size();
        // A channel whose text of what its SNR is runs longer keeps the window's width.
        TChannelSettings lorentzian;
        lorentzian.Kind = TChannelKind::Lorentzian;
        Form1->ApplyChannelSettings({lorentzian});
        QApplication::processEvents();
        EXPECT_EQ(window->width(), opened.width());
        Form1->ApplyChannelSettings({});
        window->hide();
    }
}

} // namespace
