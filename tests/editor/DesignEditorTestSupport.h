/*
 * Hosts a design editor in a test and gives access to the controls inside it. Fixture builds the
 * editor with callbacks that record what it applies and how often it closes; a test then opens a
 * design and looks up child components by their ID. Work that finishes later needs the message
 * loop, which runUntil() keeps running while it waits.
 */
#pragma once

#include "design/VeltraDesignItemGeometry.h"
#include "editor/VeltraDesignEditor.h"
#include "editor/VeltraDesignEditorPanels.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace DesignEditorTest
{
    /** The main component stand-in with a settings store. */
    class Host : public WidgetTest::FakeHost
    {
    public:
        Host()                                          { main.setSize (1200, 800); }
        juce::PropertySet* userSettings() override      { return &settings; }

        juce::PropertySet settings;
    };

    /** An editor that counts the calls of its apply and close functions. */
    struct Fixture
    {
        Fixture()
        {
            /* The callbacks write into this fixture. Only the last applied design is kept, while
               the counter tells how often it came. */
            editor = std::make_unique<VeltraDesignEditor> (
                [this] (const VeltraDesign& d, const VeltraSheetResult&) { ++applies; applied = d; },
                [this] { ++closes; });
            editor->setSize (1200, 800);
        }

        ~Fixture()
        {
            /* Members are destroyed in reverse order, so without this the applied design would be
               gone before the editor whose callback writes to it. */
            editor.reset();
        }

        void open (const VeltraDesign& design, bool cutout = false, int unit = 0, juce::Point<double> placed = {})
        {
            editor->openDesign (design, unit, {}, placed, nullptr, {}, cutout, {}, false);
        }

        template <typename T = juce::Component>
        T* find (const juce::String& id) const
        {
            /* Null means either that no component has the ID or that the one found is not a T. */
            return dynamic_cast<T*> (findIn (*editor, id));
        }

        static juce::Component* findIn (juce::Component& parent, const juce::String& id)
        {
            /* Searches depth first with the parent before its children, so the first match wins
               when an ID occurs twice. */
            if (parent.getComponentID() == id)
                return &parent;

            for (auto* child : parent.getChildren())
                if (auto* found = findIn (*child, id))
                    return found;

            return nullptr;
        }

        /* Declared before the editor, so it is built first and destroyed last. */
        Host host;
        std::unique_ptr<VeltraDesignEditor> editor;
        int applies = 0, closes = 0;
        VeltraDesign applied;
    };

    /** A design with a number of shape items. */
    inline VeltraDesign designWithItems (int count)
    {
        VeltraDesign design;
        design.fullSheet = false;

        for (int i = 0; i < count; ++i)
        {
            auto item = VeltraDesignItemGeometry::makeItem (VeltraDesignItem::kindShape, design.widthMM, design.heightMM);
            item.name = "Shape " + juce::String (i + 1);
            design.items.push_back (item);
        }

        return design;
    }

    /** Runs the message loop until the condition holds or the bound passes. */
    inline bool runUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition() && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        /* Asks once more, so a condition that came true in the last slice of the loop still
           counts. The condition must therefore bear repeated calls. */
        return condition();
    }
}
