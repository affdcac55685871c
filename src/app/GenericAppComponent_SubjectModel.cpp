/*
 * Hands the stored model path to KvSubjectModelFile, or an empty file unless it is absolute.
 */
#include "app/GenericAppComponent.h"

#include "platform/KvSubjectModelFile.h"

void GenericAppComponent::applyStoredSubjectModel()
{
    const auto path = settings.getValue (KvSubjectModelFile::settingKey);
    KvSubjectModelFile::setChosenFile (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
}
