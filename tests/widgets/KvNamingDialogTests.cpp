/*
 * Runs KvNamingDialog through its life inside a fake host window: it slides in from the top edge,
 * takes a name, slides out, reports to its callback and deletes itself. The fixture keeps a safe
 * pointer to the newest dialog, and the tests pump the message loop until that dialog has settled
 * or is gone. The order matters, since an OK pressed before the slide-in ends is ignored and the
 * name arrives only after the slide-out. The callback records what it receives and when, which
 * lets the tests count deliveries and time them.
 */
#include "WidgetTestSupport.h"

#include "widgets/dialogs/KvNamingDialog.h"

#include <gtest/gtest.h>

namespace
{
    struct Owner : public KvNamingDialogCallback
    {
        void nameEntered (const juce::String& name, KvNamingDialog* dialog) override
        {
            // Name and dialog name are copied here because the dialog does not outlive its
            // closing, while the tests read both afterwards.
            names.push_back (name);
            dialogNames.push_back (dialog->getName());
            at = juce::Time::getMillisecondCounter();
        }

        std::vector<juce::String> names, dialogNames;
        juce::uint32 at = 0;
    };

    struct NamingDialog : public ::testing::Test
    {
        NamingDialog()
        {
            host.main.setBounds (0, 0, 1000, 650);
            host.main.addAndMakeVisible (view);
            view.setBounds (0, 60, 1000, 590);
            view.setWantsKeyboardFocus (true);
            host.view = &view;
            // The window goes on the desktop because keyboard focus, checked after closing, needs
            // a native window.
            host.main.addToDesktop (0);
            host.main.setVisible (true);
        }

        ~NamingDialog() override
        {
            // Removes dialogs a test left open while the owner they point to still exists.
            // Deleting a child takes it out of the parent and shifts later indexes, so the loop
            // runs backwards.
            for (int i = host.main.getNumChildComponents(); --i >= 0;)
                if (auto* d = dynamic_cast<KvNamingDialog*> (host.main.getChildComponent (i)))
                    delete d;
            host.main.removeFromDesktop();
        }

        // The dialog attaches itself to the host's main component and is not the caller's to
        // delete. Only the newest one is watched, so wait for gone() before opening another.
        KvNamingDialog* open()
        {
            auto* dialog = new KvNamingDialog ("PresetSaveDialog", &owner, "Save Preset");
            watched = dialog;
            return dialog;
        }

        // A deleted dialog counts as gone, never as settled. The null test must come first,
        // because the pointer clears itself on deletion.
        bool settled()  { return watched != nullptr && ! watched->isSliding(); }
        bool gone()     { return watched == nullptr; }

        WidgetTest::FakeHost host;
        juce::Component view;
        Owner owner;
        juce::Component::SafePointer<KvNamingDialog> watched;
    };
}

TEST_F (NamingDialog, DropsFromTheTopEdgeAt400By150AndBecomesModal)
{
    auto* dialog = open();
    EXPECT_EQ (dialog->getParentComponent(), &host.main);
    // Read before the message loop runs, so this is the starting place: centred at (1000 - 400) /
    // 2 = 300 and, at -151, one pixel fully above the edge. It comes to rest at -25, leaving 125
    // of its 150 rows visible.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (300, -151, 400, 150));
    EXPECT_EQ (host.modalCount, 1);
    EXPECT_TRUE (host.alertAllowed);
    EXPECT_EQ (dialog->getNameBox()->getName(), "presetNameBox");
    EXPECT_EQ (dialog->getOkButton()->getBounds(), juce::Rectangle<int> (205, 97, 71, 22));
    EXPECT_EQ (dialog->getCancelButton()->getBounds(), juce::Rectangle<int> (124, 97, 71, 22));

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return settled(); }));
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (300, -25, 400, 150));
}

