/*
 * Runs tracing jobs on a low-priority background thread and passes finished previews back through
 * a slot guarded by a lock. run takes the waiting job, process carries it through loading,
 * suggested settings, smart selection, input preparation and tracing, and the result is published
 * if its generation still matches. A null from process means the job was cancelled, while a failed
 * load comes back as a result carrying error text. The slots and clearCaches are shared under the
 * lock; the image caches stay with the thread and need none.
 */
#include "vectorize/wizard/VeltraVectorizeWizard_Worker.h"

#include "design/layer/VeltraTracedOutlines.h"
#include "foundation/KvImageDecoders.h"
#include "foundation/KvImageFileLoading.h"
#include "vectorize/AreaAverage.h"
#include "vectorize/VeltraLuma.h"

namespace
{
    // The limits named in these texts are maxFileBytes and maxPixels in words, so a change to
    // either constant needs a matching change here.
    const char* const tooLargeText = "Choose an image smaller than 64 MB.";
    const char* const tooManyPixelsText = "Choose an image with fewer than 32 million pixels.";
    const char* const undecodableText = "This file could not be opened. Choose a PNG, JPEG, or GIF image.";
    const char* const outOfMemoryText = "Not enough memory to open this image.";
}

VeltraVectorizeWizard::Worker::Worker() : juce::Thread ("Veltra vector preview")
{
    startThread (juce::Thread::Priority::low);
}

VeltraVectorizeWizard::Worker::~Worker()
{
    // The exit flag goes up before the wake, so a thread leaving its idle wait sees it at once.
    // The timeout of -1 waits without limit, because the thread uses members that are destroyed
    // right after this body.
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void VeltraVectorizeWizard::Worker::submitJob (std::unique_ptr<PreviewJob> job)
{
    {
        const juce::ScopedLock sl (lock);
        jobSlot = std::move (job);
    }
    notify();
}

void VeltraVectorizeWizard::Worker::discardAll()
{
    {
        const juce::ScopedLock sl (lock);
        jobSlot.reset();
        resultSlot.reset();
        // The caches belong to the worker thread, which may be using them now, so this only leaves
        // a request for run. A job already running is not stopped here; that takes a new
        // generation.
        clearCaches = true;
    }
    notify();
}

std::unique_ptr<PreviewResult> VeltraVectorizeWizard::Worker::takeResult()
{
    const juce::ScopedLock sl (lock);
    // Moving from the slot leaves it null, so a result is handed out once.
    return std::move (resultSlot);
}

bool VeltraVectorizeWizard::Worker::hasWaitingResult() const
{
    const juce::ScopedLock sl (lock);
    return resultSlot != nullptr;
}

bool VeltraVectorizeWizard::Worker::isStale (juce::int32 jobGeneration) const
{
    // Any difference in generation counts as stale, not just a higher number.
    return threadShouldExit() || generation.load() != jobGeneration;
}

//==============================================================================
void VeltraVectorizeWizard::Worker::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<PreviewJob> job;
        {
            const juce::ScopedLock sl (lock);
            // Done under the same lock that takes the job, so a job submitted after discardAll
            // never meets the old caches. The cached crop and detail can stay, since an invalid
            // cachedInput already forces a new preparation.
            if (clearCaches)
            {
                analysisCache.reset();
                smartCache.reset();
                cachedInput = cachedSource = cachedMask = juce::Image();
                clearCaches = false;
            }
            job = std::move (jobSlot);
        }

        if (job == nullptr)
        {
            // A notify that arrives between the slot check and this wait is not lost, as the
            // thread's event stays signalled until a wait consumes it.
            wait (idleWaitMs);
            continue;
        }

        if (isStale (job->generation))
            continue;

        ++jobsStarted;
        std::unique_ptr<PreviewResult> result;
        try
        {
            result = process (*job);
        }
        catch (const std::bad_alloc&)
        {
            // Whatever was half made is gone; the caches may be too.
            analysisCache.reset();
            smartCache.reset();
            cachedInput = cachedSource = cachedMask = juce::Image();
            // The failure is published like any other result, with the job's generation, name and
            // settings but without its image.
            result = std::make_unique<PreviewResult>();
            result->generation = job->generation;
            result->name = job->name;
            result->settings = job->settings;
            result->trace->error = outOfMemoryText;
        }

        if (result == nullptr)
            continue;

        const juce::ScopedLock sl (lock);
        // The generation may have moved on since process made its last check, so it is compared
        // once more before the waiting result is replaced.
        if (! isStale (job->generation))
            resultSlot = std::move (result);
    }
}

