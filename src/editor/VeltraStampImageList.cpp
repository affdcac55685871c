/*
 * Shows the shapes of one category as thumbnail buttons, with the pictures made on a low-priority
 * worker thread. A 25 ms timer tick collects a finished result, stores it in a map by asset name,
 * puts it on its button, then queues a job for the next visible button that has no picture. The
 * worker fetches the shape's bytes, tries the disk cache, and otherwise draws and stores the
 * thumbnail. The two sides meet in pendingJob, finished and jobInFlight, which are guarded by the
 * lock; the map, the requested flags and the buttons are used outside it, by the list's own
 * methods and not by the worker.
 */
#include "editor/VeltraStampImageList.h"

#include "design/layer/VeltraShapeImport.h"
#include "design/layer/VeltraStampCategories.h"
#include "foundation/KvImageDecoders.h"
#include "foundation/KvImageFileLoading.h"
#include "foundation/KvResourcePack.h"
#include "foundation/KvTextDecoding.h"
#include "widgets/scroller/KvScroller.h"

#include <juce_cryptography/juce_cryptography.h>

#include <new>

namespace
{
    constexpr juce::uint32 black = 0xff000000, white = 0xffffffff, engraveGrey = 0xff808080;
    constexpr int writeBufferSize = 16384;

    juce::Image blankThumbnail()
    {
        juce::Image image (juce::Image::RGB, VeltraStampImageList::thumbnailSize, VeltraStampImageList::thumbnailSize, true);
        image.clear (image.getBounds(), juce::Colour (black));
        return image;
    }

    /** Anyone may write the cache folder: the file is a thumbnail only when its header says
        200 x 200 and the fuzzed PNG decoder reads it whole. */
    juce::Image readCachedThumbnail (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (readRegularFileBytes (file, 4 * 1024 * 1024, bytes) != KvFileBytes::read)
            return {};

        // The size in the header is compared before decoding, so a PNG of another size is turned
        // down without unpacking its pixels. The decoded size is compared again below, since
        // header and decoder are separate readers.
        int width = 0, height = 0;

        if (KvImageDecoders::sniff (bytes.getData(), bytes.getSize()) != KvImageDecoders::Format::png
            || ! readImageHeaderSize (bytes, width, height)
            || width != VeltraStampImageList::thumbnailSize || height != VeltraStampImageList::thumbnailSize)
            return {};

        KvImageDecoders::Decoded decoded;

        if (! KvImageDecoders::decodePng (bytes.getData(), bytes.getSize(), decoded) || ! decoded.image
            || decoded.image->getWidth() != width || decoded.image->getHeight() != height)
            return {};

        // Drawn thumbnails are RGB too, so callers get the same pixel format from either source.
        return decoded.image->toImage().convertedToFormat (juce::Image::RGB);
    }

    juce::Image drawSvgThumbnail (const juce::MemoryBlock& bytes)
    {
        if (! isValidUtf8 (bytes.getData(), bytes.getSize()))
            return {};

        juce::Path outline, engrave;
        juce::String error;

        if (! VeltraShapeImport::stampSvgToOutline (stringFromUntrustedUtf8 (bytes.getData(), bytes.getSize()),
                                                    outline, engrave, error, {}))
            return {};

        // An outline with no width or no height, such as a single straight line, has no area to
        // scale; it counts as undrawable.
        const auto bounds = outline.getBounds();

        if (bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f)
            return {};

        auto image = blankThumbnail();
        juce::Graphics g (image);
        // The 8 pixel margin leaves 200 - 2 * 8 = 184 pixels. An outline of 100 x 50 is scaled by
        // 1.84 to 184 x 92 and starts at y = 8 + (184 - 92) / 2 = 54. The engraving must use this
        // same transform, not one fitted to its own bounds, or it would shift against the outline.
        const auto fit = outline.getTransformToScaleToFit (8.0f, 8.0f, 184.0f, 184.0f, true, juce::Justification::centred);
        g.setColour (juce::Colour (white));
        g.fillPath (outline, fit);

        if (! engrave.isEmpty())
        {
            g.setColour (juce::Colour (engraveGrey));
            g.fillPath (engrave, fit);
        }

        return image;
    }

