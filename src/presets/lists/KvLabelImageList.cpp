/*
 * Builds a caption and a pop-out picture chooser in one row and passes selection calls on to the
 * chooser. The constructor configures the chooser, clears it and rebuilds it; the two select
 * methods then forward a key or an index to it.
 */
#include "presets/lists/KvLabelImageList.h"

#include "widgets/base/KvRelativeBounds.h"

KvLabelImageList::KvLabelImageList (const juce::String& listName, const juce::String& captionText, const juce::String& listSource,
                                    const juce::String& listTitle, bool listFlag, int listNumber, const juce::String& listLayout,
                                    bool badgeFlag, bool selectionFrameFlag)
{
    setBoundsInParent ("0, 0, left + parent.width, top + 60");

    caption = new juce::Label ("KvLabelSliderLabel", captionText);
    caption->setFont (juce::Font (12.0f));
    caption->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    caption->setJustificationType (juce::Justification::centredRight);
    caption->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
    // The four parts are left, top, right and bottom. In a row 300 wide and 60 high the caption
    // spans 80 to 230 across and 25 to 48 down; the chooser, placed last, spans 245 to 295, which
    // leaves 15 points between them.
    kvSetRelativeBounds (*caption, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    // One cell cannot hold a grid: the chooser is a pop-out whose opener shows the choice.
    imageList = new GenericImageList (listFlag, listNumber != 0, listLayout, false);
    imageList->setName (listName);
    imageList->popOut = true;
    addAndMakeVisible (imageList);
    imageList->setSource (listSource);
    imageList->setColumns (3);
    imageList->showsNumbers = badgeFlag;
    imageList->showsHighlight = selectionFrameFlag;
    imageList->title = listTitle;
    imageList->setSize (listSide, listSide);
    imageList->clearContent();
    imageList->rebuild();
    kvSetRelativeBounds (*imageList, "parent.width - 50 - 5, 10, left + 50, top + 50");
}

void KvLabelImageList::selectKey (const juce::String& key)
{
    imageList->selectItemNamed (key);
}

void KvLabelImageList::selectIndex (int index)
{
    imageList->selectItem (index);
}
