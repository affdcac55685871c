#include "app/QuorMainWindow.h"
<<<<<<< HEAD
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvNamedResources.h"
#include "layers/VeltraDocument.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentPaintCallback.h"
#include "layers/view/VeltraRulers.h"
#include "tools/KvPanTool.h"

/** A blank canvas in the document view, with rulers and the pan tool, until the main
    component takes the window over. */
class QuorMainWindow::StartCanvas final : public juce::Component,
                                          private GenericAppDocumentPaintCallback
{
    // 297 x 210 mm at 150 pixels per inch.
    KvImageRgbaBytes canvas { 1754, 1240 };

public:
    StartCanvas()
    {
        canvas.fill (0xFFFFFFFFu);

        view.setInsets (rulerInset, rulerInset);
        view.setDocumentImage (&canvas);
        view.setPaintCallback (this);
        addAndMakeVisible (view);

        panTool.setComponentID ("panTool");
        panTool.setTooltip ("Use this to move the image within the app.");
        panTool.setToolDocument (&view);
        view.setCurrentTool (&panTool);
        panTool.setToolActive (true);
    }

    ~StartCanvas() override
    {
        panTool.setToolActive (false);
        view.setPaintCallback (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF2C2C30));
    }

    void resized() override
    {
        view.setBounds (getLocalBounds());
        // Fitted while the window takes its first size; once shown, resizing keeps the user's view.
        if (! getLocalBounds().isEmpty() && (! fitted || ! isShowing()))
        {
            fitted = true;
            view.fitToView (false);
        }
    }

    GenericAppDocument view { true };

private:
    static constexpr float rulerInset = 28.0f;

    VeltraDocument document;
    KvPanTool panTool { "panTool", {}, {}, {} };
    bool fitted = false;

    void paintDocumentOverlay (GenericAppDocument& documentView, juce::Graphics& g) override
    {
        VeltraRulers::paintOver (documentView, g, document);
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StartCanvas)
};
=======
#include "app/VeltraStudioAppComponent.h"
#include "foundation/KvNamedResources.h"
#include "foundation/KvSupportFolder.h"
>>>>>>> issue-18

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

<<<<<<< HEAD
    auto content = std::make_unique<StartCanvas>();
    content->setSize (minimumWidth, minimumHeight);
    startCanvas = content.get();
=======
    auto content = std::make_unique<VeltraStudioAppComponent> (nullptr, settingsFile());
    content->setSize (minimumWidth, minimumHeight);
    mainComponent = content.get();
>>>>>>> issue-18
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

GenericAppDocument* QuorMainWindow::getDocumentView() const noexcept
{
    if (startCanvas != nullptr && getContentComponent() == startCanvas)
        return &startCanvas->view;
    return nullptr;
}

juce::Rectangle<int> QuorMainWindow::initialSize (int displayWidth)
{
    const auto unclamped = 0.3 * displayWidth;
    const auto width = juce::jlimit (1024, 1920, juce::roundToInt (unclamped));
    const auto height = juce::jmax (601, juce::roundToInt (0.65 * unclamped));
    return { width, height };
}
