/*
 * Builds the main window's parts, keeps them placed as the window changes size, and takes them
 * down again. buildMainLayout runs once and gives the parts bound strings that name siblings by
 * component ID, so they follow one another without further code; the split inside the effect panel
 * is placed by layOutSplitter instead. The preset bar and the effect panel start outside the
 * window, and appHasStarted brings them in. releaseLayout cuts these ties before it removes the
 * parts and clears the pointers. The last methods switch the menu buttons as documents and dialogs
 * come and go.
 */
#include "app/GenericAppComponent.h"

#include "app/GenericAppComponentArt.h"
#include "app/GenericAppComponentStretchableLayoutResizerBar.h"
#include "layers/view/GenericAppDocument.h"
#include "tools/KvPanTool.h"
#include "tools/KvToolTabController.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvMainMenuButton.h"
#include "widgets/buttons/KvRoundRectangleButton.h"
#include "widgets/lookandfeel/KvMainLookAndFeel.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentController.h"

namespace
{
    constexpr int topBarHeight = 33;
    constexpr int effectPanelWidth = 256;
    // createPresetBar spells the same 155 in its bound string; both must change together, or the
    // bar changes height as it comes in.
    constexpr int presetBarHeight = 155;
    constexpr int splitterBarSize = 8;
    constexpr int tooltipDelayMs = 800;

    // These IDs are also spelled out inside the bound strings, where they name the panel and the
    // bar; an ID changed only here would leave those expressions without a target.
    const char* const effectPanelID = "effectControlComponent";
    const char* const presetBarID = "presetControlComponent";

    /** Splitter sizes pass through single precision, as they are stored. */
    double storedProportion (const KvPropertySet& settings, const char* key, double defaultValue)
    {
        // A stored -0.3 comes back as about -0.3000000119, the same value storeSplitterSizes
        // writes, so reading and writing in turn does not drift. Infinite or NaN values are
        // replaced by the default, since the splitter could not place anything with them.
        const auto value = settings.getDoubleValue (key, defaultValue);
        return std::isfinite (value) ? (double) (float) value : defaultValue;
    }

    std::uint32_t word (juce::uint8 red, juce::uint8 green, juce::uint8 blue)
    {
        return KvColorComponent::wordFromBytes (255, red, green, blue);
    }

    KvColorComponent* colourPanel (std::uint32_t colorWord)
    {
        auto* panel = new KvColorComponent();
        panel->setColor (colorWord);
        return panel;
    }

    /** The centred buttons' place: one of the stored prefixes, then 140. */
    juce::String centredButtonBounds (const char* prefix)
    {
        // With the prefix for undo and a parent 1024 wide, 512 - 25 - 200 + 140 puts the left edge
        // at 427. Zoom in, redo and zoom out come to 367, 487 and 547, so the four buttons, each
        // 50 wide, start 60 apart around the middle.
        return juce::String (prefix) + juce::String (140) + ", 1, left + 50, top + 30";
    }
}

//==============================================================================
juce::Component* GenericAppComponent::findLayoutPart (const juce::String& componentID) const
{
    // Parts sit in bars and panels as well as directly in the component.
    std::function<juce::Component* (const juce::Component&)> search = [&] (const juce::Component& parent) -> juce::Component*
    {
        // A child is tested before its own descendants are searched, so of two parts with the same
        // ID the outer one is found: effectPanel, not the effectSettingsArea inside it.
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == componentID)
                return child;

            if (auto* found = search (*child))
                return found;
        }

        return nullptr;
    };

    return search (*this);
}

