// The support and frame choosers of the Sheet Editor: their lists, their one pop-up and what it reports.

#include "editor/DesignEditorTestSupport.h"
#include "editor/VeltraSupportCombo.h"
#include "support/MouseEventSupport.h"

namespace
{
    int openModals()
    {
        return juce::ModalComponentManager::getInstance()->getNumModalComponents();
    }

    /** A support box in a window on the screen, as the pop-up needs one to attach to. */
    struct ShownCombo
    {
        ShownCombo()
        {
            combo = std::make_unique<VeltraSupportCombo> ("designSupports");
            window.setBounds (100, 100, 300, 80);
            window.addAndMakeVisible (*combo);
            combo->setBounds (10, 10, 228, 22);
            combo->setSelectedId (24, juce::dontSendNotification);
            combo->onSupportChosen = [this] (int id) { chosen.push_back (id); };
            window.setWantsKeyboardFocus (true);
            window.addToDesktop (0);
            window.setVisible (true);

            // A menu closes itself once the application is not the active one, which it
            // is only while one of its windows has the focus, as the user's click gives it.
            window.grabKeyboardFocus();
            active = WidgetTest::runLoopUntil ([this]
            {
                return juce::Process::isForegroundProcess() && window.hasKeyboardFocus (true);
            });
        }

        ~ShownCombo()
        {
            juce::PopupMenu::dismissAllActiveMenus();
            WidgetTest::runLoopUntil ([] { return openModals() == 0; });
            combo.reset();
            window.removeFromDesktop();
        }

        void press (juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
        {
            const juce::Point<float> at (20.0f, 10.0f);
            combo->mouseDown (VeltraTest::mouseAt (*combo, at, at, 1, mods));
            combo->mouseUp (VeltraTest::mouseAt (*combo, at, at, 1, mods));
        }

        /** The open menu's window, which takes the keys while it is shown. */
        juce::Component* menu() const
        {
            auto* modals = juce::ModalComponentManager::getInstance();
            return modals->getNumModalComponents() > 0 ? modals->getModalComponent (0) : nullptr;
        }

        /** Presses keys in the open menu and waits until its result has arrived. */
        void answerMenu (std::initializer_list<juce::KeyPress> keys)
        {
            ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return menu() != nullptr; }));
            for (const auto& key : keys)
                menu()->keyPressed (key);
            ASSERT_TRUE (WidgetTest::runLoopUntil ([this] { return ! combo->popupShowing; }));
        }

        juce::Component window;
        std::unique_ptr<VeltraSupportCombo> combo;
        std::vector<int> chosen;
        bool active = false;
    };
}

TEST (VeltraSupportCombo, ListsTheModesWithTheSeparatorBeforeManualAndTicksTheCurrentOne)
{
    VeltraSupportCombo combo ("designSupports");
    EXPECT_EQ (combo.getComponentID(), "designSupports");
    EXPECT_EQ (combo.popupExtent, 480);
    EXPECT_EQ (combo.getTooltip(), VeltraSupportCombo::tooltipText);

    struct Case { int selected; };
    for (const auto c : { Case { 24 }, Case { 23 }, Case { 22 }, Case { 2 } })
    {
        combo.setSelectedId (c.selected, juce::dontSendNotification);
        auto menu = combo.buildSupportMenu();

        juce::StringArray shown;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            shown.add (item.isSeparator ? juce::String ("---") : item.text + " " + juce::String (item.itemID));
            EXPECT_EQ (item.isTicked, ! item.isSeparator && item.itemID == c.selected) << item.text;
            EXPECT_TRUE (item.isSeparator || item.isEnabled) << item.text;
        }

        EXPECT_EQ (shown.joinIntoString ("|"), "Automatic - Smart 24|Automatic - Strong 23|Automatic - Stronger 22|---|"
                                               "Manual supports 2") << c.selected;
    }

    // The box's own list is the same, for the text it shows.
    EXPECT_EQ (combo.getNumItems(), 4);
    EXPECT_EQ (combo.getItemText (3), "Manual supports");
    EXPECT_EQ (combo.getItemId (3), 2);
}

