/*
 * Shows a colour on a button and edits it through a selector held in a call-out box. A click on
 * the button opens the box, and each change the selector broadcasts returns to
 * changeListenerCallback, which updates the chip, then the bound word, then the callback. The
 * picker owns both the selector and the box; the box only borrows the selector, so closeCallOut
 * must detach it before deleting the box. A dismissal by the box itself arrives through
 * controlChanged, which may report and leaves the deletion to a posted call.
 */
#include "widgets/colour/KvColorPicker.h"

#include "widgets/base/KvColorComponent.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/colour/KvColorSelector.h"
#include "widgets/lookandfeel/KvSliderLookAndFeel.h"
#include "widgets/popups/KvCallOutBox.h"

KvColorPicker::KvColorPicker (const juce::String& name, juce::Colour colourToUse, juce::Colour outline,
                              juce::uint8 spare, bool panelModeToUse)
    : juce::Button (juce::String()), panelMode (panelModeToUse)
{
    juce::ignoreUnused (spare);
    setName (name);
    addListener (this);
    // Built without alpha to agree with alphaEnabled, which starts out false; setAlphaEnabled
    // keeps the two in step later.
    selector = std::make_unique<KvColorSelector> (false);
    colour = colourToUse;
    outlineColour = outline;
    repaint();
}

KvColorPicker::~KvColorPicker()
{
    // Closing first clears the pointers to this picker held by the host and the box, and detaches
    // the selector while both it and the box still exist.
    closeCallOut();
    removeListener (this);
}

void KvColorPicker::setColourWord (std::uint32_t word)
{
    // The selector is set without a notification, so showing a word never comes back through
    // changeListenerCallback as if the user had picked it.
    const auto c = KvColorComponent::colourFromWord (word);
    selector->setCurrentColour (c, juce::dontSendNotification);
    colour = c;
    repaint();
}

void KvColorPicker::updateComponent()
{
    if (colourTarget != nullptr)
        setColourWord (*colourTarget);
}

void KvColorPicker::setAlphaEnabled (bool enabled)
{
    alphaEnabled = enabled;
    if (selector->showsAlpha() == enabled)
        return;

    // The selector's options are fixed when it is built: build one with the new option.
    closeCallOut();
    // The chip's own field carries the colour across, since the old selector is destroyed by the
    // assignment below.
    const auto current = colour;
    selector->removeChangeListener (this);
    selector = std::make_unique<KvColorSelector> (enabled);
    selector->setCurrentColour (current, juce::dontSendNotification);
    repaint();
}

std::uint32_t KvColorPicker::reportedWord() const
{
    const auto c = selector->getCurrentColour();
    return KvColorComponent::wordFromBytes (alphaEnabled ? c.getAlpha() : (juce::uint8) 255,
                                            c.getRed(), c.getGreen(), c.getBlue());
}

void KvColorPicker::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const int w = getWidth(), h = getHeight();

    if (alphaEnabled && colour.getAlpha() == 0)
    {
        g.fillCheckerBoard (juce::Rectangle<float> (-1.0f, -1.0f, (float) w + 1.0f, (float) h + 1.0f),
                            2.0f, 2.0f, juce::Colours::white, juce::Colours::black);
    }
    else
    {
        g.setColour (alphaEnabled ? colour : colour.withAlpha ((juce::uint8) 255));
        g.fillRect (0, 0, w, h);
    }

    if (isButtonDown)
    {
        // The pressed shade is tested before the hover one, so a button that is both down and
        // under the pointer darkens.
        g.setColour (juce::Colour::fromFloatRGBA (0.2f, 0.2f, 0.2f, 0.35f));
        g.fillRect (0, 0, w, h);
    }
    else if (isMouseOver)
    {
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillRect (0, 0, w, h);
    }

    if (outlineColour == juce::Colours::black)
    {
        g.setColour (juce::Colours::black);
        g.drawRect (0, 0, w, h, 1);
    }
    else
    {
        // A coloured outline gets a black frame just inside it, to part it from the fill. On a 23
        // by 23 chip the black frame is 21 by 21 at (1, 1) and the outline runs round the full 23
        // by 23.
        g.setColour (juce::Colours::black);
        g.drawRect (1, 1, w - 2, h - 2, 1);
        g.setColour (outlineColour);
        g.drawRect (0, 0, w, h, 1);
    }
}

void KvColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    colour = selector->getCurrentColour();
    repaint();

    // The bound word is written before the callback runs, so a receiver that reads it finds the
    // new colour.
    if (colourTarget != nullptr)
        *colourTarget = KvColorComponent::wordFromColour (colour);
    if (callback != nullptr)
        callback->colourPicked (this, reportedWord());
}

void KvColorPicker::buttonClicked (juce::Button*)
{
    openCallOut();
}

void KvColorPicker::openCallOut()
{
    // A box dismissed a moment ago may still wait for its posted clean-up.
    if (callOut != nullptr)
    {
        if (! callOut->dismissed)
            return;
        closeCallOut();
    }

    selector->setBounds (0, 0, selectorSize, selectorSize);
    // Adding the same listener again has no effect, so reopening the box does not double the
    // reports.
    selector->addChangeListener (this);

    auto* host = KvWidgetHost::current();
    auto* main = host != nullptr ? host->mainComponent() : nullptr;
    auto* window = main != nullptr ? main->getTopLevelComponent() : getTopLevelComponent();
    // The chip's bounds are converted to the window's coordinates, because the window is what the
    // box is given along with them.
    const auto area = window->getLocalArea (this, getLocalBounds());

    callOut = std::make_unique<KvCallOutBox> (*selector, area, window, 0);
    callOut->dismissCallback = this;
    callOut->allowDocumentEvents = true;

    if (host != nullptr)
    {
        host->setDocumentMouseIntercept (this);
        host->enterModalComponent (callOut.get(), false);
    }
    else
    {
        callOut->enterModalState (false);
    }
}

void KvColorPicker::closeCallOut()
{
    if (callOut == nullptr)
        return;

    auto* host = KvWidgetHost::current();
    if (host != nullptr)
        host->setDocumentMouseIntercept (nullptr);

    // Cleared before the modal state ends, so that this way of closing cannot come back through
    // controlChanged and report a colour.
    callOut->dismissCallback = nullptr;
    if (callOut->isCurrentlyModal (false))
    {
        if (host != nullptr)
            host->exitModalComponent (callOut.get());
        else
            callOut->exitModalState (0);
    }
    callOut->removeChildComponent (selector.get());
    callOut.reset();
}

void KvColorPicker::controlChanged (juce::Component* component)
{
    if (callOut == nullptr || component != callOut.get())
        return;

    if (auto* host = KvWidgetHost::current())
        host->setDocumentMouseIntercept (nullptr);

    if (callback != nullptr && reportOnClose)
        callback->colourPicked (this, reportedWord());

    // The box is still inside its own dismissal; it goes once that has unwound.
    juce::Component::SafePointer<KvColorPicker> self (this);
    // The safe pointer covers a picker deleted before the call runs. The dismissed test covers a
    // quick reopening: openCallOut has then already replaced the old box, and the new one must
    // stay.
    juce::MessageManager::callAsync ([self]
    {
        if (auto* picker = self.getComponent())
            if (picker->callOut != nullptr && picker->callOut->dismissed)
                picker->closeCallOut();
    });
}

void KvColorPicker::interceptMouseUp (const juce::MouseEvent& event)
{
    if (callOut == nullptr || callOut->dismissed)
        return;

    auto* host = KvWidgetHost::current();
    std::uint32_t word = 0;
    // Without a host, or with no colour under the pointer, the click counts as one outside the box
    // and is passed on as such.
    if (host == nullptr || ! host->colourAtViewPoint (event.position, word))
    {
        callOut->inputAttemptWhenModal();
        return;
    }

    // The pick goes through the selector rather than straight into the chip, so it takes the same
    // path as a slider move.
    selector->setCurrentColour (KvColorComponent::colourFromWord (word), juce::sendNotification);
    // The selector posts its change; deliver it now so the pick lands with this click.
    selector->dispatchPendingMessages();
}
