/*
 * Adds this application's own parts to the general layer window: its design effect, the laser
 * button, an effect panel where the base made none, the rows of the save menu and the creation and
 * saving of projects. The layout is completed once and the own panel is placed again on each
 * resize. Menu rows are added with ids that the menu handler later maps to pluggable commands,
 * which may be empty. Saving to a path has two stages, first gathering the contents under the
 * message-thread lock and then writing them without it.
 */
#include "app/VeltraStudioAppComponent.h"
#include "app/VeltraSaveRowIcons.h"

#include "app/VeltraStudioApp.h"
#include "design/layer/VeltraEffect.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/VeltraCanvasRule.h"
#include "presets/bar/PresetManager.h"
#include "tools/KvToolTabController.h"
#include "widgets/base/KvLabel.h"
#include "widgets/base/KvRelativeBounds.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/share/KvProShareController.h"
#include "widgets/tabs/KvMainTabController.h"
#include "widgets/tabs/KvTabSegmentController.h"

namespace
{
    constexpr int effectPanelWidth = 256;
}

void VeltraStudioAppComponent::registerLayerPrototypes()
{
    VeltraStudioApp::registerLayerClasses();

    // One filled category is enough to stop, so a repeated call does not add the effect a second
    // time.
    for (auto& category : getCategories())
        if (! category.effects.empty())
            return;

    for (auto* prototype : LayerRegistry::processWide().getPrototypes())
    {
        // The first prototype of the design kind is added and the search ends there; other kinds
        // are passed over.
        if (auto* effect = dynamic_cast<VeltraEffect*> (prototype); effect != nullptr && effect->getKind() == VeltraEffect::kindDesign)
        {
            addEffectToCategory (effect);
            break;
        }
    }
}

// addDefaultLayer() falls back to this single Background layer when no start-up layers of the user
// were applied.
void VeltraStudioAppComponent::applyDefaultLayer()
{
    VeltraEffect background (VeltraEffect::kindBackground);
    applyEffect (&background, 0);
}

//==============================================================================
void VeltraStudioAppComponent::setTopBarTooltips()
{
    GenericAppComponentLayers::setTopBarTooltips();
    setTooltipOf ("getPhotoButton", "Create or open a Veltra project");
    setTooltipOf ("savePhotoButton", "Save your image or project, or export the project for cutting");
}

void VeltraStudioAppComponent::completeMainLayout()
{
    // Dimmed until a project is open (updateSimplifySceneButton).
    laserButton = std::make_unique<KvThreeImageButton> ("veltraLaser", "Laser", false);
    laserButton->setComponentID ("veltraLaser");
    laserButton->setTooltip ("Prepare sheets for laser cutting and engraving");
    laserButton->setEnabled (false);
    // The button holds a SafePointer, so a click handled after the window is gone does nothing.
    laserButton->onClick = [safe = juce::Component::SafePointer<VeltraStudioAppComponent> (this)]
    {
        if (safe != nullptr)
            safe->showLaserDialog();
    };
    addAndMakeVisible (*laserButton);

    // The button starts 6 pixels right of the save button and is 64 wide and 25 high. The
    // expression refers to that button by its id, so it is set only when such a child exists.
    if (findChildWithID ("savePhotoButton") != nullptr)
        kvSetRelativeBounds (*laserButton, "savePhotoButton.right + 6, 4, left + 64, top + 25");

    if (auto* bar = getPresetManager())
        bar->bringExpandTabToFront();

    // Last, so the start-up wizard stands over everything made above.
    GenericAppComponentLayers::completeMainLayout();

    // Asked only after the base has finished its layout, since the base may have supplied the
    // effect tabs itself.
    if (getEffectControls().tabs == nullptr)
        makeOwnEffectPanel();
}

// Builds label, tab row, tabs and tool strip, then registers them as the effect controls. From
// then on getEffectControls() hands out raw pointers to objects owned by this component.
void VeltraStudioAppComponent::makeOwnEffectPanel()
{
    ownAdjustLabel = std::make_unique<KvLabel> ("adjustLabel", juce::String());
    ownAdjustLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    ownAdjustLabel->setFont (juce::Font (15.0f, juce::Font::bold));
    addAndMakeVisible (*ownAdjustLabel);

    ownTabRow = std::make_unique<KvTabSegmentController>();
    addAndMakeVisible (*ownTabRow);

    ownTabs = std::make_unique<KvMainTabController>();
    ownTabs->setComponentID ("effectControlComponent");
    // The row and the tabs point at each other, so both must exist before either link is set.
    ownTabs->tabSegmentController = ownTabRow.get();
    ownTabRow->mainTabController = ownTabs.get();
    addAndMakeVisible (*ownTabs);

    ownStrip = std::make_unique<KvToolTabController> (layerManager.get());
    ownStrip->setComponentID ("subToolBarComp");
    addAndMakeVisible (*ownStrip);

    setEffectControls ({ ownTabs.get(), ownStrip.get(), ownAdjustLabel.get() });
    layoutOwnEffectPanel();
}

