#include "ChannelWindow.h"

#include "BathtubPlot.h"
#include "EyeMeasurement.h"
#include "EyeReport.h"
#include "HistogramPlot.h"
#include "NumberText.h"
#include "TailFit.h"
#include "WindowPlace.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A bathtub wall fitted on the Q scale, from 1e-12 up to the highest rate it was fitted
// over, within the bit period.
std::vector<TWallPoint> FittedWall(const std::optional<TQLine>& wall)
{
    std::vector<TWallPoint> points;
    if (!wall || wall->Slope == 0)
        return points;
    constexpr int Steps = 24;
    const double from = std::clamp(wall->At(1e-12), -0.5, 0.5), to = std::clamp(wall->At(wall->Highest), -0.5, 0.5);
    for (int step = 0; step <= Steps; ++step) {
        const double phase = from + (to - from) * step / Steps;
        points.push_back({phase, wall->RateAt(phase)});
    }
    return points;
}

// The spin boxes show "Off" one step below their lowest setting; a value typed between
// the two is off as well.
constexpr double SnrOff = MinSnrDb - 1;
constexpr double JitterOff = 0;
// The pixels left free between the two windows.
constexpr int WindowGap = 7;
// Under the figures, where the window may be short of height, a plot gives up this share
// of its height before the window runs off the screen.
constexpr int PlotUnderShrink = 4;

// The frame the window manager puts around a window: nothing before it has shown one.
QMargins FrameOf(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// One decimal, as every channel setting moves in tenths; the arrows step by 1.
void ShowInTenths(QDoubleSpinBox* box, double off, double high, const char* suffix)
{
    box->setDecimals(1);
    box->setRange(off, high);
    box->setSingleStep(1);
    box->setSpecialValueText("Off");
    box->setSuffix(suffix);
}

QFrame* Rule()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* Value(const QString& tip = {})
{
    auto* value = new QLabel;
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setToolTip(tip);
    return value;
}

} // namespace

