/*
 * Builds the application's own controls around the frame and routes input to them: the placement
 * tool, the Canvas Size and Simplify Scene buttons, the project menu and the large panels. Their
 * state lives in one ProductBars object, created by whichever of buildProductBars and
 * setProductPanel runs first. Clicks and keys that belong to none of these controls are passed on
 * to the base class. Keys go to a visible panel before any tool, and zooming uses the function its
 * editor registered.
 */
#include "app/VeltraStudioAppComponent.h"

#include "layers/view/GenericAppDocument.h"
#include "tools/KvPanTool.h"
#include "tools/KvTool.h"
#include "tools/KvToolTabController.h"
#include "widgets/base/KvComponent.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/popups/KvPopoverComboBox.h"

#include <array>

namespace
{
    constexpr int projectMenuWidth = 190, projectMenuMaxHeight = 150, projectMenuPlacement = 1;
    constexpr int projectMenuFontHeight = 14;

    // Both end left of the arrow that hides the effect panel, and in the narrowest window
    // Simplify Scene still starts right of the placement tool's reset button.
    const char* const canvasSizeBounds = "parent.width - 225, 2, parent.width - 45, top + 25";
    // In a parent 1000 wide this button runs from 647 to 767 and Canvas Size from 775 to 955,
    // which leaves a gap of 8 between them. Moving one means checking the other.
    const char* const simplifySceneBounds = "parent.width - 353, 2, parent.width - 233, top + 25";
    const char* const resetButtonBounds = "0, 3, left + 24, top + 24";

    /** The reset button's face: a circular arrow, drawn at twice the size it shows at. */
    juce::Image resetToolImage (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 48, 48, true);
        juce::Graphics g (image);
        g.setColour (colour);

        juce::Path arc;
        // JUCE measures these angles clockwise from the top. The arc runs from 0.5 to about 6.08
        // radians and leaves a gap of 0.7 around the top, where the arrow head goes.
        arc.addCentredArc (24.0f, 24.0f, 14.0f, 14.0f, 0.0f, 0.5f, juce::MathConstants<float>::twoPi - 0.2f, true);
        g.strokePath (arc, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The head where the arc starts, pointing along it.
        juce::Path head;
        // The arc starts near (30.7, 11.7). After the shift by 2 the triangle spans x from 26 to
        // 36 and y from 2 to 18, so it covers that end of the line.
        head.addTriangle (24.0f, 2.0f, 34.0f, 10.0f, 24.0f, 18.0f);
        g.fillPath (head.createPathWithRoundedCorners (1.5f), juce::AffineTransform::translation (2.0f, 0.0f));
        return image;
    }
}

/**
    The product's own controls, kept apart from the frame's: the placement tool (owned
    here; the tool strip only shows it), the two buttons of the sub-tool bar, the project
    menu, and the large panels that take keys and zoom while they show.
*/
class VeltraStudioAppComponent::ProductBars final : public KvPopoverComboBoxCallback
{
public:
    explicit ProductBars (VeltraStudioAppComponent& ownerToUse) : owner (ownerToUse) {}

    ~ProductBars()
    {
        // The frame still holds the tool as its current one; it must not outlive that.
        if (placementTool != nullptr && owner.getCurrentTool() == placementTool.get())
            owner.setCurrentTool (nullptr);

        placementTool.reset();
    }

    // Only the menu held at the moment counts; a message from any other combo box is ignored.
    void popoverItemChosen (KvPopoverComboBox* comboBox, int index) override
    {
        if (comboBox == projectMenu.get())
            owner.projectMenuChosen (index);
    }

    // The slot does not own its panel. Once the panel is deleted the safe pointer is null, and the
    // slot counts as not shown.
    struct Panel
    {
        juce::Component::SafePointer<juce::Component> component;
        std::function<void (int)> zoomBy;