void VeltraStudioAppComponent::layoutOwnEffectPanel()
{
    // resized() can arrive before the panel is made, or when the base supplied its own. Checking
    // one member is enough, as makeOwnEffectPanel() creates all four before it calls this.
    if (ownTabs == nullptr)
        return;

    // In a window of 1280 x 800 the panel starts at 1280 - 256 - 8 = 1016, and the strip runs from
    // 30 to 1010, ending 6 pixels short of it. The jmax calls keep sizes from going negative in a
    // very small window.
    const int x = getWidth() - effectPanelWidth - 8;
    ownAdjustLabel->setBounds (x, 34, effectPanelWidth, 24);
    ownTabRow->setBounds (x, 60, effectPanelWidth, 40);
    ownTabs->setBounds (x, 102, effectPanelWidth, juce::jmax (0, getHeight() - 110));
    ownStrip->setBounds (30, juce::jmax (0, getHeight() - 110), juce::jmax (0, getWidth() - 300), 40);
}

void VeltraStudioAppComponent::resized()
{
    GenericAppComponentLayers::resized();
    layoutOwnEffectPanel();
}

//==============================================================================
void VeltraStudioAppComponent::newProjectWithSize (const NewProjectRequest& request)
{
    const auto w = (juce::int64) request.widthPixels, h = (juce::int64) request.heightPixels;

    // Sides from 64 to 6000 pixels are accepted, with at most 24,000,000 pixels in all: 6000 x
    // 4000 just passes, 6000 x 4001 does not. A request outside these limits, or with another
    // background mode, is dropped without a message.
    if (request.backgroundMode != NewProjectRequest::plainColourBackground || w < 64 || h < 64 || w > 6000 || h > 6000 || w * h > 24000000)
        return;

    // The page is the pixels at 300 per inch; the canvas then follows the project's one
    // canvas rule, so that page and picture agree as in every other project.
    const auto settings = readProjectSettings (KvPropertySet(), request.widthPixels, request.heightPixels);
    const auto pixels = VeltraCanvasRule::pixelSize (settings.widthMM, settings.heightMM);

    if (! pixels)
        return;

    // Only the pixel size is replaced, in a copy of the request. The settings keep the page size
    // worked out from the pixels first asked for.
    auto sized = request;
    sized.widthPixels = pixels->x;
    sized.heightPixels = pixels->y;
    createBlankProject (sized, settings);
}

//==============================================================================
void VeltraStudioAppComponent::addSaveMenuItems()
{
    auto* list = getShareController();

    if (list == nullptr)
        return;

    // Each row shows dimmed, its picture too, until its command has plugged in.
    using Icon = VeltraSaveRowIcons::Kind;
    struct Row { int id; const char* text; Icon icon; };
    for (const auto& row : { Row { exportProjectItem, "Export Project", Icon::exportProject },
                             Row { saveDigitalBoxItem, "Save As Digital Box", Icon::digitalBox },
                             Row { savePapercutLightboxItem, "Save As Papercut Lightbox", Icon::papercutLightbox } })
    {
        const auto id = row.id;
        list->addItem (row.text, VeltraSaveRowIcons::draw (row.icon), id);
        // The two box rows share one command and are enabled together; the export row depends on
        // its own. The state is decided when the rows are added.
        list->setItemEnabled (id, id == exportProjectItem ? exportProject != nullptr : saveAsBoxInteractive != nullptr);
    }
}

void VeltraStudioAppComponent::menuItemChosen (int itemId)
{
    // The range test needs the three ids to be consecutive, with export first and papercut last.
    // An id inside it is used up here even when its command is not plugged in; all others go to
    // the base class.
    if (itemId >= exportProjectItem && itemId <= savePapercutLightboxItem)
    {
        closeShareCallOut();

        if (itemId == exportProjectItem && exportProject != nullptr)
            exportProject();
        else if (itemId != exportProjectItem && saveAsBoxInteractive != nullptr)
            saveAsBoxInteractive (itemId == saveDigitalBoxItem ? digitalBoxPicture : papercutLightboxPicture);

        return;
    }

    GenericAppComponentLayers::menuItemChosen (itemId);
}

void VeltraStudioAppComponent::saveProjectAs (bool resume)
{
    saveProject (resume);
}

bool VeltraStudioAppComponent::saveProjectToPath (const juce::String& path)
{
    // juce::File expects an absolute path, so a relative one is refused before a File is made from
    // it.
    if (! juce::File::isAbsolutePath (path))
        return false;

    // The layers and pictures are read under the message-thread lock, since painting reads
    // and frees them too; only the writing then runs beside the window.
    ProjectFileContents contents;
    {
        // Given the current thread, JUCE's lock stops waiting when that thread is told to exit. It
        // can therefore come back without the lock, and the contents must not be read then.
        const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

        if (! lock.lockWasGained() || ! prepareProjectFile (contents))
            return false;
    }

    // The lock ended with the block above, so the writing may use only what was put into contents,
    // not the live layers.
    return writePreparedProjectFile (juce::File (path), contents);
}
