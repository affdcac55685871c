/*
 * Tests a combo box and its look-and-feel: which selections reach a listener, which font the
 * chosen entry gets, and how the box and its menu are measured and drawn. Change reports arrive as
 * posted messages, so the selection test runs these after a change before it reads the listener.
 * The drawing tests call the look-and-feel directly on an in-memory image and look at single
 * pixels, with no window needed.
 */
#include "WidgetTestSupport.h"

#include "widgets/combo/KvComboBox.h"

#include <gtest/gtest.h>

namespace
{
    // Stores the id the box has when the report arrives, not when the change was made. Two changes
    // without a message run between them could therefore not be told apart.
    struct Listener : public juce::ComboBox::Listener
    {
        void comboBoxChanged (juce::ComboBox* box) override { ids.push_back (box->getSelectedId()); }
        std::vector<int> ids;
    };

    std::unique_ptr<KvComboBox> makeBox()
    {
        auto box = std::make_unique<KvComboBox> ("units", 380, KvComboBoxLookAndFeel::plainStyle);
        box->setSize (120, 24);
        for (int id = 1; id <= 5; ++id)
            box->addItem ("Item " + juce::String (id), id);
        return box;
    }
}

TEST (KvComboBox, TheFirstSelectionIsSilentAndLaterOnesAreReported)
{
    auto box = makeBox();
    Listener listener;
    box->addListener (&listener);

    // The box goes from id 0, nothing selected, to 3. This step out of 0 is the one that is not
    // reported.
    box->setSelectedId (3);
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (box->getText(), "Item 3");
    EXPECT_TRUE (listener.ids.empty());

    box->setSelectedId (4);
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (listener.ids, std::vector<int> { 4 });

    box->setSelectedId (4);           // unchanged: nothing
    box->setSelectedId (2, juce::dontSendNotification);
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (listener.ids, std::vector<int> { 4 });
    EXPECT_EQ (box->getSelectedId(), 2);

    box->setSelectedId (99);          // no such item: empty text
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (box->getText(), "");
    // The id is read through the Value because getSelectedId() of juce::ComboBox gives 0 when no
    // item has the current id. The box keeps 99 and counts the move to it as a change, the second
    // one reported.
    EXPECT_EQ ((int) box->getSelectedIdAsValue().getValue(), 99);
    EXPECT_EQ (listener.ids.size(), 2u);
    box->setSelectedId (5);           // from 99, not from 0: reported
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (listener.ids.back(), 5);

    // The listener is declared after the box and so destroyed first; the box must not be left
    // holding a pointer to it.
    box->removeListener (&listener);
}

// "Inches" was drawn larger than "Millimeters": the chosen entry took 17 points while the
// first one, laid out since, had the box's 13.
TEST (KvComboBox, EveryEntryOfAPlainBoxShowsInTheSameFontAndAFontNameInItsOwn)
{
    struct Case { int style; const char* first; const char* second; float height; bool namedFace; };
    const Case cases[] = {
        { KvComboBoxLookAndFeel::plainStyle,       "Millimeters", "Inches",      KvComboBoxLookAndFeel::textHeight,        false },
        { KvComboBoxLookAndFeel::fontPreviewStyle, "DejaVu Sans", "DejaVu Serif", KvComboBoxLookAndFeel::previewTextHeight, true },
    };

    for (const auto& c : cases)
    {
        KvComboBox box ("units", 380, c.style);
        box.addItem (c.first, 1);
        box.addItem (c.second, 2);
        box.setSelectedId (1, juce::dontSendNotification);
        box.setSize (200, 28);      // the first entry is laid out, as in a dialog
        ASSERT_NE (box.getTextLabel(), nullptr);
        const auto firstFont = box.getTextLabel()->getFont();

        // No messages run before the font is read, so the label must have its new font by the time
        // this call returns.
        box.setSelectedId (2);      // the user's choice
        const auto secondFont = box.getTextLabel()->getFont();
        EXPECT_EQ (firstFont.getHeight(), c.height) << c.first;
        EXPECT_EQ (secondFont.getHeight(), c.height) << c.second;
        // The comparison has to match the flag: a plain box must not take "Inches" for a font
        // name, while the preview box must use "DejaVu Serif". That second case needs the font to
        // be installed, since previewFont() otherwise falls back to the default face.
        EXPECT_EQ (secondFont.getTypefaceName() == c.second, c.namedFace) << c.second;
        if (! c.namedFace)
            EXPECT_EQ (firstFont.getTypefaceName(), secondFont.getTypefaceName());

        box.setSize (240, 28);      // and a later layout keeps it
        EXPECT_EQ (box.getTextLabel()->getFont().getHeight(), c.height) << c.second;
        EXPECT_EQ (box.getTextLabel()->getFont().getTypefaceName(), secondFont.getTypefaceName());
    }
}

