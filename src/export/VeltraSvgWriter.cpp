/*
 * Builds the SVG text of a project's layers. buildSvgDocument checks the view, fills a context
 * with sheet ids, colours and box data, and passes the layers to writeLayerGroup, which recurses
 * through image layers and chooses how each other layer is written. Filled shapes end in
 * writeFilledPath, which puts gradients and image patterns into one shared defs element. The
 * defCounter passed by reference through these calls keeps their ids unique within a document.
 * Apart from text sheets, a layer's content is written in a unit square that its group's matrix
 * places in the document.
 */
#include "export/VeltraSvgWriter.h"

#include "design/layer/VeltraEffect.h"
#include "export/VeltraBoxFace.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraLightboxPlan.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgNumbers.h"
#include "foundation/KvImageRgbaBytes.h"
#include "geometry/VeltraSheetGeometry.h"
#include "layers/LayerManager.h"
#include "layers/VeltraCanvasRule.h"

#include <string>

namespace
{
    constexpr double sliverMM = 0.05;
    constexpr int pathDecimals = 6;
    const juce::Colour engravingGrey { 0xff808080 };

    // A gradient is invisible only when all its stops are fully transparent, so a fade from solid
    // to clear is still written. An image fill without a valid image counts as invisible too,
    // which keeps writeFilledPath from making a pattern of nothing.
    bool isInvisible (const juce::FillType& fill)
    {
        if (fill.isColour())
            return fill.colour.isTransparent();

        if (fill.isGradient())
        {
            for (int i = 0; i < fill.gradient->getNumColours(); ++i)
                if (! fill.gradient->getColour (i).isTransparent())
                    return false;

            return true;
        }

        return ! fill.image.isValid();
    }

    juce::String opacityText (double alpha)
    {
        return VeltraSvgNumbers::fixed (alpha);
    }

    // Writes one design sheet as a cut outline. With context.engraving at 0 the engraving follows
    // as a grey path on top; at 1 it is cut out of the outline instead; with another value it is
    // neither drawn nor cut out.
    void writeDesignContent (juce::XmlElement& group, juce::XmlElement& defs, VeltraEffect& layer,
                             const VeltraSvgWriteContext& context, int& defCounter)
    {
        const auto d = layer.designFromLayer();
        // Sheet geometry is in millimetres; dividing by the sheet's size brings it into the unit
        // square. On a sheet 200 mm wide, x = 50 becomes 0.25, and the matrix set by
        // writeLayerGroup scales it back.
        const auto unit = juce::AffineTransform::scale ((float) (1.0 / d.widthMM), (float) (1.0 / d.heightMM));
        const auto& id = layer.getArtworkId();
        // indexOf gives -1 for an id that is not listed; the clamp then gives that sheet number 1
        // and the first colour instead of a negative index.
        const auto n = std::max (context.designIds.indexOf (id), 0);
        group.setAttribute ("data-sheet-number", n + 1);

        const auto& built = layer.getSheetResult();
        // The check for an empty id matters because backSheetId is set only when the bottom sheet
        // closes the box: without it, a layer without an id would match an unset back sheet.
        const bool boxFace = context.boxThickness > 0.0 && id.isNotEmpty()
                          && (id == context.frontSheetId || id == context.backSheetId);
        auto outline = boxFace ? boxFaceOutline (layer, context.boxThickness)
                               : VeltraSheetGeometry::removeSlivers (built.material, sliverMM);
        auto engraving = built.materialEngrave;

        // This has to come before the unit transform: the sliver limit is in millimetres and would
        // be far too large in a square of side 1.
        if (context.engraving == 1)
            outline = knockOutEngraving (outline, engraving);

        outline.applyTransform (unit);
        // Sheets past the end of the prepared colour list take their colour from cutColour by the
        // same index.
        const auto colour = n < (int) context.cutColours.size() ? context.cutColours[(size_t) n] : cutColour (n);
        writeFilledPath (group, defs, outline, colour, defCounter);

        if (! engraving.isEmpty() && context.engraving == 0)
        {
            engraving.applyTransform (unit);

            // The result is null when the path was skipped as invisible or empty, so the attribute
            // is set only on a path that exists.
            if (auto* grey = writeFilledPath (group, defs, engraving, engravingGrey, defCounter))
                grey->setAttribute ("data-engrave", "true");
        }
    }

