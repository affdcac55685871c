#include "app/QuorMainWindow.h"

#include "app/GenericApplication.h"
#include "app/VeltraStudioAppComponent.h"
#include "foundation/KvNamedResources.h"
#include "widgets/base/KvFocusKeeper.h"
#include "widgets/lookandfeel/KvMainWindowLookAndFeel.h"
#include "foundation/KvPropertySet.h"
#include "platform/KvWindowManagerState.h"

#include <juce_opengl/juce_opengl.h>

#include <utility>

namespace
{
    std::atomic<int> stateSaveDelay { 10000 };

    GenericAppComponent* makeMainComponent()
    {
        if (auto* app = GenericApplication::getGenericInstance())
            return app->createMainComponent();

        // A window made without the application object (tests): the product's component.
        return new VeltraStudioAppComponent (nullptr, GenericAppComponent::userSettingsFile (GenericAppComponent::applicationName));
    }
}

QuorMainWindow::QuorMainWindow()
    : juce::DocumentWindow ("QuorMainWindow", juce::Colours::darkgrey, juce::DocumentWindow::allButtons, true)
{
    setResizable (true, false);
    setResizeLimits (minimumWidth, minimumHeight, maximumSize, maximumSize);
    setTitleBarHeight (22);

    int iconSize = 0;
    if (const auto* iconData = getNamedResource ("icon_png", iconSize))
        setIcon (juce::ImageCache::getFromMemory (iconData, iconSize));

    mainComponent = makeMainComponent();

    if (auto* app = GenericApplication::getGenericInstance())
        app->setMainComponent (mainComponent);

    mainComponent->initialiseHostSession();
    mainComponent->buildMainLayout();
    mainComponent->completeMainLayout();

    juce::Array<juce::Rectangle<int>> userAreas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        userAreas.add (display.userArea);

    const auto size = initialSize (enclosingWidth (userAreas));
    mainComponent->setSize (size.getWidth(), size.getHeight());
    setContentOwned (mainComponent, true);
    centreWithSize (getWidth(), getHeight());
    firstSize = getBounds().withZeroOrigin();
    normalBounds = getBounds();

    setMenuBar (mainComponent);

    windowLookAndFeel = std::make_unique<KvMainWindowLookAndFeel>();
    setLookAndFeel (windowLookAndFeel.get());
    setUsingNativeTitleBar (true);

    setName (mainComponent->getApplicationTitle());

    auto& settings = mainComponent->getSettings();
    const auto savedState = settings.getValue ("windowSavedState");

    // A state that cannot be read leaves the window where it was centred. The first start's
    // size may lie below the limits, known only with the frame: it is fitted once framed.
    if (! restoreSavedState (savedState))
    {
        auto* peer = getPeer();
        const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};

        if (frame)
        {
            setBounds (withinLimits (getBounds(), *frame));
            normalBounds = getBounds();
        }

        fitOnceFramed = ! frame;
    }

    mainComponent->setFreshProject (true);
    mainComponent->saveSettings();

    trackingState = true;
    // The window manager may say more than once that the window has the focus.
    KvFocusKeeper::watch (*this);
    setVisible (true);
    startTimer (stateTimer, stateCheckMs);
}

QuorMainWindow::~QuorMainWindow()
{
    stopTimer (saveTimer);
    stopTimer (stateTimer);
    trackingState = false;
    setMenuBar (nullptr);
    clearContentComponent();
    mainComponent = nullptr;

    if (auto* context = GenericApplication::sharedOpenGLContext (false))
        context->detach();

    setLookAndFeel (nullptr);
}

void QuorMainWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

GenericAppDocument* QuorMainWindow::getDocumentView() const noexcept
{
    return mainComponent != nullptr ? mainComponent->getDocumentView() : nullptr;
}

//==============================================================================
juce::Rectangle<int> QuorMainWindow::initialSize (int displayWidth)
{
    // Truncated as the user's screens give them; the height follows the unlimited width.
    const auto w0 = (int) (displayWidth * 0.3);
    const auto width = juce::jlimit (1024, 1920, w0);
    const auto height = juce::jmax (601, (int) (w0 * 0.65));
    return { width, height };
}

int QuorMainWindow::enclosingWidth (const juce::Array<juce::Rectangle<int>>& userAreas)
{
    if (userAreas.isEmpty())
        return minimumWidth;

    auto all = userAreas.getFirst();
    for (const auto& area : userAreas)
        all = all.getUnion (area);

    return all.getWidth();
}

