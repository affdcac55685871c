#include "design/layer/VeltraSvgArtwork.h"

#include "foundation/KvPropertySet.h"

#include <cmath>

namespace
{
    /** The tag after its first ':', or the whole tag. */
    juce::String localName (const juce::String& tag)
    {
        const auto colon = tag.indexOfChar (':');
        return colon >= 0 ? tag.substring (colon + 1) : tag;
    }

    bool isSvgRoot (const juce::String& tag)
    {
        return tag.equalsIgnoreCase ("svg") || (tag.containsChar (':') && localName (tag) == "svg");
    }

    /** The elements the framework's reader turns into a drawable of their own, as it names
        them (after the last ':'); of the supported ones, only these. */
    bool makesDrawable (const juce::XmlElement& element)
    {
        static const juce::StringArray drawn { "svg", "g", "path", "rect", "circle", "ellipse", "polygon", "polyline", "line" };
        return drawn.contains (element.getTagNameWithoutNamespace());
    }

    /** The element's own "opacity", from its attribute or its style; 1 when absent or unreadable. */
    float elementOpacity (const juce::XmlElement& element)
    {
        auto text = element.getStringAttribute ("opacity");

        if (text.isEmpty())
        {
            for (const auto& entry : juce::StringArray::fromTokens (element.getStringAttribute ("style"), ";", {}))
                if (entry.upToFirstOccurrenceOf (":", false, false).trim() == "opacity")
                    text = entry.fromFirstOccurrenceOf (":", false, false).trim();
        }

        text = text.trim();

        if (text.isEmpty())
            return 1.0f;

        auto value = text.getFloatValue();

        if (text.endsWithChar ('%'))
            value /= 100.0f;

        return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 1.0f;
    }

    /** Walks the document beside the drawables the reader made of it, child for child,
        and gives every group the opacity its element asks for. */
    void applyGroupOpacity (const juce::XmlElement& element, juce::DrawableComposite& composite)
    {
        const auto opacity = elementOpacity (element);

        if (opacity < 1.0f)
            composite.setAlpha (opacity);

        int index = 0;

        for (auto* child : element.getChildIterator())
        {
            if (child->isTextElement() || ! makesDrawable (*child))
                continue;

            if (index >= composite.getNumChildComponents())
                return;

            if (auto* group = dynamic_cast<juce::DrawableComposite*> (composite.getChildComponent (index)))
                applyGroupOpacity (*child, *group);

            ++index;
        }
    }
}

bool checkSvgElement (const juce::XmlElement& element, juce::String& error, int& elementCount)
{
    if (elementCount >= VeltraSvgArtwork::maxElements)
    {
        error = "This SVG contains too many elements.";
        return false;
    }

    ++elementCount;

    const auto name = localName (element.getTagName());

    // Descriptions may hold anything; they are never drawn.
    if (name == "metadata" || name == "title" || name == "desc")
        return true;

    if (! juce::String (VeltraSvgArtwork::supportedElements).contains ("|" + name + "|"))
    {
        error = "SVG element '" + name + "' is not supported yet. Convert it to paths before importing.";
        return false;
    }

    const auto style = element.getStringAttribute ("style");

    for (const auto* word : { "clip-path", "mask", "filter" })
    {
        if (element.hasAttribute (word) || style.contains (word))
        {
            error = "Flatten SVG clipping, masks and filters into paths before importing.";
            return false;
        }
    }

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement() && ! checkSvgElement (*child, error, elementCount))
            return false;

    return true;
}

std::unique_ptr<juce::DrawableComposite> loadSvgDrawable (const juce::String& svgText, juce::String& error)
{
    if (svgText.length() > VeltraSvgArtwork::maxCharacters)
    {
        error = "Choose an SVG smaller than 2 MB.";
        return {};
    }

    auto document = KvPropertySet::parseXmlText (svgText);

    if (document == nullptr || ! isSvgRoot (document->getTagName()))
    {
        error = "This file is not a valid SVG.";
        return {};
    }

    // A root accepted as svg in another letter case is scanned and read as svg: the element
    // scan and the framework's reader both take only the lower-case name.
    if (document->getTagNameWithoutNamespace() != "svg")
        document->setTagName ("svg");

    int elementCount = 0;

    if (! checkSvgElement (*document, error, elementCount))
        return {};

    std::unique_ptr<juce::DrawableComposite> composite;

    if (auto drawable = juce::Drawable::createFromSVG (*document))
        if (dynamic_cast<juce::DrawableComposite*> (drawable.get()) != nullptr)
            composite.reset (static_cast<juce::DrawableComposite*> (drawable.release()));

    if (composite != nullptr)
        applyGroupOpacity (*document, *composite);

    const auto bounds = composite != nullptr ? composite->getDrawableBounds() : juce::Rectangle<float>();

    if (composite == nullptr
         || ! (std::isfinite (bounds.getWidth()) && bounds.getWidth() > 0.0f)
         || ! (std::isfinite (bounds.getHeight()) && bounds.getHeight() > 0.0f))
    {
        error = "The SVG contains no visible vector artwork.";
        return {};
    }

    return composite;
}
