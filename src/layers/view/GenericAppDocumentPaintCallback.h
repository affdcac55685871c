#pragma once

namespace juce { class Graphics; }

class GenericAppDocument;

/** Draws over a document view once the image and the tool are painted (the rulers). */
class GenericAppDocumentPaintCallback
{
public:
    virtual ~GenericAppDocumentPaintCallback() = default;

    virtual void paintDocumentOverlay (GenericAppDocument& view, juce::Graphics& g) = 0;
};
