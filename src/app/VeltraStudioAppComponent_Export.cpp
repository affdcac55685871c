/*
 * Takes the open project from an export request to a written folder. Pending edits are flushed and
 * the project validated, the options dialog comes up, its write callback asks for a folder, and
 * the export then runs under a progress window when the component is showing, or directly when it
 * is not. The preview picture is rendered on demand during the run: from the export's thread,
 * layer swaps are sent to the message thread and the rendering stays on the worker. Exceptions
 * from the exporter become an ordinary result, so one place reports success, failure or
 * cancellation.
 */
#include "app/VeltraStudioAppComponent.h"

#include "app/VeltraAppExportView.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExporter.h"
#include "foundation/KvCancelScope.h"
#include "foundation/KvImageRgbaBytes.h"
#include "layers/view/RenderHiResActivityThread.h"
#include "platform/KvDesktopOpener.h"
#include "widgets/activity/VeltraActivity.h"
#include "widgets/base/KvFocusKeeper.h"

namespace
{
    constexpr const char* exportTitle = "Export Project";
    constexpr const char* showFolderText = "Show Folder";
}

void VeltraStudioAppComponent::installExportProject()
{
    exportProject = [this] { startExportProject(); };
}

void VeltraStudioAppComponent::startExportProject()
{
    // A closed dialog is hidden rather than destroyed, so a non-null pointer alone does not mean
    // that an export is being set up.
    if (exportDialog != nullptr && exportDialog->isVisible() && exportDialog->getAlpha() > 0.0f)
        return;

    if (! canvas || workingImage() == nullptr)
        return;

    // Comes before the validation, so that the check below sees the project with its latest edits.
    flushPendingEditsToUndo();

    const VeltraAppExportView view (*this);

    if (const auto error = VeltraSvgExporter::validationError (view); error.isNotEmpty())
    {
        getDialogs().showWarning ("Design Sheet", error);
        return;
    }

    VeltraSvgExportOptions options;
    options.loadFromPropertySet (getSettings());
    showSvgExportDialog (options);
}

// Replaces any earlier dialog with a new one built from these options. The callbacks hold a
// SafePointer, because the dialog may call them at a later time, when this component could be
// gone.
void VeltraStudioAppComponent::showSvgExportDialog (const VeltraSvgExportOptions& options)
{
    const VeltraAppExportView view (*this);
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    auto plan = [self] (const VeltraSvgExportOptions& chosen)
    {
        // Builds a new view at each call, so the plan follows the project as it is then and not as
        // it was when the dialog opened.
        return self != nullptr ? makeLightboxPlan (VeltraAppExportView (*self), chosen) : VeltraLightboxPlan();
    };

    auto write = [self] (const VeltraSvgExportOptions& chosen)
    {
        if (self == nullptr)
            return;

        // Refused with the dialog still up, before a folder is asked for; nothing is remembered.
        if (const auto refusal = VeltraSvgExporter::refusalBeforeFolder (VeltraAppExportView (*self), chosen); refusal.isNotEmpty())
        {
            self->getDialogs().showWarning (exportTitle, refusal);
            return;
        }

        // Kept even when the folder chooser is then cancelled.
        self->hideExportDialog();
        chosen.saveToPropertySet (self->getSettings());
        self->saveSettings();
        self->chooseExportFolder (chosen);
    };

    auto cancel = [self]
    {
        if (self != nullptr)
            self->hideExportDialog();
    };

    // The old dialog must leave the modal state before the assignment below destroys it.
    if (exportDialog != nullptr)
        exitModalComponent (exportDialog.get());

    exportDialog = std::make_unique<VeltraSvgExportDialog> (options, getDocument(), makeExportStack (view),
                                                            std::move (plan), std::move (write), std::move (cancel));
    setProductPanel (ProductPanel::exportDialog, exportDialog.get());
    exportDialog->onDigitalBox = [self] (const VeltraSvgExportOptions& chosen)
    {
        if (self != nullptr)
            self->adjustDigitalBox (chosen);
    };

    exportDialog->refresh();
    addAndMakeVisible (*exportDialog);
    exportDialog->centreInParent();
    enterModalComponent (exportDialog.get(), false);

    KvFocusKeeper::keep (*exportDialog);
}

