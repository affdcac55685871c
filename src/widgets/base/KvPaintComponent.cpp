/*
 * Hands each paint call to the callback, passing itself along so one callback can serve several
 * components.
 */
#include "widgets/base/KvPaintComponent.h"

KvPaintComponent::KvPaintComponent (const juce::String& name, KvPaintComponentCallback& callback)
    : KvComponent (name), paintCallback (&callback)
{
}

void KvPaintComponent::paint (juce::Graphics& g)
{
    paintCallback->paint (*this, g);
}
