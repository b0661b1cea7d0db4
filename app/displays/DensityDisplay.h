#pragma once

// The density display: how often traces crossed each pixel, fading with a half-life, on a
// logarithmic scale. Unlike the phosphor's fade it lets every trace count however fast
// the frames come, and rare paths show dim but visible beside the common, bright ones.

#include "DensityCounts.h"
#include "EyeDisplay.h"

#include <array>
#include <optional>

// The half-lives the picture menu offers, the last never fading; any other from the
// first to the last finite one may be set.
inline constexpr std::array<std::optional<double>, 6> PersistenceChoices = {0.1, 0.3, 1.0, 3.0, 10.0, std::nullopt};
inline constexpr double MinPersistence = 0.1;
inline constexpr double MaxPersistence = 10;

class TDensityDisplay final : public TEyeDisplay {
public:
    TDensityDisplay(const TDisplayTarget& target, const TDisplayOptions& options);

    // No hits yet, shown at once.
    void Reset() override;
    // Notes the frame's traces; renders and shows them once a refresh of the screen.
    void DrawFrame() override;
    // Starts from no hits.
    void SignalAboutToChange() override;
    // Renders every trace counted, those since the last render too, and shows them.
    void Present() override;
    void OptionsChanged(const TDisplayOptions& options) override;
    // e.g. "density display, persistence 1 s, log scale over 3 decades".
    std::string Describe() const override;

    const TDensityCounts& Counts() const { return counts_; }

private:
    TDisplayTarget target_;
    TDensityCounts counts_;
    TRenderPacing pacing_{TDensityCounts::MaxFramesBetweenRenders};
    bool contours_ = false;
};
