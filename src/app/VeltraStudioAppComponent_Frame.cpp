/*
 * Adds the rulers to the document view and routes files into the project. A file to open is
 * treated as a project, a host session photo, a picture to trace, or something refused with a
 * warning. A picture that arrives without a usable project waits while the wizard makes one.
 */
#include "app/VeltraStudioAppComponent.h"

#include "app/ProjectMessages.h"
#include "app/VeltraStudioApp.h"
#include "layers/view/GenericAppDocument.h"
#include "layers/view/GenericAppDocumentPaintCallback.h"
#include "layers/view/VeltraRulers.h"

/** Paints the project's rulers over the document view. */
class VeltraStudioAppComponent::RulerOverlay final : public GenericAppDocumentPaintCallback
{
public:
    // Registers itself with the view and reserves 28 units on both inset axes. The destructor
    // clears the callback, so the view must outlive this object.
    RulerOverlay (VeltraStudioAppComponent& ownerToUse, GenericAppDocument& viewToUse)
        : owner (ownerToUse), view (viewToUse)
    {
        view.setInsets (rulerInset, rulerInset);
        view.setPaintCallback (this);
    }

    ~RulerOverlay() override
    {
        view.setPaintCallback (nullptr);
    }

    void paintDocumentOverlay (GenericAppDocument& documentView, juce::Graphics& g) override
    {
        VeltraRulers::paintOver (documentView, g, owner.getDocument());
    }

    static constexpr float rulerInset = 28.0f;

private:
    VeltraStudioAppComponent& owner;
    GenericAppDocument& view;
};

void VeltraStudioAppComponent::buildMainLayout()
{
    // Made once, even if the layout is built again; a second overlay would replace the callback,
    // and destroying the first would then clear it.
    if (auto* view = getDocumentView(); view != nullptr && rulerOverlay == nullptr)
        rulerOverlay = std::make_shared<RulerOverlay> (*this, *view);

    GenericAppComponentLayers::buildMainLayout();
    buildProductBars();
}

void VeltraStudioAppComponent::openProjectFile (const juce::File& file)
{
    openProject (file);
}

// The order of the tests matters: projects and the session photo are picked out before the general
// check on what opens.
void VeltraStudioAppComponent::openImageFile (const juce::File& file, bool)
{
    if (file.hasFileExtension (projectExtension))
    {
        openProject (file);
    }
    else if (isHostKind (8) && file == getHostSession().writeBackTarget)
    {
        openSessionPhoto (file);
    }
    else if (! opensFile (file))
    {
        getDialogs().showWarning (ProjectMessages::openFileTitle,
                                  "\"" + file.getFileName() + "\" cannot be opened. " + ProjectMessages::whatOpens);
    }
    else if (canvasImage() != nullptr && ! isNewProjectWizardShowing())
    {
        tracePicture (file);
    }
    else
    {
        // A picture is traced into a project: the wizard makes one first, and the
        // picture waits for it.
        pictureAwaitingProject = file;
        // Records which canvas was open when the picture began to wait; the text is empty if there
        // was none.
        canvasUnderWaitingPicture = canvas ? getCanvasAssetKey() : juce::String();
        showNewProjectWizard();
    }
}

void VeltraStudioAppComponent::saveProjectForQuit()
{
    // Left for resumeAfterSave, which quits once the save has succeeded.
    getSettings().setValue ("NeedsToLoadImagePath", quitAfterSaveRequest);
    saveProject (true);
}
