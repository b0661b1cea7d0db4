// The Sweep window: the curve grows point by point as the workers complete them, along
// the axis chosen; Cancel keeps the complete points; the line under the plot reads off
// the target's crossings; Save Curve proposes the folder of the last curve saved, from one
// run to the next.

#include "RememberedSettings.h"
#include "SweepWindow.h"
#include "TargetCrossing.h"
#include "WindowAnswers.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineSeries>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class SweepWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<TSweepWindow>(nullptr, nullptr, [this] { return channel_; });
        window_->show();
    }

    void Choose(TSweepAxis axis, double from, double to, double step, int bits, int errors = 0)
    {
        auto* axes = window_->findChild<QComboBox*>("axis");
        axes->setCurrentIndex(axes->findData(static_cast<int>(axis)));
        window_->findChild<QDoubleSpinBox*>("from")->setValue(from);
        window_->findChild<QDoubleSpinBox*>("to")->setValue(to);
        window_->findChild<QDoubleSpinBox*>("step")->setValue(step);
        window_->findChild<QSpinBox*>("bits")->setValue(bits);
        window_->findChild<QSpinBox*>("errors")->setValue(errors);
    }

    // Takes the window's events until the sweep has told its end.
    void RunToTheEnd()
    {
        while (window_->Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    // The points of the detector's curve on the plot, and its error bars.
    std::vector<QLineSeries*> Series(const char* name) const
    {
        std::vector<QLineSeries*> found;
        for (QAbstractSeries* series : window_->findChild<QChartView*>()->chart()->series())
            if (auto* line = static_cast<QLineSeries*>(series); line->name() == name)
                found.push_back(line);
        return found;
    }

    std::vector<QLineSeries*> Bars() const { return Series(""); }

    TChannelSettings channel_;
    std::unique_ptr<TSweepWindow> window_;
};

// Stopped at 50 slicer errors, the ideal channel's points up to 24 dB complete in a moment
// while those at 26 and 28 dB run for seconds: each point is plotted as it completes, with
// its interval, while the sweep goes on; Cancel then keeps exactly the complete points.
TEST_F(SweepWindowTest, PointsAppearAsTheyCompleteAndCancelKeepsTheComplete)
{
    Choose(TSweepAxis::Snr, 12, 28, 2, 100000000, 50);
    std::vector<std::size_t> shown;
    bool plottedAsShown = true;
    window_->OnCurveShown = [&] {
        shown.push_back(window_->Points().size());
        plottedAsShown = plottedAsShown && window_->Running() &&
                         Series("slicer").at(0)->count() == static_cast<int>(window_->Points().size());
        if (window_->Points().size() == 7)
            window_->Cancel();
    };
    bool over = false;
    window_->OnSweepOver = [&] { over = true; };
    window_->Start();
    ASSERT_TRUE(window_->Running());
    RunToTheEnd();
    EXPECT_TRUE(over);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(plottedAsShown) << "plotted while the sweep ran";
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 7u);
    ASSERT_EQ(window_->Points().size(), 7u) << "the points at 26 and 28 dB were cut short";
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(window_->Points()[i].Settings.SnrDb, 12.0 + 2.0 * static_cast<double>(i));
        EXPECT_TRUE(window_->Points()[i].Complete);
        EXPECT_EQ(window_->Points()[i].Statistics.Errors(), 50);
    }
    // A bar a point with errors for each detector, from the interval's low end to its high.
    const std::vector<TRatePoint> slicer = DetectorCurve(window_->Points(), TSweepAxis::Snr, SweepDetectors()[0]);
    std::size_t withErrors = 0;
    for (const TSweepDetector& detector : SweepDetectors())
        for (const TRatePoint& point : DetectorCurve(window_->Points(), TSweepAxis::Snr, detector))
            withErrors += point.Rate > 0;
    EXPECT_EQ(Bars().size(), withErrors);
    bool barFound = false;
    for (QLineSeries* bar : Bars())
        if (bar->count() == 2 && bar->at(0).x() == slicer[3].X)
            barFound = barFound || (bar->at(0).y() == slicer[3].Low && bar->at(1).y() == slicer[3].High);
    EXPECT_TRUE(barFound);
}

// Swept along the density, the curve and the line under it read off where each detector
// reaches the target chosen, and follow a change of target at once.
TEST_F(SweepWindowTest, TheCrossingsOfTheTargetAreReadOffUnderThePlot)
{
    channel_.SnrDb = 24;
    Choose(TSweepAxis::Density, 1.5, 3.5, 0.5, 20000);
    EXPECT_EQ(window_->findChild<QDoubleSpinBox*>("to")->maximum(), MaxDensity);
    window_->Start();
    RunToTheEnd();
    ASSERT_EQ(window_->Points().size(), 5u);
    EXPECT_EQ(window_->CurveAxis(), TSweepAxis::Density);
    EXPECT_EQ(window_->Points()[4].Settings.Density, 3.5);
    EXPECT_EQ(window_->Points()[4].Settings.Kind, TChannelKind::Lorentzian);

    const auto label = [&] { return window_->findChild<QLabel*>("crossings")->text().toStdString(); };
    const auto expected = [&](double target) {
        std::string text;
        for (const std::string& line : CrossingLines(window_->Points(), TSweepAxis::Density, target))
            text += (text.empty() ? "" : "\n") + line;
        return text;
    };
    auto* target = window_->findChild<QComboBox*>("target");
    EXPECT_EQ(target->currentData().toDouble(), 1e-4) << "by default";
    target->setCurrentIndex(target->findText("1e-3"));
    EXPECT_EQ(label(), expected(1e-3));
    EXPECT_NE(label().find("slicer reaches 1e-03 at density "), std::string::npos) << label();
    EXPECT_NE(label().find("Viterbi gains "), std::string::npos) << label();
    target->setCurrentIndex(target->findText("1e-2"));
    EXPECT_EQ(label(), expected(1e-2));
    EXPECT_EQ(static_cast<QValueAxis*>(window_->findChild<QChartView*>()->chart()->axes(Qt::Horizontal)[0])->max(),
              3.5);
}

// The folder the last curve went to is proposed next time, and, where the program keeps
// its settings, in the next run's window too.
TEST_F(SweepWindowTest, SaveCurveProposesTheFolderOfTheLastCurve)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("curves"));
    const std::string settings = dir.filePath("eyediagram.conf").toStdString();
    KeepSettings(std::make_unique<TRememberedSettings>(settings));
    const auto sweepAndSave = [&](const std::string& name) {
        Choose(TSweepAxis::Snr, 12, 12, 1, 2000);
        window_->Start();
        RunToTheEnd();
        auto answer = std::make_unique<SaveAnswer>(name);
        EXPECT_TRUE(window_->SaveCurve());
        return answer->asked.at(0);
    };
    const std::string curves = dir.filePath("curves").toStdString();
    const SaveAnswer::Asked first = sweepAndSave(curves + "/one.csv");
    EXPECT_NE(first.folder, curves);
    EXPECT_EQ(sweepAndSave(dir.filePath("two.csv").toStdString()).folder, curves);
    EXPECT_EQ(sweepAndSave(curves + "/three.csv").folder, dir.path().toStdString());

    // The next run.
    window_.reset();
    KeepSettings(nullptr);
    KeepSettings(std::make_unique<TRememberedSettings>(settings));
    SetUp();
    const SaveAnswer::Asked next = sweepAndSave(curves + "/four.csv");
    EXPECT_EQ(next.folder, curves);
    EXPECT_EQ(next.proposed, curves + "/error-rate.csv");
    KeepSettings(nullptr);
}

} // namespace
