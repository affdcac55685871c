/*
 * Works out the application's scratch folder from the environment, creates it on demand and makes
 * temporary files in it. makeFile calls get, which feeds current into locationFor and then creates
 * the result. locationFor only computes a path, so it can be given any environment. Nothing is
 * remembered, so a folder deleted during the run is made again.
 */
#include "platform/KvTemporaryFolder.h"

#include "foundation/KvSupportFolder.h"
#include "foundation/KvTextDecoding.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace KvTemporaryFolder
{
namespace
{
    juce::String textOf (const char* value)
    {
        return value != nullptr ? stringFromUntrustedUtf8 (value, std::strlen (value)) : juce::String();
    }

    /** Makes each missing folder down to the target with owner-only access; existing ones keep theirs. */
    bool makeFolders (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        // The recursion climbs to the nearest existing folder and creates downwards from there.
        // The root is its own parent, which ends the climb.
        const auto parent = folder.getParentDirectory();
        if (parent == folder || ! makeFolders (parent))
            return false;

        // If another process creates the folder first, mkdir fails but the folder is there, and
        // that counts as success.
        return ::mkdir (folder.getFullPathName().toRawUTF8(), S_IRWXU) == 0 || folder.isDirectory();
    }
}

const juce::StringArray& siblingBundleIdentifiers()
{
    static const juce::StringArray siblings { "com.quorpellura.studio", "com.quorpellura.studiopro",
                                              "com.quorpellura.express", "com.quorpellura.photoframes" };
    return siblings;
}

Environment current()
{
    Environment environment;
    // These pointers refer to the process environment and are not copied, so use the result before
    // any variable changes.
    environment.cacheHome = std::getenv ("XDG_CACHE_HOME");
    environment.home = std::getenv ("HOME");
    environment.bundleIdentifier = bundleIdentifier;
    environment.sessionVariableSet = std::getenv (sessionVariable) != nullptr;
    environment.processId = (int) ::getpid();
    return environment;
}

bool isPluginSession (const juce::String& identifier, bool sessionVariableSet)
{
    return sessionVariableSet && siblingBundleIdentifiers().contains (identifier);
}

juce::File locationFor (const Environment& environment)
{
    // A relative cache path is invalid and ignored, as for the configuration folder.
    const auto cacheHome = textOf (environment.cacheHome);
    const auto home = textOf (environment.home);

    juce::File caches;
    // With no cache variable and HOME set to /home/a, the base is /home/a/.cache; JUCE's idea of
    // the home folder is used only when neither path is absolute.
    if (juce::File::isAbsolutePath (cacheHome))
        caches = juce::File (cacheHome);
    else if (juce::File::isAbsolutePath (home))
        caches = juce::File (home).getChildFile (".cache");
    else
        caches = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");

    auto folder = caches.getChildFile (KvSupportFolder::folderName);

    // Process 4211 in a session would get "Plugin Sessions/4211" below the application's folder.
    if (isPluginSession (environment.bundleIdentifier, environment.sessionVariableSet))
        folder = folder.getChildFile ("Plugin Sessions").getChildFile (juce::String (environment.processId));

    return folder;
}

juce::File get()
{
    const auto folder = locationFor (current());
    // Callers must test for the empty file, which stands for failure.
    return makeFolders (folder) ? folder : juce::File();
}

std::unique_ptr<juce::TemporaryFile> makeFile (const juce::String& suffix)
{
    const auto folder = get();
    if (folder == juce::File())
        return std::make_unique<juce::TemporaryFile> (suffix);

    // The target only names the folder and suffix; the temporary file gets a name of its own.
    return std::make_unique<juce::TemporaryFile> (folder.getChildFile ("scratch" + suffix));
}
}
