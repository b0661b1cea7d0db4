#pragma once

// Where a window opens beside another one, and whether a place remembered from an earlier
// run can still be reached on the screens there are now.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// The top-left corner for a window of size beside main (the other window's frame), gap
// pixels from it, on area (the free part of main's screen): on the right when it fits
// there, else on the left when it fits there, else on whichever side has more room, kept
// on the area so far as it fits and then over main. Level with main's top, moved down or
// up only as far as keeps it on the area.
QPoint PlaceBeside(const QRect& main, const QSize& size, const QRect& area, int gap);

// Whether a window of size fits beside main on area, on either side, gap pixels from it:
// then PlaceBeside puts it where it covers nothing of main.
bool FitsBeside(const QRect& main, const QSize& size, const QRect& area, int gap);

// Which of a window's layouts to open it in, and where (its frame's top-left corner).
struct TPlacement {
    // The index into the sizes given.
    std::size_t Layout = 0;
    QPoint At;
};

// For a window that can be laid out in several ways, of sizes (framed, the preferred one
// first): the first layout that fits beside main, placed by PlaceBeside; when none does,
// the narrowest of those as tall as area at most (else the first), placed by PlaceBeside,
// which then covers as little of main as it can.
TPlacement PlaceClearOf(const QRect& main, const std::vector<QSize>& sizes, const QRect& area, int gap);

// Whether a window's frame at place, of size, can be seen and taken by its title bar: the
// middle of its top edge lies on one of the areas (the screens' free parts).
bool CanBeReached(const QPoint& place, const QSize& size, const QList<QRect>& areas);

// The free parts of every screen there is now.
QList<QRect> ScreenAreas();

// Where a top-level window stands: the top-left corner of its client area on the desktop,
// as the window manager reports it. Qt knows that exactly at any time, where the frame
// around it is known only once the window manager has drawn one; a place kept as the
// frame's and given back before the frame is known would come back a title bar higher.
QPoint StandingPlace(const QWidget& window);
// Puts a top-level window's client area at place, shown or not: StandingPlace then reads
// place again.
void StandAt(QWidget& window, const QPoint& place);
