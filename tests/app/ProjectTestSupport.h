#pragma once

#include <gtest/gtest.h>

#include "app/ProjectDialogs.h"
#include "app/VeltraStudioAppComponent.h"
#include "design/layer/VeltraEffect.h"
#include "foundation/KvPropertySet.h"

#include <deque>
#include <optional>
#include <memory>
#include <vector>

/** Answers the project dialogs from queues and records what was shown. */
struct RecordingDialogs : public ProjectDialogs
{
    struct Shown { juce::String title, message; };

    void showWarning (const juce::String& title, const juce::String& message) override
    {
        warnings.push_back ({ title, message });
    }

    void showInfo (const juce::String& title, const juce::String& message) override
    {
        infos.push_back ({ title, message });
    }

    void showInfoWithAction (const juce::String& title, const juce::String& message,
                             const juce::String& actionText, std::function<void()> action) override
    {
        infos.push_back ({ title, message });
        actionTexts.add (actionText);
        lastAction = std::move (action);
    }

    void askToSaveChanges (std::function<void (SaveAnswer)> answer) override
    {
        ++prompts;
        const auto reply = saveAnswers.empty() ? SaveAnswer::cancel : saveAnswers.front();

        if (! saveAnswers.empty())
            saveAnswers.pop_front();

        answer (reply);
    }

    void askOkCancel (const juce::String& title, const juce::String& message, std::function<void (bool)> answer) override
    {
        questions.push_back ({ title, message });
        // Answered at once when the test set an answer; otherwise held until the test answers,
        // as the box waits for the user.
        if (okAnswer.has_value())
        {
            answer (*okAnswer);
            return;
        }

        pendingAnswer = std::move (answer);
    }

    /** Answers the question asked last; false when none is waiting. */
    bool answerQuestion (bool ok)
    {
        if (pendingAnswer == nullptr)
            return false;

        auto answer = std::exchange (pendingAnswer, nullptr);
        answer (ok);
        return true;
    }

    void chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern,
                           std::function<void (const juce::File&)> chosen) override
    {
        choosers.push_back ({ title, start.getFullPathName() + " " + pattern });
        chosen (fileToOpen);
    }

    void chooseFileToSave (const juce::String& title, const juce::File& proposed, const juce::String& pattern,
                           std::function<void (const juce::File&)> chosen) override
    {
        choosers.push_back ({ title, pattern });
        proposedSaveFiles.push_back (proposed);
        chosen (fileToSave);
    }

    void chooseFolderToSave (const juce::String& title, const juce::File& proposed,
                             std::function<void (const juce::File&)> chosen) override
    {
        choosers.push_back ({ title, "folder" });
        proposedSaveFiles.push_back (proposed);
        chosen (folderToSave);
    }

    std::vector<Shown> warnings;
    std::vector<Shown> infos;
    /** The second buttons of the notes that had one, and what the last one does. */
    juce::StringArray actionTexts;
    std::function<void()> lastAction;
    std::optional<bool> okAnswer;
    std::vector<Shown> choosers;
    std::vector<Shown> questions;
    std::function<void (bool)> pendingAnswer;
    std::vector<juce::File> proposedSaveFiles;
    std::deque<SaveAnswer> saveAnswers;
    juce::File fileToOpen, fileToSave, folderToSave;
    int prompts = 0;
};

/** Project settings of a size in millimetres, shown in inches when asked. */
inline VeltraDocument documentOf (double widthMM, double heightMM, bool inches = false)
{
    VeltraDocument document;
    document.widthMM = widthMM;
    document.heightMM = heightMM;
    document.displayUnitIsInches = inches;
    return document;
}

/** A blank project of the size in millimetres with a plain colour, its canvas by the canvas rule. */
void makeBlankProject (VeltraStudioAppComponent& component, const VeltraDocument& document,
                       juce::Colour fill = juce::Colours::white);

/** A main component on a scratch folder with recording dialogs. */
class ProjectTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /** Makes the component (again), keeping the settings file. */
    void makeComponent();

    /** A blank project of the size in millimetres, with a pattern painted on its canvas. */
    void newProject (double widthMM = 297.0, double heightMM = 210.0);

    /** A design layer with shape items and its built sheet, put on top of the stack. */
    VeltraEffect& addDesignLayer (int itemCount);

    /** A design layer holding the design and its built sheet, put on top of the stack. */
    VeltraEffect& addDesignLayer (const VeltraDesign& design);

    /** A text layer put on top of the stack. */
    VeltraEffect& addTextLayer (const juce::String& text);

    /** Cuts the Background sheet to a centred circle half the canvas wide. */
    VeltraEffect& cutBackgroundToCircle();

    /** The payload of a project file. */
    static KvPropertySet payloadOf (const juce::File& file);

    /** The payload's entries without the ones that differ between two writes of one project. */
    static juce::StringPairArray comparableEntries (const KvPropertySet& payload);

    /** Writes a container holding the payload, with a small thumbnail. */
    static void writeContainer (const juce::File& file, const KvPropertySet& payload);

    /** Top-level design layers above the source layer. */
    std::vector<VeltraEffect*> designLayers() const;

    /** The texts of the warnings shown so far, joined. */
    juce::String warningTexts() const;

    juce::File folder;
    RecordingDialogs* dialogs = nullptr;
    std::unique_ptr<VeltraStudioAppComponent> app;
};