    // Embeds the picture as PNG data. Encoding comes first, so a picture that cannot be encoded
    // leaves no image element behind.
    void writePicture (juce::XmlElement& group, const juce::Image& picture)
    {
        juce::MemoryOutputStream png;
        juce::PNGImageFormat format;

        if (! format.writeImageToStream (picture, png))
            return;

        auto* image = group.createNewChildElement ("image");
        image->setAttribute ("width", "1");
        image->setAttribute ("height", "1");
        // The image is squeezed into a 1 x 1 square whatever its shape, and the group's matrix
        // restores its proportions. With the default setting a viewer would fit it inside the
        // square and leave bands.
        image->setAttribute ("preserveAspectRatio", "none");
        image->setAttribute ("xlink:href", "data:image/png;base64," + base64Text (png));
    }
}

//==============================================================================
namespace VeltraSvgWriter
{
juce::String unitText (int displayUnit)
{
    return displayUnit == 1 ? "in" : "mm";
}

// Multiplies a length in millimetres into the display unit: 254 mm gives 10 in, while for other
// units the value stays as it is.
double unitFactor (int displayUnit)
{
    return displayUnit == 1 ? 1.0 / 25.4 : 1.0;
}

juce::String documentText (const juce::XmlElement& root)
{
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.addDefaultHeader = true;
    format.lineWrapLength = 120;
    format.newLineChars = "\r\n";
    return root.toString (format);
}

// Drops the characters XML 1.0 forbids even in escaped form, such as most control codes and lone
// surrogates; one of them in a layer name would make the whole document unreadable. Characters
// like & and < stay, since XmlElement escapes them when it writes the text.
juce::String xmlSafeText (const juce::String& text)
{
    juce::String safe;
    safe.preallocateBytes (text.getNumBytesAsUTF8());

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool allowed = c == 0x09 || c == 0x0a || c == 0x0d
                          || (c >= 0x20 && c <= 0xd7ff)
                          || (c >= 0xe000 && c <= 0xfffd)
                          || (c >= 0x10000 && c <= 0x10ffff);

        if (allowed)
            safe += juce::String::charToString (c);
    }

    return safe;
}

// The alpha is masked off, so callers write opacity as an attribute of its own. Padding keeps six
// digits: pure blue is "ff" in hex and becomes "#0000FF".
juce::String colourText (juce::Colour colour)
{
    return "#" + juce::String::toHexString ((int) (colour.getARGB() & 0xffffffu)).paddedLeft ('0', 6).toUpperCase();
}
}

//==============================================================================
std::unique_ptr<juce::XmlElement> makeSvgRoot (const juce::String& unit, double width, double height,
                                               double viewX, double viewY)
{
    using VeltraSvgNumbers::general;
    auto root = std::make_unique<juce::XmlElement> ("svg");
    root->setAttribute ("xmlns", VeltraSvgWriter::svgNamespace);
    // The inkscape and xlink prefixes used on groups and images must be declared here, or a strict
    // XML reader rejects the file.
    root->setAttribute ("xmlns:inkscape", VeltraSvgWriter::inkscapeNamespace);
    root->setAttribute ("xmlns:xlink", VeltraSvgWriter::xlinkNamespace);
    root->setAttribute ("version", "1.1");
    root->setAttribute ("width", general (width, 8) + unit);
    root->setAttribute ("height", general (height, 8) + unit);

    // A negative zero is still the origin.
    const auto origin = viewX == 0.0 && viewY == 0.0 ? juce::String ("0 0")
                                                     : general (viewX, 8) + " " + general (viewY, 8);
    // The viewBox repeats the numbers of width and height, so one user unit is exactly one mm or
    // inch. Changing one without the other would scale the cut.
    root->setAttribute ("viewBox", origin + " " + general (width, 8) + " " + general (height, 8));
    root->setAttribute ("data-generator", VeltraSvgWriter::generatorName);
    return root;
}

