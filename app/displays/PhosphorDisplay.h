#pragma once

// The analogue screen's persistence: each frame's traces are drawn at the brightest step
// of the ramp and the whole picture fades one step a frame.

#include "EyeDisplay.h"

class TPhosphorDisplay final : public TEyeDisplay {
public:
    TPhosphorDisplay(const TDisplayTarget& target, const TDisplayOptions& options)
        : target_(target), contours_(options.Contours)
    {
    }

    // Starts from black: another display's picture is no phosphor's.
    void Reset() override;
    // Traces, border and crosses, shown, then faded.
    void DrawFrame() override;
    void OptionsChanged(const TDisplayOptions& options) override { contours_ = options.Contours; }
    std::string Describe() const override
    {
        return contours_ ? "phosphor display, error-rate contours" : "phosphor display";
    }

private:
    TDisplayTarget target_;
    bool contours_;
};
