/*
 * Builds two drop-down alerts and runs each from its first slide to its answer. The constructors
 * hang the alert above the main component's top edge, add the shared frame and the buttons, slide
 * it down, start the settle timer and enter the modal state. A click then starts the slide back
 * up, and one-shot timers carry out what must wait: reporting to the callback and deleting the
 * alert. Children and the alert itself are made with new, so deletion runs through one helper that
 * frees the children first.
 */
#include "widgets/dialogs/KvAlertComponent.h"

#include "foundation/KvNamedResources.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/base/KvWidgetImages.h"
#include "widgets/buttons/KvImageButton.h"
#include "widgets/dialogs/KvDropDownPlacement.h"
#include "widgets/panels/KvPanelComponent.h"

namespace
{
    const juce::Colour textColour (250, 250, 250);

    // Added before the icon, title and buttons, so it lies behind them. It gets its parent and
    // bounds before buildPanel is called, and follows the alert's size from then on.
    void addBackdrop (juce::Component& alert)
    {
        auto* backdrop = new KvDialogPanelComponent();
        backdrop->setTitle ({});
        alert.addAndMakeVisible (backdrop);
        kvSetRelativeBounds (*backdrop, "0, 0, left + parent.width, top + parent.height");
        backdrop->buildPanel();
    }

    /** The backdrop, the icon and the title: what both alerts start with. */
    void buildFrame (juce::Component& alert, const juce::String& iconBounds, const juce::String& title,
                     const juce::String& titleBounds, juce::Justification titleJustification)
    {
        // Bounds texts here read left, top, right, bottom. "24, 40, left + 96, top + 96" is a 96 x
        // 96 icon, while "40, 40, 170, 170" names the far corner itself and gives 130 x 130.
        addBackdrop (alert);

        auto* icon = new KvImageComponent();
        icon->setImage (KvWidgetImages::get ("icon_png"), juce::RectanglePlacement::stretchToFit);
        alert.addAndMakeVisible (icon);
        kvSetRelativeBounds (*icon, iconBounds);

        auto* titleLabel = new juce::Label ("KvAlertLabel", title);
        titleLabel->setColour (juce::Label::textColourId, textColour);
        alert.addAndMakeVisible (titleLabel);
        titleLabel->setSize (190, 23);
        titleLabel->setJustificationType (titleJustification);
        kvSetRelativeBounds (*titleLabel, titleBounds);
    }

    // Makes a 97 x 31 button that shows its face at 0.9 opacity, at full opacity under the mouse,
    // and the shared pressed image while held. The caller must still add it to the alert and place
    // it; the click goes to the listener, which tells the buttons apart by pointer or ignores
    // which one it was.
    juce::ImageButton* makeFaceButton (const juce::String& name, const char* face, const juce::String& labelName,
                                       const juce::String& labelText, juce::Button::Listener* listener)
    {
        // The in-house image button, so the label inside goes with it.
        auto* button = new KvImageButton (name);
        button->setSize (97, 31);
        const auto normal = KvWidgetImages::get (face);
        const auto pressed = KvWidgetImages::get (KvResourceNames::dialogButtonPressed);
        // The first false keeps the size set above instead of taking the image's; the image is
        // scaled into it with its proportions kept.
        button->setImages (false, true, true,
                           normal, 0.9f, {},
                           normal, 1.0f, {},
                           pressed, 1.0f, {});
        button->addListener (listener);

        auto* label = new juce::Label (labelName, labelText);
        label->setFont (juce::Font (12.0f));
        label->setColour (juce::Label::textColourId, textColour);
        // The label needs its parent before setCentreRelative, which works from the parent's size:
        // 0.45 of 31 puts the centre near y = 14, a little above the middle.
        button->addAndMakeVisible (label);
        label->setSize (190, 23);
        label->setCentreRelative (0.5f, 0.45f);
        label->setJustificationType (juce::Justification::centred);
        // The label covers the face, so without this it would take the clicks meant for the
        // button.
        label->setInterceptsMouseClicks (false, false);
        return button;
    }

    // Moves the alert by dy pixels from where it is now, so the caller must not start a slide
    // during another one. The sign of dy picks the easing, 10 on the way down and 9 on the way up.
    void slide (EaseComponentAnimator& animator, juce::Component& alert, int dy)
    {
        alert.setCachedComponentImage (nullptr);
        animator.animateComponent (&alert, alert.getBounds().translated (0, dy),
                                   KvAlertComponent::slideMs, false, dy > 0 ? 10 : 9, 1.0f, 0.5, 0.5);
    }

    // Without a host the alert is still shown and still answers, but blocks nothing.
    void enterModal (juce::Component& alert)
    {
        if (auto* host = KvWidgetHost::current())
            host->enterModalComponent (&alert, true);
    }

    void exitModal (juce::Component& alert)
    {
        if (auto* host = KvWidgetHost::current())
            host->exitModalComponent (&alert);
    }

