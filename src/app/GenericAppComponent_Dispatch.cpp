/*
 * Turns clicks, key events and elapsed timers into actions of the main component. Clicks are told
 * apart by the control's name. Panels slide under an animator while a timer of the same length
 * runs, and handleDispatchTimer() then gives the effect panel a placing expression again or
 * deletes the preferences panel. Keys go to the control layer first and to the current tool after
 * it, and the space bar borrows the pan tool while it is held. A list of modal components decides
 * when modal mode ends, and web pages open only on the listed hosts.
 */
#include "app/GenericAppComponent.h"

#include "foundation/KvSupportFolder.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/PresetFolders.h"
#include "layers/view/GenericAppDocument.h"
#include "platform/KvDesktopOpener.h"
#include "tools/KvPanTool.h"
#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvRelativeBounds.h"

namespace
{
    // Left, top, right, bottom. In a parent 1200 wide the shown panel spans 944 to 1200 and the
    // hidden one 1200 to 1456, just past the right edge. The two differ by exactly the panel's
    // width, which is the distance the slides cover, so the panel does not jump when the
    // expression takes over.
    const char* const panelShownBounds = "parent.width - 256, topBar.height, left + 256, presetControlComponent.top";
    const char* const panelHiddenBounds = "parent.width, topBar.height, left + 256, presetControlComponent.top";
    const char* const hideArrowBounds = "parent.width - 256 - 33, 33, left + 41, top + 30";
    const char* const showArrowBounds = "parent.width - 35, 33, left + 41, top + 30";

    /** The hosts of the maker's own sites; every address the application opens is on one. */
    const char* const makerHosts[] = { "quorvane.com", "www.quorvane.com" };
}

//==============================================================================
void GenericAppComponent::buttonClicked (juce::Button* button)
{
    controlChanged (button);
}

void GenericAppComponent::controlChanged (juce::Component* control)
{
    if (control == nullptr)
        return;

    // The name is the only link between a control and its action. Renaming a control where it is
    // made disconnects it here without any error.
    const auto name = control->getName();

    if (name == "arrowRightButton")
        hideEffectPanel();
    else if (name == "leftArrowButton")
        showEffectPanel();
    else if (name == "cancelPreferenceButton" || name == "savePreferenceDoneButton")
        closePreferencesPanel();
    else if (name == "getPhotoButton")
        getPhoto();
    else if (name == "savePhotoButton")
        applyToPhoto();
    else if (name == "undoButton")
        undo();
    else if (name == "redoButton")
        redo();
    else if (name == "infoButton")
        showProductTips();
    else if (name == "productsButton")
        showProductsPage();

    if (isHostSession())
    {
        if (name == "pluginQuitAlertApplyButton")
        {
            applyToPhoto();
        }
        else if (name == "pluginQuitAlertQuitButton")
        {
            // Straight out: asking the application would bring the same alert back.
            if (quitFromHostAlert != nullptr)
                quitFromHostAlert();
            else
                quitApplication();
        }
        else if (name == "pluginQuitAlert")
        {
            // Cancelled: pop-ups close on Escape and outside clicks again.
            quitPending = false;
        }
    }
}

//==============================================================================
bool GenericAppComponent::isEffectPanelSliding() const
{
    // The timers count as sliding too. If a new slide could start before the old timer fired, that
    // timer would put the panel at the end position of the earlier slide.
    return effectPanel != nullptr
        && (panelAnimator.isAnimating (effectPanel) || isTimerRunning (effectPanelHiddenTimer)
            || isTimerRunning (effectPanelShownTimer));
}