// Writes absolute path commands with a space before each number: a start at (1, 2) followed by a
// close gives "M 1.000000 2.000000 Z" with 6 decimals. An empty path gives an empty text.
juce::String pathToSvgData (const juce::Path& path, int decimals)
{
    // Built as bytes: each append to a juce::String measures the whole string first, which
    // is quadratic in a traced sheet's thousands of segments.
    std::string data;
    auto put = [&data, decimals] (float v)
    {
        data += ' ';
        data += VeltraSvgNumbers::fixed ((double) v, decimals).toRawUTF8();
    };

    bool first = true;

    for (juce::Path::Iterator it (path); it.next();)
    {
        if (! first)
            data += ' ';

        first = false;

        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                data += 'M';
                put (it.x1); put (it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                data += 'L';
                put (it.x1); put (it.y1);
                break;
            case juce::Path::Iterator::quadraticTo:
                data += 'Q';
                put (it.x1); put (it.y1); put (it.x2); put (it.y2);
                break;
            case juce::Path::Iterator::cubicTo:
                data += 'C';
                put (it.x1); put (it.y1); put (it.x2); put (it.y2); put (it.x3); put (it.y3);
                break;
            case juce::Path::Iterator::closePath:
                data += 'Z';
                break;
        }
    }

    return juce::String::fromUTF8 (data.data(), (int) data.size());
}

// SVG lists a matrix column by column, while JUCE names its fields by row, hence mat10 before
// mat01. A move by (5, 7) reads "matrix(1 0 0 1 5 7)". Nine significant digits are enough to
// recover any float exactly.
juce::String svgMatrix (const juce::AffineTransform& t)
{
    auto g = [] (float v) { return VeltraSvgNumbers::general ((double) v, 9); };
    return "matrix(" + g (t.mat00) + " " + g (t.mat10) + " " + g (t.mat01) + " " + g (t.mat11) + " " + g (t.mat02)
         + " " + g (t.mat12) + ")";
}

// Standard base64 with padding, as data URIs expect: three bytes become four characters. The
// single byte 77 gives the triple 0x4D0000, whose first two groups of six bits are 19 and 16, so
// the text is "TQ==".
juce::String base64Text (const juce::MemoryOutputStream& stream)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = static_cast<const juce::uint8*> (stream.getData());
    const auto size = stream.getDataSize();

    std::string text;
    text.reserve ((size + 2) / 3 * 4);

    for (size_t i = 0; i < size; i += 3)
    {
        const auto remaining = size - i;
        // Bytes missing from the last group count as zero bits; testing remaining first keeps the
        // reads inside the stream.
        const juce::uint32 triple = ((juce::uint32) bytes[i] << 16)
                                  | (remaining > 1 ? (juce::uint32) bytes[i + 1] << 8 : 0u)
                                  | (remaining > 2 ? (juce::uint32) bytes[i + 2] : 0u);
        text += alphabet[(triple >> 18) & 63];
        text += alphabet[(triple >> 12) & 63];
        text += remaining > 1 ? alphabet[(triple >> 6) & 63] : '=';
        text += remaining > 2 ? alphabet[triple & 63] : '=';
    }

    return juce::String (text);
}

// Both paths must be in millimetres. Subtracting can leave new hairline remains between engraving
// and edge, so slivers are removed again even from an outline that was already cleaned.
juce::Path knockOutEngraving (const juce::Path& outline, const juce::Path& engraving)
{
    if (engraving.isEmpty())
        return outline;

    return VeltraSheetGeometry::removeSlivers (VeltraSheetGeometry::subtract (outline, engraving), sliverMM);
}

