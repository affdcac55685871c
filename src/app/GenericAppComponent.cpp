/*
 * Keeps the open document's parts in step: the full-size canvas, the working picture scaled from
 * it, the layer stack built on that picture, the undo store and the window title. A project is
 * loaded in two stages: its pictures are decoded and allocated while the old document still
 * stands, then the old pictures are released and the layers rebuilt. A failure in the first stage
 * leaves the open document as it was; one in the second closes it. To put a canvas on show, a
 * working image is made first, then rebuildSourceLayer runs, then undo starts afresh.
 */
#include "app/GenericAppComponent.h"
#include "app/VeltraProjectReader.h"

#include "app/ProjectMessages.h"
#include "foundation/KvImageRgbaBytes.h"
#include "foundation/KvImageScaling.h"
#include "foundation/KvSupportFolder.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "layers/ProjectContainer.h"
#include "layers/StaticImageLayer.h"
#include "layers/view/RenderHiResActivityThread.h"

namespace
{
    // Set by the first component constructed and cleared by that one's destructor; a second
    // component alive at the same time never takes its place.
    GenericAppComponent* mainComponent = nullptr;

    bool hasEntries (const KvPropertySet& set)
    {
        // The framework's accessor is not const, hence the cast; only the count is read.
        return const_cast<KvPropertySet&> (set).getAllProperties().size() > 0;
    }

    juce::String newCanvasAssetKey()
    {
        // A fresh UUID per canvas keeps an undo step that names an earlier canvas from finding a
        // later one under the same key.
        return juce::String (KvUndo::canvasAssetPrefix) + juce::Uuid().toString();
    }
}

GenericAppComponent::GenericAppComponent (std::unique_ptr<ProjectDialogs> projectDialogs, const juce::File& file)
    : layerManager (std::make_unique<LayerManager>()),
      dialogs (projectDialogs != nullptr ? std::move (projectDialogs) : std::make_unique<PlatformProjectDialogs>()),
      pictureDialogs (std::make_unique<PlatformPictureDialogs>()),
      settingsFile (file)
{
    layerManager->setCallback (this);
    loadSettingsFile();

    // Asking the application would bring the session's "Quit or Apply?" back.
    quitAfterHostReturn = [this] { quitApplication(); };

    if (mainComponent == nullptr)
        mainComponent = this;

    constructFrame();
}

GenericAppComponent::~GenericAppComponent()
{
    // A picture still being written owns its pixels; let it finish before the component goes.
    waitForPictureWrites();
    destroyFrame();

    // Layers and prototypes must not call back into a component that is gone.
    LayerRegistry::processWide().forgetPrototypeCallback (this);
    layerManager->removeAllLayers (true, true);

    if (mainComponent == this)
        mainComponent = nullptr;
}

GenericAppComponent* GenericAppComponent::instance() noexcept
{
    return mainComponent;
}

//==============================================================================
juce::Point<int> GenericAppComponent::workingImageSize (juce::Point<int> canvasSize, juce::Point<int> previewSize) noexcept
{
    // 64-bit, because the products below can pass the int range for large canvases.
    const auto w = (juce::int64) canvasSize.x, h = (juce::int64) canvasSize.y;

    // Both w - 1 and h - 1 serve as divisors below, so a side of one pixel or less returns the
    // canvas size unchanged.
    if (w - 1 <= 0 || h - 1 <= 0)
        return canvasSize;

    const auto W = (juce::int64) previewSize.x, H = (juce::int64) previewSize.y;
    // The height that goes with the full preview width, rounded down. A 4000 x 3000 canvas in 2200
    // x 2200 gives 2200 * 2999 / 3999 = 1649, which fits, so the result is 2201 x 1650. Small
    // canvases are enlarged: 101 x 101 becomes 2201 x 2201.
    const auto e = W * (h - 1) / (w - 1);

    if (e <= H)
        return { (int) W + 1, (int) e + 1 };

    // Too tall at full width, so the height leads: 3000 x 4000 gives e = 2933, over 2200, and the
    // result is 1650 x 2201.
    return { (int) (H * (w - 1) / (h - 1)) + 1, (int) H + 1 };
}

KvRetained<KvImageRgbaBytes> GenericAppComponent::makeWorkingImage (const KvImageRgbaBytes& source) const
{
    const auto preview = previewRectangle();
    const auto size = workingImageSize ({ source.getWidth(), source.getHeight() }, { preview.getWidth(), preview.getHeight() });

    auto result = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (size.x, size.y));
    KvImageScaling::copyScaled (*result, source,
                                KvPixelRect::wholeImage (source.getWidth(), source.getHeight()),
                                KvPixelRect::wholeImage (size.x, size.y),
                                smoothPreviewScaling() ? KvImageScaling::boxAverage : KvImageScaling::bilinear);
    return result;
}