        bool isShown() const
        {
            // A panel faded out to alpha 0 is treated as hidden even while it is still visible to
            // JUCE; otherwise it would go on taking keys.
            return component != nullptr && component->isVisible() && component->getAlpha() > 0.0f;
        }
    };

    VeltraStudioAppComponent& owner;
    std::unique_ptr<KvTool> placementTool;
    juce::Component::SafePointer<KvThreeImageButton> canvasSizeButton, simplifySceneButton;
    std::unique_ptr<KvPopoverComboBox> projectMenu;
    // Indexed by the value of ProductPanel, without a range check. The size has to grow with that
    // enum.
    std::array<Panel, 5> panels;
    // Kept apart from the existence of the object, because setProductPanel may create the bars
    // before the controls are built.
    bool built = false;
};

//==============================================================================
void VeltraStudioAppComponent::buildProductBars()
{
    if (productBars == nullptr)
        productBars = std::make_shared<ProductBars> (*this);

    if (productBars->built)
        return;

    // Set before the work starts, so a call that comes back in here while the controls are being
    // made does not make them twice.
    productBars->built = true;

    if (auto* label = getAdjustLabel())
        label->setText ("ADJUST", juce::dontSendNotification);

    // Needs productBars to exist, since setPlacementTool returns without doing anything when it
    // does not.
    setPlacementTool (createPlacementTool());

    auto* inside = getSubToolInsideComponent();

    if (inside == nullptr)
        return;

    auto* canvasButton = new KvThreeImageButton ("veltraCanvasSize", "Canvas Size", false);
    canvasButton->setComponentID ("veltraCanvasSize");
    // Added to its parent before the bounds are set, because these are worked out from the
    // parent's width.
    inside->addAndMakeVisible (canvasButton);
    kvSetRelativeBounds (*canvasButton, canvasSizeBounds);
    // Clicks arrive in buttonClicked, which opens the canvas dialog.
    canvasButton->addListener (this);
    canvasButton->setTooltip (canvasSizeTooltip);
    productBars->canvasSizeButton = canvasButton;

    // Shown, unlike the frame it grew from: the scene simplification starts only here.
    // The button opens its menu itself, so this component does not listen to it.
    auto* simplifyButton = new KvThreeImageButton ("veltraSimplifyScene", "Simplify Scene", false);
    simplifyButton->setComponentID ("veltraSimplifyScene");
    inside->addAndMakeVisible (simplifyButton);
    kvSetRelativeBounds (*simplifyButton, simplifySceneBounds);
    simplifyButton->setTooltip (simplifySceneTooltip);
    productBars->simplifySceneButton = simplifyButton;
    setSimplifySceneButton (simplifyButton);

    // Comes last because it works on the finished buttons: it writes the label and, through
    // updateSimplifySceneButton, sets which of them are enabled.
    showCanvasLabel();
}

void VeltraStudioAppComponent::showCanvasLabel()
{
    if (productBars != nullptr)
    {
        if (auto* button = productBars->canvasSizeButton.getComponent())
        {
            button->setButtonText (canvasLabel);

            if (auto* label = button->getLabel())
                label->setText (canvasLabel, juce::dontSendNotification);
        }
    }

    // Runs even when the bars or the button are absent, as the laser button and the empty window
    // note also depend on it.
    updateSimplifySceneButton();
}

KvThreeImageButton* VeltraStudioAppComponent::getCanvasSizeButton() const noexcept
{
    return productBars != nullptr ? productBars->canvasSizeButton.getComponent() : nullptr;
}

KvThreeImageButton* VeltraStudioAppComponent::getSimplifySceneButton() const noexcept
{
    return productBars != nullptr ? productBars->simplifySceneButton.getComponent() : nullptr;
}

