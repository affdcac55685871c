/*
 * Sets up and tears down the main component's surroundings, puts images on the canvas and decides
 * when the application may quit. constructFrame installs the hosts, commands and look and feel;
 * initialiseHostSession, run once, loads settings and makes the canvas and the pan tool;
 * destroyFrame undoes this, letting the users of an object go before the object. Pictures reach
 * the canvas through setDocumentImage for a new image and compositeNow for the rendered layer
 * stack. A quit request passes from confirmQuit, through a question about saving where one is
 * needed, to confirmPluginQuit, which has the last word.
 */
#include "app/GenericAppComponent.h"
#include "app/GenericAppComponentArt.h"
#include "widgets/tabs/KvMainTabComponent.h"

#include "foundation/KvImageRgbaBytes.h"
#include "inspector/LayerItem.h"
#include "foundation/KvSupportFolder.h"
#include "layers/Layer.h"
#include "layers/LayerHost.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/view/GenericAppDocument.h"
#include "tools/KvPanTool.h"
#include "widgets/base/KvUpdateComponent.h"
#include "widgets/base/KvWidgetHost.h"
#include "widgets/dialogs/KvAlertComponent.h"
#include "widgets/lookandfeel/KvMainLookAndFeel.h"
#include "widgets/panels/KvActivityContainer.h"

const juce::Colour GenericAppComponent::backgroundColour { 120, 120, 120 };

/** The main component as seen from the layers and the widgets, which sit below it. */
class GenericAppComponent::FrameHosts final : public LayerHost,
                                              public KvWidgetHost
{
public:
    // Holds a plain reference, so the object must not outlive its component; destroyFrame takes it
    // off both current hosts before releasing it.
    explicit FrameHosts (GenericAppComponent& ownerToUse) : owner (ownerToUse) {}

    int maximumLayerCount() override  { return owner.getMaximumLayerCount(); }

    // Runs in every layer constructor, render threads included: a bare container only.
    std::unique_ptr<juce::Component> createControlsContainer() override
    {
        return std::make_unique<juce::Component> (juce::String());
    }

    std::unique_ptr<juce::Component> createTab (int, bool) override
    {
        return std::make_unique<KvMainTabComponent> (0, 1);
    }

    void updateTab (juce::Component& tab) override
    {
        if (auto* page = dynamic_cast<KvMainTabComponent*> (&tab))
            page->updateComponent();
    }

    LayerItem* createLayerItem (Layer& layer, bool) override  { return new LayerItem (&layer); }

    void enterModalComponent (juce::Component* component, bool alertSound) override
    {
        owner.enterModalComponent (component, alertSound);
    }

    void exitModalComponent (juce::Component* component) override  { owner.exitModalComponent (component); }
    bool alertSoundAllowed() const override                        { return owner.alertSoundAllowed(); }
    bool isQuitPending() const override                            { return owner.isQuitPending(); }
    juce::Component* mainComponent() override                      { return &owner; }
    juce::Component* documentView() override                       { return owner.getDocumentView(); }
    void hideActivity() override                                   { owner.hideActivity(); }
    void buttonClicked (juce::Button* button) override             { owner.buttonClicked (button); }
    void createTooltipWindow() override                            { owner.createTooltipWindow(); }
    void deleteTooltipWindow() override                            { owner.deleteTooltipWindow(); }
    juce::PropertySet* userSettings() override                     { return &owner.getSettings(); }
    bool saveUserSettings() override                               { return owner.saveSettings(); }
    void setUseImageLocation (bool useImageLocation) override      { owner.setUseImageLocation (useImageLocation); }
    void documentBackgroundChanged (juce::Colour colour) override  { owner.documentBackgroundChanged (colour); }
    bool hasDocumentImage() const override                         { return owner.workingImage() != nullptr; }
    void skipNextRenderIndicator() override                        { owner.skipNextRenderIndicator(); }
    void resetLayersToDefaults() override                          { owner.resetLayersToDefaults(); }

    void askOkCancel (const juce::String& title, const juce::String& message, juce::Component*,
                      std::function<void (bool)> answer) override
    {
        owner.getDialogs().askOkCancel (title, message, std::move (answer));
    }
    void chooseFileToOpen (const juce::String& title, const juce::File& startFolder, const juce::String& pattern,
                           std::function<void (const juce::File&)> chosen) override
    {
        owner.getDialogs().chooseFileToOpen (title, startFolder, pattern, std::move (chosen));
    }
    bool canRebuildDefaultPresets() const override                 { return owner.canRebuildDefaultPresets(); }
    void rebuildDefaultPresets() override                          { owner.rebuildDefaultPresets(); }

    void setDocumentMouseIntercept (GenericAppDocumentMouseInterceptCallback* callback) override
    {
        if (auto* view = owner.getDocumentView())
            view->setMouseInterceptCallback (callback);
    }

    bool colourAtViewPoint (juce::Point<float> viewPoint, std::uint32_t& colorWord) const override
    {
        // Cleared first, so a false return leaves 0 in colorWord and not the caller's old value.
        colorWord = 0;
        auto* view = owner.getDocumentView();
        auto* image = owner.getDocumentViewImage();

        if (view == nullptr || image == nullptr)
            return false;

        // The view answers 0 outside the image too; whether the point is inside is asked here.
        const auto inImage = view->viewToImage ({ viewPoint.x, viewPoint.y });

        // The range is half open: in an image 100 wide, x = 99.9 is inside and x = 100 is outside.
        // Written as a negated test, it also turns away NaN coordinates, for which these
        // comparisons are false.
        if (! (inImage.x >= 0.0f && inImage.y >= 0.0f && inImage.x < (float) image->getWidth() && inImage.y < (float) image->getHeight()))
            return false;

        colorWord = view->colourAtViewPoint ({ viewPoint.x, viewPoint.y });
        return true;
    }

private:
    GenericAppComponent& owner;
};

