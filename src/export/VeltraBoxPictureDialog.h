#pragma once

#include "export/VeltraBoxPictureOptions.h"
#include "render/VeltraAssemblyRender.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/panels/KvRoundedComponent.h"

#include <functional>
#include <memory>

/**
    The picture dialog of the digital box and the papercut lightbox: it edits its own copy of
    the picture options and hands them to its owner. Save (or Return) calls the save function,
    Cancel (or Escape) the cancel function; the owner may rename Save, as the export does to
    "Done". prepare gives the scene of the current options for a preview.
*/
class VeltraBoxPictureDialog : public KvRoundedComponent,
                               public juce::Button::Listener
{
public:
    using PrepareFunction = std::function<std::shared_ptr<VeltraAssemblyRender::Prepared> (const VeltraBoxPictureOptions&)>;
    using SaveFunction = std::function<void (const VeltraBoxPictureOptions&)>;
    using CancelFunction = std::function<void()>;

    VeltraBoxPictureDialog (const VeltraBoxPictureOptions& options, double materialMM, PrepareFunction prepare,
                            SaveFunction save, CancelFunction cancel, bool papercut);
    ~VeltraBoxPictureDialog() override;

    const VeltraBoxPictureOptions& getOptions() const noexcept   { return options; }
    double getMaterialMM() const noexcept                        { return materialMM; }
    bool isPapercut() const noexcept                             { return papercut; }

    /** The scene of the current options, from the owner; null when there is nothing to picture. */
    std::shared_ptr<VeltraAssemblyRender::Prepared> prepareScene() const;

    KvThreeImageButton& getSaveButton() noexcept     { return saveButton; }
    KvThreeImageButton& getCancelButton() noexcept   { return cancelButton; }

    bool keyPressed (const juce::KeyPress& key) override;
    void parentSizeChanged() override;
    void buttonClicked (juce::Button* button) override;

    static constexpr int dialogWidth = 560, dialogHeight = 200, footerHeight = 54;

private:
    VeltraBoxPictureOptions options;
    double materialMM;
    PrepareFunction onPrepare;
    SaveFunction onSave;
    CancelFunction onCancel;
    bool papercut;

    juce::Label titleLabel;
    KvThreeImageButton saveButton { "boxPictureSave", "Save", true };
    KvThreeImageButton cancelButton { "boxPictureCancel", "Cancel", false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraBoxPictureDialog)
};
