#pragma once

#include "export/VeltraExportView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

struct VeltraSvgExportOptions;

/** What every layer group of one document is written with. */
struct VeltraSvgWriteContext
{
    juce::StringArray designIds;
    juce::String frontSheetId;
    juce::String backSheetId;
    juce::String onlyArtworkId;
    double boxThickness = 0.0;
    int engraving = 0;
    std::vector<juce::Colour> cutColours;
};

/** A written document, or the reason none could be written. */
struct VeltraSvgDocument
{
    juce::String text;
    juce::String error;

    bool failed() const noexcept { return text.isEmpty(); }
};

namespace VeltraSvgWriter
{
    constexpr const char* svgNamespace = "http://www.w3.org/2000/svg";
    constexpr const char* inkscapeNamespace = "http://www.inkscape.org/namespaces/inkscape";
    constexpr const char* xlinkNamespace = "http://www.w3.org/1999/xlink";
    constexpr const char* generatorName = "Quor Veltra Studio";

    /** The unit text and the factor from millimetres for a display unit (1 inches). */
    juce::String unitText (int displayUnit);
    double unitFactor (int displayUnit);

    /** Serialises a document: XML declaration, UTF-8, indented, lines wrapped at 120. */
    juce::String documentText (const juce::XmlElement& root);

    /** The text with the characters XML 1.0 cannot hold taken out. */
    juce::String xmlSafeText (const juce::String& text);

    /** "#RRGGBB" in upper case. */
    juce::String colourText (juce::Colour colour);
}

/** The whole project (or only one design) as an SVG cut file in the document's unit. */
VeltraSvgDocument buildSvgDocument (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                    const juce::String& onlyArtworkId);

std::unique_ptr<juce::XmlElement> makeSvgRoot (const juce::String& unit, double width, double height,
                                               double viewX, double viewY);

void writeLayerGroup (juce::XmlElement& parent, juce::XmlElement& defs, VeltraEffect& layer,
                      const VeltraSvgWriteContext& context, int& defCounter);

/** The new path element, or null when the path is empty or its fill invisible. */
juce::XmlElement* writeFilledPath (juce::XmlElement& parent, juce::XmlElement& defs, const juce::Path& path,
                                   const juce::FillType& fill, int& defCounter);

void writeDrawable (juce::XmlElement& parent, juce::XmlElement& defs, const juce::Drawable& drawable, int& defCounter);

juce::String pathToSvgData (const juce::Path& path, int decimals);

juce::String svgMatrix (const juce::AffineTransform& transform);

juce::String base64Text (const juce::MemoryOutputStream& stream);

/** The outline with the engraving cut out of it, cleaned of slivers. */
juce::Path knockOutEngraving (const juce::Path& outline, const juce::Path& engraving);
