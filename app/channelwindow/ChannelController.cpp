#include "ChannelController.h"

#include "ChannelWindow.h"
#include "Classes.h"
#include "SweepWindow.h"
#include "TraceSource.h"

#include <utility>

namespace {

// Often enough to follow a stream, seldom enough to cost the run loop nothing.
constexpr int RefreshMilliseconds = 250;

} // namespace

TChannelController::TChannelController(QWidget* mainWindow, TComponent* owner, TTraceSource* traces,
                                       std::function<void()> newWaveform)
    : mainWindow_(mainWindow), owner_(owner), traces_(traces), newWaveform_(std::move(newWaveform))
{
    refresh_.setInterval(RefreshMilliseconds);
    QObject::connect(&refresh_, &QTimer::timeout, [this] {
        if (traces_->Streaming())
            ShowFigures();
    });
}

TChannelController::~TChannelController() = default;

void TChannelController::ShowWindow()
{
    if (!window_) {
        window_ = std::make_unique<TChannelWindow>(mainWindow_);
        // Sent from Qt's signals: an exception is shown as any handler's is.
        window_->OnSettingsChanged = [this](const TSignalSettings& settings) {
            CallHandler([&] { Apply(settings); });
        };
        window_->OnResetFigures = [this] {
            traces_->ResetStatistics();
            ShowFigures();
        };
        window_->OnSweep = [this] { ShowSweep(); };
        refresh_.start();
    }
    window_->ShowSettings(Signal());
    // Its figures in place before it opens, so that it opens at the size they take.
    window_->ShowFigures(traces_->Statistics(), traces_->ViterbiCount(), traces_->NpCount(), channel_, FiguresOver());
    window_->Open(std::exchange(firstPlace_, std::nullopt));
    ShowFigures();
}

void TChannelController::ShowSweep()
{
    if (!sweep_)
        sweep_ = std::make_unique<TSweepWindow>(window_ ? static_cast<QWidget*>(window_.get()) : mainWindow_, owner_,
                                                [this] { return channel_.Settings(); });
    sweep_->show();
    sweep_->raise();
    sweep_->activateWindow();
}

void TChannelController::Choose(const TSignalSettings& settings)
{
    channel_ = TChannel(settings.Channel);
    source_ = settings.Source;
}

void TChannelController::Apply(const TSignalSettings& settings)
{
    Choose(settings);
    // As a Run pressed while running: the loop, if one runs, draws on from the new
    // waveform. Stopped, the waveform is there for the figures, and the next Run makes
    // its own as always.
    newWaveform_();
}

void TChannelController::ShowFigures()
{
    if (window_ && window_->isVisible())
        window_->ShowFigures(traces_->Statistics(), traces_->ViterbiCount(), traces_->NpCount(), channel_,
                             FiguresOver());
}

std::string TChannelController::FiguresOver() const
{
    return traces_->Streaming() ? "every bit instant the stream has shown since the last Run, change of setting "
                                  "or Reset Figures"
                                : "the 701 bit instants of the waveform made at Run";
}
