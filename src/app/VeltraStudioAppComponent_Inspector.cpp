/*
 * Connects the design inspector to the main component without the inspector knowing its type. Each
 * request looks up the current main component anew and forwards to it, so the link holds no
 * pointer that could go stale. Where the main component is absent or of another type, actions do
 * nothing and queries return zero or null. Installation registers the link before the inspector
 * itself.
 */
#include "app/VeltraInspectorLink.h"

#include "app/VeltraStudioAppComponent.h"
#include "design/layer/VeltraEffect.h"
#include "inspector/design/VeltraDesignInspector.h"
#include "inspector/design/VeltraInspectorHost.h"
#include "widgets/base/KvWidgetHost.h"

namespace
{
    /** The inspector's requests, handed to the main component when it is the product's. */
    class InspectorLink final : public VeltraInspectorHost
    {
    public:
        void showLayerControls (Layer* layer) override
        {
            if (auto* main = product())
                main->showLayerControls (layer);
        }

        void showDesignEditor (VeltraEffect* layer) override
        {
            if (auto* main = product())
                main->showDesignEditor (layer);
        }

        void showCutoutEditor() override
        {
            if (auto* main = product())
                main->showCutoutEditor();
        }

        void showVectorizeWizard (VeltraEffect* layer) override
        {
            if (auto* main = product())
                main->showVectorizeWizard (layer);
        }

        // Zero is also the answer without a main component, and firstSettings is then left
        // untouched, so callers should initialise it.
        int sceneBridgeMode (const VeltraTextSheet** firstSettings) override
        {
            auto* main = product();
            return main != nullptr ? main->sceneBridgeMode (firstSettings) : 0;
        }

        double sceneBridgeWidth() override
        {
            auto* main = product();
            return main != nullptr ? main->sceneBridgeWidth() : 0.0;
        }

        void generateBridges (int supportMode) override
        {
            if (auto* main = product())
                main->generateBridges (supportMode);
        }

        void resizeBridges (double widthMM) override
        {
            if (auto* main = product())
                main->resizeBridges (widthMM);
        }

        // Returns 1 for inches and 0 otherwise, including when there is no main component.
        int displayUnit() override
        {
            auto* main = product();
            return main != nullptr && main->getDocument().displayUnitIsInches ? 1 : 0;
        }

        void chooseFileToOpen (const juce::String& title, const juce::String& pattern,
                               std::function<void (const juce::File&)> chosen) override
        {
            auto* main = product();
            if (main == nullptr)
                return;

            // The chooser may answer after the main component has gone, so the directory is
            // remembered through a guarded pointer.
            juce::Component::SafePointer<VeltraStudioAppComponent> safe (main);
            main->getDialogs().chooseFileToOpen (title, main->lastOpenDirectory (juce::File::userDocumentsDirectory), pattern,
                                                 [safe, chosen = std::move (chosen)] (const juce::File& file)
            {
                // Only remembering the directory depends on a real choice. The callback below runs
                // in either case and gets an empty file on cancel, so it must handle that itself.
                if (safe != nullptr && file != juce::File())
                    safe->rememberOpenDirectory (file);
                chosen (file);
            });
        }

        void showWarning (const juce::String& title, const juce::String& message) override
        {
            if (auto* main = product())
                main->getDialogs().showWarning (title, message);
        }

        juce::Component* activityParent() override  { return product(); }

    private:
        // The cast gives null for a main component of another kind, which callers treat like
        // having none.
        static VeltraStudioAppComponent* product()
        {
            auto* host = KvWidgetHost::current();
            return host != nullptr ? dynamic_cast<VeltraStudioAppComponent*> (host->mainComponent()) : nullptr;
        }
    };
}

void installVeltraInspector()
{
    // Static, because the host keeps the address given to it below; the object lasts until the
    // program ends and is built once, however often this is called.
    static InspectorLink link;
    VeltraInspectorHost::setCurrent (&link);
    VeltraDesignInspector::install();
}