//==============================================================================
void VeltraStudioAppComponent::setPlacementTool (std::unique_ptr<KvTool> tool)
{
    // A null tool is refused and the one in place stays.
    if (productBars == nullptr || tool == nullptr)
        return;

    // The old tool is destroyed by the assignment below, so the frame must let go of it first. The
    // destructor of ProductBars takes the same care.
    if (auto* old = productBars->placementTool.get(); old != nullptr && getCurrentTool() == old)
        setCurrentTool (nullptr);

    productBars->placementTool = std::move (tool);
    auto& placement = *productBars->placementTool;
    placement.setName ("placementTool");
    placement.setComponentID ("placementTool");
    placement.setToolDocument (getDocumentView());
    placement.setTopLeftPosition (0, 0);
    placement.setSize (50, 27);
    placement.setTooltip (placementToolTooltip);

    auto* reset = new KvImageButton ("resetToolButton");
    reset->setComponentID ("resetToolButton");
    const auto face = resetToolImage (juce::Colour (250, 250, 250));
    const auto pressed = resetToolImage (juce::Colour (79, 195, 212));
    reset->setImages (false, true, true, face, 1.0f, {}, face, 1.0f, {}, pressed, 1.0f, {});
    // The tool itself listens for the reset click; it does not pass through this component's
    // buttonClicked.
    reset->addListener (&placement);
    reset->setTooltip (resetToolTooltip);
    placement.getToolUIComponent().addAndMakeVisible (reset);
    kvSetRelativeBounds (*reset, resetButtonBounds);

    // The strip is rebuilt last, when the tool has its name, size and reset button.
    if (auto* strip = getToolStrip())
        strip->rebuildStrip (true, true);
}

KvTool* VeltraStudioAppComponent::getPlacementTool() const noexcept
{
    return productBars != nullptr ? productBars->placementTool.get() : nullptr;
}

// Until the placement tool has been made, the frame's own default is used.
KvTool* VeltraStudioAppComponent::getDefaultTool() const
{
    if (auto* placement = getPlacementTool())
        return placement;

    return GenericAppComponentLayers::getDefaultTool();
}

std::vector<KvTool*> VeltraStudioAppComponent::applicationTools()
{
    std::vector<KvTool*> tools;

    // The cast gives both entries one type, which the braced list needs. Tools that do not exist
    // yet are left out, so the result holds no null.
    for (auto* tool : { (KvTool*) getPanTool(), getPlacementTool() })
        if (tool != nullptr)
            tools.push_back (tool);

    return tools;
}

//==============================================================================
void VeltraStudioAppComponent::controlChanged (juce::Component* control)
{
    // The control is recognised by its name, the same one showProjectMenu looks up as the anchor
    // for its menu.
    if (control != nullptr && control->getName() == "getPhotoButton")
        showProjectMenu();
    else
        GenericAppComponentLayers::controlChanged (control);
}

void VeltraStudioAppComponent::buttonClicked (juce::Button* button)
{
    // The null test matters: getCanvasSizeButton also returns null when there is no button, and
    // the two would compare as equal. Simplify Scene does not come through here, since its onClick
    // opens the menu.
    if (button != nullptr && button == getCanvasSizeButton())
        showCanvasDialog();
    else
        GenericAppComponentLayers::buttonClicked (button);
}

// The order decides who gets the key. The wizard blocks shortcuts altogether, then a visible panel
// takes the key whatever it is, and only then do T and the base class have their turn.
bool VeltraStudioAppComponent::keyPressed (const juce::KeyPress& key)
{
    if (isNewProjectWizardShowing())
        return false;

    if (auto* panel = visibleProductPanel())
        return panel->keyPressed (key);

    if (key.getKeyCode() == 'T' || key.getKeyCode() == 't')
    {
        if (auto* placement = getPlacementTool(); placement != nullptr && ! placement->isToolActive())
            setCurrentTool (placement);

        // T is reported as not used even when it has switched the tool, which lets JUCE offer it
        // further. The base class does not see it.
        return false;
    }

    return GenericAppComponentLayers::keyPressed (key);
}

