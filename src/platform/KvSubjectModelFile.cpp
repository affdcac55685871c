/*
 * Decides which subject network file to use. find takes a locked copy of the user's choice and
 * passes it with the search folders to locate, which returns the first file that isUsable accepts.
 * Nothing is cached, so a file added later is found by the next call.
 */
#include "platform/KvSubjectModelFile.h"

#include "foundation/KvSupportFolder.h"

#include <sys/stat.h>

namespace
{
    juce::CriticalSection chosenLock;

    // Call this only with chosenLock held; the getter returns a copy so that no reference escapes
    // the lock.
    juce::File& chosenFile()
    {
        static juce::File file;
        return file;
    }
}

void KvSubjectModelFile::setChosenFile (const juce::File& file)
{
    const juce::ScopedLock sl (chosenLock);
    chosenFile() = file;
}

juce::File KvSubjectModelFile::getChosenFile()
{
    const juce::ScopedLock sl (chosenLock);
    return chosenFile();
}

bool KvSubjectModelFile::isUsable (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted. A file of exactly
    // maxBytes passes too.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return S_ISREG (info.st_mode) && (std::int64_t) info.st_size <= maxBytes;
}

juce::File KvSubjectModelFile::locate (const juce::File& chosen, const juce::String& fileName,
                                       const juce::Array<juce::File>& folders)
{
    if (isUsable (chosen))
        return chosen;

    for (const auto& folder : folders)
    {
        if (folder.getFullPathName().isEmpty())
            continue;

        const auto candidate = folder.getChildFile (fileName);
        if (isUsable (candidate))
            return candidate;
    }

    return {};
}

juce::Array<juce::File> KvSubjectModelFile::searchFolders()
{
    return { KvSupportFolder::location(),
             juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory() };
}

juce::File KvSubjectModelFile::find (const juce::String& fileName)
{
    return locate (getChosenFile(), fileName, searchFolders());
}
