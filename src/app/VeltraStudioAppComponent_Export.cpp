#include "app/VeltraStudioAppComponent.h"

#include "app/VeltraAppExportView.h"
#include "export/VeltraDesignWalks.h"
#include "export/VeltraSvgExportDialog.h"
#include "export/VeltraSvgExporter.h"
#include "foundation/KvImageRgbaBytes.h"
#include "widgets/activity/VeltraActivity.h"

namespace
{
    constexpr int picturesWaitMs = 300;
}

void VeltraStudioAppComponent::installExportProject()
{
    exportProject = [this] { startExportProject(); };
}

void VeltraStudioAppComponent::startExportProject()
{
    if (exportDialog != nullptr && exportDialog->isVisible() && exportDialog->getAlpha() > 0.0f)
        return;

    if (! canvas || workingImage() == nullptr)
        return;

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

void VeltraStudioAppComponent::showSvgExportDialog (const VeltraSvgExportOptions& options)
{
    const VeltraAppExportView view (*this);
    juce::Component::SafePointer<VeltraStudioAppComponent> self (this);

    auto plan = [self] (const VeltraSvgExportOptions& chosen)
    {
        return self != nullptr ? makeLightboxPlan (VeltraAppExportView (*self), chosen) : VeltraLightboxPlan();
    };

    auto write = [self] (const VeltraSvgExportOptions& chosen)
    {
        if (self == nullptr)
            return;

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

    if (isShowing())
        exportDialog->grabKeyboardFocus();
}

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

    getDialogs().chooseFolderToSave ("Export Project Folder", defaultSaveFile ("Veltra"), [self, options] (const juce::File& chosen)
    {
        if (chosen == juce::File() || self == nullptr)
            return;

        self->flushPendingEditsToUndo();

        // "Lamp.svg" names the folder "Lamp".
        const auto folder = chosen.hasFileExtension ("svg") ? chosen.withFileExtension ({}) : chosen;
        self->writeExportFolder (folder, options);
    });
}

bool VeltraStudioAppComponent::writeExportFolder (const juce::File& folder, const VeltraSvgExportOptions& options)
{
    VeltraExportRun run;
    run.withPreview = [this] (const VeltraPictureWriter& writer) { return withPreview (writer); };

    if (exportPictureSize > 0)
        run.pictureSize = exportPictureSize;

    run.onBoxScenePrepared = onBoxPicturePrepared;

    const auto result = VeltraSvgExporter::exportToFolder (VeltraAppExportView (*this), folder, options, run);

    if (result.written)
    {
        getSettings().setValue ("LastDirectoryForSave", folder.getParentDirectory().getFullPathName());
        saveSettings();
    }
    else
    {
        getDialogs().showWarning (result.title, result.message);
    }

    if (exportFinished != nullptr)
        exportFinished (result.written);

    return result.written;
}

bool VeltraStudioAppComponent::withPreview (const std::function<bool (const juce::Image&)>& writer)
{
    juce::Image preview;
    {
        const auto full = renderFullSize();

        if (! full)
            return false;

        preview = full->toImage();
    }

    if (! preview.isValid())
        return false;

    // The pictures trace on their own threads; a window only shows over a component on screen.
    bool written = false;

    if (isShowing())
        VeltraActivity::run ("Writing pictures...", [&] { written = writer (preview); }, *this, picturesWaitMs);
    else
        written = writer (preview);

    return written;
}