// Hides the dialog without destroying it. The write and cancel callbacks are owned by the dialog
// and call this method while they run, so deleting it here would destroy the running callback and
// its captures.
void VeltraStudioAppComponent::hideExportDialog()
{
    if (exportDialog == nullptr)
        return;

    exitModalComponent (exportDialog.get());
    exportDialog->setVisible (false);
}

void VeltraStudioAppComponent::chooseExportFolder (const VeltraSvgExportOptions& options)
{
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    // The options are copied into the callback, since the caller's reference need not last until
    // the chooser answers. An empty file means that the chooser was cancelled.
    getDialogs().chooseFolderToSave ("Export Project Folder", defaultSaveFile ("Veltra"), [self, options] (const juce::File& chosen)
    {
        if (chosen == juce::File() || self == nullptr)
            return;

        // Edits that became pending while the dialog or chooser was open are taken in before the
        // layers are exported.
        self->flushPendingEditsToUndo();

        // "Lamp.svg" names the folder "Lamp".
        const auto folder = chosen.hasFileExtension ("svg") ? chosen.withFileExtension ({}) : chosen;
        self->writeExportFolder (folder, options);
    });
}

// Runs the export and reports its outcome. Returns true when the folder was written; false covers
// both failure and cancellation, and only failure shows a warning.
bool VeltraStudioAppComponent::writeExportFolder (const juce::File& folder, const VeltraSvgExportOptions& options)
{
    // The export reads the layers on its own thread while its window is up, so they are
    // brought up to date here first and nothing composites them meanwhile.
    fitLoadedDesignsToCard();
    rebuildMarkedSheets();
    previewUpdater.cancelPendingUpdate();

    const auto windowed = isShowing();
    VeltraExportRun run;
    // Whether a window is up is fixed here once, so the preview takes the same route for the whole
    // run.
    run.withPreview = [this, windowed] (const VeltraPictureWriter& writer) { return withPreview (writer, windowed); };

    if (exportPictureSize > 0)
        run.pictureSize = exportPictureSize;

    run.onBoxScenePrepared = onBoxPicturePrepared;
    VeltraExportResult result;

    // Shared by both routes below. It captures run by reference, so the progress and stop
    // callbacks set in the windowed route are in place before prepareExportRun sees the run and
    // can still change it.
    const auto work = [&]
    {
        if (prepareExportRun != nullptr)
            prepareExportRun (run);

        result = exportEndingHere (VeltraAppExportView (*this), folder, options, run);
    };

    if (windowed)
    {
        auto& state = *fullResolutionState;
        state.renderBusy = true;

        VeltraActivity::runWithProgress (exportTitle, [&] (VeltraActivity::Progress& progress)
        {
            run.onProgress = [&progress] (const juce::String& text, double done) { progress.set (text, done); };
            run.shouldStop = progress.cancelTest();
            work();
        }, *this);

        state.renderBusy = false;
    }
    else
    {
        work();
    }

    if (result.written)
    {
        // Remembers the parent, not the exported folder: after writing /work/Lamp, the stored
        // directory is /work.
        getSettings().setValue ("LastDirectoryForSave", folder.getParentDirectory().getFullPathName());
        saveSettings();
        getDialogs().showInfoWithAction (exportTitle, exportedText (folder), showFolderText,
                                         [folder] { KvDesktopOpener::openDocument (folder.getFullPathName()); });
    }
    else if (! result.cancelled)
    {
        getDialogs().showWarning (result.title, result.message);
    }

    // Called on success, failure and cancellation alike, after the outcome has been shown.
    if (exportFinished != nullptr)
        exportFinished (result.written);

    return result.written;
}

