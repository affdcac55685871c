/*
 * Builds the ground on which project tests run: a component on a scratch folder whose dialogs
 * answer from queues, plus helpers that fill it with projects and layers. SetUp makes the folder
 * and calls makeComponent; a test then calls newProject before the layer helpers, since they work
 * on the canvas and its layer stack. The app member owns the component, which takes over the
 * dialogs; the dialogs member only points to them and is renewed with each makeComponent.
 */
#include "app/ProjectTestSupport.h"

#include "app/VeltraStudioApp.h"
#include "design/layer/DesignLayerTestSupport.h"
#include "design/VeltraDesignItemGeometry.h"
#include "foundation/KvImageRgbaBytes.h"
#include "geometry/VeltraDesignSheet.h"
#include "layers/LayerManager.h"
#include "layers/ProjectContainer.h"
#include "layers/VeltraCanvasRule.h"
#include "support/VeltraTestSupport.h"
#include "widgets/base/KvColorComponent.h"

void ProjectTest::SetUp()
{
    // A static initialised by a lambda runs once per process, so the layer classes are not
    // registered again for each test.
    static const bool registered = [] { VeltraStudioApp::registerLayerClasses(); return true; }();
    juce::ignoreUnused (registered);

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = VeltraTest::freshFolder (juce::String (info->test_suite_name()) + "-" + info->name());
    makeComponent();
}

void ProjectTest::TearDown()
{
    app.reset();
}

void ProjectTest::makeComponent()
{
    // The old component goes first, so that two never share the settings file; dialogs is stale
    // from here until it is set again below.
    app.reset();
    auto recording = std::make_unique<RecordingDialogs>();
    // Taken before the move, which leaves recording empty.
    dialogs = recording.get();
    app = std::make_unique<VeltraStudioAppComponent> (std::move (recording), folder.getChildFile ("Settings.xml"));
}

void makeBlankProject (VeltraStudioAppComponent& component, const VeltraDocument& document, juce::Colour fill)
{
    const auto pixels = VeltraCanvasRule::pixelSize (document.widthMM, document.heightMM);
    ASSERT_TRUE (pixels.has_value());

    NewProjectRequest request;
    request.widthPixels = pixels->x;
    request.heightPixels = pixels->y;
    request.backgroundColour = KvColorComponent::wordFromColour (fill);
    component.createBlankProject (request, document);
    ASSERT_NE (component.canvasImage(), nullptr);
}

void ProjectTest::newProject (double widthMM, double heightMM)
{
    VeltraDocument document;
    document.widthMM = widthMM;
    document.heightMM = heightMM;
    makeBlankProject (*app, document);
    // An ASSERT in makeBlankProject leaves only that helper, so the canvas is checked again before
    // it is dereferenced.
    ASSERT_NE (app->canvasImage(), nullptr);

    // A source picture with something in it, so that a lost or shifted pixel shows.
    auto& canvas = *app->canvasImage();

    // Pixel (1, 2) becomes 0x0d0201ff: low byte full, then x, y and 7x + 3y = 13. Each byte keeps
    // the low eight bits, so the pattern repeats every 256 pixels in both directions.
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
            canvas.setPixel (x, y, 0xffu | (std::uint32_t) (x & 0xff) << 8 | (std::uint32_t) (y & 0xff) << 16
                                    | (std::uint32_t) ((x * 7 + y * 3) & 0xff) << 24);
}

VeltraEffect& ProjectTest::addDesignLayer (int itemCount)
{
    return addDesignLayer (DesignLayerTest::makeDesign (itemCount));
}

VeltraEffect& ProjectTest::addDesignLayer (const VeltraDesign& designToUse)
{
    auto* layer = new VeltraEffect (VeltraEffect::kindDesign);
    layer->setLayerManager (&app->getLayerManager());
    layer->setLayerCallback (app.get());
    app->getLayerManager().insertLayer (layer);
    layer->releaseRenderResults (app->workingImage(), false);

    auto design = designToUse;
    const auto result = VeltraSheetGeometry::buildDesignSheet (design, {}, true);
    layer->applyDesign (design, result, true);
    return *layer;
}

VeltraEffect& ProjectTest::addTextLayer (const juce::String& text)
{
    auto* layer = new VeltraEffect (VeltraEffect::kindText);
    layer->setLayerManager (&app->getLayerManager());
    layer->setLayerCallback (app.get());
    app->getLayerManager().insertLayer (layer);
    layer->releaseRenderResults (app->workingImage(), false);
    layer->setArtworkText (text);
    layer->rebuildTextOutline();
    return *layer;
}

VeltraEffect& ProjectTest::cutBackgroundToCircle()
{
    auto* background = app->backgroundLayer();
    EXPECT_NE (background, nullptr);

    const auto size = app->canvasSizeMM();
    auto circle = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, size.x, size.y);
    VeltraDesignItemGeometry::setShape (circle, 3);
    // With the item made at canvas size, a scale of 0.5 gives half of it; the corners are
    // recomputed only after both values are set.
    circle.placement.center = KvPoint::at (0.5f, 0.5f);
    circle.placement.scale = KvPoint::at (0.5f, 0.5f);
    circle.placement.recomputeCorners();
    background->getCutoutItems() = { circle };
    background->markOutlineStale();
    return *background;
}

KvPropertySet ProjectTest::payloadOf (const juce::File& file)
{
    KvPropertySet payload;
    // EXPECT rather than ASSERT, which needs a void function; after a failed read the payload is
    // still returned.
    EXPECT_EQ (ProjectContainer::readPayload (file, payload), ProjectContainer::ReadResult::complete);
    return payload;
}

juce::StringPairArray ProjectTest::comparableEntries (const KvPropertySet& payload)
{
    return const_cast<KvPropertySet&> (payload).getAllProperties();
}

void ProjectTest::writeContainer (const juce::File& file, const KvPropertySet& payload)
{
    KvImageRgbaBytes small (8, 8);
    ASSERT_TRUE (ProjectContainer::write (file, payload, ProjectContainer::encodeThumbnail (*ProjectContainer::makeThumbnailPicture (small))));
}

std::vector<VeltraEffect*> ProjectTest::designLayers() const
{
    std::vector<VeltraEffect*> found;
    const auto layers = app->getLayerManager().getLayers();

    // Starts above the source layer at index 0, so an empty stack or the source alone gives an
    // empty list. The cast goes by class, not by kind: text layers are found too.
    for (size_t i = 1; i < layers.size(); ++i)
        if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]))
            found.push_back (effect);

    return found;
}

juce::String ProjectTest::warningTexts() const
{
    juce::StringArray texts;

    for (const auto& w : dialogs->warnings)
        texts.add (w.title + ": " + w.message);

    return texts.joinIntoString (" | ");
}
