#pragma once

#include "foundation/KvImageAlphaByte.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentTool.h"
#include "support/MouseEventSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ViewTest
{
    using VeltraTest::mouseAt;

    /** A pointer-list entry of the given input source. */
    inline GenericAppDocument::ActivePointer pointer (int source, juce::Point<float> position, juce::Point<float> down)
    {
        return { source, position, down };
    }

    /** A picture filled with one pixel word, held by the test. */
    inline std::unique_ptr<KvImageRgbaBytes> filledImage (int width, int height, std::uint32_t word)
    {
        auto image = std::make_unique<KvImageRgbaBytes> (width, height);
        image->fill (word);
        return image;
    }

    /** A counted picture filled with one pixel word: the view may keep a reference
        after the test's own is gone. */
    inline KvRetained<KvImageRgbaBytes> countedImage (int width, int height, std::uint32_t word)
    {
        auto image = KvRetained<KvImageRgbaBytes>::adopt (new KvImageRgbaBytes (width, height));
        image->fill (word);
        return image;
    }

    inline KvRetained<KvImageAlphaByte> countedMask (int width, int height)
    {
        return KvRetained<KvImageAlphaByte>::adopt (new KvImageAlphaByte (width, height));
    }

    /** Pixel words: alpha | red << 8 | green << 16 | blue << 24. */
    constexpr std::uint32_t word (std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
    {
        return a | (r << 8) | (g << 16) | (b << 24);
    }

    /** A tool that records what the view hands it. */
    class RecordingTool : public GenericAppDocumentTool
    {
    public:
        bool isToolActive() const override                      { return active; }
        void setToolDocument (GenericAppDocument* view) override { document = view; }
        void documentViewChanged() override                     { log.push_back ("viewChanged"); }
        void paintUnderDocument (juce::Graphics&) override      { log.push_back ("under"); }
        void paintOverDocument (juce::Graphics&, const KvPixelRect&) override { log.push_back ("over"); }
        void documentMouseUp (const juce::MouseEvent&) override    { log.push_back ("up"); }
        void documentMouseMove (const juce::MouseEvent&) override  { log.push_back ("move"); }
        void documentMouseDown (const juce::MouseEvent&) override  { log.push_back ("down"); }
        void documentMouseDrag (const juce::MouseEvent&) override  { log.push_back ("drag"); }
        void documentMouseEnter (const juce::MouseEvent&) override { log.push_back ("enter"); }
        void documentMouseExit (const juce::MouseEvent&) override  { log.push_back ("exit"); }

        bool active = true;
        GenericAppDocument* document = nullptr;
        std::vector<juce::String> log;
    };
}