// Adds one path element to parent, which owns it, and any gradient or pattern it needs to defs.
// Returns null, with nothing added and the counter unchanged, when the path is empty or its fill
// invisible; callers that set more attributes must check for that.
juce::XmlElement* writeFilledPath (juce::XmlElement& parent, juce::XmlElement& defs, const juce::Path& path,
                                   const juce::FillType& fill, int& defCounter)
{
    using VeltraSvgNumbers::fixed;

    if (path.isEmpty() || isInvisible (fill))
        return nullptr;

    auto* element = parent.createNewChildElement ("path");
    element->setAttribute ("d", pathToSvgData (path, pathDecimals));
    // The winding rule has to travel with the path, or holes such as the inside of a ring could
    // come out filled.
    element->setAttribute ("fill-rule", path.isUsingNonZeroWinding() ? "nonzero" : "evenodd");

    if (fill.isColour())
    {
        element->setAttribute ("fill", VeltraSvgWriter::colourText (fill.colour));
        // Alpha goes from 0 ... 255 to 0 ... 1: 128 is written as 0.501961.
        element->setAttribute ("fill-opacity", opacityText (fill.colour.getAlpha() / 255.0));
    }
    else if (fill.isGradient())
    {
        const auto& gradient = *fill.gradient;
        // Gradients and patterns draw on the same counter, so a pattern that follows gradient-1 is
        // paper-2.
        const auto id = "gradient-" + juce::String (++defCounter);
        auto* def = defs.createNewChildElement (gradient.isRadial ? "radialGradient" : "linearGradient");
        def->setAttribute ("id", id);
        // The gradient's points are in the path's own coordinates. Without this attribute SVG
        // would read them as fractions of the shape's bounding box.
        def->setAttribute ("gradientUnits", "userSpaceOnUse");
        def->setAttribute ("gradientTransform", svgMatrix (fill.transform));

        if (gradient.isRadial)
        {
            def->setAttribute ("cx", fixed (gradient.point1.x));
            def->setAttribute ("cy", fixed (gradient.point1.y));
            // JUCE keeps a radial gradient as its centre and a point on the rim, so the radius is
            // their distance: (0, 0) and (3, 4) give 5.
            def->setAttribute ("r", fixed (gradient.point1.getDistanceFrom (gradient.point2)));
        }
        else
        {
            def->setAttribute ("x1", fixed (gradient.point1.x));
            def->setAttribute ("y1", fixed (gradient.point1.y));
            def->setAttribute ("x2", fixed (gradient.point2.x));
            def->setAttribute ("y2", fixed (gradient.point2.y));
        }

        for (int i = 0; i < gradient.getNumColours(); ++i)
        {
            auto* stop = def->createNewChildElement ("stop");
            stop->setAttribute ("offset", fixed (gradient.getColourPosition (i)));
            stop->setAttribute ("stop-color", VeltraSvgWriter::colourText (gradient.getColour (i)));
            stop->setAttribute ("stop-opacity", opacityText (gradient.getColour (i).getAlpha() / 255.0));
        }

        element->setAttribute ("fill", "url(#" + id + ")");
        // The fill's overall opacity multiplies with the stop opacities above, so it is not worked
        // into them.
        element->setAttribute ("fill-opacity", opacityText (fill.getOpacity()));
    }
    else
    {
        const auto id = "paper-" + juce::String (++defCounter);
        auto* pattern = defs.createNewChildElement ("pattern");
        pattern->setAttribute ("id", id);
        pattern->setAttribute ("patternUnits", "userSpaceOnUse");
        pattern->setAttribute ("width", fill.image.getWidth());
        pattern->setAttribute ("height", fill.image.getHeight());
        // The tile is measured in image pixels; the fill's transform brings it to the path's
        // coordinates, and the pattern repeats from there.
        pattern->setAttribute ("patternTransform", svgMatrix (fill.transform));

        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (fill.image, png);
        auto* image = pattern->createNewChildElement ("image");
        image->setAttribute ("width", fill.image.getWidth());
        image->setAttribute ("height", fill.image.getHeight());
        image->setAttribute ("xlink:href", "data:image/png;base64," + base64Text (png));
        element->setAttribute ("fill", "url(#" + id + ")");
    }

    return element;
}