//==============================================================================
std::optional<QuorMainWindow::SavedState> QuorMainWindow::parseSavedState (const juce::String& text)
{
    auto tokens = juce::StringArray::fromTokens (text, false);
    tokens.removeEmptyStrings();

    SavedState state;
    state.fullScreen = tokens[0].startsWithIgnoreCase ("fs");
    const int first = state.fullScreen ? 1 : 0;

    if (tokens.size() < first + 4)
        return std::nullopt;

    for (int i = first; i < first + 4; ++i)
        if (! tokens[i].trimCharactersAtStart ("-").containsOnly ("0123456789") || tokens[i].trimCharactersAtStart ("-").isEmpty())
            return std::nullopt;

    // A hand-edited state may hold any number: one beyond every desktop is brought near
    // enough that adding a frame to it cannot overflow.
    const auto coordinate = [&tokens] (int index)
    {
        return juce::jlimit (-farthestCoordinate, farthestCoordinate, KvPropertySet::intFromText (tokens[index]));
    };
    state.bounds = { coordinate (first), coordinate (first + 1), coordinate (first + 2), coordinate (first + 3) };

    if (state.bounds.isEmpty())
        return std::nullopt;

    const int frameWord = first + 4;

    if (tokens[frameWord] == "frame" && tokens.size() >= frameWord + 5)
    {
        int sides[4] {};

        for (int i = 0; i < 4; ++i)
        {
            const auto& token = tokens[frameWord + 1 + i];

            if (token.isEmpty() || ! token.containsOnly ("0123456789"))
                return state;

            sides[i] = KvPropertySet::intFromText (token);
        }

        state.frame = juce::BorderSize<int> (sides[0], sides[1], sides[2], sides[3]);
    }

    return state;
}

bool QuorMainWindow::fillsWorkArea (juce::Rectangle<int> bounds, juce::BorderSize<int> frame, juce::Rectangle<int> workArea)
{
    const auto framed = frame.addedTo (bounds);
    return framed.getWidth() >= workArea.getWidth() && framed.getHeight() >= workArea.getHeight();
}

juce::Rectangle<int> QuorMainWindow::fitToWorkArea (juce::Rectangle<int> bounds, juce::BorderSize<int> frame,
                                                    juce::Rectangle<int> workArea)
{
    const auto room = frame.subtractedFrom (workArea);

    if (room.isEmpty())
        return bounds;

    bounds.setSize (juce::jmin (bounds.getWidth(), room.getWidth()), juce::jmin (bounds.getHeight(), room.getHeight()));
    bounds.setPosition (juce::jlimit (room.getX(), room.getRight() - bounds.getWidth(), bounds.getX()),
                        juce::jlimit (room.getY(), room.getBottom() - bounds.getHeight(), bounds.getY()));
    return bounds;
}

juce::Rectangle<int> QuorMainWindow::withinLimits (juce::Rectangle<int> bounds, juce::BorderSize<int> frame)
{
    // The size limits hold for the window with its frame, as the framework gives them to
    // the window manager.
    return bounds.withSize (juce::jlimit (minimumWidth - frame.getLeftAndRight(), maximumSize, bounds.getWidth()),
                            juce::jlimit (minimumHeight - frame.getTopAndBottom(), maximumSize, bounds.getHeight()));
}

QuorMainWindow::Placement QuorMainWindow::placeInWorkArea (juce::Rectangle<int> bounds, juce::BorderSize<int> frame,
                                                           bool savedMaximised, juce::Rectangle<int> workArea,
                                                           juce::Rectangle<int> firstSize)
{
    if (! fillsWorkArea (bounds, frame, workArea))
        return { fitToWorkArea (bounds, frame, workArea), savedMaximised };

    // Saved maximised by an earlier version, or sized by hand to the whole work area:
    // un-maximising to the same size would change nothing the user could see.
    // The first start's size may lie below the window's limits, which hold with the frame:
    // within them, the window comes back at that size on every later start.
    const auto ownSize = firstSize.withSize (juce::jmax (firstSize.getWidth(), minimumWidth - frame.getLeftAndRight()),
                                             juce::jmax (firstSize.getHeight(), minimumHeight - frame.getTopAndBottom()));
    const auto centred = ownSize.withCentre (frame.subtractedFrom (workArea).getCentre());
    return { fitToWorkArea (centred, frame, workArea), true };
}

