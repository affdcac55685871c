/*
 * Shows a note with new-project and open-project actions across the top of the document view while
 * no canvas is open and the wizard is closed. The note is built on first need, then kept, and
 * later calls switch its visibility.
 */
#include "app/VeltraStudioAppComponent.h"

#include "app/VeltraEmptyWindowNote.h"
#include "widgets/base/KvRelativeBounds.h"

namespace
{
    // Above the application's picture, which the view draws at its centre.
    constexpr int belowTopEdge = 20;
}

void VeltraStudioAppComponent::updateEmptyWindowNote()
{
    const bool wanted = ! canvas && ! isNewProjectWizardShowing() && findChildWithID ("documentView") != nullptr;

    if (! wanted && emptyWindowNote == nullptr)
        return;

    if (emptyWindowNote == nullptr)
    {
        emptyWindowNote = std::make_unique<VeltraEmptyWindowNote>();
        emptyWindowNote->onNewProject = [this] { newProject (true); };
        emptyWindowNote->onOpenProject = [this] { showOpenProjectDialog(); };
        addChildComponent (*emptyWindowNote);

        // Across the top of the grey view, where the eye lands first.
        kvSetRelativeBounds (*emptyWindowNote,
                             "documentView.left + (documentView.width - " + juce::String (VeltraEmptyWindowNote::width) + ") / 2, "
                             "documentView.top + " + juce::String (belowTopEdge) + ", "
                             "left + " + juce::String (VeltraEmptyWindowNote::width) + ", top + " + juce::String (VeltraEmptyWindowNote::height));
    }

    emptyWindowNote->setVisible (wanted);
}
