#include "app/GenericAppComponentLayers.h"

#include "widgets/activity/ThreadedActivityWindow.h"

namespace
{
    /** Writes the project on the activity's thread. */
    class SaveProjectActivityWindow final : public ThreadedActivityWindow
    {
    public:
        SaveProjectActivityWindow (GenericAppComponentLayers& ownerToUse, const juce::String& pathToUse)
            : ThreadedActivityWindow ("Saving Project...", 10000), owner (ownerToUse), path (pathToUse) {}

        void run() override
        {
            try
            {
                saved = owner.saveProjectToPath (path);
            }
            catch (const std::exception&)
            {
                saved = false;
            }
        }

        bool saved = false;

    private:
        GenericAppComponentLayers& owner;
        const juce::String path;
    };
}

bool GenericAppComponentLayers::runProjectSaveActivity (const juce::String& path)
{
    // One save at a time: a second request while the first writes (a shortcut pressed
    // twice) has nothing new to write.
    if (projectSaveRunning)
        return false;

    projectSaveRunning = true;
    bool saved = false;

    {
        SaveProjectActivityWindow activity (*this, path);
        activity.runThread (5);
        saved = activity.saved;
    }

    projectSaveRunning = false;

    // A quit asked for while the file was being written goes on now that it is whole; it
    // asks again, so work left unsaved by a failed write is not lost.
    if (auto quit = std::exchange (quitAfterProjectSave, nullptr))
    {
        juce::Component::SafePointer<GenericAppComponentLayers> self (this);
        juce::MessageManager::callAsync ([self, quit]
        {
            if (self != nullptr)
                self->confirmQuit (quit);
        });
    }

    return saved;
}

void GenericAppComponentLayers::confirmQuit (std::function<void()> quitNow)
{
    if (projectSaveRunning)
    {
        quitAfterProjectSave = std::move (quitNow);
        return;
    }

    GenericAppComponent::confirmQuit (std::move (quitNow));
}
