/*
 * Connects the main window to two design editors, one for cutouts and one for sheets, each built
 * the first time it is asked for and then kept in its own slot. An opening request picks the
 * editor, shows it as a modal panel and then loads the design into it. Applied edits come back
 * through a callback given at construction, where a captured flag routes them to the matching
 * apply method. Showing one editor closes the other if it is visible, so an undo or redo step can
 * go to whichever one is on screen.
 */
#include "app/VeltraStudioAppComponent.h"

#include "editor/VeltraDesignEditor.h"
#include "layers/view/GenericAppDocument.h"

void VeltraStudioAppComponent::installDesignEditors()
{
    openDesignEditor = [this] (const DesignEditorOpening& opening)
    {
        auto& editor = designEditor (opening.cutoutMode);
        std::vector<VeltraDesignEditor::SupportSegment> supports;

        for (const auto& s : opening.frontSegments)
            supports.push_back ({ s.x1, s.y1, s.x2, s.y2, s.kind, s.strength });

        showDesignEditorPanel (editor, opening.cutoutMode);
        // The sheet result is optional in the request and goes in as a pointer, null when there is
        // none.
        editor.openDesign (opening.design, opening.displayUnitIsInches ? 1 : 0, opening.behindImage, opening.placedSize,
                           opening.sheetResult ? &*opening.sheetResult : nullptr, opening.frontImage, opening.cutoutMode,
                           supports, opening.sheetResultCurrent);
    };
}

void VeltraStudioAppComponent::openCutoutEditor (const CutoutEditorRequest& request)
{
    auto& editor = designEditor (true);
    showDesignEditorPanel (editor, true);
    editor.openDesign (request.design, request.inches ? 1 : 0, {}, {}, nullptr, request.preview, true, {}, false);
}

VeltraDesignEditor* VeltraStudioAppComponent::getDesignEditor (bool cutout) const noexcept
{
    return cutout ? cutoutEditor.get() : sheetEditor.get();
}

VeltraDesignEditor& VeltraStudioAppComponent::designEditor (bool cutout)
{
    auto& slot = cutout ? cutoutEditor : sheetEditor;

    if (slot == nullptr)
    {
        // The callbacks hold a SafePointer rather than a raw this, so one that fires after the
        // component is deleted finds null and does nothing.
        juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

        auto apply = [self, cutout] (const VeltraDesign& design, const VeltraSheetResult& result)
        {
            if (self == nullptr)
                return;

            // One editor serves many openings, so the target layer is asked for when the edit is
            // applied, not when the callback is made.
            if (cutout)
                self->applyCutoutEdit (design);
            else
                self->applyDesignEdit (design, result, self->getDesignEditorTarget());
        };

        auto close = [self, cutout]
        {
            if (self != nullptr)
                self->closeDesignEditorPanel (cutout);
        };

        // Built on first use and kept: its controls and worker serve every later run.
        slot = std::make_unique<VeltraDesignEditor> (std::move (apply), std::move (close));
        auto* editor = slot.get();
        setProductPanel (cutout ? ProductPanel::cutoutEditor : ProductPanel::designEditor, editor,
                         [editor] (int step) { editor->zoomBy (step); });
        editor->rememberOpenDirectory = [self] (const juce::File& file) { if (self != nullptr) self->rememberOpenDirectory (file); };
        editor->lastOpenDirectory = [self]
        {
            return self != nullptr ? self->lastOpenDirectory (juce::File::userPicturesDirectory) : juce::File();
        };
    }

    return *slot;
}

void VeltraStudioAppComponent::showDesignEditorPanel (VeltraDesignEditor& editor, bool cutout)
{
    // The other editor never stays open under this one.
    if (auto* other = getDesignEditor (! cutout); other != nullptr && other->isVisible())
        closeDesignEditorPanel (! cutout);

    addAndMakeVisible (editor);
    editor.toFront (false);
    editor.parentSizeChanged();
    enterModalComponent (&editor, false);

    // JUCE can give keyboard focus only to a component that is on screen.
    if (isShowing())
        editor.grabKeyboardFocus();
}

// Hides the editor without destroying it, so its slot stays filled for the next opening. Before
// the first opening there is nothing to close.
void VeltraStudioAppComponent::closeDesignEditorPanel (bool cutout)
{
    auto* editor = getDesignEditor (cutout);

    if (editor == nullptr)
        return;

    exitModalComponent (editor);
    editor->setVisible (false);

    if (auto* view = getDocumentView())
        view->repaint();
}

// Returns true once a visible editor has been handed the step, which makes undo() and redo() leave
// the project's own history alone. What stepHistory() achieved is not looked at.
bool VeltraStudioAppComponent::stepDesignEditorHistory (int delta)
{
    for (auto* editor : { sheetEditor.get(), cutoutEditor.get() })
    {
        if (editor != nullptr && editor->isVisible())
        {
            editor->stepHistory (delta);
            return true;
        }
    }

    return false;
}
