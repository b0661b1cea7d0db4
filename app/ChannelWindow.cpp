/*
 * The Channel dialog: a combo box and three spin boxes edit a TChannelSettings, and one label per
 * eye figure shows the measured figures. ShowSettings writes settings into the controls while
 * showing_ is set, so the signals this triggers are not reported back. A user edit reaches
 * Changed, which reads the settings back through Settings() and passes them to OnSettingsChanged.
 * The figure labels are created in the order EyeFigureTexts gives its names, and ShowFigures fills
 * them by that same index.
 */
#include "ChannelWindow.h"

#include "EyeReport.h"
#include "WindowPlace.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The spin boxes show "Off" one step below their lowest setting; a value typed between
// the two is off as well.
constexpr double SnrOff = MinSnrDb - 1;
// Equal to JitterPercent's own off value, so ShowSettings can pass the setting to the box
// unchanged.
constexpr double JitterOff = 0;
// The pixels left free between the two windows.
constexpr int WindowGap = 7;

// One decimal, as every channel setting moves in tenths; the arrows step by 1.
void ShowInTenths(QDoubleSpinBox* box, double off, double high, const char* suffix)
{
    box->setDecimals(1);
    box->setRange(off, high);
    box->setSingleStep(1);
    box->setSpecialValueText("Off");
    box->setSuffix(suffix);
}

// For example 12.46 becomes 124.6, which rounds to 125 and then divides back to 12.5.
double Tenths(double value)
{
    return std::round(value * 10) / 10;
}

} // namespace

TChannelWindow::TChannelWindow(QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), channel_(new QComboBox), density_(new QDoubleSpinBox),
      snr_(new QDoubleSpinBox), jitter_(new QDoubleSpinBox), ideal_(new QPushButton("&Ideal Channel"))
{
    setWindowTitle("Channel");
    setModal(false);

    for (const TChannelKindRow& kind : ChannelKinds())
        channel_->addItem(kind.Caption);
    density_->setRange(MinDensity, MaxDensity);
    density_->setSingleStep(0.1);
    density_->setDecimals(1);
    ShowInTenths(snr_, SnrOff, MaxSnrDb, " dB");
    ShowInTenths(jitter_, JitterOff, MaxJitterPercent, " %");
    ideal_->setAutoDefault(false);

    auto* settings = new QFormLayout;
    settings->addRow("&Channel:", channel_);
    settings->addRow("&Density PW50/T:", density_);
    settings->addRow("&SNR:", snr_);
    settings->addRow("&Jitter:", jitter_);
    settings->addRow(ideal_);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* measured = new QFormLayout;
    // Zero figures are passed only to get the names and their count; one selectable label is made
    // for each name.
    for (const auto& [name, text] : EyeFigureTexts(TEyeFigures{0, {}, 0, 0})) {
        auto* value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        measured->addRow(QString::fromStdString(name) + ":", value);
        figures_.push_back(value);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(settings);
    layout->addWidget(line);
    layout->addLayout(measured);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Runs before the connections below are made, so showing the defaults here sends nothing.
    ShowSettings(TChannelSettings{});

    connect(channel_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(density_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    connect(snr_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    connect(jitter_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    // A value typed between Off and the lowest setting is taken as off, and shown so once
    // the typing is done.
    for (QDoubleSpinBox* box : {snr_, jitter_})
        connect(box, &QDoubleSpinBox::editingFinished, this, [this] { ShowSettings(Settings()); });
    connect(ideal_, &QPushButton::clicked, this, [this] {
        // ShowSettings suppresses Changed while it sets the controls, so Changed is called once
        // afterwards to send the defaults.
        ShowSettings(TChannelSettings{});
        Changed();
    });
}

TChannelSettings TChannelWindow::Settings() const
{
    TChannelSettings settings;
    settings.Channel = SelectedKind().Kind;
    // The box's own rounding to one decimal, so that 2.5 is 2.5 and not 2.4999.
    settings.Density = std::round(density_->value() * 10) / 10;
    // A value that rounds below 10 leaves SnrDb empty, which means no noise. The shown "Off" of 9
    // counts, and so does a typed 9.5.
    if (Tenths(snr_->value()) >= MinSnrDb)
        settings.SnrDb = Tenths(snr_->value());
    if (Tenths(jitter_->value()) >= MinJitterPercent)
        settings.JitterPercent = Tenths(jitter_->value());
    return settings;
}

void TChannelWindow::ShowSettings(const TChannelSettings& settings)
{
    // Each setValue below emits valueChanged; showing_ makes Changed ignore those signals so the
    // settings are not echoed back as a user edit.
    showing_ = true;
    const auto kinds = ChannelKinds();
    // If no row matches, the combo box keeps its present index.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind == settings.Channel)
            channel_->setCurrentIndex(static_cast<int>(i));
    density_->setValue(settings.Density);
    density_->setEnabled(SelectedKind().UsesDensity);
    snr_->setValue(settings.SnrDb ? *settings.SnrDb : SnrOff);
    jitter_->setValue(settings.JitterPercent);
    showing_ = false;
}

void TChannelWindow::ShowFigures(const TEyeFigures& figures)
{
    const auto texts = EyeFigureTexts(figures);
    for (std::size_t i = 0; i < texts.size() && i < figures_.size(); ++i)
        figures_[i]->setText(QString::fromStdString(texts[i].second));
}

void TChannelWindow::Open(std::optional<QPoint> place)
{
    if (!isVisible()) {
        adjustSize();
        // Beside the main window on its screen, where it leaves the picture in view.
        const QRect main = mainWindow_->frameGeometry();
        // Used only when the main window has no screen; otherwise the position is replaced on the
        // next line.
        QPoint at(main.right() + 1 + WindowGap, main.top());
        if (QScreen* screen = mainWindow_->screen())
            at = PlaceBeside(main, size(), screen->availableGeometry(), WindowGap);
        // A requested place overrides the computed one, but only when CanBeReached accepts it for
        // the present screen areas.
        if (place && CanBeReached(*place, size(), ScreenAreas()))
            at = *place;
        move(at);
        show();
    } else {
        raise();
    }
    activateWindow();
}

const TChannelKindRow& TChannelWindow::SelectedKind() const
{
    // currentIndex is -1 while the box has no selection, so it is clamped to 0 to keep the index
    // inside ChannelKinds.
    return ChannelKinds()[static_cast<std::size_t>(std::max(0, channel_->currentIndex()))];
}

void TChannelWindow::Changed()
{
    if (showing_)
        return;
    // Density applies only to a kind with UsesDensity, so the box is enabled or disabled to match
    // each new selection.
    density_->setEnabled(SelectedKind().UsesDensity);
    if (OnSettingsChanged)
        OnSettingsChanged(Settings());
}