void GenericAppComponent::rebuildSourceLayer (bool updatePrototypes)
{
    // Dropped before the layers go, since a tool may be working on one of them.
    setCurrentTool (nullptr);

    for (auto* layer : layerManager->getLayers())
        layer->deleteMainUI();

    layerManager->removeAllLayers (true, true);

    // addLayer takes over the plain pointer, so the layer must not be deleted here. The working
    // image has to be in place before this method is called.
    auto* source = new StaticImageLayer();
    source->setLayerManager (layerManager.get());
    source->setSourceImage (working.get());
    layerManager->addLayer (source);

    if (updatePrototypes)
        LayerRegistry::processWide().setPrototypeCallbacks (this);

    setDocumentImage (working.get());
}

// The document view was handed the working image as a plain pointer, so a caller must next give it
// another through rebuildSourceLayer or clear it with setDocumentImage (nullptr).
void GenericAppComponent::releaseDocumentImages()
{
    comparison = {};
    canvas = {};
    working = {};
}

void GenericAppComponent::writeComparisonCache()
{
    KvSupportFolder::get();

    if (canvas)
        canvas->saveCacheFile (juce::String (comparisonCacheName));
}

void GenericAppComponent::replaceCanvas (KvRetained<KvImageRgbaBytes> newCanvas)
{
    canvas = std::move (newCanvas);
    canvasAssetKey = newCanvasAssetKey();
}

void GenericAppComponent::setUpDocument (bool resetLayers)
{
    stopPresetPreviewRendering();

    if (! canvas)
        return;

    juce::ignoreUnused (resetLayers);

    working = makeWorkingImage (*canvas);
    rebuildSourceLayer (true);
    addDefaultLayer();

    // Cleared only after the default layer is in, so the first snapshot already holds it and undo
    // cannot go back past it.
    undoStore.clear();
    cacheUndo();

    firstDocumentSet = true;
}

//==============================================================================
void GenericAppComponent::saveDocumentSettings (KvPropertySet& set)
{
    if (canvas)
        canvas->save (set, "ORIG_IMAGE");

    // Adds the colour history, inherited from ColorHistoryAddon, to the same set.
    saveToPropertySet (set);

    set.setDouble ("doc_WidthDPI", pixelsPerInchX);
    set.setDouble ("doc_HeightDPI", pixelsPerInchY);
}

KvRetained<KvImageRgbaBytes> GenericAppComponent::decodeCanvasImage (const KvPropertySet& payload)
{
    return VeltraProjectReader::decodeStoredCanvas (payload);
}

void GenericAppComponent::takeDocumentSettings (const KvPropertySet& set, KvRetained<KvImageRgbaBytes> newCanvas)
{
    replaceCanvas (std::move (newCanvas));
    // Brings in the project's colour history, which also notifies its listener and rewrites the
    // user's history file; a set without one leaves the list alone.
    loadFromPropertySet (set);

    auto readDensity = [&set] (const char* key)
    {
        const auto value = set.getValue (key, "72").getFloatValue();
        // A text can parse to infinity or to not-a-number; both fall back to 72, like a missing
        // key.
        return std::isfinite (value) ? value : 72.0f;
    };

    setPixelsPerInch (readDensity ("doc_WidthDPI"), readDensity ("doc_HeightDPI"));
}

void GenericAppComponent::loadDocumentSettings (const KvPropertySet& set)
{
    takeDocumentSettings (set, decodeCanvasImage (set));
}

bool GenericAppComponent::writeProjectFile (const juce::File& file)
{
    ProjectFileContents contents;
    // The file is not touched when preparing the contents fails.
    return prepareProjectFile (contents) && ProjectContainer::write (file, contents.payload, contents.thumbnailJpeg);
}

bool GenericAppComponent::prepareProjectFile (ProjectFileContents& contents)
{
    layerManager->saveDocument (contents.payload, LayerIoOptions());
    saveDocumentSettings (contents.payload);

    // The render may be null, in which case the thumbnail stays empty and the project is still
    // written. Otherwise adopt takes over the reference, so the picture is freed at the end of the
    // block.
    if (auto* render = layerManager->render (nullptr, false, true))
    {
        const auto rendered = KvRetained<KvImageRgbaBytes>::adopt (render);
        contents.thumbnailJpeg = ProjectContainer::encodeThumbnail (*ProjectContainer::makeThumbnailPicture (*rendered));
    }

    return true;
}

bool GenericAppComponent::readProject (const juce::File& file)
{
    stopPresetPreviewRendering();

    try
    {
        KvPropertySet payload;

        if (ProjectContainer::readPayload (file, payload) == ProjectContainer::ReadResult::notAContainer)
            return false;

        auto newCanvas = decodeCanvasImage (payload);

        // A payload without a usable canvas is refused here, without a warning, while the open
        // document is still whole.
        if (! newCanvas)
            return false;

        return loadProjectPayload (file, payload, std::move (newCanvas));
    }
    catch (const std::exception&)
    {
        warn (ProjectMessages::openTitle, ProjectMessages::tooLarge);
        return false;
    }
}

