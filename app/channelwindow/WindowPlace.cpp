/*
 * Works out where to put a window of a given size beside a main window inside a screen area, and
 * checks that a stored place still lies on a screen. PlaceBeside prefers the right side, then the
 * left, and otherwise pushes the window against the side with more room. FitsBeside applies the
 * same room test, and PlaceClearOf tries a list of layout sizes in order with the two.
 * StandingPlace and StandAt read and apply a top-left through the geometry, so a place read back
 * stands the window where it was.
 */
#include "WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& area, int gap)
{
    // QRect::right() is left plus width minus 1, so +1 is the first pixel past main. With main
    // spanning 0 to 999 and a gap of 10, rightX is 1010.
    const int rightX = main.right() + 1 + gap;
    const int leftX = main.left() - gap - size.width();
    // With an area whose right is 1919, the room is 1920 - 1010 = 910, so a window up to 910 wide
    // fits on the right.
    const int roomRight = area.right() + 1 - rightX;
    const int roomLeft = main.left() - gap - area.left();
    int x = 0;
    if (roomRight >= size.width())
        x = rightX;
    else if (roomLeft >= size.width())
        x = leftX;
    else if (roomRight >= roomLeft)
        x = std::max(area.left(), area.right() + 1 - size.width());
    else
        x = area.left();
    // main's top is kept unless the window would run off the bottom. A window taller than the area
    // gets the area's top.
    const int y = std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {x, y};
}

bool FitsBeside(const QRect& main, const QSize& size, const QRect& area, int gap)
{
    // This equals PlaceBeside's right room, area.right() + 1 - (main.right() + 1 + gap), so both
    // functions agree on what fits.
    const int roomRight = area.right() - main.right() - gap;
    const int roomLeft = main.left() - gap - area.left();
    return std::max(roomRight, roomLeft) >= size.width();
}

TPlacement PlaceClearOf(const QRect& main, const std::vector<QSize>& sizes, const QRect& area, int gap)
{
    TPlacement placement;
    if (sizes.empty())
        return placement;
    // The first size that fits wins, so the order of sizes is the order of preference.
    for (std::size_t i = 0; i < sizes.size(); ++i)
        if (FitsBeside(main, sizes[i], area, gap)) {
            placement.Layout = i;
            placement.At = PlaceBeside(main, sizes[i], area, gap);
            return placement;
        }
    // Of those that fit the area's height, the narrowest; when none does, the first.
    auto chosen = sizes.end();
    for (auto size = sizes.begin(); size != sizes.end(); ++size)
        if (size->height() <= area.height() && (chosen == sizes.end() || size->width() < chosen->width()))
            chosen = size;
    if (chosen == sizes.end())
        chosen = sizes.begin();
    placement.Layout = static_cast<std::size_t>(chosen - sizes.begin());
    placement.At = PlaceBeside(main, *chosen, area, gap);
    return placement;
}

bool CanBeReached(const QPoint& place, const QSize& size, const QList<QRect>& areas)
{
    // In a wider type: a place or size read from anywhere cannot overflow the sum.
    const qint64 x = qint64{place.x()} + size.width() / 2;
    // The point tested is the middle of the window's top edge.
    const qint64 y = place.y();
    return std::any_of(areas.begin(), areas.end(), [x, y](const QRect& area) {
        // An empty area, such as a screen without geometry, never counts as reachable.
        return !area.isEmpty() && x >= area.left() && x <= area.right() && y >= area.top() && y <= area.bottom();
    });
}

QList<QRect> ScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

QPoint StandingPlace(const QWidget& window)
{
    // The geometry's top-left, like the one StandAt sets, is the client area's, so the two pair
    // up.
    return window.geometry().topLeft();
}

void StandAt(QWidget& window, const QPoint& place)
{
    // A geometry, unlike a move, is the client area's whether or not the window has been
    // made and its frame is known.
    window.setGeometry(QRect(place, window.size()));
}
