#pragma once

// A test under a locale that writes decimal commas, as a German desktop's does; it fails
// at once where the locale is missing, and where printf would write a point anyway, since
// then it would prove nothing.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

class DecimalCommaLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
            << "the de_DE.UTF-8 locale is missing; scripts/deps.sh makes it";
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 2.5);
        ASSERT_EQ(std::string(text), "2,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};
