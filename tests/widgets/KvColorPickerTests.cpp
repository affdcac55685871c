/*
 * Checks how a colour chip, its pop-up selector and the rows built around it pass a colour on,
 * from packed word to pick, bound variable and callback. The fixture puts a fake host's main
 * component on the desktop with a document view inside it. Tests open the call-out with a posted
 * click, hand mouse-ups straight to the picker as eyedropper clicks, and read the outcome from a
 * recorder. Opening needs the message loop, so the loop has to run between the click and the first
 * use of the call-out.
 */
#include "WidgetTestSupport.h"

#include "widgets/base/KvColorComponent.h"
#include "widgets/colour/KvColorPicker.h"
#include "widgets/colour/KvColorPickerStandAlone.h"
#include "widgets/colour/KvColorSelector.h"
#include "widgets/colour/KvLabelColorPicker.h"
#include "widgets/popups/KvCallOutBox.h"
#include "widgets/sliders/KvColorChipSelectionSlider.h"

#include <gtest/gtest.h>

namespace
{
    // Alpha goes into the lowest byte, so word (255, 200, 40, 10) is 0x0a28c8ff. Each argument
    // must be from 0 to 255, because a larger one would spill into the next channel.
    constexpr std::uint32_t word (int a, int r, int g, int b)
    {
        return (std::uint32_t) a | ((std::uint32_t) r << 8) | ((std::uint32_t) g << 16) | ((std::uint32_t) b << 24);
    }

    /** A host whose document view is 400 x 300 at (100, 100) showing a 200 x 100 image at its origin. */
    struct DocumentHost : public WidgetTest::FakeHost
    {
        // The far edges are exclusive: (199, 99) is on the image, (200, 99) is not. The word is
        // cleared first, so a point off the image gives false and 0, not a stale value.
        bool colourAtViewPoint (juce::Point<float> p, std::uint32_t& w) const override
        {
            w = 0;
            if (p.x < 0 || p.y < 0 || p.x >= 200 || p.y >= 100)
                return false;
            w = pixel;
            return true;
        }
        void setDocumentMouseIntercept (GenericAppDocumentMouseInterceptCallback* c) override { intercept = c; }

        // The alpha is 128, not 255, so a pick that keeps the alpha and one that forces it opaque
        // give different words.
        std::uint32_t pixel = word (128, 200, 40, 10);
        GenericAppDocumentMouseInterceptCallback* intercept = nullptr;
    };

    // Keeps the reports in order, so a test can check how many came as well as what they held. One
    // object can listen to a picker and to the rows around it.
    struct Picks : public KvColorPickerCallback, public KvControlChangedCallback
    {
        void colourPicked (juce::Button*, std::uint32_t w) override { words.push_back (w); }
        void controlChanged (juce::Component* c) override { changed.push_back (c); }
        std::vector<std::uint32_t> words;
        std::vector<juce::Component*> changed;
    };

    struct ColorPicker : public ::testing::Test
    {
        ColorPicker()
        {
            host.main.setBounds (0, 0, 800, 600);
            host.main.addAndMakeVisible (view);
            view.setBounds (100, 100, 400, 300);
            host.view = &view;
            host.main.addToDesktop (0);
            host.main.setVisible (true);
        }
        ~ColorPicker() override { host.main.removeFromDesktop(); }

        /** Clicks the chip and runs the loop until its call-out has opened. */
        static bool openCallOut (KvColorPicker& picker)
        {
            // triggerClick() only posts the click, so the call-out opens later, in the loop.
            // Callers must assert the result before they use getCallOut().
            picker.triggerClick();
            return WidgetTest::runLoopUntil ([&picker] { return picker.getCallOut() != nullptr; });
        }

        juce::MouseEvent upOnView (juce::Point<float> p)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f, 0.0f,
                                     0.0f, 0.0f, &view, &view, now, p, now, 1, false);
        }

        // The view is declared after the host and so destroyed first; it takes itself out of
        // host.main while that still exists.
        DocumentHost host;
        juce::Component view;
    };
}

TEST (KvColorWord, BytesAreAlphaRedGreenBlueInMemoryOrder)
{
    EXPECT_EQ (KvColorComponent::wordFromColour (juce::Colour (255, 0, 0)), 0x0000ffffu);
    EXPECT_EQ (KvColorComponent::wordFromColour (juce::Colour (135, 206, 250)), 0xface87ffu);
    // At v = 0 the word has alpha 0 and red 255, and that red must survive the round trip, so the
    // conversion cannot go through premultiplied pixels.
    for (int v = 0; v < 256; ++v)
    {
        const auto w = word (v, 255 - v, v, (v * 7) & 255);
        EXPECT_EQ (KvColorComponent::wordFromColour (KvColorComponent::colourFromWord (w)), w) << v;
    }
}