std::unique_ptr<PreviewResult> VeltraVectorizeWizard::Worker::process (PreviewJob& job)
{
    auto result = std::make_unique<PreviewResult>();
    result->generation = job.generation;
    result->name = job.name;
    result->image = job.image;
    result->selection = job.selection;
    result->smartSelect = job.smartSelect;
    result->settings = job.settings;

    const auto jobGeneration = job.generation;
    const VeltraVectorizer::CancelCallback cancel = [this, jobGeneration] { return isStale (jobGeneration); };

    const bool loaded = job.pendingFile.isNotEmpty();
    if (loaded)
    {
        result->image = {};
        const auto error = loadSourceFile (job.pendingFile, result->image, result->name);
        result->trace->error = error;
    }

    if (cancel())
        return {};

    // A load failure returns a result rather than null, so that the message reaches whoever takes
    // it.
    if (result->trace->error.isNotEmpty())
    {
        result->image = {};
        return result;
    }

    if (loaded)
    {
        const auto suggestion = VeltraVectorizer::suggestSettings (result->image, job.settings);
        result->transparencyKnown = true;
        result->hasTransparency = suggestion.hasTransparency;
        result->suggestionConfident = suggestion.confident;

        // Mode 1 adopts the whole suggestion. Mode 2 takes over just threshold and invert and
        // keeps the job's other settings; any other value leaves the settings alone and only fills
        // in the description.
        if (job.suggestMode == 1)
        {
            job.settings = suggestion.settings;
            result->hasSuggestion = true;
            result->description = suggestion.description;
        }
        else
        {
            if (job.suggestMode == 2)
            {
                job.settings.threshold = suggestion.settings.threshold;
                job.settings.invert = suggestion.settings.invert;
                result->hasSuggestion = true;
            }
            result->description = suggestion.settings.invert ? "Light Shapes" : "Dark Shapes";
        }
        result->settings = job.settings;

        if (cancel())
            return {};
    }

    // The area is in fractions of the image. A newly loaded picture is traced whole, as the job's
    // crop and mask were made for an earlier one.
    result->traceArea = loaded ? juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f) : job.selection.crop;

    if (job.smartSelect && ! loaded)
    {
        // A fresh selection starts from the box and strokes alone: the cache goes, and no earlier
        // mask is passed on.
        if (job.freshSelection)
            smartCache.reset();

        auto selected = VeltraVectorizer::smartSelect (result->image, job.selection.box, result->traceArea,
                                                       job.freshSelection ? juce::Image() : job.selection.mask,
                                                       job.selection.strokes, job.freshSelection, job.settings.detail,
                                                       cancel, &smartCache);
        if (selected.cancelled || cancel())
            return {};

        result->smartError = selected.error;
        result->smartNote = selected.note;
        result->selectionUpdated = true;
        // When no valid mask comes back, the job's own mask stays in force and is used for the
        // trace below.
        if (selected.mask.isValid())
            result->selection.mask = selected.mask;
    }

    const auto mask = loaded ? juce::Image() : result->selection.mask;

    // Comparing juce::Image objects compares the shared pixel data they refer to, not the pixels.
    // An equal picture loaded again therefore misses the cache, and one altered in place would
    // still hit it.
    if (! (cachedInput.isValid() && cachedSource == result->image && cachedMask == mask
            && cachedCrop == result->traceArea && cachedDetail == job.settings.detail))
    {
        auto input = prepareTraceInput (result->image, mask, result->traceArea, job.settings.detail, cancel);
        if (! input.isValid() || cancel())
            return {};

        ++inputPreparations;
        // The cache fields are written together, after a preparation that ran to its end, so a
        // cancelled one leaves the previous set intact. The analysis was made from the old input
        // and has to go with it.
        cachedInput = input;
        cachedSource = result->image;
        cachedMask = mask;
        cachedCrop = result->traceArea;
        cachedDetail = job.settings.detail;
        analysisCache.reset();
    }

    // This copy keeps the old analysis alive during the trace, so a rebuilt one cannot land at the
    // same address and pass for unchanged.
    const auto analysisBefore = analysisCache;
    auto traced = VeltraTracedOutlines::trace (cachedInput, job.settings, cancel, &analysisCache);
    if (analysisCache != nullptr && analysisCache != analysisBefore)
        ++analysisBuilds;

    if (cancel())
        return {};

    *result->trace = std::move (traced);
    return result;
}