//==============================================================================
void VeltraStudioAppComponent::showProjectMenu()
{
    auto* anchor = findLayoutPart ("getPhotoButton");

    if (productBars == nullptr || anchor == nullptr)
        return;

    // One combo box per pop-up; the previous one has closed by now.
    auto menu = std::make_unique<KvPopoverComboBox> ("veltraProjectMenu", projectMenuWidth, projectMenuMaxHeight,
                                                     projectMenuPlacement);
    menu->callback = productBars.get();

    const juce::Colour text (250, 250, 250);
    // projectMenuChosen goes by position: 0, 1 and 2 are these items in this order. A new item
    // anywhere but at the end shifts the cases there.
    menu->addItem ("New Project", projectMenuFontHeight, text);
    menu->addItem ("Open Project", projectMenuFontHeight, text);
    // The text names what a click will do, not the present state. It is also the key by which the
    // item is enabled below, so both calls must use the same string.
    const auto gridItem = getDocument().showGridAndRulers ? "Hide Grid & Rulers" : "Show Grid & Rulers";
    menu->addItem (gridItem, projectMenuFontHeight, text);
    menu->setItemEnabled (gridItem, (bool) canvas);   // dimmed: nothing to show them on

    // Stored before it is shown, because popoverItemChosen accepts a choice only from the box held
    // in projectMenu.
    productBars->projectMenu = std::move (menu);
    productBars->projectMenu->showPopover (anchor);
}

KvPopoverComboBox* VeltraStudioAppComponent::getProjectMenu() const noexcept
{
    return productBars != nullptr ? productBars->projectMenu.get() : nullptr;
}

void VeltraStudioAppComponent::projectMenuChosen (int index)
{
    switch (index)
    {
        case 0:     newProject (true); break;
        case 1:     showOpenProjectDialog(); break;
        case 2:     toggleGridAndRulers(); break;
        default:    break;
    }
}

void VeltraStudioAppComponent::toggleGridAndRulers()
{
    if (! canvas)
        return;

    // Pending edits are recorded first, so that undoing the toggle does not take them back with
    // it.
    flushPendingEditsToUndo();

    // The change is made on a copy and handed over through setDocument; the document in use is not
    // altered in place.
    auto changed = getDocument();
    changed.showGridAndRulers = ! changed.showGridAndRulers;
    setDocument (changed);
    cacheUndo();

    if (auto* view = getDocumentView())
        view->repaint();
}

//==============================================================================
void VeltraStudioAppComponent::setProductPanel (ProductPanel which, juce::Component* panel, std::function<void (int)> zoomBy)
{
    // Panels may be registered before buildProductBars has run. The bars made here still have
    // built set to false, so the controls are added later as usual.
    if (productBars == nullptr)
        productBars = std::make_shared<ProductBars> (*this);

    auto& slot = productBars->panels[(size_t) which];
    slot.component = panel;
    slot.zoomBy = std::move (zoomBy);
}

// Goes through the slots in the order of ProductPanel, so with two panels showing the lower value
// wins. keyPressed sends its keys there. Null means none is showing.
juce::Component* VeltraStudioAppComponent::visibleProductPanel() const
{
    if (productBars != nullptr)
        for (const auto& panel : productBars->panels)
            if (panel.isShown())
                return panel.component.getComponent();

    return nullptr;
}

// Only the two editors are asked, and one that shows without a zoom function is passed over. The
// function is returned as a copy; it is empty when neither fits, and calling an empty
// std::function throws, so test it first.
std::function<void (int)> VeltraStudioAppComponent::visibleZoom() const
{
    if (productBars == nullptr)
        return {};

    // The design editor first, else the cutout editor.
    for (auto which : { ProductPanel::designEditor, ProductPanel::cutoutEditor })
        if (const auto& panel = productBars->panels[(size_t) which]; panel.isShown() && panel.zoomBy != nullptr)
            return panel.zoomBy;

    return {};
}