    juce::Image drawPictureThumbnail (const juce::MemoryBlock& bytes)
    {
        const auto decoded = decodeImageBytesRgba (bytes);

        if (! decoded || decoded->getWidth() <= 0 || decoded->getHeight() <= 0)
            return {};

        const auto picture = decoded->toImage();

        if (picture.isNull())
            return {};

        auto image = blankThumbnail();
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Proportions are kept and small pictures are enlarged as well: 400 x 100 becomes 200 x 50
        // at y = 75, with black above and below.
        g.drawImageWithin (picture, 0, 0, VeltraStampImageList::thumbnailSize, VeltraStampImageList::thumbnailSize,
                           juce::RectanglePlacement::centred);
        return image;
    }

    /** Through a temporary file, so a reader never meets half a thumbnail. A failure only
        costs a render at the next start. */
    void writeCachedThumbnail (const juce::File& folder, const juce::File& target, const juce::Image& thumbnail)
    {
        if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
            return;

        juce::TemporaryFile temporary (target);
        bool written = false;

        {
            // The inner scope closes the stream before the temporary file replaces the target.
            juce::FileOutputStream out (temporary.getFile(), writeBufferSize);

            if (out.openedOk())
            {
                written = juce::PNGImageFormat().writeImageToStream (thumbnail, out);
                // Buffered bytes may fail to reach the disk as late as the flush, so the status is
                // read after it. If anything failed, the target is left as it was.
                out.flush();
                written = written && out.getStatus().wasOk();
            }
        }

        if (written)
            temporary.overwriteTargetFileWithTemporary();
    }
}

//==============================================================================
juce::String stampAssetName (int categoryIndex, const juce::String& itemName)
{
    // An item "Star" gives "Star" in Essentials and "Group/Star" in a group named "Group". These
    // names are the keys of the thumbnail map.
    const auto group = stampCategoryAt (categoryIndex).folder;
    return group == "Essentials" ? itemName : group + "/" + itemName;
}

juce::File stampThumbnailCacheFolder()
{
    // An unset, empty or relative value fails the absolute path test and falls back to .cache in
    // the home folder.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto base = juce::File::isAbsolutePath (configured)
                          ? juce::File (configured)
                          : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return base.getChildFile ("Quor Veltra Studio").getChildFile ("ThumbnailCache").getChildFile ("Shapes-v2");
}

juce::File stampThumbnailCacheFile (const juce::File& cacheFolder, const juce::String& groupName,
                                    const juce::String& itemName, const juce::MemoryBlock& bytes)
{
    // The group is part of the key even for Essentials, unlike in stampAssetName. Hashing also
    // turns the slash and any other awkward character into plain hex, so the name is always 32 + 1
    // + 32 + 4 = 69 characters long.
    const auto key = groupName + "/" + itemName;
    const juce::MD5 nameDigest (key.toRawUTF8(), key.getNumBytesAsUTF8());
    const juce::MD5 bytesDigest (bytes);
    return cacheFolder.getChildFile (nameDigest.toHexString() + "-" + bytesDigest.toHexString() + ".png");
}

juce::Image renderStampThumbnail (int categoryIndex, const juce::String& itemName, const juce::File& cacheFolder,
                                  StampThumbnailSource* source)
{
    juce::MemoryBlock bytes;
    // If this yields no bytes, the block stays empty and renderShapeThumbnail returns a null
    // image.
    resourcePackItemMemory (stampCategoryAt (categoryIndex).folder, itemName, bytes);
    return renderShapeThumbnail (categoryIndex, itemName, bytes, cacheFolder, source);
}

