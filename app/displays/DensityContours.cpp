/*
 * Builds error-rate contours from a rate field and draws them into the picture. ExtractContours
 * samples the field on a grid of phases and thresholds over each eye, in log10 of the rate, and
 * runs marching squares once per level in ContourRates, giving segments in phase and threshold
 * units. DrawContours maps those segments to picture pixels at both sampling instants and labels
 * each contour with its exponent in a small digit font. FittedRateField turns the statistics' tail
 * fit into the field that ExtractContours samples.
 */
#include "DensityContours.h"

#include "TailFit.h"

#include "PictureLayout.h"
#include "Raster.h"
#include "TailFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Where a grid value crosses the level between two corners, as a share of the way.
double Crossing(double a, double b, double level)
{
    // Only called for an edge whose ends lie on opposite sides of level, so a differs from b and
    // the share lies from 0 to 1: a = -2, b = -4, level = -3 gives 0.5.
    return (level - a) / (b - a);
}

// A 3 x 5 digit, top row first, three bits a row from the left.
constexpr std::array<std::array<std::uint8_t, 5>, 10> Digits = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

bool Inside(int x, int y)
{
    // Strict on every side, so nothing is drawn on the picture's outermost columns and rows.
    return x > 0 && x < PictureRightColumn && y > 0 && y < PictureTopRow;
}

// Text of digits with its top-left pixel at (x, top), rows counting up.
void DrawDigits(RowTable picture, const std::string& text, int x, int top, std::uint8_t colour)
{
    for (const char c : text) {
        const auto& glyph = Digits[static_cast<std::size_t>(c - '0')];
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                if ((glyph[static_cast<std::size_t>(row)] >> (2 - column) & 1) != 0 && Inside(x + column, top - row))
                    picture[top - row][x + column] = colour;
        // Three glyph columns and one blank column, the 4 that DrawContours allows a digit when it
        // places the label.
        x += 4;
    }
}

double ColumnOf(int instant, double phase)
{
    // One bit period spans half the picture's width: phase -0.5 lands a quarter of the width left
    // of the instant's column.
    return SamplingColumns[static_cast<std::size_t>(instant)] + phase * (PictureWidth / 2.0);
}

double RowOfLevel(double threshold)
{
    return ZeroLevelRow + RowsPerUnit * threshold;
}

} // namespace