//==============================================================================
juce::File GenericAppComponent::userSettingsFile (const juce::String& applicationTitle)
{
    // A title of Demo gives Demo.plist; initialiseHostSession adds _DefaultLayerSettings to the
    // title and so gets a second file beside it.
    return KvSupportFolder::location().getChildFile (applicationTitle + ".plist");
}

void GenericAppComponent::constructFrame()
{
    setName ({});

    frameHosts = std::make_shared<FrameHosts> (*this);
    LayerHost::setCurrent (frameHosts.get());
    KvWidgetHost::setCurrent (frameHosts.get());
    KvToolHost::setCurrent (this);

    commandManager = std::make_unique<juce::ApplicationCommandManager>();
    commandManager->registerAllCommandsForTarget (this);
    // Menus and keys reach this component wherever the keyboard focus is (a call-out, an
    // alert window of its own): otherwise every menu item greys out while focus sits there.
    commandManager->setFirstCommandTarget (this);
    // The key mappings belong to commandManager, so destroyFrame removes this listener before it
    // releases the manager.
    addKeyListener (commandManager->getKeyMappings());
    setApplicationCommandManagerToWatch (commandManager.get());

    mainLookAndFeel = std::make_shared<KvMainLookAndFeel>();
    setLookAndFeel (mainLookAndFeel.get());
    // The desktop default also reaches windows that are not children of this component and so
    // would not inherit its look and feel.
    juce::Desktop::getInstance().setDefaultLookAndFeel (mainLookAndFeel.get());

    addMouseListener (this, true);
}

