#include "WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& area, int gap)
{
    const int rightX = main.right() + 1 + gap;
    const int leftX = main.left() - gap - size.width();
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
    const int y = std::clamp(main.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {x, y};
}

bool CanBeReached(const QPoint& place, const QSize& size, const QList<QRect>& areas)
{
    // In a wider type: a place or size read from anywhere cannot overflow the sum.
    const qint64 x = qint64{place.x()} + size.width() / 2;
    const qint64 y = place.y();
    return std::any_of(areas.begin(), areas.end(), [x, y](const QRect& area) {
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
