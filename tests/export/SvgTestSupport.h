#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace SvgTest
{
    /** The document parsed; fails the test when it does not parse. */
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** What xmllint --noout says of the text: empty when it is well-formed. */
    juce::String xmllintComplaints (const juce::String& text);

    /** The text rendered by rsvg-convert at the given pixels per millimetre; null when it fails. */
    juce::Image render (const juce::String& text, double pixelsPerMM);

    /** The names of an element's attributes, in order. */
    juce::StringArray attributeNames (const juce::XmlElement& element);

    /** The child elements of a tag, depth first. */
    std::vector<juce::XmlElement*> allWithTag (juce::XmlElement& root, const juce::String& tag);
}