// Order matters here. Bound strings name siblings, so the top bar and the preset bar are made
// before the effect panel that hangs between them, and the canvas is placed after the sub-tool
// bar, the effect panel and the preset bar it leans on. The zoom buttons take the canvas as their
// listener, so initialiseHostSession has to come first.
void GenericAppComponent::buildMainLayout()
{
    if (layoutBuilt)
        return;

    // Set before setSize, whose resize then already takes the built branch of resized although no
    // parts exist yet; the null checks in layOutSplitter and storeSplitterSizes carry it through.
    layoutBuilt = true;

    // Every bound string below evaluates against a real parent size.
    setSize (1024, 768);

    setFreshProject (true);
    saveSettings();

    if (settings.getBoolValue ("showToolTips", true))
        createTooltipWindow();
    else
        deleteTooltipWindow();

    auto own = [this] (juce::Component* part, const juce::String& id = {}) -> juce::Component*
    {
        if (id.isNotEmpty())
            part->setComponentID (id);

        layoutParts.add (part);
        return part;
    };

    // Top bar and its shadow.
    topBar = colourPanel (word (65, 65, 65));
    own (topBar, "topBar");
    addAndMakeVisible (topBar);
    kvSetRelativeBounds (*topBar, "0, 0, left+parent.width, top+33");

    auto* shadow = new juce::ImageComponent();
    shadow->setImage (GenericAppComponentArt::topBarShadow(), juce::RectanglePlacement::stretchToFit);
    own (shadow, "topBarShadow");
    addAndMakeVisible (shadow);
    // The top bar's height goes in as a number, 33, and not as an expression, so the bar must have
    // been placed by now, and the shadow would not follow a later change of its height.
    kvSetRelativeBounds (*shadow, "0, " + juce::String (topBar->getHeight()) + ", topBar.width, top+8");
    shadow->toBehind (topBar);
    shadow->setEnabled (false);
    // The strip covers the 8 pixels below the bar once it is raised further down; without this it
    // would swallow clicks meant for what lies beneath.
    shadow->setInterceptsMouseClicks (false, false);
    topBarShadowStrip = shadow;

    using Icon = GenericAppComponentArt::Icon;

    auto menuButton = [this, &own] (const char* name, Icon icon, const char* tooltip, const juce::String& bounds,
                                    juce::Button::Listener* listener)
    {
        auto* button = new KvMainMenuButton (name, GenericAppComponentArt::icon (icon), tooltip);
        own (button, name);
        button->addListener (listener);
        addAndMakeVisible (button);
        kvSetRelativeBounds (*button, bounds);
        return button;
    };

    // The standalone get-photo button; a host session has its picture already.
    if (! isHostSession())
        getPhotoButton = menuButton ("getPhotoButton", Icon::openPhoto, "Load a photo from your hard drive. ",
                                     "16, 1, left + 50, top + 30", this);

    if (isHostSession())
    {
        const bool roundCorners = getHostSession().kind != 2 && getHostSession().kind != 9
                               && getHostSession().kind != 10 && getHostSession().kind != 11;
        const juce::String where = getHostSession().kind == 8 ? "Photos" : getHostSession().kind == 3 || getHostSession().kind == 4 ? "Lightroom" : "Host";
        auto* button = new KvRoundRectangleButton ("savePhotoButton", "Apply to Photo", {}, roundCorners ? 1 : 0,
                                                   word (79, 195, 212), word (129, 129, 129), word (39, 39, 39), word (49, 49, 49));
        button->setTooltip ("Apply your image back to " + where + ".");
        own (button, "savePhotoButton");
        button->addListener (this);
        addAndMakeVisible (button);
        kvSetRelativeBounds (*button, "15, 5, left + 130, top + 24");
        savePhotoButton = button;
    }
    else
    {
        savePhotoButton = menuButton ("savePhotoButton", Icon::savePhoto, "Save your image to your hard drive.",
                                      "82, 1, left + 50, top + 30", this);
    }

    auto* view = documentView.get();
    undoButton = menuButton ("undoButton", Icon::undo, "Undo the last edit",
                             centredButtonBounds ("(parent.width / 2 - 25) - 200 + "), this);
    zoomInButton = menuButton ("zoomInButton", Icon::zoomIn, "Zoom in to examine small details.",
                               centredButtonBounds ("(parent.width / 2 - 25) - 260 + "), view);
    zoomOutButton = menuButton ("zoomOutButton", Icon::zoomOut, "Zoom Out to view a larger proportion of your image.",
                                centredButtonBounds ("(parent.width / 2 - 25) - 80 + "), view);
    redoButton = menuButton ("redoButton", Icon::redo, "Redo the last edit that was undone.",
                             centredButtonBounds ("(parent.width / 2 - 25) - 140 + "), this);
    infoButton = menuButton ("infoButton", Icon::info,
                             "Opens the Info Page for this product. Internet connection required to view Info Page using web browser.",
                             "parent.width - 180, 1, left + 50, top + 30", this);
    productsButton = menuButton ("productsButton", Icon::products, "Takes you to our website.",
                                 "parent.width - 126, 1, left + 50, top + 30", this);
    randomizeButton = menuButton ("randomizeButton", Icon::randomize,
                                  "Randomizes the Styles. This feature creates thousands of variations by switching 'Styles' and adjusting their settings.",
                                  "parent.width - 68, 1, left + 50, top + 30", this);
    randomizeButton->setVisible (false);

    // The preset bar's place: below the bottom edge until start-up slides it in.
    presetBar = createPresetBar();

    // The effect panel, beyond the right edge until start-up shows it.
    effectPanel = colourPanel (word (52, 52, 52));
    own (effectPanel, effectPanelID);
    addAndMakeVisible (effectPanel);
    // Parked just outside the right edge. Top and bottom hang on the top bar and the preset bar:
    // in a window 768 high the panel is 768 - 33 = 735 high while the preset bar is still below
    // the window, and 613 - 33 = 580 once slidePresetBarIn has raised it.
    kvSetRelativeBounds (*effectPanel, "parent.width, topBar.height, left + 256, presetControlComponent.top");
    {
        auto* strip = colourPanel (word (77, 77, 77));
        effectPanel->addAndMakeVisible (strip);
        kvSetRelativeBounds (*strip, "0,0,parent.width, 30");
    }

    if (usesLayersPanel())
    {
        // The panel's height changes with the preset bar and not only with the window, so the
        // panel itself is watched; componentMovedOrResized then places the split again.
        effectPanel->addComponentListener (this);

        layerContainer = createLayersPanel();
        layerContainer->setComponentID ("layerContainer");
        effectPanel->addAndMakeVisible (layerContainer);
        // The two halves leave 8 pixels between them for the splitter bar, but hold only until
        // layOutSplitter takes the positioners away and uses the stored proportions.
        kvSetRelativeBounds (*layerContainer, "0, 0, parent.width, parent.height/2 - 4");
        layerContainer->updateComponent();

        effectSettingsArea = new KvComponent (juce::String());
        effectSettingsArea->setComponentID (effectPanelID);
        effectPanel->addAndMakeVisible (effectSettingsArea);
        kvSetRelativeBounds (*effectSettingsArea, "0, parent.height/2 + 4, left + parent.width, parent.height");

        auto* titleBar = colourPanel (word (77, 77, 77));
        titleBar->setComponentID ("effectTabSegmentTitleBar");
        effectSettingsArea->addAndMakeVisible (titleBar);
        kvSetRelativeBounds (*titleBar, "0,0,parent.width,30");

        tabSegmentController = new KvTabSegmentController();
        effectSettingsArea->addAndMakeVisible (tabSegmentController);
        kvSetRelativeBounds (*tabSegmentController, "62, 0, left + parent.width - 62, 30");

        adjustLabel = new KvLabel ({}, "ADJUST");
        adjustLabel->setFont (juce::Font (14.0f));
        adjustLabel->setJustificationType (juce::Justification::centredLeft);
        adjustLabel->setColour (juce::Label::textColourId, juce::Colours::white);
        adjustLabel->setInterceptsMouseClicks (false, false);
        effectSettingsArea->addAndMakeVisible (adjustLabel);
        kvSetRelativeBounds (*adjustLabel, "2,3, 300, top + 23");

        auto* dice = new juce::ImageButton ("randomizeEffectButton");
        dice->setImages (false, true, true,
                         GenericAppComponentArt::randomizeEffect (0), 1.0f, {},
                         GenericAppComponentArt::randomizeEffect (1), 1.0f, {},
                         GenericAppComponentArt::randomizeEffect (2), 1.0f, {});
        dice->setTooltip ("Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
        dice->setAlwaysOnTop (true);
        dice->addListener (this);
        effectSettingsArea->addChildComponent (dice);    // every category of the product holds one effect
        kvSetRelativeBounds (*dice, "parent.width - 50, -7, left + 44, top + 44");
        randomizeEffectButton = dice;

        mainTabController = new KvMainTabController();
        effectSettingsArea->addAndMakeVisible (mainTabController);
        kvSetRelativeBounds (*mainTabController, "0, 35, left + parent.width, parent.height");

        tabSegmentController->mainTabController = mainTabController;
        mainTabController->tabSegmentController = tabSegmentController;

        auto* bar8 = new GenericAppComponentStretchableLayoutResizerBar (&splitterLayout, 1, false, this);
        effectPanel->addAndMakeVisible (bar8);
        kvSetRelativeBounds (*bar8, "0, parent.height / 2 -4, parent.width, top + 8");
        splitterBar = bar8;

        // Negative sizes are fractions of the total height, positive ones are pixels. In a panel
        // 580 high the layers part may thus range from 145 to 464, while the bar stays at 8.
        splitterLayout.setItemLayout (0, -0.25, -0.8, storedProportion (settings, "layerSplitterBarSize", -0.25));
        splitterLayout.setItemLayout (1, splitterBarSize, splitterBarSize, splitterBarSize);
        splitterLayout.setItemLayout (2, -0.25, -0.8, storedProportion (settings, "controlSplitterBarSize", -0.75));
    }

    // The arrows that hide and show the effect panel, hidden until the panel moves.
    auto arrowButton = [this, &own] (const char* name, bool pointingRight, const char* tooltip, const char* bounds)
    {
        auto* button = new juce::ImageButton (name);
        const auto picture = GenericAppComponentArt::arrow (pointingRight);
        button->setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});
        button->setTooltip (tooltip);
        button->addListener (this);
        button->setAlpha (0.0f);
        own (button, name);
        addChildComponent (button);
        kvSetRelativeBounds (*button, bounds);
        return button;
    };

    arrowRightButton = arrowButton ("arrowRightButton", true, "Click to hide the Adjust Tab.",
                                    "parent.width - 256 - 33, 33, left + 41, top + 30");
    leftArrowButton = arrowButton ("leftArrowButton", false, "Click to show the Adjust Tab.",
                                   "parent.width - 35, 33, left + 41, top + 30");
    presetBar->toFront (false);

    // The sub-tool bar with the tool strip.
    subToolBar = colourPanel (word (77, 77, 77));
    own (subToolBar, "subToolBarComp");
    addChildComponent (subToolBar);
    kvSetRelativeBounds (*subToolBar, "0, " + juce::String (topBar->getHeight()) + ", effectControlComponent.left, top+30");
    subToolBar->toBehind (topBar);

    subToolInside = new KvComponent (juce::String());
    own (subToolInside, "subToolInsideControlComponent");
    addChildComponent (subToolInside);
    // The two left terms cancel, so the right edge is the effect panel's left edge and moves with
    // that panel; the strip itself starts 50 pixels in.
    kvSetRelativeBounds (*subToolInside, "50, " + juce::String (topBar->getHeight()) + ", left + effectControlComponent.left - left, top+30");
    subToolInside->toBehind (topBar);

    if (usesToolStrip())
    {
        subToolBar->setVisible (true);
        subToolInside->setVisible (true);

        toolStrip = new KvToolTabController (layerManager.get());
        subToolInside->addAndMakeVisible (toolStrip);
        kvSetRelativeBounds (*toolStrip, "4, 0, left + parent.width, top + parent.height");
    }

    if (view != nullptr)
    {
        // The canvas begins at 33 + 30 = 63 whether or not the sub-tool bar is visible, as a
        // hidden part still has its bounds. The extra 1 lets the canvas run one pixel under the
        // effect panel and the preset bar, which leaves no gap between them.
        kvSetRelativeBounds (*view, "0, subToolBarComp.height + subToolBarComp.top, "
                                    "left + effectControlComponent.left - left + 1, top + presetControlComponent.top - top + 1");
        view->fitToView (false);
    }

    shadow->toFront (false);

    if (auto* pan = panTool.get())
    {
        pan->addListener (this);

        // With the tool strip the strip places it; alone it sits in the top bar.
        if (! usesToolStrip())
        {
            // Added as a child but not noted in layoutParts, because panTool owns it;
            // releaseLayout therefore removes it separately.
            addAndMakeVisible (pan);
            kvSetRelativeBounds (*pan, "(parent.width - 256 - 130)/2 - 62 + 165 + 60, 1, left + 50, top + 30");
        }
    }

    setCurrentTool (getDefaultTool());

    if (toolStrip != nullptr)
        toolStrip->rebuildStrip (true, true);

    disableMenuButtons();
    resized();

    if (isShowing())
    {
        grabKeyboardFocus();

        if (view != nullptr)
            view->grabKeyboardFocus();
    }

    startTimer (documentFocusTimer, 600);
}

