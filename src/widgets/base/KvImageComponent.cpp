/*
 * Sets the name after construction, as the image base is built with its default constructor.
 */
#include "widgets/base/KvImageComponent.h"

KvImageComponent::KvImageComponent (const juce::String& name)
{
    setName (name);
}
