#pragma once

#include "ExportTestProject.h"
#include "export/VeltraSvgExportOptions.h"
#include "export/VeltraSvgExporter.h"

#include <gtest/gtest.h>

#include <map>

/** A project to export and a scratch folder to export it into. */
class ExportFolderTest : public ::testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    /** Exports into the scratch folder's child of that name, with a small stand-in preview. */
    VeltraExportResult exportTo (const juce::String& name,
                                 const std::function<void (VeltraExportStaging&)>& prepare = {});

    /** Every file below a folder, relative to it, sorted. */
    static juce::StringArray listing (const juce::File& folder);

    /** Every file below a folder with its bytes. */
    static std::map<juce::String, juce::MemoryBlock> snapshot (const juce::File& folder);

    /** Names in the scratch folder that a staging folder would have. */
    juce::StringArray leftoverStaging() const;

    static void writeFile (const juce::File& file, const juce::String& text);

    juce::File scratch;
    ExportTestProject project { 120.0, 90.0 };
    VeltraSvgExportOptions options;
    VeltraPreviewRunner preview;
    /** Handed to the export's run as they are. */
    std::function<void (const juce::String& text, double done)> onProgress;
    std::function<bool()> shouldStop;
    int previewRuns = 0;
    int pictureSize = 64;
};