TEST_F (ColorPicker, TheEyedropperPicksOpaqueWithAlphaOffAndClosesOnAClickBesideTheImage)
{
    std::uint32_t target = 0;
    KvColorPicker picker ("chip", juce::Colours::white, juce::Colours::white, 0, false);
    host.main.addAndMakeVisible (picker);
    picker.setBounds (600, 20, 23, 23);
    picker.colourTarget = &target;
    Picks picks;
    picker.callback = &picks;

    ASSERT_TRUE (openCallOut (picker)) << "the click never opened the call-out";
    EXPECT_TRUE (picker.getCallOut()->isCurrentlyModal (false));
    EXPECT_TRUE (picker.getCallOut()->allowDocumentEvents);
    EXPECT_EQ (host.intercept, &picker);
    EXPECT_EQ (picker.getSelector()->getWidth(), 300);
    EXPECT_EQ (picker.getSelector()->getHeight(), 300);
    EXPECT_EQ (picker.getSelector()->getParentComponent(), picker.getCallOut());

    // The host's pixel is word (128, 200, 40, 10). With alpha off its alpha becomes 255, and the
    // callback, the target and the chip must all agree on that.
    picker.interceptMouseUp (upOnView ({ 50, 50 }));
    ASSERT_EQ (picks.words.size(), 1u);
    EXPECT_EQ (picks.words[0], word (255, 200, 40, 10));
    EXPECT_EQ (target, word (255, 200, 40, 10));
    EXPECT_EQ (picker.getColour(), juce::Colour (200, 40, 10));

    // x = 250 is past the 200 wide image, so the host finds no colour there; the picker closes and
    // reports no second pick.
    picker.interceptMouseUp (upOnView ({ 250, 50 }));   // beside the image
    // The call-out may be gone already or only marked as dismissed until the loop has run, so both
    // states pass. The intercept must be given back at once.
    EXPECT_TRUE (picker.getCallOut() == nullptr || picker.getCallOut()->dismissed);
    EXPECT_EQ (host.intercept, nullptr);
    EXPECT_EQ (picks.words.size(), 1u);
    WidgetTest::runLoopUntil ([&] { return picker.getCallOut() == nullptr; });
    EXPECT_EQ (picker.getCallOut(), nullptr);
    EXPECT_EQ (host.modalCount, 0);
}

TEST_F (ColorPicker, WithAlphaOnThePickKeepsItsAlphaAndATransparentChipShowsACheckerboard)
{
    KvColorPicker picker ("chip", juce::Colours::white, juce::Colours::white, 0, false);
    host.main.addAndMakeVisible (picker);
    picker.setBounds (600, 20, 23, 23);
    picker.setAlphaEnabled (true);
    EXPECT_TRUE (picker.getSelector()->showsAlpha());
    ASSERT_NE (picker.getSelector()->getComponentSlider (3), nullptr);
    EXPECT_EQ (picker.getSelector()->getComponentSlider (0)->getName(), "Red");
    EXPECT_EQ (picker.getSelector()->getComponentSlider (3)->getName(), "Alpha");
    Picks picks;
    picker.callback = &picks;

    ASSERT_TRUE (openCallOut (picker)) << "the click never opened the call-out";
    picker.interceptMouseUp (upOnView ({ 10, 10 }));
    ASSERT_EQ (picks.words.size(), 1u);
    EXPECT_EQ (picks.words[0], host.pixel);

    auto chip = [&]
    {
        juce::Image image (juce::Image::ARGB, 23, 23, true);
        juce::Graphics g (image);
        picker.paintButton (g, false, false);
        return image;
    };
    // White with alpha 0 adds nothing of its own, so a difference between inner pixels can only
    // come from the checkerboard.
    picker.setColourWord (word (0, 255, 255, 255));
    auto image = chip();
    // Two pixels that lie 2 apart fall in neighbouring cells of width 2, wherever the pattern
    // starts.
    EXPECT_NE (image.getPixelAt (3, 3), image.getPixelAt (5, 3));   // 2-point cells
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);       // the outline

    picker.setAlphaEnabled (false);
    image = chip();
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::white);      // opaque while alpha is off
}