// Turns whatever the exporter throws into a result. A cancellation becomes the exporter's own
// cancelled result, so the caller stays silent; the others carry the general failure message, a
// blank line and the detail.
VeltraExportResult VeltraStudioAppComponent::exportEndingHere (const VeltraExportView& view, const juce::File& folder,
                                                               const VeltraSvgExportOptions& options, const VeltraExportRun& run)
{
    const auto failed = [] (const juce::String& detail)
    {
        return VeltraExportResult { false, exportTitle, juce::String (VeltraSvgExporter::writeFailedMessage) + "\n\n" + detail };
    };

    // Nothing the export throws goes further than its own activity: the earlier folder is
    // untouched until the last step, and the staging folder goes with the export's stack.
    try
    {
        return VeltraSvgExporter::exportToFolder (view, folder, options, run);
    }
    catch (const KvCancelled&)
    {
        return VeltraSvgExporter::cancelledResult();
    }
    catch (const std::bad_alloc&)
    {
        return failed ("There was not enough memory for the export.");
    }
    catch (const std::exception& failure)
    {
        return failed (failure.what());
    }
    catch (...)
    {
        return failed ("The export stopped on an unknown error.");
    }
}

juce::String VeltraStudioAppComponent::exportedText (const juce::File& folder)
{
    return "The project was exported to the folder \"" + folder.getFileName() + "\" in "
           + folder.getParentDirectory().getFullPathName() + ".";
}

// Renders the project at full size and passes the picture to the writer, whose answer is returned.
// If no valid picture comes out, the writer is not called and the answer is false.
bool VeltraStudioAppComponent::withPreview (const std::function<bool (const juce::Image&)>& writer, bool onExportThread)
{
    juce::Image preview;

    // From the export's thread the render works there, under the export's own window;
    // on the message thread the full-size render shows its own.
    const auto full = onExportThread && ! juce::MessageManager::getInstance()->isThisTheMessageThread()
                          ? renderFullSizeOnWorker() : renderFullSize();

    if (full)
        preview = full->toImage();

    if (! preview.isValid())
        return false;

    return writer (preview);
}

namespace
{
    /** Runs body on the message thread and waits for it; what it throws is thrown again here. */
    void onMessageThread (const std::function<void()>& body)
    {
        // Lives on the waiting thread's stack. That is enough because the call below blocks until
        // the message thread has finished with it.
        struct Call
        {
            const std::function<void()>& body;
            std::exception_ptr failure;
        };

        Call call { body, nullptr };
        juce::MessageManager::getInstance()->callFunctionOnMessageThread ([] (void* data) -> void*
        {
            auto& c = *static_cast<Call*> (data);
            // An exception must not escape into the message loop, which called this function; it
            // is stored and rethrown on the thread that asked.
            try
            {
                c.body();
            }
            catch (...)
            {
                c.failure = std::current_exception();
            }
            return nullptr;
        }, &call);

        if (call.failure != nullptr)
            std::rethrow_exception (call.failure);
    }
}

// Renders at full size from the export's thread in three steps: prepare and swap on the message
// thread, render here, then finish on the message thread. An empty result means that the
// preparation was refused.
KvRetained<KvImageRgbaBytes> VeltraStudioAppComponent::renderFullSizeOnWorker()
{
    auto& state = *fullResolutionState;
    bool prepared = false;
    VeltraFullResolutionRender::FullSizeSwap swap;

    // The layers swap their pictures on the message thread, which the export's window
    // keeps dispatching while this thread waits.
    onMessageThread ([&]
    {
        prepared = prepareFullSizeRender();
        if (prepared)
            swap = VeltraFullResolutionRender::begin (state);
    });

    if (! prepared)
        return {};

    // A render failure is held, not thrown at once, so that the finishing step still runs after a
    // begun swap and receives the failure together with it.
    std::exception_ptr failure;
    if (swap.began)
    {
        try
        {
            VeltraFullResolutionRender::renderStack (*state.layerManager, state, true);
        }
        catch (...)
        {
            failure = std::current_exception();
        }
    }

    KvRetained<KvImageRgbaBytes> result;
    onMessageThread ([&]
    {
        result = finishFullSizeRender ([&] { return VeltraFullResolutionRender::end (state, swap, failure, true); });
    });

    return result;
}