// Mirrors the tree of drawables as nested groups. Each group carries only its own drawable's
// transform, since SVG multiplies nested transforms by itself; adding a parent's transform here
// would apply it twice.
void writeDrawable (juce::XmlElement& parent, juce::XmlElement& defs, const juce::Drawable& drawable, int& defCounter)
{
    auto* group = parent.createNewChildElement ("g");
    group->setAttribute ("transform", svgMatrix (drawable.getTransform()));

    if (auto* shape = dynamic_cast<const juce::DrawablePath*> (&drawable))
    {
        writeFilledPath (*group, defs, shape->getPath(), shape->getFill(), defCounter);
        // The stroke is written as the filled outline of the line, not as an SVG stroke, and after
        // the fill so that it lies on top.
        writeFilledPath (*group, defs, shape->getStrokePath(), shape->getStrokeFill(), defCounter);
        return;
    }

    for (auto* child : drawable.getChildren())
        if (auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
            writeDrawable (*group, defs, *childDrawable, defCounter);
}

void writeLayerGroup (juce::XmlElement& parent, juce::XmlElement& defs, VeltraEffect& layer,
                      const VeltraSvgWriteContext& context, int& defCounter)
{
    const auto kind = layer.getKind();

    // A hidden image layer returns here before its sublayers are visited, so they are left out
    // with it.
    if (! layer.isVisible() || kind == VeltraEffect::kindBackground || kind == VeltraEffect::kindDesignItem)
        return;

    // Image layers pass the filter whatever their id, because the wanted layer may lie inside
    // them.
    if (kind != VeltraEffect::kindImage && context.onlyArtworkId.isNotEmpty()
        && context.onlyArtworkId != layer.getArtworkId())
        return;

    using VeltraSvgWriter::xmlSafeText;
    auto* group = parent.createNewChildElement ("g");
    group->setAttribute ("id", "artwork-" + xmlSafeText (layer.getArtworkId()));
    group->setAttribute ("inkscape:groupmode", "layer");
    group->setAttribute ("inkscape:label", xmlSafeText (layer.getDisplayName()));
    group->setAttribute ("opacity", opacityText (juce::jlimit (0.0, 1.0, (double) layer.getOpacity())));

    if (kind == VeltraEffect::kindImage)
    {
        for (auto* sub : layer.getSubLayers())
            if (auto* effect = dynamic_cast<VeltraEffect*> (sub))
                writeLayerGroup (*group, defs, *effect, context, defCounter);

        // When the filter or visibility leaves nothing inside, the group is deleted again. Inner
        // image layers are handled first, so a nest of empty ones disappears as a whole.
        if (group->getNumChildElements() == 0)
            parent.removeChildElement (group, true);

        return;
    }

    const auto fill = juce::FillType (layer.getFillColourValue());

    // The path of a text sheet is already in document coordinates, so this case must return before
    // the group gets its unit-square matrix.
    if (kind == VeltraEffect::kindText && layer.getTextSheet().sheet)
    {
        writeFilledPath (*group, defs, layer.cutPathInDocument(), fill, defCounter);
        return;
    }

    group->setAttribute ("transform", svgMatrix (layer.unitToDocument()));

    if (kind == VeltraEffect::kindDesign)
    {
        writeDesignContent (*group, defs, layer, context, defCounter);
        return;
    }

    // The first source that exists wins: a drawing, then a source picture, then the plain outline.
    if (auto* drawing = layer.getSvgDrawable())
    {
        const auto bounds = drawing->getDrawableBounds();
        // Stretches the drawing to the unit square: bounds of 400 x 200 are scaled by 1/400 across
        // and 1/200 down. A drawing without width or height keeps its own coordinates, as the fit
        // would divide by zero.
        const auto fit = bounds.getWidth() > 0.0f && bounds.getHeight() > 0.0f
                           ? juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                 .getTransformToFit (bounds, { 0.0f, 0.0f, 1.0f, 1.0f })
                           : juce::AffineTransform();
        auto* inner = group->createNewChildElement ("g");
        inner->setAttribute ("transform", svgMatrix (fit));
        writeDrawable (*inner, defs, *drawing, defCounter);
        return;
    }

    if (const auto picture = layer.getSourceImage(); picture.isValid())
    {
        writePicture (*group, picture);
        return;
    }

    auto artwork = kind == VeltraEffect::kindText ? layer.getTextOutline() : layer.getArtworkPath();

    // Text is scaled by fixed factors, so (500, 150) lands at (0.5, 0.5) and a short word is not
    // pulled out to the full width. Other artwork is stretched to fill the square without keeping
    // its proportions, which the group's matrix then sets.
    if (kind == VeltraEffect::kindText)
        artwork.applyTransform (juce::AffineTransform::scale (0.001f, 1.0f / 300.0f));
    else if (! artwork.isEmpty())
        artwork.applyTransform (artwork.getTransformToScaleToFit (0.0f, 0.0f, 1.0f, 1.0f, false));

    writeFilledPath (*group, defs, artwork, fill, defCounter);
}

//==============================================================================
VeltraSvgDocument buildSvgDocument (const VeltraExportView& view, const VeltraSvgExportOptions& options,
                                    const juce::String& onlyArtworkId)
{
    // Each early return below fills only the error; the text is set at the very end, so a failed
    // document never carries half a drawing.
    VeltraSvgDocument result;

    if (auto message = VeltraSvgExporter::validationError (view); message.isNotEmpty())
    {
        result.error = message;
        return result;
    }

    auto* stack = view.layerStack();
    const auto* working = view.workingImage();

    // Besides guarding the pointers, this keeps the division by the picture's pixel size further
    // down from dividing by zero.
    if (stack == nullptr || working == nullptr || working->getWidth() <= 0 || working->getHeight() <= 0)
    {
        result.error = "There is no open picture to export.";
        return result;
    }

    const auto w = view.documentWidthMM(), h = view.documentHeightMM();

    if (! VeltraCanvasRule::pixelSize (w, h).has_value())
    {
        result.error = "The document size of " + VeltraSvgNumbers::general (w, 8) + " x " + VeltraSvgNumbers::general (h, 8)
                     + " mm is outside the sizes a project may have, so it cannot be exported.";
        return result;
    }

    VeltraSvgWriteContext context;
    context.designIds = allDesignIDs (view);
    context.cutColours = designCutColours (view, options);
    context.onlyArtworkId = onlyArtworkId;
    context.engraving = options.engraving;

    if (options.box)
    {
        const auto sheets = exportedSheets (view);

        // Must stay ahead of the back() and front() calls below, which are undefined on an empty
        // list.
        if (sheets.empty())
        {
            result.error = "The box needs at least one visible design sheet.";
            return result;
        }

        // The last exported sheet is the front of the box and the first its bottom. The bottom
        // gets an id here only when the plan lets it close the back; otherwise writeDesignContent
        // gives it the ordinary outline.
        context.frontSheetId = sheets.back()->getArtworkId();
        context.boxThickness = materialThickness (options);

        if (const auto plan = makeLightboxPlan (view, options); plan.bottomSheetClosesBack())
            context.backSheetId = sheets.front()->getArtworkId();
    }

    const auto unit = VeltraSvgWriter::unitText (view.displayUnit());
    const auto k = VeltraSvgWriter::unitFactor (view.displayUnit());
    const auto margin = context.boxThickness * k;
    // A box adds one material thickness on every side, and the negative origin leaves the
    // document's corner at 0 0. A document 300 mm wide with 3 mm material gets width 306 and a
    // viewBox starting at -3.
    auto root = makeSvgRoot (unit, w * k + 2.0 * margin, h * k + 2.0 * margin, -margin, -margin);

    auto* defs = root->createNewChildElement ("defs");
    auto* top = root->createNewChildElement ("g");
    // Layers are placed in pixels of the working image; this one scale turns them into display
    // units. At 1000 pixels for 250 mm the factor is 0.25.
    top->setAttribute ("transform", svgMatrix (juce::AffineTransform::scale ((float) (w * k / working->getWidth()),
                                                                              (float) (h * k / working->getHeight()))));
    int defCounter = 0;

    try
    {
        const auto layers = stack->getLayers();

        // The loop leaves out the stack's first layer. SVG paints in document order, so the layers
        // must be written in stack order for later ones to cover earlier ones.
        for (size_t i = 1; i < layers.size(); ++i)
            if (auto* effect = dynamic_cast<VeltraEffect*> (layers[i]))
                writeLayerGroup (*top, *defs, *effect, context, defCounter);
    }
    catch (const std::exception& e)
    {
        // An exception from any layer ends the whole document as an error, and the half-built tree
        // is freed with root.
        result.error = e.what();
        return result;
    }

    result.text = VeltraSvgWriter::documentText (*root);
    return result;
}
