#pragma once

#include "widgets/base/KvComponent.h"

/**
    A pop-up that closes itself when the user clicks anywhere outside it (the About box).
    It is modal, without alert sound, from the end of its construction. On the first
    click outside it ends its modal state, tells modalInputCallback, then deletes itself:
    the owner must drop its pointer in modalInputAttempted. Create it with new.
*/
class KvInputCloseComponent : public KvComponent
{
public:
    explicit KvInputCloseComponent (const juce::String& name = {});

protected:
    void modalInputReleased() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvInputCloseComponent)
};