TChannelWindow::TChannelWindow(QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), channel_(new QComboBox), density_(new QDoubleSpinBox),
      snr_(new QDoubleSpinBox), jitter_(new QDoubleSpinBox), source_(new QComboBox),
      ideal_(new QPushButton("&Ideal Channel")), reset_(new QPushButton("&Reset Figures")),
      sweep_(new QPushButton("S&weep...")), snrReference_(Value()), noiseGain_(Value()), detectorSigma_(Value()),
      bathtub_(new TBathtubPlot), histogram_(new THistogramPlot)
{
    setWindowTitle("Channel");
    setModal(false);

    channel_->setObjectName("channel");
    for (const TChannelKindRow& kind : ChannelKinds())
        channel_->addItem(kind.Caption, static_cast<int>(kind.Kind));
    density_->setObjectName("density");
    density_->setRange(MinDensity, MaxDensity);
    density_->setSingleStep(0.1);
    density_->setDecimals(1);
    snr_->setObjectName("snr");
    ShowInTenths(snr_, SnrOff, MaxSnrDb, " dB");
    jitter_->setObjectName("jitter");
    ShowInTenths(jitter_, JitterOff, MaxJitterPercent, " %");
    source_->setObjectName("source");
    for (const TSourceRow& source : Sources())
        source_->addItem(source.Caption, static_cast<int>(source.Kind));
    source_->setToolTip("Run draws random windows of one waveform of 800 bit periods, made anew at every Run. "
                        "Stream draws an endless signal, every trace new, each frame going on from the last.");
    ideal_->setObjectName("ideal");
    ideal_->setAutoDefault(false);
    reset_->setObjectName("reset");
    reset_->setAutoDefault(false);
    reset_->setToolTip("Starts the figures again from the next bit instant the stream shows.");
    sweep_->setObjectName("sweep");
    sweep_->setAutoDefault(false);
    sweep_->setToolTip("Measures the error rates of the slicer and the Viterbi detector on this channel over a "
                       "range of SNR, density or jitter, in the background, and plots them.");

    auto* settings = new QFormLayout;
    settings->addRow("&Channel:", channel_);
    settings->addRow("&Density PW50/T:", density_);
    settings->addRow("&SNR:", snr_);
    settings->addRow("&Jitter:", jitter_);
    settings->addRow("S&ource:", source_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ideal_);
    buttons->addWidget(reset_);
    buttons->addWidget(sweep_);
    settings->addRow(buttons);

    auto* noise = new QFormLayout;
    noise->addRow("SNR is:", snrReference_);
    // Wrapped in whatever width the rest leaves it: a channel's longer text must not widen
    // the window over the picture beside it.
    snrReference_->setWordWrap(true);
    // Two lines kept for it from the start, so that the window the placement measured
    // does not grow when the text wraps.
    snrReference_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    snrReference_->setMinimumHeight(2 * snrReference_->fontMetrics().lineSpacing());
    noise->addRow("Equaliser noise gain:", noiseGain_);
    noise->addRow("Noise \u03c3 at the detector:", detectorSigma_);
    noiseGain_->setToolTip("How much stronger white noise comes out of the equaliser than it went in: the root "
                           "of the sum of its taps' squares.");
    detectorSigma_->setToolTip("The noise's deviation in the samples the detector sees, where the levels are "
                               "1 apart.");

    // The figures as the one list of them places them: the list's rows from the top, and
    // the eye table's cells under their headings, beside each eye's name.
    std::vector<const TFigure*> listed;
    for (const TFigure& figure : Figures())
        if (figure.Place == TFigurePlace::List)
            listed.push_back(&figure);
    std::sort(listed.begin(), listed.end(), [](const TFigure* a, const TFigure* b) { return a->Row < b->Row; });
    auto* measured = new QFormLayout;
    for (const TFigure* figure : listed)
        measured->addRow(QString::fromStdString(figure->Name) + ":", AddFigure(figure->Key));
    // The width's text says how many instants it needs until it can be told: wrapped in the
    // column the others make, two lines kept for it from the start, as the SNR's reference.
    if (QLabel* width = Figure("eye width at 1e-3")) {
        width->setWordWrap(true);
        width->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        width->setMinimumHeight(2 * width->fontMetrics().lineSpacing());
    }
    auto* eyes = new QGridLayout;
    eyes->addWidget(new QLabel("Eye"), 0, 0);
    for (const TFigure& figure : Figures())
        if (figure.Place == TFigurePlace::EyeTable && figure.Row == 0)
            eyes->addWidget(new QLabel(QString::fromStdString(figure.Name)), 0, figure.Column + 1);
    for (const TFigure& figure : Figures())
        if (figure.Place == TFigurePlace::EyeTable) {
            if (figure.Column == 0)
                eyes->addWidget(new QLabel(EyeName(figure.Row)), figure.Row + 1, 0);
            eyes->addWidget(AddFigure(figure.Key), figure.Row + 1, figure.Column + 1);
        }

    auto* left = new QVBoxLayout;
    left->addLayout(settings);
    left->addWidget(Rule());
    left->addLayout(noise);
    left->addWidget(Rule());
    left->addLayout(measured);
    left->addLayout(eyes);
    // What the density display's ramp stands for, asked of DensityScaleNote a few times a
    // second; hidden while it has nothing to say.
    auto* densityScale = new QLabel;
    densityScale->setObjectName("density scale");
    densityScale->setWordWrap(true);
    densityScale->hide();
    left->addWidget(densityScale);
    auto* densityRefresh = new QTimer(this);
    densityRefresh->setInterval(250);
    connect(densityRefresh, &QTimer::timeout, this, [this, densityScale] {
        const QString text = DensityScaleNote ? QString::fromStdString(DensityScaleNote()) : QString();
        if (text != densityScale->text())
            densityScale->setText(text);
        densityScale->setVisible(!text.isEmpty());
    });
    densityRefresh->start();
    left->addStretch();
    auto* plots = new QVBoxLayout;
    plots->addWidget(bathtub_);
    plots->addWidget(histogram_);
    sides_ = new QHBoxLayout(this);
    sides_->addLayout(left);
    sides_->addLayout(plots, 1);
    plotMinimum_ = bathtub_->minimumSize().expandedTo(histogram_->minimumSize());

    ShowSettings(TSignalSettings{});

    connect(channel_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(density_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    connect(snr_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    connect(jitter_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    // A value typed between Off and the lowest setting is taken as off, and shown so once
    // the typing is done.
    for (QDoubleSpinBox* box : {snr_, jitter_})
        connect(box, &QDoubleSpinBox::editingFinished, this, [this] { ShowSettings(Settings()); });
    connect(source_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(ideal_, &QPushButton::clicked, this, [this] {
        ShowSettings(TSignalSettings{});
        Changed();
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        if (OnResetFigures)
            OnResetFigures();
    });
    connect(sweep_, &QPushButton::clicked, this, [this] {
        if (OnSweep)
            OnSweep();
    });
}

QLabel* TChannelWindow::AddFigure(const std::string& name)
{
    QLabel* label = Value();
    label->setObjectName(QString::fromStdString("figure: " + name));
    figures_[name] = label;
    return label;
}

QLabel* TChannelWindow::Figure(const std::string& name) const
{
    const auto found = figures_.find(name);
    return found == figures_.end() ? nullptr : found->second;
}

TSignalSettings TChannelWindow::Settings() const
{
    TChannelSettings settings;
    settings.Kind = SelectedKind().Kind;
    // The box's own rounding to one decimal, so that 2.5 is 2.5 and not 2.4999.
    settings.Density = ToSettingStep(density_->value());
    if (ToSettingStep(snr_->value()) >= MinSnrDb)
        settings.SnrDb = ToSettingStep(snr_->value());
    if (ToSettingStep(jitter_->value()) >= MinJitterPercent)
        settings.JitterPercent = ToSettingStep(jitter_->value());
    return {settings, SelectedSource()};
}

void TChannelWindow::ShowSettings(const TSignalSettings& signal)
{
    showing_ = true;
    const TChannelSettings& settings = signal.Channel;
    channel_->setCurrentIndex(channel_->findData(static_cast<int>(settings.Kind)));
    density_->setValue(settings.Density);
    density_->setEnabled(SelectedKind().UsesDensity);
    snr_->setValue(settings.SnrDb ? *settings.SnrDb : SnrOff);
    jitter_->setValue(settings.JitterPercent);
    source_->setCurrentIndex(source_->findData(static_cast<int>(signal.Source)));
    // Only a stream's figures go on growing: a Run's are of its one waveform.
    reset_->setEnabled(signal.Source == TSourceKind::Stream);
    showing_ = false;
}

void TChannelWindow::ShowFigures(const TEyeStatistics& statistics, const TBitCount& viterbi, const TBitCount& np,
                                 const TChannel& channel, const std::string& over)
{
    const TFigureInputs inputs(statistics, viterbi, np, over);
    for (const TFigure& figure : Figures())
        if (QLabel* label = Figure(figure.Key)) {
            label->setText(QString::fromStdString(figure.Text(inputs)));
            label->setToolTip(QString::fromStdString(figure.Tip(inputs)));
        }

    const TChannelSettings& settings = channel.Settings();
    snrReference_->setText(ChannelKindRow(settings.Kind).SnrReference);
    const TEqualiser* equaliser = channel.FittedEqualiser();
    noiseGain_->setText(equaliser ? QString::fromStdString(FixedText(equaliser->NoiseGain, 2)) : "none");
    detectorSigma_->setText(settings.SnrDb ? QString::fromStdString(FixedText(channel.DetectorNoiseSigma(), 4))
                                           : "no noise");
    bathtub_->Show(statistics);
    const TTailFit fit = FitTails(statistics);
    bathtub_->SetExtrapolatedWalls(FittedWall(fit.Left), FittedWall(fit.Right));
    histogram_->Show(statistics);
}

void TChannelWindow::Open(std::optional<QPoint> place)
{
    if (!isVisible()) {
        // Beside the main window on its screen, where it leaves the picture in view. Its
        // frame is the one the window manager gave it, or before it has one, the main
        // window's: both are framed alike.
        const QRect main = mainWindow_->frameGeometry();
        const QMargins frame = frameGeometry() != geometry() ? FrameOf(*this) : FrameOf(*mainWindow_);
        const QScreen* screen = mainWindow_->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(main.right() + 1, main.top(), 1 << 16, 1 << 16);
        // As tall as its layout asks, up to the screen's height, where the plots give up
        // height first.
        const int tallest = area.height() - frame.top() - frame.bottom();
        const auto fitted = [this, tallest] {
            const QSize wanted = sizeHint();
            return QSize(wanted.width(), std::max(std::min(wanted.height(), tallest), minimumSizeHint().height()));
        };
        std::vector<QSize> sizes;
        LayOut(false, false);
        sizes.push_back(fitted().grownBy(frame));
        // Under the figures the plots keep their height while the screen has room for it.
        LayOut(true, false);
        const bool shortPlots = minimumSizeHint().height() > tallest;
        LayOut(true, shortPlots);
        sizes.push_back(fitted().grownBy(frame));
        const TPlacement placement = PlaceClearOf(main, sizes, area, WindowGap);
        LayOut(placement.Layout == 1, shortPlots);
        resize(fitted());
        // Placed by its client area, which lands where asked whether or not the window
        // manager has framed the window yet.
        if (place && CanBeReached(*place, size().grownBy(frame), ScreenAreas()))
            StandAt(*this, *place);
        else
            StandAt(*this, placement.At + QPoint(frame.left(), frame.top()));
        show();
    } else {
        raise();
    }
    activateWindow();
}

void TChannelWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QScreen* on = screen();
    if (!isVisible() || !on)
        return;
    const QRect area = on->availableGeometry();
    const QRect frame = frameGeometry();
    const int below = frame.bottom() - area.bottom();
    if (below > 0) {
        const int up = std::min(below, frame.top() - area.top());
        if (up > 0)
            StandAt(*this, geometry().topLeft() - QPoint(0, up));
    }
}

bool TChannelWindow::PlotsUnder() const
{
    return sides_->direction() == QBoxLayout::TopToBottom;
}

void TChannelWindow::LayOut(bool plotsUnder, bool shortPlots)
{
    sides_->setDirection(plotsUnder ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const int plotHeight = plotsUnder && shortPlots ? plotMinimum_.height() / PlotUnderShrink : plotMinimum_.height();
    bathtub_->setMinimumHeight(plotHeight);
    histogram_->setMinimumHeight(plotHeight);
    // At once, so that the window's least size and the size it asks for are this layout's.
    sides_->invalidate();
    sides_->activate();
}

const TChannelKindRow& TChannelWindow::SelectedKind() const
{
    return ChannelKindRow(static_cast<TChannelKind>(channel_->currentData().toInt()));
}

TSourceKind TChannelWindow::SelectedSource() const
{
    return SourceRow(static_cast<TSourceKind>(source_->currentData().toInt())).Kind;
}

void TChannelWindow::Changed()
{
    if (showing_)
        return;
    density_->setEnabled(SelectedKind().UsesDensity);
    reset_->setEnabled(SelectedSource() == TSourceKind::Stream);
    if (OnSettingsChanged)
        OnSettingsChanged(Settings());
}
