#include "Scale.h"

#include "NumberText.h"
#include "PictureLayout.h"

namespace {

constexpr double TopValue = 2.0;
constexpr double LabelStep = 0.5;
constexpr double TickStep = 0.1;
constexpr int Labels = 9;  // +2.0 to -2.0
constexpr int Ticks = 40;  // +2.0 to -1.9; -2.0 has its labelled tick only
constexpr int AxisX = 40;
constexpr int LabelledTickLeft = 32;
constexpr int TickLeft = 36;
// A label's top stands 5 pixels above its tick; its left edge depends on its sign, so
// that the digits line up.
constexpr int LabelAboveTick = 5;
constexpr int PositiveLabelX = 8, ZeroLabelX = 13, NegativeLabelX = 10;

std::string LabelOf(double value)
{
    std::string label = value > 0 ? "+" : "";
    label += FixedText(value, 1);
    return label;
}

int LabelX(double value)
{
    return value > 0 ? PositiveLabelX : value < 0 ? NegativeLabelX : ZeroLabelX;
}

} // namespace

void DrawScaleOn(TCanvas& canvas, TColor background)
{
    canvas.MoveTo(AxisX, ScaleTickY(TopValue));
    canvas.LineTo(AxisX, ScaleTickY(-TopValue));
    for (int k = 0; k < Labels; ++k) {
        const int y = ScaleTickY(TopValue - LabelStep * k);
        canvas.MoveTo(LabelledTickLeft, y);
        canvas.LineTo(AxisX + 1, y);
    }
    for (int k = 0; k < Ticks; ++k) {
        const int y = ScaleTickY(TopValue - TickStep * k);
        canvas.MoveTo(TickLeft, y);
        canvas.LineTo(AxisX + 1, y);
    }
    // Text is antialiased: drawn over itself it would darken with every Run.
    TBrush& brush = *canvas.Brush();
    brush.SetColor(background);
    brush.SetStyle(bsSolid);
    canvas.FillRect(TRect{0, PictureTop, LabelledTickLeft, PictureTop + PictureHeight});
    brush.SetStyle(bsClear);
    for (int k = 0; k < Labels; ++k) {
        const double value = TopValue - LabelStep * k;
        canvas.TextOut(LabelX(value), ScaleTickY(value) - LabelAboveTick, LabelOf(value));
    }
}
