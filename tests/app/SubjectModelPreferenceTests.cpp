#include "app/ProjectTestSupport.h"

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

    KvSubjectModelFile::setChosenFile ({});
    makeComponent();
    app->initialiseHostSession();
    EXPECT_EQ (model, KvSubjectModelFile::getChosenFile());
}
