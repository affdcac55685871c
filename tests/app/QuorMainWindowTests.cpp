#include <gtest/gtest.h>

#include "app/QuorMainWindow.h"

TEST (QuorMainWindow, InitialSizeFollowsTheDisplayWidth)
{
    struct Case { int displayWidth; int width; int height; };
    const Case cases[] = {
        { 1280, 1024, 601 },  // 0.3 of the width is below the minimum: clamped, height from 384
        { 3840, 1152, 749 },  // 0.3 x 3840 = 1152, height 0.65 x 1152
        { 8000, 1920, 1560 }, // width clamped; height from the unclamped 2400
    };

    for (const auto& c : cases)
    {
        const auto size = QuorMainWindow::initialSize (c.displayWidth);
        EXPECT_EQ (size.getWidth(), c.width) << c.displayWidth;
        EXPECT_EQ (size.getHeight(), c.height) << c.displayWidth;
    }
}

TEST (QuorMainWindow, OpensWithTheApplicationTitleAndLimits)
{
    QuorMainWindow window ("Quor Veltra Studio");
    window.setVisible (true);

    EXPECT_EQ (window.getName(), "Quor Veltra Studio");
    EXPECT_TRUE (window.isResizable());
    ASSERT_NE (window.getConstrainer(), nullptr);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), QuorMainWindow::minimumWidth);
    EXPECT_EQ (window.getConstrainer()->getMinimumHeight(), QuorMainWindow::minimumHeight);
    EXPECT_GE (window.getWidth(), QuorMainWindow::minimumWidth);
}