QuorMainWindow::Placement QuorMainWindow::placeOnItsScreen (juce::Rectangle<int> bounds, juce::BorderSize<int> frame,
                                                            bool savedMaximised) const
{
    // The framework's usable area of a display is the whole screen here, panels included.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds))
        return placeInWorkArea (bounds, frame, savedMaximised, KvWindowManagerState::workArea (display->userArea), firstSize);

    return { bounds, savedMaximised };
}

bool QuorMainWindow::restoreSavedState (const juce::String& text)
{
    const auto state = parseSavedState (text);

    if (! state)
        return false;

    // The saved rectangle is the window's own area, as the window reports it. The
    // framework's reader takes the window manager's frame off it again when the frame is
    // already known, so each launch under a desktop lost the frame's size: the size is
    // set as it was saved, and the frame words written after it are not needed.
    // The window comes back on the screen that holds most of it (the nearest one when its
    // screen is gone), inside that screen's work area with the frame it was saved with. A
    // window manager may frame it differently: it is fitted again once its frame is known.
    auto* peer = getPeer();
    const auto knownFrame = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize {};
    const auto frame = knownFrame ? *knownFrame : state->frame.value_or (juce::BorderSize<int>());

    const auto placement = placeOnItsScreen (withinLimits (state->bounds, frame), frame, state->fullScreen);

    // A maximised window is first put at its normal bounds, which the window manager
    // keeps for un-maximising.
    setBounds (placement.normal);
    normalBounds = placement.normal;
    normalFrame = knownFrame ? std::optional<juce::BorderSize<int>> (*knownFrame) : state->frame;
    fitOnceFramed = ! knownFrame;
    maximiseWhenShown = placement.maximised && ! knownFrame;

    if (placement.maximised && knownFrame)
        KvWindowManagerState::askToMaximise (*peer);

    return true;
}

void QuorMainWindow::fitToScreen()
{
    auto* peer = getPeer();

    if (! fitOnceFramed || peer == nullptr)
        return;

    const auto frame = peer->getFrameSizeIfPresent();

    // The frame may be known before the window manager's placement of the window has
    // been heard: the window is fitted from where it really is.
    if (! frame || ! KvWindowManagerState::isWhereTheFrameworkSays (*peer))
        return;

    fitOnceFramed = false;

    if (isFullScreen() || isMinimised())
        return;

    // Only now is the frame known: a window that fills the screen with it was a maximised
    // one, as when its frame was known at the start. The window manager may have put the
    // frame where the window was asked to go, a frame's width off: the window goes back
    // where it was restored to, which the frame known now lets the framework ask for.
    const auto placement = placeOnItsScreen (withinLimits (normalBounds, *frame), *frame, std::exchange (maximiseWhenShown, false));

    if (placement.normal != getBounds())
        setBounds (placement.normal);

    normalBounds = placement.normal;
    normalFrame = *frame;

    // The window manager ignores a request to maximise a window it does not manage yet;
    // one that has framed the window manages it.
    if (placement.maximised)
        KvWindowManagerState::askToMaximise (*peer);
}

bool QuorMainWindow::isMaximised() const
{
    // Asked for at the restore, waiting for the window manager to take the window.
    if (maximiseWhenShown)
        return true;

    if (auto* peer = getPeer(); peer != nullptr && peer->getFrameSizeIfPresent())
        if (const auto managed = KvWindowManagerState::isMaximised (*peer))
            return *managed;

    return isFullScreen();
}

juce::String QuorMainWindow::getStateText() const
{
    juce::String text;

    if (isMaximised())
        text << "fs ";

    text << normalBounds.toString();

    if (normalFrame)
        text << " frame " << normalFrame->getTop() << ' ' << normalFrame->getLeft()
             << ' ' << normalFrame->getBottom() << ' ' << normalFrame->getRight();

    return text;
}

//==============================================================================
void QuorMainWindow::setStateSaveDelay (int milliseconds) noexcept  { stateSaveDelay = juce::jmax (1, milliseconds); }
int QuorMainWindow::getStateSaveDelay() noexcept                     { return stateSaveDelay; }

