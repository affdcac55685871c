#pragma once

#include "widgets/lookandfeel/KvMainLookAndFeel.h"

/**
    The main look whose labels look the same enabled or disabled (the popover combo box's
    items). Share one instance by holding a juce::SharedResourcePointer<KvNoDisableButton>:
    it is made on first use and released with its last holder, before the framework
    shuts down.
*/
class KvNoDisableButton : public KvMainLookAndFeel
{
public:
    KvNoDisableButton() = default;

    void drawLabel (juce::Graphics&, juce::Label&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvNoDisableButton)
};
