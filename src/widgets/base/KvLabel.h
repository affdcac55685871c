#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that can tell how wide its text is on one line; tab rows size their tabs with it. */
class KvLabel : public juce::Label
{
public:
    KvLabel (const juce::String& name, const juce::String& text);

    /** The one-line width of the text in the label's font, plus the left border inset. */
    virtual int getTextWidth() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KvLabel)
};
