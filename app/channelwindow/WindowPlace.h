#pragma once

// Where a window opens beside another one, and whether a place remembered from an earlier
// run can still be reached on the screens there are now.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// The top-left corner for a window of size beside main (the other window's frame), gap
// pixels from it, on area (the free part of main's screen): on the right when it fits
// there, else on the left when it fits there, else on whichever side has more room, kept
// on the area so far as it fits and then over main. Level with main's top, moved down or
// up only as far as keeps it on the area.
QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& area, int gap);

// Whether a window's frame at place, of size, can be seen and taken by its title bar: the
// middle of its top edge lies on one of the areas (the screens' free parts).
bool CanBeReached(const QPoint& place, const QSize& size, const QList<QRect>& areas);

// The free parts of every screen there is now.
QList<QRect> ScreenAreas();