TEST_F (NamingDialog, RefusesCharactersOutsideTheNameRulesAndPast30)
{
    auto* dialog = open();
    auto* box = dialog->getNameBox();

    struct Case { const char* typed; const char* kept; };
    const Case cases[] = {
        { "Oak_Frame-2 v1", "Oak_Frame-2 v1" },
        { "a.b", "ab" },
        { "a/b", "ab" },
        { "caf\xc3\xa9", "caf" },
        { "\xe5\xad\x97", "" },
    };
    for (const auto& c : cases)
    {
        box->setText ({}, false);
        // Goes in through insertTextAtCaret, the route a JUCE text editor uses for typed and
        // pasted text. Refused characters are dropped one by one and the rest is kept, so "a.b"
        // becomes "ab".
        box->insertTextAtCaret (juce::String::fromUTF8 (c.typed));
        EXPECT_EQ (box->getText(), juce::String::fromUTF8 (c.kept)) << c.typed;
    }

    box->setText ({}, false);
    box->insertTextAtCaret (juce::String::repeatedString ("x", 30));
    EXPECT_EQ (box->getText().length(), 30);
    // At the limit a further character is refused; it does not push out an earlier one.
    box->insertTextAtCaret ("y");
    EXPECT_EQ (box->getText().length(), 30);
    EXPECT_FALSE (box->getText().containsChar ('y'));
}

TEST_F (NamingDialog, OkDuringTheSlideInIsIgnoredAndReturnTwiceDeliversOnceAfterTheSlideOut)
{
    auto* dialog = open();
    // Still sliding in, so the click must leave the dialog modal and the count at 1.
    dialog->buttonClicked (dialog->getOkButton());
    EXPECT_EQ (host.modalCount, 1);

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return settled(); }));
    dialog->getNameBox()->setText ("Walnut", false);

    // Taken before the key press, so the time up to delivery includes the whole slide-out. The
    // unsigned subtraction below stays right even if the counter wraps.
    const auto clicked = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    // The second press is still reported as handled, but must not cause a second delivery.
    // Modality ends at once, ahead of the slide and the callback.
    EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_TRUE (owner.names.empty()) << "delivered once the slide is over, checked below";

    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return gone(); }));
    ASSERT_EQ (owner.names.size(), 1u);
    EXPECT_EQ (owner.names[0], "Walnut");
    EXPECT_EQ (owner.dialogNames[0], "PresetSaveDialog");
    EXPECT_GE (owner.at - clicked, (juce::uint32) KvNamingDialog::slideOutMs);
    EXPECT_TRUE (view.hasKeyboardFocus (false));
}

TEST_F (NamingDialog, AnEmptyNameIsDeliveredAndEscapeDeliversNothing)
{
    struct Case { int key; std::size_t delivered; };
    for (const auto& c : { Case { juce::KeyPress::returnKey, 1u }, Case { juce::KeyPress::escapeKey, 0u } })
    {
        owner.names.clear();
        auto* dialog = open();
        ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return settled(); }));
        EXPECT_TRUE (dialog->keyPressed (juce::KeyPress (c.key)));
        ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return gone(); }));
        // Gives a late callback time to arrive, without which the count of 0 for Escape could pass
        // too early.
        WidgetTest::runLoop (20);
        ASSERT_EQ (owner.names.size(), c.delivered);
        if (c.delivered == 1)
            EXPECT_EQ (owner.names[0], juce::String());
    }
    // Checked before the next dialog opens, which would raise the count again. That last dialog
    // stays open and is deleted by the fixture.
    EXPECT_EQ (host.modalCount, 0);
    EXPECT_FALSE (open()->keyPressed (juce::KeyPress ('a')));
}

TEST_F (NamingDialog, ShotOfTheNamingDialog)
{
    auto* dialog = open();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return settled(); }));
    dialog->getNameBox()->setText ("Fern sheet 2", false);

    juce::Image shot (juce::Image::ARGB, 1000, 300, true);
    {
        juce::Graphics g (shot);
        g.fillAll (juce::Colour (45, 45, 48));
        host.main.paintEntireComponent (g, true);
    }
    WidgetTest::keepShot (shot, "issue-25-naming-dialog");
    // At rest the dialog covers x 300 to 699 down to y 124, so this point is inside it and must
    // differ from the fill.
    EXPECT_NE (shot.getPixelAt (500, 60), juce::Colour (45, 45, 48));
}
