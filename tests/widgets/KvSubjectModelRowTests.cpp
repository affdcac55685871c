#include "WidgetTestSupport.h"

#include "foundation/VeltraUserNotifier.h"
#include "platform/KvSubjectModelFile.h"
#include "support/VeltraTestSupport.h"
#include "widgets/buttons/KvThreeImageButton.h"
#include "widgets/panels/KvPreferenceComponent.h"
#include "widgets/panels/KvSubjectModelRow.h"

#include <gtest/gtest.h>

namespace
{
    /** A host whose file chooser answers with a prepared file (none: cancelled). */
    struct ChooserHost : public WidgetTest::FakeHost
    {
        juce::PropertySet* userSettings() override   { return &settings; }
        bool saveUserSettings() override             { ++saves; return true; }

        void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                               std::function<void (const juce::File&)> chosen) override
        {
            asked.add (title + "|" + pattern);
            juce::ignoreUnused (start);
            // Answers before returning, so a test can check the row straight after buttonClicked
            // without running the message loop. An answer that was never set is the empty
            // juce::File, which stands for cancelling.
            chosen (answer);
        }

        juce::PropertySet settings;
        juce::File answer;
        juce::StringArray asked;
        int saves = 0;
    };

    struct SubjectModelRowTest : ::testing::Test
    {
        SubjectModelRowTest()
        {
            // The chosen file is static and outlives a fixture, so a choice made by one test could
            // otherwise leak into the next.
            KvSubjectModelFile::setChosenFile ({});
            VeltraUserNotifier::setCurrent (&notifier);
        }

        ~SubjectModelRowTest() override
        {
            KvSubjectModelFile::setChosenFile ({});
            // The notifier is a member of this fixture, so the static pointer has to be cleared
            // before it is destroyed.
            VeltraUserNotifier::setCurrent (nullptr);
        }

        VeltraRecordingNotifier notifier;
        ChooserHost host;
        juce::File folder = VeltraTest::freshFolder ("subjectModelRow");
    };
}

TEST_F (SubjectModelRowTest, AChosenFileIsStoredUsedAndShown)
{
    KvPreferenceComponent panel;
    auto* row = panel.getSubjectModelRow();
    ASSERT_NE (nullptr, row);
    EXPECT_TRUE (panel.getBounds().contains (row->getBounds()));
    EXPECT_EQ (juce::String (KvSubjectModelRow::notInstalledText), row->getFileLabel().getText());
    EXPECT_EQ (juce::String ("Subject Model..."), row->getChooseButton()->getLabel()->getText());

    // Cancelled: nothing changes.
    row->buttonClicked (row->getChooseButton());
    EXPECT_EQ (juce::String (KvSubjectModelRow::notInstalledText), row->getFileLabel().getText());
    EXPECT_FALSE (host.settings.containsKey (KvSubjectModelFile::settingKey));
    EXPECT_EQ (0, host.saves);

    host.answer = folder.getChildFile ("salient.onnx");
    ASSERT_TRUE (host.answer.replaceWithText ("network"));
    row->buttonClicked (row->getChooseButton());

    EXPECT_EQ (juce::String ("Choose the Subject Model|*.onnx"), host.asked[host.asked.size() - 1]);
    EXPECT_EQ (host.answer.getFullPathName(), host.settings.getValue (KvSubjectModelFile::settingKey));
    EXPECT_EQ (host.answer, KvSubjectModelFile::getChosenFile());
    EXPECT_EQ (host.answer.getFullPathName(), row->getFileLabel().getText());
    // One save for two clicks: the cancelled one added none.
    EXPECT_EQ (1, host.saves);
}

TEST_F (SubjectModelRowTest, AFolderIsRefusedWithAMessage)
{
    KvSubjectModelRow row;
    host.answer = folder.getChildFile ("u2netp.onnx");
    // A folder whose name matches *.onnx, so the file pattern alone cannot turn it away.
    host.answer.createDirectory();

    row.buttonClicked (row.getChooseButton());

    EXPECT_EQ (juce::File(), KvSubjectModelFile::getChosenFile());
    EXPECT_FALSE (host.settings.containsKey (KvSubjectModelFile::settingKey));
    EXPECT_EQ (juce::String (KvSubjectModelRow::notInstalledText), row.getFileLabel().getText());
    ASSERT_EQ (1u, notifier.messages().size());
    EXPECT_EQ (juce::String ("Subject Model Not Used"), notifier.messages()[0].title);
}
