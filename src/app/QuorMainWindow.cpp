#include "app/QuorMainWindow.h"
#include "app/VeltraStudioAppComponent.h"
#include "foundation/KvNamedResources.h"
#include "foundation/KvSupportFolder.h"

QuorMainWindow::QuorMainWindow (const juce::String& title)
    : juce::DocumentWindow (title,
                            juce::Desktop::getInstance().getDefaultLookAndFeel()
                                .findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);

    int iconSize = 0;
    if (const auto* iconData = getNamedResource ("icon_png", iconSize))
        setIcon (juce::ImageCache::getFromMemory (iconData, iconSize));

    auto content = std::make_unique<VeltraStudioAppComponent> (nullptr, settingsFile());
    content->setSize (minimumWidth, minimumHeight);
    mainComponent = content.get();
    setContentOwned (content.release(), false);

    int displayWidth = minimumWidth;
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        displayWidth = display->userArea.getWidth();

    centreWithSize (initialSize (displayWidth).getWidth(), initialSize (displayWidth).getHeight());
}

QuorMainWindow::~QuorMainWindow() = default;

juce::File QuorMainWindow::settingsFile()
{
    return KvSupportFolder::location().getChildFile ("Settings.xml");
}

void QuorMainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

juce::Rectangle<int> QuorMainWindow::initialSize (int displayWidth)
{
    const auto unclamped = 0.3 * displayWidth;
    const auto width = juce::jlimit (1024, 1920, juce::roundToInt (unclamped));
    const auto height = juce::jmax (601, juce::roundToInt (0.65 * unclamped));
    return { width, height };
}
