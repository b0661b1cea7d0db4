#pragma once

// The analogue screen's persistence: each frame's traces are drawn at the brightest step
// of the ramp and the whole picture fades one step a frame.

#include "EyeDisplay.h"

class TPhosphorDisplay final : public TEyeDisplay {
public:
    explicit TPhosphorDisplay(const TDisplayTarget& target) : target_(target) {}

    // Starts from black: another display's picture is no phosphor's.
    void Reset() override;
    // Traces, border and crosses, shown, then faded.
    void DrawFrame() override;
    std::string Describe() const override { return "phosphor display"; }

private:
    TDisplayTarget target_;
};
