/*
 * Keeps one call-out box and a weak pointer to the component it displays in function-local statics
 * that the whole program shares. show() dismisses the previous box, finds the area to point at and
 * records the new pair; dismiss() detaches the content and then destroys the box.
 */
#include "presets/lists/ImageListHover.h"

#include "widgets/base/KvWidgetHost.h"
#include "widgets/popups/KvCallOutBox.h"

namespace
{
    std::unique_ptr<KvCallOutBox>& currentBox()
    {
        static std::unique_ptr<KvCallOutBox> box;
        return box;
    }

    juce::Component::SafePointer<juce::Component>& currentContent()
    {
        static juce::Component::SafePointer<juce::Component> content;
        return content;
    }

    juce::Component* hoverParent (juce::Component& button)
    {
        // The host's main component serves as parent only when the button lies inside it; a button
        // in another window falls back to its own top-level component.
        if (auto* host = KvWidgetHost::current())
            if (auto* main = host->mainComponent())
                if (main->isParentOf (&button))
                    return main;

        return button.getTopLevelComponent();
    }
}

namespace ImageListHover
{
    void show (juce::Component& button, juce::Component& content)
    {
        dismiss();

        auto* parent = hoverParent (button);
        // The area is in the parent's coordinates, or in screen coordinates when there is no
        // parent.
        auto area = parent != nullptr ? parent->getLocalArea (&button, button.getLocalBounds())
                                      : button.getScreenBounds();

        currentBox() = std::make_unique<KvCallOutBox> (content, area, parent, 0);
        currentContent() = &content;
    }

    bool dismiss()
    {
        if (currentBox() == nullptr)
            return false;

        // The box never owns its content; take it out before the box goes.
        if (auto* content = currentContent().getComponent())
            if (auto* parent = content->getParentComponent())
                parent->removeChildComponent (content);

        currentBox().reset();
        currentContent() = nullptr;
        return true;
    }

    bool isShowing() noexcept
    {
        return currentBox() != nullptr;
    }

    bool isShowing (const juce::Component& content) noexcept
    {
        return currentBox() != nullptr && currentContent().getComponent() == &content;
    }
}