void GenericAppComponent::appHasStarted()
{
    startHostSessionSteps();

    if (! layoutBuilt)
        return;

    if (isShowing())
        getTopLevelComponent()->toFront (true);

    // Both moves are guarded against a second run: slidePresetBarIn looks at the bar's bounds, and
    // the arrow is pressed only while the panel's left edge is at or beyond the window's width.
    slidePresetBarIn();

    // The effect panel starts beyond the right edge; start-up presses the show arrow.
    if (effectPanel != nullptr && leftArrowButton != nullptr && effectPanel->getX() >= getWidth())
        buttonClicked (leftArrowButton);
}

juce::Component* GenericAppComponent::createPresetBar()
{
    auto* bar = colourPanel (word (44, 44, 44));
    bar->setComponentID (presetBarID);
    adoptLayoutPart (bar);
    addAndMakeVisible (bar);
    // A top at parent.height puts the bar wholly below the window. slidePresetBarIn tells the two
    // states apart by the text of the expression: a minus sign after parent.height marks a bar
    // that is already up.
    kvSetRelativeBounds (*bar, "0, parent.height, left + parent.width, top + 155");

    auto* title = colourPanel (word (60, 60, 60));
    title->setComponentID ("presetBarTitleStrip");
    bar->addAndMakeVisible (title);
    kvSetRelativeBounds (*title, "0, 0, parent.width, 26");

    auto* text = new KvLabel ("presetBarTitle", getApplicationTitle());
    text->setFont (juce::Font (14.0f));
    text->setJustificationType (juce::Justification::centredLeft);
    text->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    text->setInterceptsMouseClicks (false, false);
    title->addAndMakeVisible (text);
    kvSetRelativeBounds (*text, "10, 2, parent.width - 10, 24");
    return bar;
}