TEST (KvComboBox, TakesItsColoursAndADisabledBoxDrawsNoArrows)
{
    auto box = makeBox();
    EXPECT_EQ (box->findColour (juce::ComboBox::backgroundColourId), juce::Colour (65, 65, 65));
    EXPECT_EQ (box->findColour (juce::ComboBox::textColourId), juce::Colour (255, 255, 255));
    EXPECT_EQ (box->findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (119, 119, 119));
    EXPECT_EQ (box->findColour (juce::ComboBox::arrowColourId), juce::Colour (180, 180, 180));

    // Counts the pixels in the button area, x from 96 to 119, that differ from the background. The
    // probe at (10, 10) lies left of it and must stay plain background in both states.
    auto arrowPixels = [&] (bool enabled)
    {
        box->setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 120, 24, true);
        juce::Graphics g (image);
        box->getComboLookAndFeel().drawComboBox (g, 120, 24, false, 96, 0, 24, 24, *box);
        int count = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 96; x < 120; ++x)
                if (image.getPixelAt (x, y) != juce::Colour (65, 65, 65))
                    ++count;
        EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (65, 65, 65));
        return count;
    };
    EXPECT_GT (arrowPixels (true), 20);
    EXPECT_EQ (arrowPixels (false), 0);
}

TEST (KvComboBoxLookAndFeel, SizesMenuItemsAndSeparators)
{
    KvComboBoxLookAndFeel lnf (KvComboBoxLookAndFeel::plainStyle);
    struct Case { bool separator; int standard; int width, height; };
    // A separator takes half the standard height, so 24 gives 12. With a standard height of 0 or
    // less it is 10 high.
    const Case cases[] = { { true, 24, 50, 12 }, { true, 0, 50, 10 }, { true, -3, 50, 10 } };
    for (const auto& c : cases)
    {
        int w = 0, h = 0;
        lnf.getIdealPopupMenuItemSize ("x", c.separator, c.standard, w, h);
        EXPECT_EQ (w, c.width);
        EXPECT_EQ (h, c.height) << c.standard;
    }

    int w = 0, h = 0;
    lnf.getIdealPopupMenuItemSize ("Millimetres", false, 0, w, h);
    // 13 x 1.3 = 16.9 rounds to 17, so without a standard height the item is 17 high and its text
    // gets 34 points of extra width. A positive standard height, as in the next call, is used
    // unchanged.
    EXPECT_EQ (h, juce::roundToInt (13.0f * 1.3f));
    EXPECT_EQ (w, juce::Font (13.0f).getStringWidth ("Millimetres") + 2 * h);
    lnf.getIdealPopupMenuItemSize ("Millimetres", false, 24, w, h);
    EXPECT_EQ (h, 24);

    // A separator in a 6-wide menu has nothing to show.
    juce::Image image (juce::Image::ARGB, 6, 10, true);
    juce::Graphics g (image);
    // The image starts out fully transparent, so the alpha check below would catch even one drawn
    // pixel.
    lnf.drawPopupMenuItem (g, { 0, 0, 6, 10 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (image.getPixelAt (x, y).getAlpha(), 0);

    // A font that is not installed previews in the default face.
    EXPECT_EQ (KvComboBoxLookAndFeel::previewFont ("No Such Font Family 42").getTypefaceName(),
               juce::Font (14.0f).getTypefaceName());
}