TEST_F (ColorPicker, EscapeClosesTheCallOutAndDeletingAnOpenPickerTidiesUp)
{
    auto picker = std::make_unique<KvColorPicker> ("chip", juce::Colours::white, juce::Colours::white, 0, false);
    host.main.addAndMakeVisible (*picker);
    picker->setBounds (600, 20, 23, 23);
    Picks picks;
    picker->callback = &picks;
    picker->reportOnClose = true;

    ASSERT_TRUE (openCallOut (*picker)) << "the click never opened the call-out";
    // Nothing was picked, so the single word counted next can only be the report that
    // reportOnClose asks for.
    picker->getCallOut()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (picks.words.size(), 1u);   // the colour once more, on close
    // Without this wait the next openCallOut() could find the old call-out and return before the
    // new one had opened.
    WidgetTest::runLoopUntil ([&] { return picker->getCallOut() == nullptr; });

    ASSERT_TRUE (openCallOut (*picker)) << "the click never opened the call-out";
    EXPECT_EQ (host.intercept, picker.get());
    // The picker dies with its call-out open and no loop runs before the checks, so its destructor
    // itself must give back the intercept and the modal state. It sends no closing report: the
    // count stays at 1 although reportOnClose is set.
    picker.reset();
    EXPECT_EQ (host.intercept, nullptr);
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_EQ (picks.words.size(), 1u);
}

TEST (KvColorPickerRows, OnlyTheChipSliderPassesOnAnUnchangedColour)
{
    juce::Component parent;
    parent.setSize (300, 100);
    std::uint32_t a = word (255, 1, 2, 3), b = a, c = a;

    KvColorPickerStandAlone alone ("fill", "Fill", &a, false);
    KvLabelColorPicker labelled ("outline", "Outline", &b, false, false);
    KvColorChipSelectionSlider chip ("shadow", &parent, "Shadow", &c, false, false);
    parent.addAndMakeVisible (alone);
    parent.addAndMakeVisible (labelled);
    parent.addAndMakeVisible (chip);
    // 276 + 23 = 299, one short of the parent's width of 300. The chip slider's picker ends at the
    // same place, 255 + 44.
    EXPECT_EQ (labelled.picker->getBounds(), juce::Rectangle<int> (276, 0, 23, 23));
    EXPECT_EQ (labelled.picker->getName(), "outlineColor");
    EXPECT_EQ (chip.picker->getBounds(), juce::Rectangle<int> (255, 16, 44, 23));
    // The bound word holds (1, 2, 3), but construction does not show it; the chip takes over the
    // variable's colour in updateComponent(), as the end of this test checks.
    EXPECT_EQ (chip.picker->getColour(), juce::Colour (135, 206, 250));

    Picks picks;
    alone.changeCallback = &picks;
    labelled.changeCallback = &picks;
    chip.changeCallback = &picks;

    // Each row is handed the colour its variable already holds. The first two stay silent, so the
    // one entry comes from the chip slider.
    alone.colourPicked (alone.picker, a);
    labelled.colourPicked (labelled.picker, b);
    chip.colourPicked (chip.picker, c);
    ASSERT_EQ (picks.changed.size(), 1u);
    EXPECT_EQ (picks.changed[0], &chip);

    const auto red = word (255, 255, 0, 0);
    // Red differs from the stored (1, 2, 3), so both rows write their variable and report, which
    // brings the entries from 1 to 3.
    alone.colourPicked (alone.picker, red);
    labelled.colourPicked (labelled.picker, red);
    EXPECT_EQ (a, red);
    EXPECT_EQ (b, red);
    EXPECT_EQ (picks.changed.size(), 3u);
    EXPECT_EQ (alone.picker->getColour(), juce::Colour (255, 0, 0));

    c = word (255, 0, 0, 255);
    chip.updateComponent();
    EXPECT_EQ (chip.picker->getColour(), juce::Colour (0, 0, 255));
}

TEST_F (ColorPicker, TheOpenCallOutPaintsOverTheMainComponent)
{
    std::uint32_t target = word (255, 81, 196, 212);
    KvLabelColorPicker row ("background", "Background Color", &target, false, false);
    host.main.addAndMakeVisible (row);
    row.setBounds (440, 40, 200, 35);
    row.updateComponent();
    ASSERT_TRUE (openCallOut (*row.picker)) << "the click never opened the call-out";

    juce::Image shot (juce::Image::ARGB, host.main.getWidth(), host.main.getHeight(), true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (30, 30, 30));
        g.setColour (juce::Colour (120, 120, 120));
        g.fillRect (view.getBounds());
        host.main.paintEntireComponent (g, false);
    }
    WidgetTest::keepShot (shot, "colour-picker");
    // Bounds are relative to the parent, so they fit the picture only while the call-out is a
    // direct child of the main component. The tested pixel must no longer have the grey the image
    // was filled with.
    const auto box = row.picker->getCallOut()->getBounds();
    EXPECT_NE (shot.getPixelAt (box.getX() + 30, box.getY() + 60), juce::Colour (30, 30, 30));
    row.picker->getCallOut()->inputAttemptWhenModal();
    WidgetTest::runLoopUntil ([&] { return row.picker->getCallOut() == nullptr; });
}
