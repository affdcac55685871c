/*
 * Turns the project's exported sheets into a PNG of an assembled box or a framed papercut, after a
 * dialog where the picture's options are set. The save command and the export dialog's adjustment
 * each build that dialog from three callbacks: one prepares previews, one accepts the options, one
 * cancels. On a save the accepted options are stored, a file is chosen, the scene is prepared
 * again at final quality, and it is then traced and encoded as one job. The callbacks hold a
 * SafePointer and do nothing once the component is gone. The papercut flag travels the whole path
 * and selects settings, scene builder and wording.
 */
#include "app/VeltraStudioAppComponent.h"

#include "app/VeltraAppExportView.h"
#include "export/VeltraBoxPictureDialog.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraDigitalBox.h"
#include "export/VeltraPapercutBox.h"
#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExportOptions.h"
#include "foundation/KvCancelScope.h"
#include "foundation/KvImageRgbaBytes.h"
#include "platform/KvImageDestination.h"
#include "render/VeltraAssemblyRender_Photographer.h"
#include "widgets/activity/VeltraActivity.h"
#include "widgets/base/KvFocusKeeper.h"

namespace
{
    // The encode takes a small part of a save; the bar stands here while it runs.
    constexpr double writingShare = 0.9;
    // The sample counts are fixed for each mode; of the two sizes, only the final one can be
    // replaced, in prepareBoxPicture.
    constexpr int previewSize = 840, previewSamples = 4, finalSize = 3600, finalSamples = 8;

    constexpr const char* nothingToBox = "There is nothing to put together as a box. Show at least one sheet and try again.";
    constexpr const char* nothingToFrame = "There is no papercut to frame. Show at least one sheet and try again.";
    constexpr const char* notWritten = "Could not write the picture. Choose a writable location and try again.";

    juce::String commandTitle (bool papercut)
    {
        return papercut ? "Save As Papercut Lightbox" : "Save As Digital Box";
    }

    // Has to branch on the flag the same way as savePictureOptions, or a dialog would open with
    // the choices made for the other kind.
    VeltraBoxPictureOptions loadPictureOptions (const juce::PropertySet& settings, bool papercut)
    {
        return papercut ? loadPapercutBoxPictureOptions (settings) : loadBoxPictureOptions (settings);
    }

    void savePictureOptions (const VeltraBoxPictureOptions& options, juce::PropertySet& settings, bool papercut)
    {
        if (papercut)
            savePapercutBoxPictureOptions (options, settings);
        else
            saveBoxPictureOptions (options, settings);
    }
}

void VeltraStudioAppComponent::installBoxPictures()
{
    // The box commands count as available only once this is set. A kind other than
    // papercutLightboxPicture gives the digital box.
    saveAsBoxInteractive = [this] (int kind) { saveAsBox (kind == papercutLightboxPicture); };
}

void VeltraStudioAppComponent::saveAsBox (bool papercut)
{
    // A dialog already on screen is left alone. The alpha test lets one that is still marked
    // visible but fully transparent be replaced.
    if (boxPictureDialog != nullptr && boxPictureDialog->isVisible() && boxPictureDialog->getAlpha() > 0.0f)
        return;

    if (! canvas || workingImage() == nullptr)
        return;

    // Flushed before the validation, so that edits still pending are part of what is checked and
    // pictured.
    flushPendingEditsToUndo();

    if (const auto error = VeltraSvgExporter::validationError (VeltraAppExportView (*this)); error.isNotEmpty())
    {
        getDialogs().showWarning ("Text Sheet", error);
        return;
    }

    const auto picture = loadPictureOptions (getSettings(), papercut);
    // Needed here only for the materialMM given to the dialog; the preview callback loads its own
    // set.
    VeltraSvgExportOptions exportOptions;
    exportOptions.loadFromPropertySet (getSettings());
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    auto prepare = [self, papercut] (const VeltraBoxPictureOptions& options) -> std::shared_ptr<VeltraAssemblyRender::Prepared>
    {
        if (self == nullptr)
            return {};

        // Loaded on each call, so a preview follows the settings as they stand then, not as they
        // stood when the dialog opened.
        VeltraSvgExportOptions current;
        current.loadFromPropertySet (self->getSettings());
        return self->prepareBoxPicture (current, options, papercut, true);
    };

    auto save = [self, papercut] (const VeltraBoxPictureOptions& options)
    {
        if (self == nullptr)
            return;

        // Copied before the dialog is hidden, because the same options are still needed for the
        // file chooser afterwards.
        const auto chosen = options;
        // The options are stored before a file is chosen, so they are kept even when the chooser
        // is then cancelled.
        self->hideBoxPictureDialogKeeping (chosen, papercut);
        self->chooseBoxPictureFile (chosen, papercut);
    };

    auto cancel = [self]
    {
        if (self != nullptr)
            self->hideBoxPictureDialog();
    };

    showBoxPictureDialog (std::make_unique<VeltraBoxPictureDialog> (picture, exportOptions.materialMM, std::move (prepare),
                                                                    std::move (save), std::move (cancel), papercut));
}