//==============================================================================
juce::Image VeltraVectorizeWizard::Worker::prepareTraceInput (const juce::Image& image, const juce::Image& mask,
                                                              juce::Rectangle<float> crop, juce::int32 detail,
                                                              const VeltraVectorizer::CancelCallback& cancel)
{
    if (! image.isValid())
        return {};

    // The same image is returned here, sharing its pixels and not reduced to detail.
    if (! mask.isValid() && crop == juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f))
        return image;

    // A 4000 x 3000 image with a crop of half its width and height gives 2000 x 1500. With a
    // target of 1000, f is 0.5 and the output 1000 x 750. f never exceeds 1, so small crops are
    // not enlarged.
    const double cw = image.getWidth() * (double) crop.getWidth();
    const double ch = image.getHeight() * (double) crop.getHeight();
    const double target = juce::jlimit (VeltraTraceSettings::minDetail, VeltraTraceSettings::maxDetail, detail);
    const double f = juce::jmin (1.0, target / juce::jmax (cw, ch, 1.0));
    const int outWidth = juce::jmax (1, (int) VeltraLuma::roundHalfEven (cw * f));
    const int outHeight = juce::jmax (1, (int) VeltraLuma::roundHalfEven (ch * f));

    // A shrinking crop is averaged over the whole pixels it covers, as the trace's own grid is;
    // a new image comes back, so masking below never touches the picture.
    const auto area = juce::Rectangle<double> (crop.getX() * (double) image.getWidth(), crop.getY() * (double) image.getHeight(), cw, ch)
                          .toNearestInt().getIntersection (image.getBounds());
    // Neither side may need enlarging and at least one must get smaller. An empty area fails this
    // test, since both output sides are at least 1.
    const bool shrinks = area.getWidth() >= outWidth && area.getHeight() >= outHeight
                          && (area.getWidth() > outWidth || area.getHeight() > outHeight);
    juce::Image output;

    if (shrinks)
    {
        output = AreaAverage::shrink (image.getClippedImage (area), outWidth, outHeight);
    }
    else
    {
        output = juce::Image (juce::Image::ARGB, outWidth, outHeight, true);
        juce::Graphics g (output);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The crop's corner moves to the origin first, then the scale absorbs the rounding of the
        // output size: a crop 10.4 pixels wide drawn into 10 is scaled by 10 / 10.4.
        g.drawImageTransformed (image, juce::AffineTransform::translation (-crop.getX() * (float) image.getWidth(),
                                                                           -crop.getY() * (float) image.getHeight())
                                           .scaled ((float) (outWidth / juce::jmax (cw, 1e-9)),
                                                    (float) (outHeight / juce::jmax (ch, 1e-9))));
    }

    if (! mask.isValid())
        return output;

    const juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData pixels (output, juce::Image::BitmapData::readWrite);
    const int maskWidth = mask.getWidth(), maskHeight = mask.getHeight();

    // The mask spans the whole image, not the crop, and may have another size, so pixel centres
    // are mapped through the crop. With a mask 200 wide, a crop from 0.25 of width 0.5 and 100
    // output columns, column 0 reads 50 and column 99 reads 149.
    std::vector<int> columns ((size_t) outWidth);
    for (int x = 0; x < outWidth; ++x)
        columns[(size_t) x] = juce::jlimit (0, maskWidth - 1,
                                            (int) (maskWidth * (crop.getX() + (x + 0.5) * crop.getWidth() / outWidth)));

    for (int y = 0; y < outHeight; ++y)
    {
        if (cancel())
            return {};

        const int maskY = juce::jlimit (0, maskHeight - 1,
                                        (int) (maskHeight * (crop.getY() + (y + 0.5) * crop.getHeight() / outHeight)));
        const auto* maskRow = maskData.getLinePointer (maskY);
        auto* row = pixels.getLinePointer (y);

        for (int x = 0; x < outWidth; ++x)
        {
            const unsigned sample = maskRow[columns[(size_t) x] * maskData.pixelStride];
            if (sample == 255)
                continue;
            // Premultiplied: every component scales with the alpha.
            auto* pixel = row + x * pixels.pixelStride;
            // Adding 127 rounds to nearest: 200 at sample 128 becomes 25727 / 255 = 100. A sample
            // of 0 clears the pixel.
            for (int c = 0; c < 4; ++c)
                pixel[c] = (juce::uint8) ((pixel[c] * sample + 127) / 255);
        }
    }
    return output;
}

juce::String VeltraVectorizeWizard::Worker::loadSourceFile (const juce::String& path, juce::Image& image, juce::String& name)
{
    // Cleared first, so that each failure below leaves the image null; name changes on success
    // alone.
    image = {};
    const juce::File file (path);

    juce::MemoryBlock bytes;
    switch (readRegularFileBytes (file, maxFileBytes, bytes))
    {
        case KvFileBytes::tooLarge:     return tooLargeText;
        case KvFileBytes::unavailable:  return undecodableText;
        case KvFileBytes::read:         break;
    }

    // The size is judged from the header, before anything of that size is allocated.
    juce::int64 width = 0, height = 0;
    if (! KvImageDecoders::declaredSize (bytes.getData(), bytes.getSize(), width, height))
        return undecodableText;
    // Exactly maxPixels still passes: 8000 x 4000 is accepted, 8000 x 4001 is not.
    if (width * height > maxPixels)
        return tooManyPixelsText;

    const auto decoded = decodeImageBytesRgba (bytes);
    // Frees the file's bytes before toImage needs memory for the picture.
    bytes.reset();
    if (! decoded || decoded->getWidth() <= 0 || decoded->getHeight() <= 0)
        return undecodableText;
    // The decoded size is checked as well, since it need not agree with the header. The cast makes
    // the product 64-bit.
    if ((juce::int64) decoded->getWidth() * decoded->getHeight() > maxPixels)
        return tooManyPixelsText;

    image = decoded->toImage();
    if (! image.isValid())
        return undecodableText;

    name = file.getFileNameWithoutExtension();
    return {};
}