void GenericAppComponent::destroyFrame()
{
    for (auto id : { (int) appStartedTimer, (int) reloadExchangeImageTimer, (int) documentFocusTimer, (int) effectPanelHiddenTimer,
                     (int) effectPanelShownTimer, (int) preferencesClosedTimer })
        stopTimer (id);

    removeMouseListener (this);

    // Prototypes outlive the component: their controls go before the host that made them.
    LayerRegistry::processWide().deleteMainUIOfPrototypes();

    // Cleared only while it is still ours: another component may have installed its own hosts
    // since, and those must stay in force.
    if (LayerHost::current() == frameHosts.get())
        LayerHost::setCurrent (nullptr);

    if (KvWidgetHost::current() == frameHosts.get())
        KvWidgetHost::setCurrent (nullptr);

    if (KvToolHost::current() == this)
        KvToolHost::setCurrent (nullptr);

    // The overlay may be a child of the canvas, so it goes while the canvas still exists.
    hideActivity();

    if (panTool != nullptr)
        panTool->setToolActive (false);

    currentTool = nullptr;

    if (documentView != nullptr)
    {
        documentView->setCurrentTool (nullptr);
        documentView->setDocumentImage (nullptr);
    }

    // Must run before the two resets: it takes the positioners off the canvas and the pan tool,
    // and compares children with these pointers so as not to delete what the shared pointers own.
    releaseLayout();
    documentView.reset();
    panTool.reset();
    compositedImage = {};

    setApplicationCommandManagerToWatch (nullptr);

    if (commandManager != nullptr)
        removeKeyListener (commandManager->getKeyMappings());

    commandManager.reset();

    // A look and feel must not be destroyed while a component or the desktop still refers to it,
    // so both references go before the reset. The desktop default is left alone if something else
    // has replaced it.
    setLookAndFeel (nullptr);

    auto& desktop = juce::Desktop::getInstance();
    if (&desktop.getDefaultLookAndFeel() == mainLookAndFeel.get())
        desktop.setDefaultLookAndFeel (nullptr);

    mainLookAndFeel.reset();
    frameHosts.reset();
}

//==============================================================================
void GenericAppComponent::initialiseHostSession()
{
    if (hostSessionInitialised)
        return;

    // Set before the work, so a nested call made by one of the steps below returns at once too.
    hostSessionInitialised = true;

    // Read before the current number is stored, otherwise the number of the previous run would be
    // lost.
    lastVersionNumber = settings.getIntValue ("lastVersionNumber", 0);
    useImageLocation = settings.getBoolValue ("useImageLocation", true);
    settings.setInt ("lastVersionNumber", currentVersionNumber);
    saveSettings();

    defaultLayerSettingsFile = userSettingsFile (getApplicationTitle() + "_DefaultLayerSettings");

    if (defaultLayerSettingsFile.existsAsFile())
        if (auto xml = KvPropertySet::parseXmlText (defaultLayerSettingsFile.loadFileAsString()))
            defaultLayerSettings.restoreFromXml (*xml);

    // Written back after the read: this creates the file on a first run, and done earlier it would
    // replace the stored values with the ones in memory.
    saveDefaultLayerSettings();

    // Commands named after the product, now that the product answers.
    commandManager->clearCommands();
    commandManager->registerAllCommandsForTarget (this);

    registerLayerPrototypes();

    documentView = std::make_shared<GenericAppDocument> (true);
    documentView->setComponentID ("documentView");
    // The canvas holds the keys between dialogs; the keys reach this component from it.
    documentView->setWantsKeyboardFocus (true);
    addAndMakeVisible (*documentView);

    panTool = std::make_shared<KvPanTool> ("panTool", GenericAppComponentArt::panTool (0),
                                           GenericAppComponentArt::panTool (1), GenericAppComponentArt::panTool (2));
    panTool->setComponentID ("panTool");
    panTool->setTooltip ("Use this to move the image within the app.");
    panTool->setToolDocument (documentView.get());

    applyStoredDocumentBackground();
    applyStoredSubjectModel();
    loadColorHistory();
    installPresets();
    resized();
}

bool GenericAppComponent::saveDefaultLayerSettings()
{
    // An empty path means initialiseHostSession has not chosen the file yet; nothing is written
    // then and the answer is false.
    return defaultLayerSettingsFile != juce::File() && writeSettingsFile (defaultLayerSettings, defaultLayerSettingsFile);
}