TEST (VeltraSupportCombo, OpensOnePopupOnlyForAPlainLeftClickOfAnEnabledBox)
{
    ShownCombo shown;
    ASSERT_TRUE (shown.active) << "the window never became the active one";
    const auto before = openModals();

    struct Case { const char* what; juce::ModifierKeys mods; bool enabled; };
    const Case refused[] {
        { "right click", juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), true },
        { "ctrl click", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), true },
        { "disabled", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false },
    };

    // Whatever a press set going has happened once the messages it may have posted are handled.
    for (const auto& c : refused)
    {
        shown.combo->setEnabled (c.enabled);
        shown.press (c.mods);
        ASSERT_TRUE (WidgetTest::runPostedMessages());
        EXPECT_FALSE (shown.combo->popupShowing) << c.what;
        EXPECT_EQ (openModals(), before) << c.what;
    }

    // A quick double click: the second press finds the pop-up open.
    shown.combo->setEnabled (true);
    shown.press();
    shown.press();
    EXPECT_TRUE (shown.combo->popupShowing);
    ASSERT_TRUE (WidgetTest::runPostedMessages());
    EXPECT_EQ (openModals(), before + 1);
    EXPECT_TRUE (shown.combo->popupShowing);
    EXPECT_TRUE (shown.chosen.empty());
}

TEST (VeltraSupportCombo, ReportsEveryChoiceAndNothingWhenDismissed)
{
    ShownCombo shown;
    ASSERT_TRUE (shown.active) << "the window never became the active one";

    // The entry already selected still reports, each time.
    for (int round = 0; round < 2; ++round)
    {
        shown.press();
        shown.answerMenu ({ juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::returnKey) });
        ASSERT_EQ (shown.chosen.size(), (size_t) round + 1);
        EXPECT_EQ (shown.chosen.back(), 24);
    }

    // Return opens the pop-up from the keyboard; the fourth line is Manual supports.
    EXPECT_TRUE (shown.combo->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    shown.answerMenu ({ juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::downKey),
                        juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::downKey),
                        juce::KeyPress (juce::KeyPress::returnKey) });
    ASSERT_EQ (shown.chosen.size(), 3u);
    EXPECT_EQ (shown.chosen.back(), 2);
    EXPECT_EQ (shown.combo->getSelectedId(), 2);

    // Dismissed: nothing reported, and the box opens again afterwards.
    EXPECT_TRUE (shown.combo->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    shown.answerMenu ({ juce::KeyPress (juce::KeyPress::escapeKey) });
    EXPECT_EQ (shown.chosen.size(), 3u);
    EXPECT_EQ (shown.combo->getSelectedId(), 2);
    shown.press();
    EXPECT_TRUE (shown.combo->popupShowing);
}

TEST (VeltraSupportCombo, AResultForADeletedBoxIsDropped)
{
    ShownCombo shown;
    ASSERT_TRUE (shown.active) << "the window never became the active one";
    shown.press();
    ASSERT_TRUE (WidgetTest::runLoopUntil ([&] { return shown.menu() != nullptr; }));

    shown.combo.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (WidgetTest::runLoopUntil ([] { return openModals() == 0; }));
    EXPECT_TRUE (shown.chosen.empty());
}

TEST (VeltraDesignEditorFrameComboBox, KeepsTheBoxFontForTheChosenText)
{
    VeltraDesignEditor::FrameComboBox frame ("designFrameStyle");
    frame.setSize (228, 22);
    EXPECT_EQ (frame.getTooltip(), VeltraDesignEditor::FrameComboBox::tooltipText);
    ASSERT_EQ (frame.getNumItems(), 4);

    const auto boxFont = frame.getLookAndFeel().getComboBoxFont (frame).getHeight();

    for (int id = 1; id <= 4; ++id)
    {
        frame.setSelectedId (id, juce::dontSendNotification);
        EXPECT_EQ (frame.getSelectedId(), id);
        ASSERT_NE (frame.getTextLabel(), nullptr);
        EXPECT_FLOAT_EQ (frame.getTextLabel()->getFont().getHeight(), boxFont) << id;
        EXPECT_NE (frame.getTextLabel()->getFont().getHeight(), KvComboBox::selectedTextHeight) << id;
    }

    EXPECT_EQ (frame.getText(), "Thick frame");
}