void GenericAppComponent::setPresetBarEnabled (bool enabled)
{
    if (presetBar != nullptr)
        presetBar->setEnabled (enabled);
}

void GenericAppComponent::slidePresetBarIn()
{
    if (presetBar == nullptr || kvGetRelativeBounds (*presetBar).startsWith ("0, parent.height - "))
        return;

    kvSetRelativeBounds (*presetBar, "0, parent.height - " + juce::String (presetBarHeight)
                                     + ", left + parent.width, top + " + juce::String (presetBarHeight));
}

// Called by destroyFrame while the canvas and the pan tool still exist. Pop-ups and running
// animations are dealt with first, since an animator must not go on moving parts that are being
// taken away.
void GenericAppComponent::releaseLayout()
{
    if (aboutBox != nullptr)
    {
        exitModalComponent (aboutBox);
        aboutBox->setPositioner (nullptr);
        delete aboutBox.getComponent();
    }

    deletePreferencesPanel();
    animator.cancelAllAnimations (false);
    panelAnimator.cancelAllAnimations (false);
    deleteTooltipWindow();

    // Silenced before the parts go, or a resize on the way down would make componentMovedOrResized
    // lay out a half-dismantled panel.
    if (effectPanel != nullptr)
        effectPanel->removeComponentListener (this);

    // The canvas outlives this method, but its expression names siblings that do not.
    if (documentView != nullptr)
        documentView->setPositioner (nullptr);

    if (panTool != nullptr)
    {
        panTool->removeListener (this);
        panTool->setPositioner (nullptr);

        // Only the placement in the top bar makes the tool a direct child; with the tool strip its
        // parent is another component, and it is left there.
        if (panTool->getParentComponent() == this)
            removeChildComponent (panTool.get());
    }

    // Expressions go first, so no part is placed against a sibling that has gone.
    for (auto* part : layoutParts)
        part->setPositioner (nullptr);

    for (int i = layoutParts.size(); --i >= 0;)
        layoutParts.remove (i);

    // Dialogs still up (alerts, panels) belong to nobody else: they go with the component.
    for (int i = getNumChildComponents(); --i >= 0;)
    {
        auto* child = getChildComponent (i);

        // These three are held by smart pointers; deleting them here would destroy them twice.
        if (child == documentView.get() || child == panTool.get() || child == applyToPhotoButton.get())
            continue;

        if (child->isCurrentlyModal (false))
            child->exitModalState (0);

        child->setPositioner (nullptr);
        delete child;
    }

    // The nulls matter because layoutBuilt stays true: a later resized or setMenuButtonsEnabled
    // still runs, and learns from them that the parts are gone.
    topBar = nullptr;
    topBarShadowStrip = nullptr;
    getPhotoButton = savePhotoButton = undoButton = redoButton = zoomInButton = zoomOutButton = nullptr;
    infoButton = productsButton = randomizeButton = randomizeEffectButton = nullptr;
    arrowRightButton = leftArrowButton = nullptr;
    presetBar = subToolBar = subToolInside = splitterBar = nullptr;
    effectPanel = nullptr;
    layerContainer = effectSettingsArea = nullptr;
    tabSegmentController = nullptr;
    mainTabController = nullptr;
    adjustLabel = nullptr;
    toolStrip = nullptr;
}

