#pragma once

#include "platform/KvSubjectModelFile.h"
#include "support/VeltraTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

/** The tiny networks tests/vectorize/make_subject_models.py writes, and a clean place to
    look for them. */
namespace SubjectModelFixtures
{
    inline juce::File file (const char* name)
    {
#ifdef VELTRA_SUBJECT_MODELS_DIR
        return juce::File (VELTRA_SUBJECT_MODELS_DIR).getChildFile (name);
#else
        juce::ignoreUnused (name);
        return {};
#endif
    }

    inline bool available()     { return file ("red.onnx").existsAsFile(); }

    /** While alive: an empty support folder, no chosen model. The program's own folder
        is searched too, so nothing may leave a model there. */
    struct CleanLookup
    {
        CleanLookup()
        {
            if (const char* old = std::getenv ("XDG_CONFIG_HOME"))
                previous = old;

            ::setenv ("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
            KvSubjectModelFile::setChosenFile ({});
        }

        ~CleanLookup()
        {
            KvSubjectModelFile::setChosenFile ({});
            if (previous.isEmpty())
                ::unsetenv ("XDG_CONFIG_HOME");
            else
                ::setenv ("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
        }

        juce::File supportFolder() const   { return folder.getChildFile ("Quor Veltra Studio"); }

        juce::File folder = VeltraTest::freshFolder ("subjectModelConfig");
        juce::String previous;
    };
}

#define VELTRA_NEED_SUBJECT_MODELS() \
    if (! SubjectModelFixtures::available()) \
        GTEST_SKIP() << "the subject model fixtures were not written (python3-onnx missing)"
