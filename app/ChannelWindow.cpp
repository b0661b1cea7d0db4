#include "ChannelWindow.h"

#include "EyeReport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The spin boxes show "Off" one step below their lowest setting.
constexpr int SnrOff = static_cast<int>(MinSnrDb) - 1;
constexpr int JitterOff = 0;

} // namespace

TChannelWindow::TChannelWindow(QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow), channel_(new QComboBox), density_(new QDoubleSpinBox),
      snr_(new QSpinBox), jitter_(new QSpinBox), ideal_(new QPushButton("&Ideal Channel"))
{
    setWindowTitle("Channel");
    setModal(false);

    for (const TChannelKindRow& kind : ChannelKinds())
        channel_->addItem(kind.Caption);
    density_->setRange(MinDensity, MaxDensity);
    density_->setSingleStep(0.1);
    density_->setDecimals(1);
    snr_->setRange(SnrOff, static_cast<int>(MaxSnrDb));
    snr_->setSpecialValueText("Off");
    snr_->setSuffix(" dB");
    jitter_->setRange(JitterOff, static_cast<int>(MaxJitterPercent));
    jitter_->setSpecialValueText("Off");
    jitter_->setSuffix(" %");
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

    ShowSettings(TChannelSettings{});

    connect(channel_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    connect(density_, &QDoubleSpinBox::valueChanged, this, [this] { Changed(); });
    connect(snr_, &QSpinBox::valueChanged, this, [this] { Changed(); });
    connect(jitter_, &QSpinBox::valueChanged, this, [this] { Changed(); });
    connect(ideal_, &QPushButton::clicked, this, [this] {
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
    if (snr_->value() != SnrOff)
        settings.SnrDb = snr_->value();
    settings.JitterPercent = jitter_->value();
    return settings;
}

void TChannelWindow::ShowSettings(const TChannelSettings& settings)
{
    showing_ = true;
    const auto kinds = ChannelKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].Kind == settings.Channel)
            channel_->setCurrentIndex(static_cast<int>(i));
    density_->setValue(settings.Density);
    density_->setEnabled(SelectedKind().UsesDensity);
    snr_->setValue(settings.SnrDb ? static_cast<int>(std::lround(*settings.SnrDb)) : SnrOff);
    jitter_->setValue(static_cast<int>(std::lround(settings.JitterPercent)));
    showing_ = false;
}

void TChannelWindow::ShowFigures(const TEyeFigures& figures)
{
    const auto texts = EyeFigureTexts(figures);
    for (std::size_t i = 0; i < texts.size() && i < figures_.size(); ++i)
        figures_[i]->setText(QString::fromStdString(texts[i].second));
}

void TChannelWindow::Open()
{
    if (!isVisible()) {
        adjustSize();
        // To the right of the main window, kept on its screen.
        const QRect main = mainWindow_->frameGeometry();
        QPoint at(main.right() + 8, main.top());
        if (QScreen* screen = mainWindow_->screen()) {
            const QRect area = screen->availableGeometry();
            at.setX(std::min(at.x(), area.right() - width()));
            at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
        }
        move(at);
        show();
    } else {
        raise();
    }
    activateWindow();
}

const TChannelKindRow& TChannelWindow::SelectedKind() const
{
    return ChannelKinds()[static_cast<std::size_t>(std::max(0, channel_->currentIndex()))];
}

void TChannelWindow::Changed()
{
    if (showing_)
        return;
    density_->setEnabled(SelectedKind().UsesDensity);
    if (OnSettingsChanged)
        OnSettingsChanged(Settings());
}
