#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    The one gate SVG text passes before it becomes artwork: imported files, the markup a
    design layer keeps, and the shape import of design items. It refuses what cannot be
    cut faithfully (clipping, masks, filters, text, images, references to other files)
    and says what to do in a sentence for the user.

    It sits with the design layer, its first user; the inspector and the design editor
    reach it from above.

    Like every framework drawable, the result must be made, used and destroyed on the
    message thread or under the message-thread lock.
*/
namespace VeltraSvgArtwork
{
    /** Longest accepted text, in characters (not bytes). */
    constexpr int maxCharacters = 2097152;

    /** Most elements examined, the root and skipped ones included. */
    constexpr int maxElements = 10000;

    /** No number of a document may be larger: a kilometre in millimetres, a million pixels. */
    constexpr double maxCoordinate = 1.0e6;

    /** Most any element's coordinates may be magnified by the transforms and view boxes
        around it, and the farthest they may then lie from the origin: nested scales of
        ordinary numbers must not reach the integer range the framework's reader uses. */
    constexpr double maxComposedScale = 1.0e6;
    constexpr double maxComposedCoordinate = 1.0e8;

    /** Most dashes all dashed strokes of a document may have together. */
    constexpr double maxDashes = 100000.0;

    /** The elements artwork may be made of; letter case counts. */
    constexpr const char* supportedElements = "|svg|g|path|rect|circle|ellipse|polygon|polyline|line|defs|linearGradient|radialGradient|stop|";
}

/**
    The drawable of an SVG text, or none with error set to the reason. The text is parsed
    only through KvPropertySet::parseXmlText, so a declared entity is never expanded.
    The framework's reader leaves out the opacity of groups; it is carried over to their
    drawables here, so a hidden group is neither drawn nor cut. Dash patterns are applied
    here too, within VeltraSvgArtwork::maxDashes: the reader has no bound of its own.
*/
std::unique_ptr<juce::DrawableComposite> loadSvgDrawable (const juce::String& svgText, juce::String& error);

/**
    Checks an element and its children against the supported elements and attributes.
    elementCount counts every element visited and fails the check past
    VeltraSvgArtwork::maxElements. False with error set on the first problem.
*/
bool checkSvgElement (const juce::XmlElement& element, juce::String& error, int& elementCount);
