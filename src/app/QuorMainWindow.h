#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class GenericAppComponent;
class GenericAppDocument;
class KvMainWindowLookAndFeel;

/**
    The one main window of the application. It holds the main component as its content,
    sizes itself from the displays, carries the menu bar, remembers where it was and
    hands files given by the system to the main component.
*/
class QuorMainWindow final : public juce::DocumentWindow,
                             public juce::FileDragAndDropTarget,
                             private juce::MultiTimer
{
public:
    /** Makes the main component through the application (or, without one, the product's
        own), lays it out and shows the window. */
    QuorMainWindow();
    ~QuorMainWindow() override;

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;
    void focusGained (FocusChangeType cause) override;

    static constexpr int minimumWidth = 1024;
    static constexpr int minimumHeight = 660;
    static constexpr int maximumSize = 15000;
    static constexpr int farthestCoordinate = 1 << 20;

    /** The main component the window holds as its content. */
    GenericAppComponent& getMainComponent() const noexcept   { return *mainComponent; }

    /** The first size of the main component for displays whose usable areas together
        are this wide. */
    static juce::Rectangle<int> initialSize (int displayWidth);

    /** The width of the smallest rectangle enclosing all the usable areas. */
    static int enclosingWidth (const juce::Array<juce::Rectangle<int>>& userAreas);

    /** The document view the window shows, or null. */
    GenericAppDocument* getDocumentView() const noexcept;

    /** Opens one file named by a command line or by the system; double quotes around it
        are taken off. Projects open as projects; other existing files go to the main
        component; folders and anything else are ignored. */
    void openFile (const juce::String& text);

    /** Files handed over together. */
    void openFiles (const juce::StringArray& paths);

    /** Files dropped on the window open as a handed-over file does: the first project or
        picture the application opens that is a real file. A drop of none of those is
        taken too, so that the main component can say what it opens. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Which dropped file opens; empty when none may. */
    juce::String droppedFileToOpen (const juce::StringArray& files) const;

    /** The delay between the last move or resize and writing the window's state. */
    static void setStateSaveDelay (int milliseconds) noexcept;
    static int getStateSaveDelay() noexcept;

    /** True from a move or resize until the state is written. */
    bool isStateSavePending() const noexcept   { return savePending; }

    /** Writes a recorded state now rather than after the delay: at a quit request. */
    void saveStateNow();

    /** Whether the window is maximised, as the window manager says where there is one:
        the framework's own flag only follows the window's requests, not the title bar. */
    bool isMaximised() const;

    /** The bounds the window had when it was last neither maximised nor minimised, which
        un-maximising returns to. */
    juce::Rectangle<int> getNormalBounds() const noexcept   { return normalBounds; }

    /** The state written to the settings: "fs " when maximised, then the normal bounds,
        and the frame the window had at those bounds. The framework's own text takes its
        full-screen flag, which a window manager's maximise or restore never changes. */
    juce::String getStateText() const;

    /** How often the state has been written since the window opened. */
    int getStateWriteCount() const noexcept    { return stateWrites; }

    /** A saved window state: "fs " when full screen, then x, y, width and height, then
        the framework's frame words ("frame" top left bottom right) when a window manager
        framed the window. */
    struct SavedState
    {
        juce::Rectangle<int> bounds;
        bool fullScreen = false;
        std::optional<juce::BorderSize<int>> frame;
    };

    static std::optional<SavedState> parseSavedState (const juce::String& text);

    /** The bounds with their size raised or cut to the window's limits, which hold with the frame. */
    static juce::Rectangle<int> withinLimits (juce::Rectangle<int> bounds, juce::BorderSize<int> frame);

    /** True when the window with its frame covers the whole work area: a window the
        window manager had maximised is saved so. */
    static bool fillsWorkArea (juce::Rectangle<int> bounds, juce::BorderSize<int> frame,
                               juce::Rectangle<int> workArea);

    /** The bounds, made smaller where they must and then moved, so that the window with
        its frame lies inside the work area. */
    static juce::Rectangle<int> fitToWorkArea (juce::Rectangle<int> bounds, juce::BorderSize<int> frame,
                                               juce::Rectangle<int> workArea);

    /** Where a window comes back in a work area: its normal bounds fitted inside it, and
        whether it opens maximised (saved so, or as large as the work area). A window whose
        normal bounds fill the work area has no normal size of its own: it gets the first
        start's size, centred, to un-maximise to. */
    struct Placement
    {
        juce::Rectangle<int> normal;
        bool maximised = false;
    };

    static Placement placeInWorkArea (juce::Rectangle<int> bounds, juce::BorderSize<int> frame, bool savedMaximised,
                                      juce::Rectangle<int> workArea, juce::Rectangle<int> firstSize);

    /** True from a restore until the window manager's frame is known and the window has
        been fitted to its screen with it. */
    bool isWaitingForFrame() const noexcept   { return fitOnceFramed; }

    /** Puts the window where a saved state says, at the size it was saved with as far as
        the work area of its screen allows; a window saved maximised or full screen opens
        so. False, and nothing changes, when the text is not a saved state. */
    bool restoreSavedState (const juce::String& text);

    /** Asks the window manager whether the window is maximised, as the title bar may
        have changed it with no move or resize for the framework to hear: a maximise or
        un-maximise is saved, and a window un-maximised to another size than its own goes
        back to its normal bounds. */
    void checkWindowManagerState();

    /** The in-window menu bar. */
    juce::Component* getMenuBar() const noexcept { return getMenuBarComponent(); }

private:
    GenericAppComponent* mainComponent = nullptr;
    std::unique_ptr<KvMainWindowLookAndFeel> windowLookAndFeel;
    bool savePending = false;
    bool trackingState = false;
    bool fitOnceFramed = false;
    bool maximiseWhenShown = false;
    bool seenMaximised = false;
    int restoresLeft = 0;
    int stateWrites = 0;
    juce::String pendingState;
    juce::Rectangle<int> normalBounds, firstSize;
    std::optional<juce::BorderSize<int>> normalFrame;

    void recordState();
    void fitToScreen();

    /** The placement on the screen that holds most of the bounds. */
    Placement placeOnItsScreen (juce::Rectangle<int> bounds, juce::BorderSize<int> frame, bool savedMaximised) const;
    enum { saveTimer, stateTimer };
    static constexpr int stateCheckMs = 250;
    static constexpr int maximumRestores = 8;

    void timerCallback (int timerID) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorMainWindow)
};