void QuorMainWindow::recordState()
{
    if (mainComponent == nullptr || ! trackingState)
        return;

    // A window manager sets its maximised state before it moves the window, so the state
    // read here is the one this move or resize belongs to.
    // Until an un-maximised window is back at its normal size, where it is is not normal.
    if (restoresLeft > 0 && getBounds().withZeroOrigin() == normalBounds.withZeroOrigin())
        restoresLeft = 0;

    if (! isMaximised() && ! isMinimised() && restoresLeft == 0)
    {
        normalBounds = getBounds();

        if (auto* peer = getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                normalFrame = *frame;
    }

    pendingState = getStateText();
    savePending = true;
    startTimer (saveTimer, stateSaveDelay);
}

void QuorMainWindow::moved()
{
    fitToScreen();
    checkWindowManagerState();
    recordState();
    juce::DocumentWindow::moved();
}

void QuorMainWindow::resized()
{
    fitToScreen();
    // A maximise always resizes the window; its un-maximise may not.
    checkWindowManagerState();
    recordState();
    juce::DocumentWindow::resized();
}

void QuorMainWindow::timerCallback (int timerID)
{
    if (timerID == saveTimer)
        saveStateNow();
    else
        checkWindowManagerState();
}

void QuorMainWindow::checkWindowManagerState()
{
    auto* peer = getPeer();

    if (peer == nullptr || fitOnceFramed || maximiseWhenShown || ! peer->getFrameSizeIfPresent())
        return;

    if (const auto maximised = isMaximised(); maximised != seenMaximised)
    {
        seenMaximised = maximised;
        restoresLeft = maximised ? 0 : maximumRestores;
        recordState();
    }

    // The framework sends the window's bounds again when it next paints after a pause,
    // which a window manager takes as the size to un-maximise to: a window un-maximised
    // to another size than its own is asked back to its normal bounds until it is there.
    // One put elsewhere at its own size (dragged out of the maximised state) stays put.
    if (restoresLeft > 0)
    {
        if (isMinimised() || getBounds().withZeroOrigin() == normalBounds.withZeroOrigin())
        {
            restoresLeft = 0;
        }
        else
        {
            --restoresLeft;
            setBounds (normalBounds);
        }
    }
}

void QuorMainWindow::saveStateNow()
{
    // Without the component the state waits for the next tick.
    if (! savePending || mainComponent == nullptr)
        return;

    // Read again: the window manager may have changed the window's state since.
    pendingState = getStateText();
    mainComponent->getSettings().setValue ("windowSavedState", pendingState);

    if (! mainComponent->saveSettings())
        return;

    savePending = false;
    ++stateWrites;
    stopTimer (saveTimer);
}

//==============================================================================
void QuorMainWindow::focusGained (FocusChangeType)
{
    // A window manager may frame the window without moving it; it may focus it once shown.
    fitToScreen();
}

//==============================================================================
void QuorMainWindow::openFile (const juce::String& text)
{
    if (text.isEmpty() || mainComponent == nullptr)
        return;

    auto path = text;

    if (text.startsWithChar ('"'))
        path = path.trimCharactersAtStart ("\"").trimCharactersAtStart ("\\");

    if (text.endsWithChar ('"'))
        path = path.dropLastCharacters (1);

    const auto isProject = path.endsWithIgnoreCase (".vqy") || path.endsWithIgnoreCase (".vqg")
                        || path.endsWithIgnoreCase ("." + mainComponent->getProjectExtension());

    if (! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    if (file.isDirectory())
        return;

    if (isProject)
        mainComponent->openProjectFile (file);
    else if (file.existsAsFile())
        mainComponent->openImageFile (file, true);
}

void QuorMainWindow::openFiles (const juce::StringArray& paths)
{
    if (mainComponent != nullptr)
        mainComponent->openFilesFromSystem (paths);
}

//==============================================================================
juce::String QuorMainWindow::droppedFileToOpen (const juce::StringArray& files) const
{
    return mainComponent != nullptr ? VeltraStudioAppComponent::droppedFileToOpen (files) : juce::String();
}

bool QuorMainWindow::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Asked while the drag moves: the files are looked at on the drop.
    return mainComponent != nullptr && ! files.isEmpty();
}

void QuorMainWindow::filesDropped (const juce::StringArray& files, int, int)
{
    if (auto* product = dynamic_cast<VeltraStudioAppComponent*> (mainComponent))
        product->openDroppedFiles (files);
}