// Runs the same dialog on behalf of the export dialog, using the export options passed in instead
// of the stored ones. Each callback that needs them holds its own copy, so previews match the
// pending export and the export dialog can reopen with them. No file is written on this path,
// hence the different text on the accept button.
void VeltraStudioAppComponent::adjustDigitalBox (const VeltraSvgExportOptions& exportOptions)
{
    hideExportDialog();

    // The export style decides the kind: stylePapercut gives the papercut, any other style the
    // digital box.
    const auto papercut = exportOptions.style == VeltraSvgExportOptions::stylePapercut;
    const auto picture = loadPictureOptions (getSettings(), papercut);
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    auto prepare = [self, exportOptions, papercut] (const VeltraBoxPictureOptions& options) -> std::shared_ptr<VeltraAssemblyRender::Prepared>
    {
        return self != nullptr ? self->prepareBoxPicture (exportOptions, options, papercut, true) : nullptr;
    };

    // Back to the export with the options it had; those are not saved on the way.
    auto done = [self, exportOptions, papercut] (const VeltraBoxPictureOptions& options)
    {
        if (self == nullptr)
            return;

        self->hideBoxPictureDialogKeeping (options, papercut);
        self->showSvgExportDialog (exportOptions);
    };

    auto cancel = [self, exportOptions]
    {
        if (self == nullptr)
            return;

        self->hideBoxPictureDialog();
        self->showSvgExportDialog (exportOptions);
    };

    auto dialog = std::make_unique<VeltraBoxPictureDialog> (picture, exportOptions.materialMM, std::move (prepare),
                                                            std::move (done), std::move (cancel), papercut);
    dialog->getSaveButton().getLabel()->setText ("Done", juce::dontSendNotification);
    showBoxPictureDialog (std::move (dialog));
}

// Takes ownership of the dialog and replaces an earlier one, hidden or not. Presenting is a
// separate step so that the same dialog can be shown again later.
void VeltraStudioAppComponent::showBoxPictureDialog (std::unique_ptr<VeltraBoxPictureDialog> dialog)
{
    // The assignment below destroys the old dialog, so it has to leave the modal state first.
    if (boxPictureDialog != nullptr)
        exitModalComponent (boxPictureDialog.get());

    boxPictureDialog = std::move (dialog);
    setProductPanel (ProductPanel::boxPictureDialog, boxPictureDialog.get());
    presentBoxPictureDialog();
}

// Also called after a cancelled file chooser, when the dialog still exists but is hidden; its
// controls then keep the state they had.
void VeltraStudioAppComponent::presentBoxPictureDialog()
{
    if (boxPictureDialog == nullptr)
        return;

    addAndMakeVisible (*boxPictureDialog);
    centreDialogInParent (*boxPictureDialog);
    enterModalComponent (boxPictureDialog.get(), false);
    KvFocusKeeper::keep (*boxPictureDialog);
}

// Hides the dialog without destroying it. The dialog's own callbacks lead here, so it has to
// outlive the call, and presentBoxPictureDialog may need it again.
void VeltraStudioAppComponent::hideBoxPictureDialog()
{
    if (boxPictureDialog == nullptr)
        return;

    exitModalComponent (boxPictureDialog.get());
    boxPictureDialog->setVisible (false);
}

// The accepting way out: the options become the stored ones for this kind. Cancelling goes
// straight to hideBoxPictureDialog and stores nothing.
void VeltraStudioAppComponent::hideBoxPictureDialogKeeping (const VeltraBoxPictureOptions& options, bool papercut)
{
    // A copy: the options may belong to the dialog being hidden.
    const auto chosen = options;
    hideBoxPictureDialog();
    savePictureOptions (chosen, getSettings(), papercut);
    saveSettings();
}

// Builds the render input for previews and for the saved picture alike. Null stands for every case
// without a picture: no exported sheets, geometry that throws, no parts, or nothing from
// prepareBox. Callers therefore need a single test.
std::shared_ptr<VeltraAssemblyRender::Prepared> VeltraStudioAppComponent::prepareBoxPicture (const VeltraSvgExportOptions& exportOptions,
                                                                                             const VeltraBoxPictureOptions& pictureOptions,
                                                                                             bool papercut, bool preview)
{
    const VeltraAppExportView view (*this);

    // Walls and a back panel alone are no picture of the project.
    if (exportedSheets (view).empty())
        return {};

    VeltraBoxScene scene;
    std::vector<VeltraAssemblyPart> parts;

    try
    {
        // The papercut builder takes no export options, so for that kind exportOptions has no
        // effect on the picture.
        parts = papercut ? papercutBoxParts (view, pictureOptions, scene)
                         : digitalBoxParts (view, exportOptions, pictureOptions, scene);
    }
    catch (const std::exception&)
    {
        // A sheet whose geometry fails gives no picture, as a project without sheets does.
        return {};
    }

    if (parts.empty())
        return {};

    // A boxPictureSize of 1200 gives a final picture of 1200, and 0 or less gives 3600; a preview
    // stays at 840 in both cases.
    const auto size = preview ? previewSize : (boxPictureSize > 0 ? boxPictureSize : finalSize);
    auto prepared = VeltraAssemblyRender::prepareBox (parts, scene, size, preview ? previewSamples : finalSamples, preview);

    // The hook is called for previews as well as for final pictures.
    if (prepared != nullptr && onBoxPicturePrepared != nullptr)
        onBoxPicturePrepared (*prepared);

    return prepared;
}

