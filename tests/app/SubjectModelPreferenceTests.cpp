/*
 * Checks that a subject model picked in the preference panel is kept across a restart, and that a
 * refused one leaves nothing behind. Both tests script the file dialog's answer, call the row's
 * click handler directly, then compare the row's label, the choice held statically in
 * KvSubjectModelFile and Settings.xml on disk. That static choice outlives a test, so the fixture
 * clears it on the way out.
 */
#include "app/ProjectTestSupport.h"

#include "foundation/VeltraUserNotifier.h"
#include "platform/KvSubjectModelFile.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/panels/KvPreferenceComponent.h"
#include "widgets/panels/KvSubjectModelRow.h"

#include <gtest/gtest.h>

namespace
{
    struct SubjectModelPreference : public ProjectTest
    {
        void TearDown() override
        {
            KvSubjectModelFile::setChosenFile ({});
            ProjectTest::TearDown();
        }

        // Parses the file anew on each call, so a test sees what has reached the disk and not what
        // the application holds in memory. Text that does not parse gives an empty set.
        KvPropertySet storedSettings() const
        {
            KvPropertySet set;
            if (auto xml = KvPropertySet::parseXmlText (folder.getChildFile ("Settings.xml").loadFileAsString()))
                set.restoreFromXml (*xml);
            return set;
        }
    };
}

TEST_F (SubjectModelPreference, TheChosenModelIsStoredAndUsedAgainAtTheNextStart)
{
    const auto model = folder.getChildFile ("models").getChildFile ("salient net.onnx");
    ASSERT_TRUE (model.create().wasOk());
    ASSERT_TRUE (model.replaceWithText ("network"));

    app->initialiseHostSession();
    {
        KvPreferenceComponent panel;
        dialogs->fileToOpen = model;
        panel.getSubjectModelRow()->buttonClicked (panel.getSubjectModelRow()->getChooseButton());

        ASSERT_FALSE (dialogs->choosers.empty());
        EXPECT_EQ (juce::String ("Choose the Subject Model"), dialogs->choosers.back().title);
        EXPECT_EQ (model.getFullPathName(), panel.getSubjectModelRow()->getFileLabel().getText());
    }
    EXPECT_EQ (model.getFullPathName(), storedSettings().getValue (KvSubjectModelFile::settingKey)) << "saved at once";

    // Forgets the choice held in memory, so that after the second start it can only have come from
    // the stored settings. Without this the last check would pass on the value left by the click.
    KvSubjectModelFile::setChosenFile ({});
    makeComponent();
    app->initialiseHostSession();
    EXPECT_EQ (model, KvSubjectModelFile::getChosenFile());
}

TEST_F (SubjectModelPreference, AModelAskingForAHugeTensorIsRefusedWhenChosen)
{
    // Its graph makes a 25,000 x 25,000 tensor while it loads.
    const auto model = folder.getChildFile ("models").getChildFile ("huge.onnx");
    ASSERT_TRUE (model.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (juce::File (VELTRA_TEST_DATA_DIR).getChildFile ("fuzz/vectorize_subject_model/constant-of-shape-25000-squared.onnx")
                     .copyFileTo (model));

    VeltraRecordingNotifier notifier;
    VeltraUserNotifier::setCurrent (&notifier);
    app->initialiseHostSession();
    {
        KvPreferenceComponent panel;
        dialogs->fileToOpen = model;
        panel.getSubjectModelRow()->buttonClicked (panel.getSubjectModelRow()->getChooseButton());
        EXPECT_EQ (juce::String (KvSubjectModelRow::notInstalledText), panel.getSubjectModelRow()->getFileLabel().getText());
    }
    // The notifier is a local, so the global pointer to it has to be cleared before it goes out of
    // scope. Only EXPECT checks stand between setting and clearing, so a failed one cannot skip
    // this.
    VeltraUserNotifier::setCurrent (nullptr);

    const auto told = notifier.messages();
    ASSERT_EQ (1u, told.size());
    EXPECT_EQ (juce::String ("Subject Model Not Used"), told[0].title);
    EXPECT_EQ (juce::String (KvSubjectModelRow::tooLargeText), told[0].text);
    EXPECT_EQ (juce::File(), KvSubjectModelFile::getChosenFile());
    EXPECT_FALSE (storedSettings().containsKey (KvSubjectModelFile::settingKey));
}
