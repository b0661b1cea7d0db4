// The Channel window takes the SNR and the jitter in tenths, as the snapshot program does:
// what one can set, the other can show.

#include "MainWindowFixture.h"

#include "ChannelWindow.h"

#include <QDoubleSpinBox>
#include <QLineEdit>

namespace {

class ChannelTenthsTest : public MainWindowTest {
protected:
    QDoubleSpinBox* Box(const char* name)
    {
        Form1->ShowChannelWindow();
        return Form1->ChannelWindow()->findChild<QDoubleSpinBox*>(name);
    }

    // Typed as a user types it, over what the box held, and confirmed with Enter.
    static void Type(QDoubleSpinBox* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
};

TEST_F(ChannelTenthsTest, TheSnrAndJitterBoxesTakeOneDecimal)
{
    QDoubleSpinBox* snr = Box("snr");
    QDoubleSpinBox* jitter = Box("jitter");
    ASSERT_TRUE(snr && jitter);
    EXPECT_EQ(snr->decimals(), 1);
    EXPECT_EQ(jitter->decimals(), 1);
    EXPECT_EQ(snr->singleStep(), 1) << "the arrows still step by whole decibels";

    Type(snr, "25.5");
    Type(jitter, "12.5");
    ASSERT_TRUE(Form1->ChannelSettings().SnrDb.has_value());
    EXPECT_EQ(*Form1->ChannelSettings().SnrDb, 25.5);
    EXPECT_EQ(Form1->ChannelSettings().JitterPercent, 12.5);
    // As the snapshot program describes --snr 25.5 --jitter 12.5.
    EXPECT_EQ(DescribeChannel(Form1->ChannelSettings()), "Ideal EPR4, SNR 25.5 dB, jitter 12.5 %");
    EXPECT_EQ(snr->text().toStdString(), "25.5 dB");

    // Shown again, as the window shows settings applied elsewhere.
    TChannelSettings settings;
    settings.SnrDb = 33.3;
    settings.JitterPercent = 1.7;
    Form1->ChannelWindow()->ShowSettings({settings});
    EXPECT_EQ(snr->text().toStdString(), "33.3 dB");
    EXPECT_EQ(jitter->text().toStdString(), "1.7 %");
}

// Between Off and the lowest setting there is nothing to set: such a value is off, and the
// box says so once the typing is done.
TEST_F(ChannelTenthsTest, AValueBelowTheLowestSettingIsOff)
{
    QDoubleSpinBox* snr = Box("snr");
    QDoubleSpinBox* jitter = Box("jitter");
    ASSERT_TRUE(snr && jitter);
    Type(snr, "20");
    Type(jitter, "5");
    ASSERT_TRUE(Form1->ChannelSettings().SnrDb.has_value());

    Type(snr, "9.5");
    Type(jitter, "0.5");
    EXPECT_FALSE(Form1->ChannelSettings().SnrDb.has_value());
    EXPECT_EQ(Form1->ChannelSettings().JitterPercent, 0);
    EXPECT_EQ(snr->text().toStdString(), "Off");
    EXPECT_EQ(jitter->text().toStdString(), "Off");
    EXPECT_TRUE(Application->LastExceptionMessage().empty()) << Application->LastExceptionMessage();
}

} // namespace