    // A juce::Component does not delete its children, so they go first, while the alert can still
    // list them. The pointer is dead afterwards: a method that passes this must touch no member
    // after the call.
    void deleteAlert (juce::Component* alert)
    {
        kvDeleteAllChildren (*alert);
        delete alert;
    }
}

//==============================================================================
juce::GlyphArrangement KvAlertPaintComponent::layOut (const juce::String& text, float width, float height)
{
    // The text is fitted at a horizontal scale of 1.0, so long text wraps and is not squeezed.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (17.0f), text, 0.0f, 0.0f, width, height,
                          juce::Justification::topLeft, maxLines, 1.0f);

    // The framework keeps every line of a text with line breaks; cut it at the limit.
    int lines = 0;
    // Starting from the lowest float makes the first glyph open line one. After that a glyph opens
    // a new line only when its baseline lies more than half a pixel lower, which absorbs rounding
    // within a line.
    float lastBaseline = std::numeric_limits<float>::lowest();
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
    {
        const float baseline = glyphs.getGlyph (i).getBaselineY();
        if (baseline > lastBaseline + 0.5f)
        {
            lastBaseline = baseline;
            // With ten lines of text, the first glyph of the ninth raises the count to 9, and that
            // glyph and all after it are removed (-1 means to the end), leaving eight.
            if (++lines > maxLines)
            {
                glyphs.removeRangeOfGlyphs (i, -1);
                break;
            }
        }
    }
    return glyphs;
}

void KvAlertPaintComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.setColour (textColour);
    layOut (message, (float) getWidth(), (float) getHeight()).draw (g);
}

//==============================================================================
KvAlertComponent::KvAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                                    KvControlChangedCallback* listener)
    : KvComponent (juce::String()), callback (listener)
{
    setName (name);
    // Height 200 starts the top at -201. The slide of 200 - 24 = 176 below then ends at -25, which
    // is shownTop; change one of these and the others must follow.
    KvDropDownPlacement::attachAboveTop (*this, width, height);

    // Laid out as the application's other questions: a bold title over the message, beside
    // the icon, and OK under them, all inside the panel's body, clear of its bottom bar.
    buildFrame (*this, "24, 40, left + 96, top + 96", title,
                "150, 35, left + parent.width - 150 - 15, top + 24", juce::Justification::centredLeft);
    // Only buildFrame has added children so far, so the one Label found is the title. A label
    // added directly to the alert before this loop would turn bold too.
    for (auto* child : getChildren())
        if (auto* titleLabel = dynamic_cast<juce::Label*> (child))
        {
            titleLabel->setFont (juce::Font (titleFontHeight, juce::Font::bold));
            // A Label's default border would indent the title; without it the text starts at x =
            // 150, level with the message.
            titleLabel->setBorderSize ({});
        }

    auto* painter = new KvAlertPaintComponent();
    painter->message = message;
    addAndMakeVisible (painter);
    kvSetRelativeBounds (*painter, "150, 63, left + parent.width - 150 - 15, top + 68");

    okButton = makeFaceButton ("kvAlertDoneButton", KvResourceNames::dialogButtonPrimary, "doneLabel", "OK", this);
    addAndMakeVisible (okButton);
    // On the 600 x 200 alert the top is 200 - 27 - 31 - 8 = 134, just below the message, which
    // ends at 63 + 68 = 131.
    kvSetRelativeBounds (*okButton, "(parent.width / 2) - (97 / 2), parent.height - 27 - 31 - 8, left + 97, top + 31");

    slide (animator, *this, height - 24);
    // The same 300 ms as the slide, so the alert is pinned when the movement is due to end.
    startTimer (settledTimer, slideMs);
    enterModal (*this);
}

KvAlertComponent::~KvAlertComponent()
{
    stopTimer (settledTimer);
    stopTimer (reportTimer);
    stopTimer (deleteTimer);
    animator.cancelAllAnimations (false);
}

void KvAlertComponent::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped; this makes each timer fire once. It has to come first,
    // as the delete case leaves no object to stop it on.
    stopTimer (timerId);
    switch (timerId)
    {
        case settledTimer:
            // Replaces the position above the edge with the shown one, so that a resized parent
            // keeps the alert in view and centred.
            KvDropDownPlacement::anchorAt (*this, width, height, shownTop);
            break;
        case reportTimer:
            // The modal state ends before the callback runs, so the callback can open a modal
            // component of its own.
            exitModal (*this);
            if (callback != nullptr)
                callback->controlChanged (this);
            break;
        case deleteTimer:
            deleteAlert (this);
            break;
        default:
            break;
    }
}

void KvAlertComponent::buttonClicked (juce::Button*)
{
    // Ignores clicks during either slide and after an answer; the pending timers stand for
    // "already answered", so the callback hears of one click once.
    if (animator.isAnimating (this) || isTimerRunning (reportTimer) || isTimerRunning (deleteTimer))
        return;

    // From -25 the top goes to -25 - 247 = -272, which leaves the bottom edge at -72, well out of
    // sight.
    slide (animator, *this, -(height + 47));
    startTimer (reportTimer, 300);
    startTimer (deleteTimer, 600);
}

