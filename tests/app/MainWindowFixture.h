#pragma once

// The program's own start-up, minus the message loop: generators in their start-up state,
// the ideal channel, the main form built from its description, shown and active.

#include "CurrentChannel.h"
#include "Forms.h"
#include "MainForm.h"
#include "PictureLayout.h"
#include "WindowAnswers.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { StartWindow(); }
    void TearDown() override { EndWindow(); }

    // The program's start-up, as SetUp does it.
    void StartWindow()
    {
        RandomGen.Seed(1);
        NoiseGen.Seed(NoiseGenStartupSeed);
        StopFlag = false;
        application_ = std::make_unique<TApplication>();
        Application->Initialize();
        Application->CreateForm(Form1);
        Form1->Show();
        QApplication::setActiveWindow(Form1->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1->Widget()));
    }

    // The program's end, the window gone without closing it.
    void EndWindow()
    {
        CloseMessageBoxes();
        application_.reset();
        Form1 = nullptr;
    }

    // Runs fn at every frame's copy to the screen, with the frame's number from 1.
    static void OnEachFrame(std::function<void(int frame)> fn)
    {
        auto count = std::make_shared<int>(0);
        Form1->xmg->Canvas()->OnChange = [count, fn = std::move(fn)](TObject*) { fn(++*count); };
    }

    static void Press(TButton* button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); }

    // Presses Run with a press of Stop already waiting, which draws exactly one frame.
    static void RunOneFrame()
    {
        Application->QueueCall([] { Press(Form1->Button2); });
        Press(Form1->Button1);
    }

    // Every pixel of the picture's outermost columns and rows shows the border.
    static void ExpectBorderShown()
    {
        for (int r = 0; r < PictureHeight; ++r) {
            ASSERT_EQ(Shown(0, r), BorderGreen) << r;
            ASSERT_EQ(Shown(PictureRightColumn, r), BorderGreen) << r;
        }
        for (int x = 0; x < PictureWidth; ++x) {
            ASSERT_EQ(Shown(x, 0), BorderGreen) << x;
            ASSERT_EQ(Shown(x, PictureTopRow), BorderGreen) << x;
        }
    }

    // The colour the picture shows at column x of row r (row 0 at the bottom).
    static QRgb Shown(int x, int r) { return Form1->xmg->DisplayBitmap()->pixel(x, PictureTopRow - r) & 0xFFFFFF; }

    static constexpr QRgb Black = 0x000000;
    static constexpr QRgb MarkerGreen = 0x008000;
    static constexpr QRgb BorderGreen = 0x00FF00;
    static constexpr QRgb TraceCyan = 0x00F8F8;

private:
    std::unique_ptr<TApplication> application_;
};