//==============================================================================
void GenericAppComponent::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
}

void GenericAppComponent::resized()
{
    if (! layoutBuilt)
    {
        // Before the layout, the view keeps a plain place with room for the panels.
        if (documentView != nullptr)
        {
            // Remembered so that the picture is fitted only when the canvas goes from no area to
            // some; other resizes leave the view alone. A window of 1024 by 768 gives 724 by 618,
            // and jmax keeps a window smaller than the margins from producing negative sizes.
            const auto before = documentView->getBounds();
            documentView->setBounds (30, 34, juce::jmax (0, getWidth() - 300), juce::jmax (0, getHeight() - 150));

            if (before.isEmpty() && ! documentView->getBounds().isEmpty())
                documentView->fitToView (false);
        }

        return;
    }

    // The children follow their bound strings by themselves; the splitter is placed here.
    layOutSplitter();
    // Stored after placing, so the settings hold the sizes in use once the layout's limits have
    // been applied.
    storeSplitterSizes();

    // A resting preferences panel stays centred on the top edge.
    if (preferencesPanel != nullptr && ! animator.isAnimating (preferencesPanel))
        preferencesPanel->setTopLeftPosition ((getWidth() - preferencesPanel->getWidth()) / 2, preferencesPanel->getY());
}

void GenericAppComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The panel also changes height while the preset bar slides: keep what is laid out last.
    if (wasResized && &component == effectPanel && component.getComponentID() == effectPanelID)
    {
        layOutSplitter();
        storeSplitterSizes();
    }
}