bool GenericAppComponent::writeSettingsFile (const KvPropertySet& set, const juce::File& file)
{
    const auto xml = set.createXml();

    if (xml == nullptr || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // Written beside the file and moved over it, so a crash never leaves half a file.
    juce::TemporaryFile temporary (file);
    // The target is replaced only after the write has succeeded. On failure the old file stays,
    // and the temporary one is deleted when its object goes out of scope.
    return xml->writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
}

KvTool* GenericAppComponent::getDefaultTool() const
{
    return panTool.get();
}

//==============================================================================
void GenericAppComponent::setDocumentImage (KvImageRgbaBytes* image)
{
    // Set before documentBecameReady, so code run from there sees the new image. The last
    // composite was made for the old image and is dropped.
    documentViewImage = image;
    compositedImage = {};

    if (image != nullptr)
        documentBecameReady();
    else
        disableMenuButtons();

    if (documentView == nullptr)
        return;

    documentView->setDocumentImage (image);

    if (image != nullptr)
    {
        documentView->fitToView (false);

        // A tool that is already chosen survives a change of image; the default tool only fills
        // the gap.
        if (currentTool == nullptr)
            setCurrentTool (getDefaultTool());
    }
}

// Off the message thread this only posts itself there and returns, so the caller must not expect
// the canvas to have changed yet. It does nothing without a canvas or while working is unset, and
// it ignores the rectangle.
void GenericAppComponent::compositeNow (const KvPixelRect*)
{
    if (documentView == nullptr || ! working)
        return;

    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The pointer turns null if the component is deleted before the posted call runs; a
        // captured this would dangle.
        juce::Component::SafePointer<GenericAppComponent> self (this);
        juce::MessageManager::callAsync ([self] { if (self != nullptr) self->compositeNow (nullptr); });
        return;
    }

    // The whole stack, composited now; a partial refresh comes with the preview updater.
    if (auto* result = layerManager->render (nullptr, false, true))
    {
        // compositedImage holds the result while the canvas is handed the bare pointer. If render
        // gives null, the previous picture stays up.
        compositedImage = KvRetained<KvImageRgbaBytes>::adopt (result);
        documentView->setDocumentImage (compositedImage.get());
    }
}

//==============================================================================
void GenericAppComponent::showActivity (const juce::String& title, bool spinning, bool show)
{
    // A call with show = false never takes the overlay down; that is left to hideActivity. The
    // first such call prepares an overlay without a parent, which a later call places; with an
    // overlay present it does nothing.
    if (activityOverlay == nullptr)
    {
        activityOverlay = new KvActivityContainer();

        if (! show)
            return;

        if (documentView != nullptr)
            documentView->addAndMakeVisible (activityOverlay);
        else
            addAndMakeVisible (activityOverlay);
    }
    else if (! show)
    {
        return;
    }

    if (activityOverlay->getParentComponent() == nullptr)
    {
        if (documentView != nullptr)
            documentView->addAndMakeVisible (activityOverlay);
        else
            addAndMakeVisible (activityOverlay);
    }

    activityOverlay->setVisible (true);

    if (auto* parent = activityOverlay->getParentComponent())
        activityOverlay->setCentrePosition (parent->getWidth() / 2, parent->getHeight() / 2);

    activityOverlay->setTitle (title);

    if (spinning)
    {
        activityOverlay->setIndicatorStill (false);
        activityOverlay->startIndicator();
    }
    else
    {
        activityOverlay->setIndicatorStill (true);
    }
}

void GenericAppComponent::hideActivity()
{
    if (activityOverlay == nullptr)
        return;

    if (auto* parent = activityOverlay->getParentComponent())
        parent->removeChildComponent (activityOverlay);

    activityOverlay->stopIndicator();
    delete activityOverlay;
    // Null tells showActivity to make a new overlay, which then picks its parent afresh: the
    // canvas if there is one by then.
    activityOverlay = nullptr;
}

