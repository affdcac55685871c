/*
 * Enters the host's modal state on construction and leaves it on release; without an installed
 * host both steps are skipped, but the callback and the deletion still happen.
 */
#include "widgets/base/KvInputCloseComponent.h"

#include "widgets/base/KvWidgetHost.h"

KvInputCloseComponent::KvInputCloseComponent (const juce::String& name)
    : KvComponent (name)
{
    if (auto* host = KvWidgetHost::current())
        host->enterModalComponent (this, false);
}

void KvInputCloseComponent::modalInputReleased()
{
    if (auto* host = KvWidgetHost::current())
        host->exitModalComponent (this);

    // The callback runs before the delete, so the pointer it gets is still alive.
    if (modalInputCallback != nullptr)
        modalInputCallback->modalInputAttempted (this);

    delete this;
}