void GenericAppComponent::hideEffectPanel()
{
    if (effectPanel == nullptr || isEffectPanelSliding())
        return;

    // The placing expression is dropped first, so that it cannot move the panel while the
    // animation does.
    effectPanel->setPositioner (nullptr);
    const auto bounds = effectPanel->getBounds();
    panelAnimator.animateComponentLinked (effectPanel, bounds.translated (bounds.getWidth(), 0), panelSlideMs,
                                          false, 0, 1.0f, 0.5, 0.5, presetBar);

    if (arrowRightButton != nullptr)
    {
        animator.fadeOut (arrowRightButton, panelSlideMs);
        kvSetRelativeBounds (*arrowRightButton, hideArrowBounds);
        // Disabled because the arrow keeps its place while faded out and must not take clicks
        // there.
        arrowRightButton->setEnabled (false);
    }

    startTimer (effectPanelHiddenTimer, panelSlideMs);

    // Stored when the slide starts, so the choice is kept even if the application closes before
    // the timer fires.
    settings.setBool ("effectControlComponentOpened", false);
    saveSettings();
}

void GenericAppComponent::showEffectPanel()
{
    if (effectPanel == nullptr || isEffectPanelSliding())
        return;

    effectPanel->setPositioner (nullptr);
    // The reverse of hideEffectPanel(): one width to the left, from 1200 back to 944 in a parent
    // 1200 wide.
    const auto bounds = effectPanel->getBounds();
    panelAnimator.animateComponentLinked (effectPanel, bounds.translated (-bounds.getWidth(), 0), panelSlideMs,
                                          false, 1, 1.0f, 0.5, 0.5, presetBar);

    settings.setBool ("effectControlComponentOpened", true);
    saveSettings();

    if (arrowRightButton != nullptr)
    {
        arrowRightButton->setEnabled (true);

        // Shown with the panel, so the panel can be hidden again; placed after the fade
        // starts, which drops the placing expression, so the arrow follows resizes.
        animator.fadeIn (arrowRightButton, panelSlideMs);
        kvSetRelativeBounds (*arrowRightButton, hideArrowBounds);
    }

    startTimer (effectPanelShownTimer, panelSlideMs);

    if (leftArrowButton != nullptr)
    {
        // The arrow's fade-in lasts twice as long as a slide and isEffectPanelSliding() does not
        // cover it, so it may still be running. Without the cancel it would go on raising the
        // alpha that is set to 0 here.
        animator.cancelAnimation (leftArrowButton, false);
        leftArrowButton->setAlpha (0.0f);
        leftArrowButton->setEnabled (false);
        kvSetRelativeBounds (*leftArrowButton, showArrowBounds);
    }
}

void GenericAppComponent::closePreferencesPanel()
{
    // A second click during the slide is ignored, as it would start the move again from a halfway
    // position.
    if (preferencesPanel == nullptr || animator.isAnimating (preferencesPanel))
        return;

    preferencesPanel->setPositioner (nullptr);
    const auto bounds = preferencesPanel->getBounds();
    // Moves up by the panel's height and 47 more: a panel at y 47 and 400 high ends at -400, with
    // its lower edge at 0.
    animator.animateComponent (preferencesPanel, bounds.withY (bounds.getY() - bounds.getHeight() - 47),
                               preferencesSlideMs, false, 9, 1.0f, 0.5, 0.5);
    startTimer (preferencesClosedTimer, preferencesSlideMs);
}

void GenericAppComponent::deletePreferencesPanel()
{
    // The member is cleared before the teardown starts, so a call that comes back here meanwhile
    // finds null and cannot delete the panel twice.
    auto* panel = std::exchange (preferencesPanel, nullptr);

    if (panel == nullptr)
        return;

    // The animator has to let go of the panel before it is deleted; false leaves the panel where
    // it is.
    animator.cancelAnimation (panel, false);

    if (panel->isCurrentlyModal (false))
        exitModalComponent (panel);

    // The panel takes its children with it, in the order its own parts need.
    panel->setPositioner (nullptr);
    delete panel;
}

