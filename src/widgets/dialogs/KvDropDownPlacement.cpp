/*
 * Places drop-down components by an expression on the parent's width, or by plain bounds when they
 * have no parent to refer to.
 */
#include "widgets/dialogs/KvDropDownPlacement.h"

#include "widgets/base/KvRelativeBounds.h"
#include "widgets/base/KvWidgetHost.h"

namespace KvDropDownPlacement
{
void attachAboveTop (juce::Component& component, int width, int height)
{
    auto* host = KvWidgetHost::current();
    auto* main = host != nullptr ? host->mainComponent() : nullptr;
    if (main != nullptr)
        main->addAndMakeVisible (component);
    else
        component.setVisible (true);

    // One pixel more than the height: 200 gives a top of -201 and a bottom of -1, so nothing shows
    // before the slide.
    anchorAt (component, width, height, -(height + 1));
}

void anchorAt (juce::Component& component, int width, int height, int top)
{
    if (component.getParentComponent() == nullptr)
    {
        component.setBounds (0, top, width, height);
        return;
    }
    kvSetRelativeBounds (component, "(parent.width / 2) - (width / 2), " + juce::String (top)
                                        + ", left + " + juce::String (width) + ", top + " + juce::String (height));
}
}
