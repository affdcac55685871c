#include <gtest/gtest.h>

#include "app/QuorMainWindow.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentTool.h"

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

namespace
{
    juce::MouseEvent mouseOn (juce::Component& component, juce::Point<float> position, juce::Point<float> down, int clicks)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f,
                                 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, down, now, clicks,
                                 position != down);
    }

    /** Writes the picture when VELTRA_SHOTS_DIR names a folder (screenshots for review). */
    void keepShot (const juce::Image& picture, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("VELTRA_SHOTS_DIR", {});
        if (folder.isEmpty())
            return;
        const juce::File file = juce::File (folder).getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    bool runUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return condition();
    }
}

TEST (QuorMainWindow, ShowsABlankCanvasWithRulersThatTheMouseCanPanAndZoom)
{
    QuorMainWindow window ("Quor Veltra Studio");
    window.setVisible (true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    auto* view = window.getDocumentView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (GenericAppDocument::mainDocument(), view);
    ASSERT_NE (view->getDocumentImage(), nullptr);
    EXPECT_EQ (view->getDocumentImage()->getWidth(), 1754);
    EXPECT_EQ (view->getDocumentImage()->getHeight(), 1240);
    EXPECT_FALSE (view->hasPlaceholder());
    ASSERT_NE (view->getCurrentTool(), nullptr);
    EXPECT_TRUE (view->getCurrentTool()->isToolActive());

    // Fitted into the area right of and below the rulers.
    const float areaW = (float) view->getWidth() - 28.0f, areaH = (float) view->getHeight() - 28.0f;
    EXPECT_FLOAT_EQ (view->getZoom(), std::min (0.95f * areaW / 1754.0f, 0.95f * areaH / 1240.0f));

    const auto shot = [&] { return window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f); };
    auto picture = shot();
    keepShot (picture, "issue-20-1-start");
    const auto centre = view->getBounds().getCentre();
    EXPECT_EQ (picture.getPixelAt (centre.x, centre.y).getARGB(), 0xFFFFFFFFu) << "white canvas";
    EXPECT_EQ (picture.getPixelAt (1, 1).getARGB(), 0xFF383840u) << "ruler corner";
    EXPECT_EQ (picture.getPixelAt (view->getWidth() / 2, 0).getARGB(), 0xFF202024u) << "top ruler";

    // A drag pans the canvas.
    const float startX = view->getScrollX(), startY = view->getScrollY();
    const juce::Point<float> press ((float) centre.x, (float) centre.y);
    const juce::Point<float> released = press + juce::Point<float> (-180.0f, -90.0f);
    view->mouseDown (mouseOn (*view, press, press, 1));
    for (int step = 1; step <= 6; ++step)
        view->mouseDrag (mouseOn (*view, press + (released - press) * ((float) step / 6.0f), press, 1));
    view->mouseUp (mouseOn (*view, released, press, 1));
    EXPECT_FLOAT_EQ (view->getScrollX() - startX, -180.0f);
    EXPECT_FLOAT_EQ (view->getScrollY() - startY, -90.0f);
    keepShot (shot(), "issue-20-2-after-drag");

    // A double click zooms in to twice the fitted view about the click.
    const float fittedZoom = view->getZoom();
    const juce::Point<float> click (220.0f, 180.0f);
    view->mouseDown (mouseOn (*view, click, click, 2));
    view->mouseUp (mouseOn (*view, click, click, 2));
    ASSERT_TRUE (runUntil ([view] { return ! view->isAnimating(); }, 5000));
    EXPECT_GT (view->getZoom(), 1.5f * fittedZoom);
    keepShot (shot(), "issue-20-3-after-double-click");

    // And a second one fits it again.
    view->mouseDown (mouseOn (*view, click, click, 2));
    view->mouseUp (mouseOn (*view, click, click, 2));
    ASSERT_TRUE (runUntil ([view] { return ! view->isAnimating(); }, 5000));
    EXPECT_FLOAT_EQ (view->getZoom(), fittedZoom);
    keepShot (shot(), "issue-20-4-after-second-double-click");
}
