#include "TimeAxis.h"

#include "NumberText.h"
#include "PictureLayout.h"

#include <algorithm>

namespace {

constexpr int BitPeriods = 2;
constexpr int ColumnsPerBit = PictureWidth / BitPeriods;
constexpr double LabelStep = 0.5;
constexpr const char* Title = "time, bit periods";
// The labels' tops stand just under the picture's bottom row; the title's below them, in
// the gap between Run and Stop (which start at y 432).
constexpr int PictureBottom = PictureTop + PictureHeight;
constexpr int LabelTop = PictureBottom;
constexpr int TitleTop = PictureBottom + 15;
constexpr int StripBottom = TitleTop + 14;

TTimeLabel Centred(const TCanvas& canvas, const std::string& text, int column, int top)
{
    const int width = canvas.TextWidth(text);
    const int left = std::clamp(PictureLeft + column - width / 2, PictureLeft, PictureLeft + PictureWidth - width);
    return {text, left, top, width};
}

} // namespace

std::vector<TTimeLabel> TimeAxisLabels(const TCanvas& canvas)
{
    std::vector<TTimeLabel> labels;
    const int count = static_cast<int>(BitPeriods / LabelStep) + 1;
    for (int k = 0; k < count; ++k) {
        const double bits = LabelStep * k;
        labels.push_back(Centred(canvas, ShortestText(bits), static_cast<int>(ColumnsPerBit * bits), LabelTop));
    }
    labels.push_back(Centred(canvas, Title, PictureWidth / 2, TitleTop));
    return labels;
}

void DrawTimeAxisOn(TCanvas& canvas, TColor background)
{
    // Text is antialiased: drawn over itself it would darken with every Run.
    TBrush& brush = *canvas.Brush();
    brush.SetColor(background);
    brush.SetStyle(bsSolid);
    canvas.FillRect(TRect{PictureLeft, PictureBottom, PictureLeft + PictureWidth, StripBottom});
    brush.SetStyle(bsClear);
    for (const TTimeLabel& label : TimeAxisLabels(canvas))
        canvas.TextOut(label.Left, label.Top, label.Text);
}