// newCanvas must not be null. The working image is made outside the try block on purpose: its
// exception reaches readProject, which only warns, whereas the handler here closes the document.
bool GenericAppComponent::loadProjectPayload (const juce::File& file, const KvPropertySet& payload,
                                              KvRetained<KvImageRgbaBytes> newCanvas)
{
    // The working image is the last large allocation: made before anything is released,
    // so running out of memory here leaves the open document as it was.
    auto newWorking = makeWorkingImage (*newCanvas);

    try
    {
        settings.setValue ("ImagePath", file.getFullPathName());
        saveSettings();

        setCurrentTool (nullptr);
        releaseDocumentImages();
        takeDocumentSettings (payload, std::move (newCanvas));

        setTitleDocumentName (file.getFileName());
        representedFile = file;

        // Needs the new canvas, so it comes after takeDocumentSettings.
        writeComparisonCache();
        working = std::move (newWorking);
        rebuildSourceLayer (true);
        undoStore.clear();
        firstDocumentSet = true;

        if (hasEntries (payload))
        {
            // The stored layers are loaded over the new source layer, and the snapshot follows, so
            // the first undo state is the project as opened.
            layerManager->loadDocument (payload, this, LayerIoOptions(), false);
            cacheUndo();
            renderRequested (false, nullptr);
        }

        return true;
    }
    catch (const std::exception&)
    {
        // Half a project is worse than none: the user would save it over the whole one.
        closeProject();
        warn (ProjectMessages::openTitle, ProjectMessages::tooLarge);
        return false;
    }
}

void GenericAppComponent::closeProject()
{
    stopPresetPreviewRendering();
    setCurrentTool (nullptr);
    releaseDocumentImages();
    layerManager->selectLayer (nullptr, true);
    layerManager->removeAllLayers (true, true);
    undoStore.clear();
    setDocumentImage (nullptr);
    // Goes before the name is cleared: while a name is set, this call rewrites the title with it,
    // and the last line then replaces that with the bare application title.
    setFreshProject (true);

    titleDocumentName.clear();
    setWindowTitle (getApplicationTitle());
}

//==============================================================================
bool GenericAppComponent::storeUndoImageAsset (const juce::String& assetId, const KvImageRgbaBytes& image)
{
    return undoStore.storeAsset (assetId, image);
}

const KvImageRgbaBytes* GenericAppComponent::undoImageAsset (const juce::String& assetId)
{
    return undoStore.findAsset (assetId);
}

void GenericAppComponent::renderRequested (bool, const KvPixelRect* dirtyRect)
{
    if (working)
    {
        // Counted before compositing; requests that arrive without a working image are dropped
        // uncounted.
        ++pendingRenderRequests;
        compositeNow (dirtyRect);
    }
}

float GenericAppComponent::renderScale()
{
    return VeltraFullResolutionRender::renderScale (layerManager.get(), (bool) canvas);
}

//==============================================================================
void GenericAppComponent::loadSettingsFile()
{
    // An empty path means settings kept in memory only; saveSettings then reports success without
    // writing. Text that does not parse leaves the settings as they are.
    if (settingsFile == juce::File() || ! settingsFile.existsAsFile())
        return;

    if (auto xml = KvPropertySet::parseXmlText (settingsFile.loadFileAsString()))
        settings.restoreFromXml (*xml);
}

bool GenericAppComponent::saveSettings()
{
    if (settingsFile == juce::File())
        return true;

    return writeSettingsFile (settings, settingsFile);
}

bool GenericAppComponent::isFreshProject (bool defaultValue) const
{
    return settings.getBoolValue ("freshProject", defaultValue);
}

void GenericAppComponent::setFreshProject (bool fresh)
{
    // Stored before the title is rebuilt, because setTitleDocumentName reads the flag back. This
    // changes the settings in memory; saveSettings writes them out.
    settings.setBool ("freshProject", fresh);

    if (titleDocumentName.isNotEmpty())
        setTitleDocumentName (titleDocumentName);
}

void GenericAppComponent::setTitleDocumentName (const juce::String& name)
{
    titleDocumentName = name;
    // With no stored flag the project counts as fresh. "Generic App" and "a.vqy" give "Generic App
    // - a.vqy", and " *" is added once a change is marked.
    setWindowTitle (getApplicationTitle() + " - " + name + (isFreshProject (true) ? "" : " *"));
}

void GenericAppComponent::setWindowTitle (const juce::String& title)
{
    // Kept even while the component sits in no document window; the cast below then yields null
    // and only the stored title changes.
    windowTitle = title;

    if (auto* window = dynamic_cast<juce::DocumentWindow*> (getTopLevelComponent()); window != nullptr)
        window->setName (title);
}

void GenericAppComponent::setDialogs (std::unique_ptr<ProjectDialogs> newDialogs)
{
    // Null is ignored, so dialogs always points to something, which warn and getDialogs rely on
    // when they dereference it unchecked.
    if (newDialogs != nullptr)
        dialogs = std::move (newDialogs);
}

void GenericAppComponent::warn (const char* title, const char* message)
{
    dialogs->showWarning (title, message);
}
