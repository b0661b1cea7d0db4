#include "ChannelController.h"

#include "ChannelWindow.h"
#include "Classes.h"
#include "CurrentChannel.h"

#include <utility>

TChannelController::TChannelController(QWidget* mainWindow, std::function<void()> newWaveform)
    : mainWindow_(mainWindow), newWaveform_(std::move(newWaveform))
{
}

TChannelController::~TChannelController() = default;

void TChannelController::ShowWindow()
{
    if (!window_) {
        window_ = std::make_unique<TChannelWindow>(mainWindow_);
        // Sent from Qt's signals: an exception is shown as any handler's is.
        window_->OnSettingsChanged = [this](const TChannelSettings& settings) {
            CallHandler([&] { Apply(settings); });
        };
    }
    window_->ShowSettings(ChannelSettings());
    window_->ShowFigures(MeasureEye());
    window_->Open(std::exchange(firstPlace_, std::nullopt));
}

void TChannelController::Apply(const TChannelSettings& settings)
{
    SetChannelSettings(settings);
    // As a Run pressed while running: the loop, if one runs, draws on from the new
    // waveform. Stopped, the waveform is there for the figures, and the next Run makes
    // its own as always.
    newWaveform_();
}

void TChannelController::ShowFigures()
{
    if (window_)
        window_->ShowFigures(MeasureEye());
}
