/*
 * Checks, under the DecimalCommaLocale fixture, that ShortestText and FixedText write numbers with
 * a point, and that DescribeChannel names each setting as it was set.
 */
#include "ChannelSettings.h"
#include "DecimalCommaLocale.h"
#include "NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

TEST_F(DecimalCommaLocale, NumbersKeepTheirPoint)
{
    struct TCase {
        std::string Text, Expected;
    };
    // ShortestText drops a point for whole numbers (25 gives "25"); FixedText rounds to the given
    // digits, so 0.21571 at 4 gives "0.2157", and keeps trailing zeros ("0.0").
    const TCase table[] = {
        {ShortestText(25), "25"},       {ShortestText(12.5), "12.5"},   {ShortestText(10.004), "10.004"},
        {FixedText(0.21571, 4), "0.2157"}, {FixedText(-2.3944, 3), "-2.394"}, {FixedText(0, 1), "0.0"},
    };
    for (const TCase& row : table)
        EXPECT_EQ(row.Text, row.Expected);
}

// A description says what was set, to every digit, and with points.
TEST_F(DecimalCommaLocale, ADescriptionNamesTheSettingsAsTheyWereSet)
{
    struct TCase {
        TChannelSettings Settings;
        const char* Description;
    };
    // A jitter of 0 reads "no jitter", while PW50/T 1.0 keeps its ".0".
    const TCase table[] = {
        {{TChannelKind::Lorentzian, 2.5, 25.5, 12.5}, "Lorentzian PW50/T 2.5, SNR 25.5 dB, jitter 12.5 %"},
        {{TChannelKind::Lorentzian, 1.0, 10.004, 0}, "Lorentzian PW50/T 1.0, SNR 10.004 dB, no jitter"},
    };
    for (const TCase& row : table)
        EXPECT_EQ(DescribeChannel(row.Settings), row.Description);
}

} // namespace
