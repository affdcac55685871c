#pragma once

#include "presets/lists/GenericImageList.h"
#include "widgets/base/KvComponent.h"

/**
    A caption with a small one-cell picture chooser at the right end of a 60-point row
    (the inspector's "Wood Choice"). The chooser opens its grid on demand; the choice is
    reported through the image list's own callback.
*/
class KvLabelImageList : public KvComponent
{
public:
    KvLabelImageList (const juce::String& listName, const juce::String& caption, const juce::String& listSource,
                      const juce::String& listTitle, bool listFlag, int listNumber, const juce::String& listLayout,
                      bool badgeFlag, bool selectionFrameFlag);

    void updateComponent() override {}
    virtual void selectKey (const juce::String& key);
    virtual void selectIndex (int index);

    GenericImageList* getImageList() const noexcept     { return imageList; }
    juce::Label* getCaption() const noexcept            { return caption; }

    static constexpr int rowHeight = 60;
    static constexpr int listSide = 50;
    static constexpr int itemSize = 65;

private:
    juce::Label* caption = nullptr;         // owned as a child
    GenericImageList* imageList = nullptr;  // owned as a child

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLabelImageList)
};