//==============================================================================
KvPluginAlertComponent::KvPluginAlertComponent (const juce::String& name, const juce::String& title,
                                                const juce::String& message, KvControlChangedCallback* listener)
    : KvComponent (juce::String()), callback (listener)
{
    setName (name);
    KvDropDownPlacement::attachAboveTop (*this, KvAlertComponent::width, KvAlertComponent::height);
    buildFrame (*this, "40, 40, 170, 170", title, "220, 35, left + 190, top + 23", juce::Justification::centredLeft);

    auto* messageLabel = new juce::Label ("KvAlertLabel", message);
    messageLabel->setColour (juce::Label::textColourId, textColour);
    addAndMakeVisible (messageLabel);
    messageLabel->setSize (190, 23);
    kvSetRelativeBounds (*messageLabel, "220, 55, 600, top + 70");
    messageLabel->setJustificationType (juce::Justification::centredLeft);

    // The x positions follow the widths of the face images, not the 97-pixel buttons. If both
    // images were 194 wide, Cancel would start at 194, Quit at 600 - 194 - 40 = 366 and Apply at
    // 600 - 97 - 30 = 473. All share y = 135, ten pixels below the message.
    const int faceWidth = KvWidgetImages::get (KvResourceNames::dialogButtonSecondary).getWidth();
    const int halfPrimary = KvWidgetImages::get (KvResourceNames::dialogButtonPrimary).getWidth() / 2;
    const juce::String y = juce::String (55 + 70 + 10);
    auto place = [&y] (juce::Component& button, const juce::String& x)
    {
        kvSetRelativeBounds (button, x + ", " + y + ", left + " + juce::String (97) + ", top + " + juce::String (31));
    };

    applyButton = makeFaceButton ("pluginQuitAlertApplyButton", KvResourceNames::dialogButtonPrimary,
                                  "doneLabel", "Apply", this);
    addAndMakeVisible (applyButton);
    place (*applyButton, "parent.width - " + juce::String (halfPrimary) + " - 30");

    quitButton = makeFaceButton ("pluginQuitAlertQuitButton", KvResourceNames::dialogButtonSecondary,
                                 "quitLabel", "Quit", this);
    addAndMakeVisible (quitButton);
    place (*quitButton, "parent.width - " + juce::String (faceWidth) + " - 40");

    cancelButton = makeFaceButton ("pluginQuitAlertCancelButton", KvResourceNames::dialogButtonSecondary,
                                   "cancelLabel", "Cancel", this);
    addAndMakeVisible (cancelButton);
    place (*cancelButton, "0 + " + juce::String (faceWidth));

    slide (animator, *this, KvAlertComponent::height - 24);
    startTimer (KvAlertComponent::settledTimer, KvAlertComponent::slideMs);
    enterModal (*this);
}

KvPluginAlertComponent::~KvPluginAlertComponent()
{
    // These are the values of KvAlertComponent::TimerIds; a new timer id has to be added here as
    // well.
    for (int id : { 1, 2, 3, 20 })
        stopTimer (id);
    animator.cancelAllAnimations (false);
}

void KvPluginAlertComponent::timerCallback (int timerId)
{
    stopTimer (timerId);
    switch (timerId)
    {
        case KvAlertComponent::settledTimer:
            KvDropDownPlacement::anchorAt (*this, KvAlertComponent::width, KvAlertComponent::height,
                                           KvAlertComponent::shownTop);
            break;
        // Unlike in the one-button alert, the modal state has already ended in buttonClicked.
        case KvAlertComponent::reportTimer:
            if (callback != nullptr)
                callback->controlChanged (this);
            break;
        case KvAlertComponent::deleteTimer:
            deleteAlert (this);
            break;
        case KvAlertComponent::quitTimer:
            if (callback != nullptr)
                callback->controlChanged (quitButton);
            break;
        default:
            break;
    }
}

void KvPluginAlertComponent::buttonClicked (juce::Button* button)
{
    if (animator.isAnimating (this) || answered)
        return;

    // Set before any callback runs and never cleared, so an alert takes one answer in its life,
    // even when Apply or Quit leaves it in existence.
    answered = true;
    slide (animator, *this, -(KvAlertComponent::height + 47));
    exitModal (*this);

    if (button == applyButton)
    {
        // Runs inside the click, while the slide has only begun. Nothing here starts the delete
        // timer; only the Cancel branch does.
        if (callback != nullptr)
            callback->controlChanged (applyButton);
    }
    else if (button == quitButton)
    {
        startTimer (KvAlertComponent::quitTimer, 300);
    }
    else
    {
        startTimer (KvAlertComponent::reportTimer, 300);
        startTimer (KvAlertComponent::deleteTimer, 600);
    }
}