// Divides the effect panel's height among the layers, the bar and the effect settings. It returns
// without touching anything if a part is missing, as during the first steps of buildMainLayout,
// after releaseLayout, or when usesLayersPanel is false.
void GenericAppComponent::layOutSplitter()
{
    if (! usesLayersPanel() || effectPanel == nullptr || effectSettingsArea == nullptr
        || layerContainer == nullptr || splitterBar == nullptr)
        return;

    // Only the splitter places the three parts from now on.
    for (auto* part : { splitterBar, (juce::Component*) effectSettingsArea, (juce::Component*) layerContainer })
        part->setPositioner (nullptr);

    // The array order has to match the item numbers 0, 1 and 2 set in buildMainLayout; swapped
    // entries would squeeze a panel into the bar's 8 pixels.
    juce::Component* parts[] = { layerContainer, splitterBar, effectSettingsArea };
    // True stacks the parts from top to bottom; false leaves their x and width alone, which still
    // come from the bound strings evaluated before the positioners were removed.
    splitterLayout.layOutComponents (parts, 3, 0, 0, effectPanel->getWidth(), effectPanel->getHeight(), true, false);
}

void GenericAppComponent::storeSplitterSizes()
{
    // Before the first layout with a height the sizes are not proportions of anything.
    if (effectPanel == nullptr || effectPanel->getHeight() <= 0 || layerContainer == nullptr)
        return;

    // The layout reports shares as negative fractions: 145 of 580 pixels comes back as -0.25, the
    // form setItemLayout takes in buildMainLayout. An item the layout does not know gives 0, which
    // the test below rejects along with values that are not finite.
    const auto layers = splitterLayout.getItemCurrentRelativeSize (0);
    const auto controls = splitterLayout.getItemCurrentRelativeSize (2);

    if (std::isfinite (layers) && std::isfinite (controls) && layers < 0.0 && controls < 0.0)
    {
        settings.setDouble ("layerSplitterBarSize", (double) (float) layers);
        settings.setDouble ("controlSplitterBarSize", (double) (float) controls);
    }
}