std::vector<TContour> ExtractContours(const TEyeErrorRate& rate)
{
    std::vector<TContour> contours;
    for (int eye = 0; eye < TEyeStatistics::Eyes; ++eye) {
        // Eye 0 gives lower 1, so its grid runs from +1 to +2; each further eye sits one level
        // lower.
        const double lower = 1 - eye; // the eye's lower level; its upper one is lower + 1
        // The log of the rate at every grid point; NaN where it is not known.
        std::vector<double> grid(static_cast<std::size_t>((ContourPhaseSteps + 1) * (ContourThresholdSteps + 1)));
        const auto at = [&](int i, int j) -> double& {
            // Row-major by threshold step: a grid of 51 by 41 points.
            return grid[static_cast<std::size_t>(j * (ContourPhaseSteps + 1) + i)];
        };
        const auto phaseOf = [](double i) { return -0.5 + i / ContourPhaseSteps; };
        const auto thresholdOf = [lower](double j) { return lower + j / ContourThresholdSteps; };
        for (int j = 0; j <= ContourThresholdSteps; ++j)
            for (int i = 0; i <= ContourPhaseSteps; ++i) {
                const std::optional<double> r = rate(eye, phaseOf(i), thresholdOf(j));
                // A rate of exactly 0 becomes -400, below the log of every contour level, so it
                // counts as known and below. NaN marks an unknown rate, and any cell touching it
                // is skipped.
                at(i, j) = r && *r > 0 ? std::log10(*r) : r ? -400.0 : std::nan("");
            }
        for (const double level : ContourRates) {
            TContour contour{eye, level, {}};
            const double target = std::log10(level);
            for (int j = 0; j < ContourThresholdSteps; ++j)
                for (int i = 0; i < ContourPhaseSteps; ++i) {
                    // Corners counter-clockwise from the lower left, as (i, j) offsets.
                    const int ci[4] = {i, i + 1, i + 1, i};
                    const int cj[4] = {j, j, j + 1, j + 1};
                    double v[4];
                    bool known = true;
                    for (int k = 0; k < 4; ++k)
                        known = known && !std::isnan(v[k] = at(ci[k], cj[k]));
                    if (!known)
                        continue;
                    // The points where the level crosses the cell's edges, in order round it.
                    double px[4], py[4];
                    int crossings = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int n = (k + 1) % 4;
                        // An edge is crossed when its ends lie on opposite sides; a value equal to
                        // the target counts as not below. Edges go bottom, right, top, left, so
                        // the crossings are stored in that order.
                        if ((v[k] < target) != (v[n] < target)) {
                            const double s = Crossing(v[k], v[n], target);
                            // Still in grid steps; phaseOf and thresholdOf turn them into phase
                            // and level when a segment is added.
                            px[crossings] = ci[k] + s * (ci[n] - ci[k]);
                            py[crossings] = cj[k] + s * (cj[n] - cj[k]);
                            ++crossings;
                        }
                    }
                    const auto add = [&](int a, int b) {
                        contour.Segments.push_back(
                            {phaseOf(px[a]), thresholdOf(py[a]), phaseOf(px[b]), thresholdOf(py[b])});
                    };
                    // A closed loop of four edges is crossed an even number of times, so 0, 2 or
                    // 4; none adds nothing.
                    if (crossings == 2) {
                        add(0, 1);
                    } else if (crossings == 4) {
                        // A saddle: the centre's value, the corners' mean, says which pairs join.
                        const bool centreBelow = (v[0] + v[1] + v[2] + v[3]) / 4 < target;
                        const bool firstBelow = v[0] < target;
                        if (centreBelow == firstBelow) {
                            add(0, 3);
                            add(1, 2);
                        } else {
                            add(0, 1);
                            add(2, 3);
                        }
                    }
                }
            contours.push_back(std::move(contour));
        }
    }
    return contours;
}

void DrawContours(RowTable picture, const std::vector<TContour>& contours, std::uint8_t colour)
{
    for (const TContour& contour : contours) {
        if (contour.Segments.empty())
            continue;
        // Both instants draw the same segments, each with its own label.
        for (int instant = 0; instant < 2; ++instant) {
            // A leftX of 1e9 means no segment drawn yet, and then no label.
            double leftX = 1e9, leftY = 0;
            for (const TContourSegment& s : contour.Segments) {
                const int x0 = static_cast<int>(std::lround(ColumnOf(instant, s.Phase0)));
                const int y0 = static_cast<int>(std::lround(RowOfLevel(s.Threshold0)));
                const int x1 = static_cast<int>(std::lround(ColumnOf(instant, s.Phase1)));
                const int y1 = static_cast<int>(std::lround(RowOfLevel(s.Threshold1)));
                // A segment with either end outside is dropped whole.
                if (!Inside(x0, y0) || !Inside(x1, y1))
                    continue;
                // Half-open lines: the end point too, so that the pieces join.
                DrawLine(picture, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                         static_cast<std::uint32_t>(x1), static_cast<std::uint32_t>(y1), colour);
                picture[y1][x1] = colour;
                if (x0 < leftX) {
                    leftX = x0;
                    leftY = y0;
                }
            }
            // A rate of 1e-9 gives log10 of -9, so the label is "9".
            const std::string exponent = std::to_string(static_cast<int>(std::lround(-std::log10(contour.Rate))));
            const int width = 4 * static_cast<int>(exponent.size());
            // The label ends two columns left of the leftmost drawn point, and its five rows run
            // from two above to two below it.
            if (leftX < 1e9)
                DrawDigits(picture, exponent, static_cast<int>(leftX) - width - 1, static_cast<int>(leftY) + 2, colour);
        }
    }
}

TEyeErrorRate FittedRateField(const TEyeStatistics& statistics)
{
    // FitTails runs once, when the field is made; the lambda holds its result for every grid point
    // it is asked for.
    return [fit = FitTails(statistics)](int eye, double phaseUi, double threshold) {
        return FittedEyeErrorRate(fit, eye, phaseUi, threshold);
    };
}