juce::Image renderShapeThumbnail (int categoryIndex, const juce::String& itemName, const juce::MemoryBlock& bytes,
                                  const juce::File& cacheFolder, StampThumbnailSource* source)
{
    // Set first, so that each early return below reports none.
    if (source != nullptr)
        *source = StampThumbnailSource::none;

    if (bytes.isEmpty())
        return {};

    const auto file = stampThumbnailCacheFile (cacheFolder, stampCategoryAt (categoryIndex).folder, itemName, bytes);

    if (auto cached = readCachedThumbnail (file); cached.isValid())
    {
        if (source != nullptr)
            *source = StampThumbnailSource::cache;

        return cached;
    }

    auto thumbnail = VeltraShapeImport::isSvgData (bytes) ? drawSvgThumbnail (bytes) : drawPictureThumbnail (bytes);

    // Failures are not written to the cache, so such a shape is tried afresh whenever it is asked
    // for again.
    if (thumbnail.isNull())
        return {};

    writeCachedThumbnail (cacheFolder, file, thumbnail);

    if (source != nullptr)
        *source = StampThumbnailSource::rendered;

    return thumbnail;
}

//==============================================================================
VeltraStampImageList::VeltraStampImageList (const juce::File& folder)
    : GenericImageList (false, false, "0, 0, left + parent.width, top + parent.height", false),
      juce::Thread ("Stamp thumbnails"),
      cacheFolder (folder)
{
    // Started in the body, when the lock and the other members that run() uses already exist.
    startThread (juce::Thread::Priority::low);
    startTimer (tickTimer, tickMs);
}

VeltraStampImageList::~VeltraStampImageList()
{
    // The timer goes first so that no tick hands out another job. The worker uses this object's
    // members, so it must have ended before they are destroyed; notify() cuts its wait short, and
    // -1 waits without limit for a render in progress instead of killing the thread.
    stopTimer (tickTimer);
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    clearContent();
}

void VeltraStampImageList::setCategory (int categoryIndex)
{
    // A job carries the generation it was made in. If one from generation 1 ends when the list is
    // at 2, its picture goes into the map but not onto a button, where its index now means another
    // shape.
    ++generation;
    category = categoryIndex;
    setSource (stampCategoryAt (categoryIndex).folder);
    // Sized after setSource, from the item count then in force. With all flags cleared, tick()
    // looks at every visible button again and serves those already in the map without a job.
    requested.assign ((size_t) juce::jmax (0, getItemCount()), false);
}

juce::Image VeltraStampImageList::itemImage (int index)
{
    if (juce::isPositiveAndBelow (index, getItemCount()))
    {
        const auto found = thumbnails.find (stampAssetName (category, getItemName (index)));

        if (found != thumbnails.end())
        {
            // The caller gets the real picture here, so tick() need not apply it again. The flags
            // may be fewer than the items, hence the check.
            if ((size_t) index < requested.size())
                requested[(size_t) index] = true;

            return found->second;
        }
    }

    return placeholderImage();
}

const juce::Image& VeltraStampImageList::placeholderImage()
{
    // Made on first use. Copies of a juce::Image share their pixels, so all waiting buttons cost
    // one black picture.
    if (placeholder.isNull())
        placeholder = blankThumbnail();

    return placeholder;
}

juce::Image VeltraStampImageList::thumbnailFor (const juce::String& assetName) const
{
    const auto found = thumbnails.find (assetName);
    return found != thumbnails.end() ? found->second : juce::Image();
}

void VeltraStampImageList::rebuild()
{
    GenericImageList::rebuild();

    for (int i = 0; auto* button = getItemButton (i); ++i)
        button->setBufferedToImage (false);
}

bool VeltraStampImageList::isBusy()
{
    // Both fields are read under one lock, as run() changes them together; a job being handed over
    // therefore still counts as busy.
    const juce::ScopedLock sl (lock);
    return jobInFlight || finished != nullptr;
}

int VeltraStampImageList::buttonCount() const
{
    int count = 0;

    while (getItemButton (count) != nullptr)
        ++count;

    return count;
}