//==============================================================================
void GenericAppComponent::createTooltipWindow()
{
    if (tooltipWindow != nullptr || ! settings.getBoolValue ("showToolTips", true))
        return;

    // A null parent makes this a desktop window of its own, outside this component's children, so
    // it is given the look and feel directly. deleteTooltipWindow takes that off again before
    // mainLookAndFeel is released.
    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);

    if (mainLookAndFeel != nullptr)
        tooltipWindow->setLookAndFeel (mainLookAndFeel.get());
}

void GenericAppComponent::deleteTooltipWindow()
{
    if (tooltipWindow != nullptr)
        tooltipWindow->setLookAndFeel (nullptr);

    tooltipWindow.reset();
}

//==============================================================================
void GenericAppComponent::setMenuButtonsEnabled (bool enabled)
{
    // The get-photo button stays usable without a document; info and products always are.
    for (auto* button : { getPhotoButton, savePhotoButton, zoomInButton, undoButton, zoomOutButton, redoButton, randomizeButton })
        if (button != nullptr && (enabled || button != getPhotoButton))
            button->setEnabled (enabled);

    // An image may arrive before buildMainLayout has run, so the buttons, the bar and the strip
    // are each checked for null; in a host session getPhotoButton stays null for good.
    setPresetBarEnabled (enabled);

    if (toolStrip != nullptr)
        toolStrip->setEnabled (enabled);
}

void GenericAppComponent::enableMenuButtons()
{
    // A request made while working is unset or the buttons are locked is dropped, not remembered;
    // the caller has to ask again.
    if (! working || menuButtonsLocked)
        return;

    menuButtonsEnabled = true;
    setMenuButtonsEnabled (true);
    menuItemsChanged();
}

void GenericAppComponent::disableMenuButtons()
{
    menuButtonsEnabled = false;
    setMenuButtonsEnabled (false);
    menuItemsChanged();
}

void GenericAppComponent::exitModalMode()
{
    enableMenuButtons();

    // The canvas takes the keys back; the component alone would hand them to its first
    // button, where + and - and the space bar do nothing.
    if (documentView != nullptr && documentView->isShowing() && documentView->getWantsKeyboardFocus())
        documentView->grabKeyboardFocus();
    else if (isShowing())
        grabKeyboardFocus();

    if (documentView != nullptr)
        documentView->repaint();
}

void GenericAppComponent::documentBecameReady()
{
    // An image that arrives while a dialog is up leaves the buttons as they are; exitModalMode
    // makes up for it by calling enableMenuButtons.
    if (! isModalActive())
        enableMenuButtons();
}