//==============================================================================
//==============================================================================
void GenericAppComponent::timerCallback (int timerId)
{
    // Every timer of the hub is one-shot; a handler that wants more restarts its id.
    stopTimer (timerId);
    // The stop comes before the handlers because one of them may restart the same id, and stopping
    // afterwards would cancel that. The count includes timers taken by handleDispatchTimer as well
    // as those in the switch.
    ++timerFires[timerId];

    if (handleDispatchTimer (timerId))
        return;

    switch (timerId)
    {
        case appStartedTimer:
            // The qualified name calls this class's version even where a derived class overrides
            // it.
            GenericAppComponent::appHasStarted();
            resized();
            break;

        case reloadExchangeImageTimer:
            reloadExchangeImage();
            break;

        case documentFocusTimer:
            // A field of a dialog opened since (the wizard at start-up) keeps its focus.
            if (documentView != nullptr && documentView->isShowing())
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();

                if (focused == nullptr || focused == this || focused == getTopLevelComponent())
                    documentView->grabKeyboardFocus();
            }
            break;

        default:
            break;
    }
}

int GenericAppComponent::getTimerFireCount (int timerId) const
{
    const auto found = timerFires.find (timerId);
    return found != timerFires.end() ? found->second : 0;
}

//==============================================================================
void GenericAppComponent::confirmQuit (std::function<void()> quitNow)
{
    // Here no question is asked, but confirmPluginQuit still decides: in a host session quitNow is
    // not called.
    if (! working || isFreshProject (true))
    {
        if (confirmPluginQuit() && quitNow != nullptr)
            quitNow();
        return;
    }

    // The dialog can answer after this method has returned, so the callback waits in the member.
    // Yes and no both lead to quitAfterSaving, which takes it out; cancel drops it.
    pendingQuit = std::move (quitNow);
    juce::Component::SafePointer<GenericAppComponent> self (this);

    getDialogs().askToSaveChanges ([self] (ProjectDialogs::SaveAnswer answer)
    {
        if (self == nullptr)
            return;

        if (answer == ProjectDialogs::SaveAnswer::yes)
        {
            // The save may ask where to write; the quit goes on once it has written.
            self->saveProjectForQuit();
        }
        else if (answer == ProjectDialogs::SaveAnswer::no)
        {
            self->quitAfterSaving();
        }
        else
        {
            // Cancelled: pop-ups close on Escape and outside clicks again.
            self->pendingQuit = nullptr;
            self->quitPending = false;
        }
    });
}

void GenericAppComponent::saveProjectForQuit()
{
    quitAfterSaving();
}

void GenericAppComponent::quitAfterSaving()
{
    // Taken out of the member before it is called, because quitNow may end this component; nothing
    // of it is touched afterwards. The explicit null is needed because a moved-from function has
    // no specified content.
    auto quitNow = std::move (pendingQuit);
    pendingQuit = nullptr;

    if (confirmPluginQuit() && quitNow != nullptr)
        quitNow();
}

bool GenericAppComponent::confirmPluginQuit()
{
    quitPending = true;

    // A host waits for its picture: the user chooses between returning it and quitting.
    if (isHostSession())
    {
        if (findChildWithID ("pluginQuitAlert") == nullptr)
        {
            auto* alert = new KvPluginAlertComponent ("pluginQuitAlert", "Quit or Apply?",
                                                      "Plugin is active, would you like to Quit or Apply?", this);
            alert->setComponentID ("pluginQuitAlert");
        }

        // False tells confirmQuit and quitAfterSaving not to run quitNow: the alert now carries
        // the decision.
        return false;
    }

    KvImageRgbaBytes::deleteCacheFile (comparisonCacheName);
    return true;
}

//==============================================================================
void GenericAppComponent::openProjectFile (const juce::File& file)
{
    readProject (file);
}

void GenericAppComponent::openImageFile (const juce::File&, bool) {}