// The work is done in the chooser's callback, which may run after this function has returned, so
// the options, flag and title are captured by value.
void VeltraStudioAppComponent::chooseBoxPictureFile (const VeltraBoxPictureOptions& pictureOptions, bool papercut)
{
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);
    const auto title = commandTitle (papercut);
    const auto proposed = defaultSaveFile (papercut ? "Veltra Papercut.png" : "Veltra Box.png");

    getDialogs().chooseFileToSave (title, proposed, "*.png", [self, pictureOptions, papercut, title] (const juce::File& chosen)
    {
        if (self == nullptr)
            return;

        // Cancelled: back to the picture dialog, as the user left it.
        if (chosen == juce::File())
        {
            self->presentBoxPictureDialog();
            return;
        }

        // The picture shows the project as it is now, not as it was when the dialog opened, so
        // edits are flushed and the export options read once more.
        self->flushPendingEditsToUndo();

        // Whatever the name ends in, the picture is a PNG.
        const auto target = chosen.withFileExtension ("png");
        VeltraSvgExportOptions exportOptions;
        exportOptions.loadFromPropertySet (self->getSettings());
        const auto scene = self->prepareBoxPicture (exportOptions, pictureOptions, papercut, false);

        if (scene == nullptr)
        {
            self->getDialogs().showWarning (title, papercut ? nothingToFrame : nothingToBox);
            return;
        }

        const auto saved = self->writeBoxPicture (scene, target);

        // A cancelled save matches neither branch: no warning appears and the remembered directory
        // stays as it was.
        if (saved == PictureSave::written)
        {
            self->getSettings().setValue ("LastDirectoryForSave", target.getParentDirectory().getFullPathName());
            self->saveSettings();
        }
        else if (saved == PictureSave::failed)
        {
            self->getDialogs().showWarning (title, notWritten);
        }
    });
}

// Traces the scene and encodes it to the target, telling a cancel apart from a failure so that the
// caller warns only about the latter.
VeltraStudioAppComponent::PictureSave VeltraStudioAppComponent::writeBoxPicture (const std::shared_ptr<VeltraAssemblyRender::Prepared>& scene,
                                                                                 const juce::File& target)
{
    // A folder of that name would be replaced by the rename if it were empty.
    if (scene == nullptr || target.isDirectory())
        return PictureSave::failed;

    // Stays at failed until the encode succeeds, so an invalid image or a write error needs no
    // branch of its own. The job changes it by reference, which means it may be read only after
    // the job has ended.
    auto saved = PictureSave::failed;
    const auto name = target.getFileName();

    auto job = [&] (VeltraActivity::Progress* progress)
    {
        // A stop can come from the progress display or from boxPictureShouldStop, which is copied
        // so that the job keeps testing the function it started with.
        const auto stop = [progress, test = boxPictureShouldStop]
        {
            return (progress != nullptr && progress->isCancelRequested()) || (test != nullptr && test());
        };

        const auto show = [progress] (const juce::String& text, double done)
        {
            if (progress != nullptr)
                progress->set (text, done);
        };

        // Nothing may escape the job's thread: a picture too large for memory is a failed
        // save, and a cancel leaves the file that was there.
        try
        {
            const auto rendering = "Rendering " + name + "...";
            show (rendering, 0.0);

            // The bar follows the render's passes and rows up to where the encode begins.
            const auto image = VeltraAssemblyRender::traceStoppable (scene, stop, [&show, &rendering] (double done)
            {
                // The trace reports its own share of the work, so half of it, 0.5, stands at 0.45
                // on the bar.
                show (rendering, done * writingShare);
            });

            // Asked once more before the write, the last point at which a cancel can still leave
            // the existing file untouched.
            if (stop())
                throw KvCancelled();

            if (image.isValid())
            {
                show ("Writing " + name + "...", writingShare);
                KvImageWriteProperties png;
                png.format = KvImageFormat::png;

                // An empty result counts as success; anything else leaves the outcome at failed.
                if (KvImageDestination::write (KvImageRgbaBytes (image), target, png).isEmpty())
                {
                    saved = PictureSave::written;
                    show ("Writing " + name + "...", 1.0);
                }
            }
        }
        catch (const KvCancelled&)
        {
            saved = PictureSave::cancelled;
        }
        catch (...)
        {
            saved = PictureSave::failed;
        }
    };

    // When the component is not showing, the job runs directly without a progress object: show
    // then does nothing, and only boxPictureShouldStop can end it early.
    if (isShowing())
        VeltraActivity::runWithProgress ("Saving...", [&] (VeltraActivity::Progress& progress) { job (&progress); }, *this);
    else
        job (nullptr);

    return saved;
}