// Returns false for a timer ID that is not one of these three, so the caller can tell that it was
// not dealt with.
bool GenericAppComponent::handleDispatchTimer (int timerId)
{
    switch (timerId)
    {
        case effectPanelHiddenTimer:
            if (effectPanel != nullptr)
                kvSetRelativeBounds (*effectPanel, panelHiddenBounds);

            if (leftArrowButton != nullptr)
            {
                animator.fadeIn (leftArrowButton, 2 * panelSlideMs);
                leftArrowButton->setEnabled (true);
                kvSetRelativeBounds (*leftArrowButton, showArrowBounds);
            }
            return true;

        case effectPanelShownTimer:
            if (effectPanel != nullptr)
                kvSetRelativeBounds (*effectPanel, panelShownBounds);
            return true;

        case preferencesClosedTimer:
            deletePreferencesPanel();
            return true;

        default:
            return false;
    }
}

//==============================================================================
Layer* GenericAppComponent::getControlLayer() const
{
    // Can be null in either mode, so callers test the result.
    return usesLayersPanel() ? layerManager->getSelectedLayer() : layerManager->getFirstEffectLayer();
}

void GenericAppComponent::setCurrentTool (KvTool* tool)
{
    if (tool == currentTool)
        return;

    // A layer may keep its own tool; without a layer the change goes ahead.
    if (auto* layer = getControlLayer(); layer != nullptr && tool != nullptr && ! layer->acceptsTool (tool))
        return;

    // The old tool is switched off before the new one is stored, so the two are not active
    // together. The new tool gets its document before it is activated. A null tool is allowed: it
    // skips the layer's veto and brings back the normal cursor.
    if (currentTool != nullptr)
        currentTool->setToolActive (false);

    currentTool = tool;

    if (tool != nullptr)
    {
        if (documentView != nullptr)
            documentView->setCurrentTool (tool);

        tool->setToolDocument (documentView.get());
        tool->setToolActive (true);
    }
    else if (documentView != nullptr)
    {
        documentView->setCurrentTool (nullptr);
        documentView->setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    if (documentView != nullptr)
        documentView->repaint();
}

//==============================================================================
KvTool* GenericAppComponent::getSpaceBarSavedTool() const noexcept
{
    return spaceBarSavedTool.getComponent();
}

bool GenericAppComponent::keyStateChanged (bool isKeyDown)
{
    if (isModalActive() || juce::Component::getNumCurrentlyModalComponents() > 0)
        return false;

    // Without a working image, or with the menu buttons off, the event is swallowed rather than
    // passed on.
    if (! working || ! menuButtonsEnabled)
        return true;

    const bool spaceDown = isSpaceBarDown != nullptr ? isSpaceBarDown()
                                                     : juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
    const bool typing = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr;

    if (spaceDown && ! typing)
    {
        // Also reached when held keys repeat. Returning here keeps the pan tool from being saved
        // as the tool to go back to.
        if (panTool != nullptr && panTool->isToolActive())
            return true;

        // Saved before the switch, which overwrites currentTool. If the layer refuses the pan
        // tool, currentTool stays as it was, and the release below then changes nothing.
        spaceBarSavedTool = currentTool;
        setCurrentTool (panTool.get());
        spaceBarPanActive = true;
        return true;
    }

    if (spaceBarPanActive)
    {
        // Runs at the first key change with the space bar up, or with a text editor focused. If
        // the saved tool has been deleted meanwhile, the pointer is null and no tool is current.
        setCurrentTool (spaceBarSavedTool.getComponent());
        spaceBarSavedTool = nullptr;
        spaceBarPanActive = false;
        return true;
    }

    auto* layer = getControlLayer();
    const bool handled = layer != nullptr && layer->keyStateChanged (isKeyDown);

    if (! handled && currentTool != nullptr && currentTool->isToolActive() && ! isRenderPending())
        currentTool->keyStateChanged (isKeyDown);

    return true;
}

bool GenericAppComponent::keyPressed (const juce::KeyPress& key)
{
    if (! working)
        return false;

    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        if (! modal->canModalEventBeSentToComponent (documentView.get()))
            return false;

    // The press is used up here because keyStateChanged() does the panning from the key's state.
    if (key == juce::KeyPress (juce::KeyPress::spaceKey))
        return true;

    if (auto* layer = getControlLayer(); layer != nullptr && layer->keyPressed (key))
        return true;

    if (currentTool != nullptr && currentTool->isToolActive() && ! isRenderPending()
        && currentTool->keyPressed (key))
        return true;

    return zoomByPlainKey (key);
}

bool GenericAppComponent::zoomByPlainKey (const juce::KeyPress& key)
{
    // The zoom buttons name + and - as their keys. A text field with the focus has typed
    // them already; they reach this far only from the canvas and the bars.
    const auto mods = key.getModifiers();

    // Combinations with Ctrl or Alt are left to the command table. Shift is allowed, since many
    // keyboards need it to type a plus.
    if (commandManager == nullptr || mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto c = key.getTextCharacter();
    const auto code = key.getKeyCode();

    if (c == '+' || code == juce::KeyPress::numberPadAdd)
        return commandManager->invokeDirectly (zoomInCommand, false);

    if (c == '-' || code == juce::KeyPress::numberPadSubtract)
        return commandManager->invokeDirectly (zoomOutCommand, false);

    return false;
}

//==============================================================================
void GenericAppComponent::enterModalComponent (juce::Component* component, bool alertSound)
{
    if (component == nullptr)
        return;

    modalAlertSound = alertSound;
    // Entering twice leaves a single entry, so one exit is enough to remove it.
    modalComponents.addIfNotAlreadyThere (component);
    collapsePresetBarFor (component);

    // The arguments mean no keyboard focus, no callback and no deletion on dismissal, so the
    // component still belongs to the caller.
    if (! component->isCurrentlyModal (false))
        component->enterModalState (false, nullptr, false);

    disableMenuButtons();
}

void GenericAppComponent::exitModalComponent (juce::Component* component)
{
    if (component != nullptr)
    {
        modalComponents.removeFirstMatchingValue (component);

        if (component->isCurrentlyModal (false))
            component->exitModalState (1);
    }

    // With two components open, the first exit stops here and only the second goes on to
    // exitModalMode(). A null component removes nothing but still runs this check.
    if (! modalComponents.isEmpty())
    {
        modalAlertSound = false;
        return;
    }

    modalAlertSound = true;
    exitModalMode();
}

//==============================================================================
bool GenericAppComponent::isMakerAddress (const juce::String& address)
{
    if (! address.startsWith ("https://") || ! KvDesktopOpener::isAcceptableTarget (address))
        return false;

    // Skips the 8 characters of the scheme. The host runs to the first slash, question mark or
    // hash, or to the end if there is none. It must equal a listed host as a whole, so a port, a
    // user name or another subdomain makes the address fail.
    const auto rest = address.substring (8);
    const auto hostEnd = rest.indexOfAnyOf ("/?#");
    const auto host = hostEnd < 0 ? rest : rest.substring (0, hostEnd);

    for (auto* maker : makerHosts)
        if (host.equalsIgnoreCase (maker))
            return true;

    return false;
}

bool GenericAppComponent::openURL (const juce::String& address)
{
    // Refused without a message; the warning below is for an accepted address that the desktop
    // could not open.
    if (! isMakerAddress (address))
        return false;

    if (KvDesktopOpener::openDocument (address))
        return true;

    getDialogs().showWarning ("Web Page", "The page could not be opened. Check that a web browser is installed, "
                                          "then open " + address + " in it.");
    return false;
}

void GenericAppComponent::showProductsPage()
{
    openURL (productsPageAddress);
}

void GenericAppComponent::showProductTips()
{
    openURL (infoPageAddress);
}

juce::File GenericAppComponent::presetRootFolder()
{
    return PresetFolders::effectPresetsFolder();
}

void GenericAppComponent::revealPresetFolder()
{
    const auto folder = presetRootFolder();

    // The folder is created first, so there is something to show before any preset is saved; an
    // existing folder counts as success. Either failure leads to the same warning, which gives the
    // path.
    if (! folder.createDirectory().wasOk() || ! KvDesktopOpener::openDocument (folder.getFullPathName()))
        getDialogs().showWarning ("Reveal Preset Folder", "The preset folder could not be shown. It is "
                                                          + folder.getFullPathName() + ".");
}