void VeltraStampImageList::applyThumbnail (int index, const juce::Image& thumbnail)
{
    // The cast gives null for a missing button as well as for one of another type, and both are
    // skipped. The picture rescales with the button, keeps its proportions and is drawn at 0.7
    // opacity while pressed.
    if (auto* button = dynamic_cast<juce::ImageButton*> (getItemButton (index)))
        button->setImages (false, true, true, thumbnail, 1.0f, juce::Colours::transparentBlack, thumbnail, 1.0f,
                           juce::Colours::transparentBlack, thumbnail, 0.7f, juce::Colours::transparentBlack, 0.0f);

    if (auto* viewport = getScroller())
        viewport->repaint();
}

void VeltraStampImageList::timerCallback (int timerId)
{
    if (timerId == tickTimer)
        tick();
    else
        GenericImageList::timerCallback (timerId);
}

void VeltraStampImageList::tick()
{
    std::unique_ptr<Result> result;

    {
        // Held just for the move, so the worker does not wait while buttons are updated.
        const juce::ScopedLock sl (lock);
        result = std::move (finished);
    }

    if (result != nullptr && result->image.isValid())
    {
        // Filed under the category stored in the result, which may no longer be the one shown.
        thumbnails[stampAssetName (result->category, result->itemName)] = result->image;

        if (result->generation == generation && result->index < buttonCount())
            applyThumbnail (result->index, result->image);
    }

    {
        const juce::ScopedLock sl (lock);

        if (jobInFlight)
            return;
    }

    auto* viewport = getScroller();

    if (! isShowing() || viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return;

    // The loop indexes both the buttons and the flags, so the shorter of the two sets its end.
    const auto count = juce::jmin (buttonCount(), (int) requested.size());
    const auto visible = viewport->getViewArea();

    if (count == 0 || visible.isEmpty())
        return;

    for (int i = 0; i < count; ++i)
    {
        auto* button = getItemButton (i);

        // Buttons without a size or out of view stay unmarked, so a later tick picks them up after
        // layout or scrolling.
        if (requested[(size_t) i] || button->getBounds().isEmpty() || ! button->getBounds().intersects (visible))
            continue;

        // Marked before the outcome is known: a shape that cannot be drawn is not queued again
        // every 25 ms, but waits until setCategory clears the flags.
        requested[(size_t) i] = true;
        const auto name = getItemName (i);
        const auto found = thumbnails.find (stampAssetName (category, name));

        if (found != thumbnails.end())
        {
            applyThumbnail (i, found->second);
            continue;
        }

        // The job holds copies of all the worker needs, so run() does not read the list's current
        // category or items.
        auto job = std::make_unique<Job>();
        job->category = category;
        job->generation = generation;
        job->index = i;
        job->itemName = name;

        {
            const juce::ScopedLock sl (lock);
            pendingJob = std::move (job);
            jobInFlight = true;
        }

        notify();
        // One new job per tick at most, so no more than 1000 / 25 = 40 a second; hits in the map
        // do not count, as they continue the loop.
        return;
    }
}

void VeltraStampImageList::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<Job> job;

        {
            const juce::ScopedLock sl (lock);
            // Taking the job leaves jobInFlight set until the result is handed over.
            job = std::move (pendingJob);
        }

        if (job == nullptr)
        {
            wait (100);
            continue;
        }

        auto result = std::make_unique<Result>();
        // Copies the Job part into the result, so tick() knows which shape and generation the
        // picture belongs to.
        static_cast<Job&> (*result) = *job;
        auto source = StampThumbnailSource::none;

        try
        {
            const auto folder = cacheFolder == juce::File() ? stampThumbnailCacheFolder() : cacheFolder;
            result->image = renderStampThumbnail (job->category, job->itemName, folder, &source);
        }
        catch (const std::bad_alloc&)
        {
            // Out of memory for one shape: its button stays black.
            result->image = {};
        }

        if (source == StampThumbnailSource::cache)
            ++cacheReads;
        else if (source == StampThumbnailSource::rendered)
            ++renders;

        // A result with a null image is handed over too, because clearing jobInFlight is what lets
        // tick() queue the next shape.
        const juce::ScopedLock sl (lock);
        finished = std::move (result);
        jobInFlight = false;
    }
}
