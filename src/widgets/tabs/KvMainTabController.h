#pragma once

#include "widgets/base/KvComponent.h"

#include <vector>

class KvMainTabComponent;
class KvTabSegmentController;
class Layer;

/**
    Holds the selected layer's pages, shows one at a time (by alpha: every page stays a
    child and keeps its bounds) and remembers the user's choice in the layer.

    The layer owns its pages: they are held as foreign children, and removeAllPages only
    detaches them. The main component calls it before the layer deletes its controls and
    before this controller goes.
*/
class KvMainTabController : public KvComponent,
                            public juce::MultiTimer
{
public:
    KvMainTabController();
    ~KvMainTabController() override;

    virtual void removeAllPages();
    virtual void addPage (KvMainTabComponent* page);
    virtual void layoutTabs();
    virtual void showPage (KvMainTabComponent* page);
    virtual void selectPage (int index, bool fromUser);
    virtual void pageOperation() {}
    void timerCallback (int) override {}

    /** The layer whose pages are shown; set by the main component, may be null. */
    Layer* ownerLayer = nullptr;
    /** Set by the owner; may be null. */
    KvTabSegmentController* tabSegmentController = nullptr;

    int getSelectedIndex() const noexcept       { return selectedIndex; }
    int getNumPages() const noexcept            { return (int) pages.size(); }
    /** The page at the index; null when out of range or deleted by its owner since. */
    KvMainTabComponent* getPage (int index) const noexcept;

private:
    int selectedIndex = -1;
    std::vector<juce::Component::SafePointer<KvMainTabComponent>> pages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvMainTabController)
};
