#pragma once

#include "inspector/LayerController.h"
#include "inspector/LayerItem.h"
#include "layers/Layer.h"
#include "widgets/scroller/KvScroller.h"

#include <functional>
#include <memory>
#include <vector>

/**
    A scrolling, single-selection list of sheets drawn like layers-panel rows: the sheet's
    name over a picture strip, a swatch of its material and, when the owner asks for it, a
    role badge at the right. The list keeps its rows by value and one placeholder layer per
    row so the layers-panel row has a layer to show; it reports selection and Return through
    its function objects. The owner selects rows through listBox directly.
*/
class VeltraSheetLayerList : public juce::Component,
                             public juce::ListBoxModel
{
public:
    struct Row
    {
        juce::String name;
        /** In unit coordinates: the swatch maps (0, 0)-(1, 1) onto itself. */
        juce::FillType fill;
        /** A null image shows no badge. */
        juce::Image roleImage;
        juce::String tooltip;
    };

    /** The placeholder layer of a row: always counts as shown, so its row has no visibility switch. */
    class Snapshot : public Layer
    {
    public:
        bool rendersWhenHidden() const override     { return true; }
    };

    class Item;

    VeltraSheetLayerList (const juce::String& componentName, const juce::String& rowName,
                          const juce::String& materialName, bool showRoles);
    ~VeltraSheetLayerList() override;

    /** Asked before a click selects a row; clicks always select while it is empty. */
    std::function<bool()> canSelectRow;
    /** Told the last selected row whenever the selection changes, also for selections made in code. */
    std::function<void (int)> onSelectionChanged;
    /** Told Return while the list box has the keyboard focus. */
    std::function<void()> onReturnKey;

    /** Replaces the rows; the selection is the owner's to set. */
    void setSheets (const std::vector<Row>& newRows);

    const std::vector<Row>& getRows() const noexcept        { return rows; }
    int getSnapshotCount() const noexcept                   { return (int) snapshots.size(); }
    Snapshot* getSnapshot (int index) const                 { return snapshots[(size_t) index].get(); }
    bool showsRoles() const noexcept                        { return showRoles; }

    void resized() override;

    int getNumRows() override                               { return (int) rows.size(); }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void returnKeyPressed (int lastRowSelected) override;

private:
    std::vector<Row> rows;
    std::vector<std::unique_ptr<Snapshot>> snapshots;
    std::unique_ptr<LayerController> controller;
    std::unique_ptr<KvScrollerLookAndFeel> lookAndFeel;
    juce::String rowName, materialName;
    bool showRoles = false;

public:
    juce::ListBox listBox;

private:
    friend class Item;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VeltraSheetLayerList)
};

/** One row: a layers-panel row that edits nothing and only selects. */
class VeltraSheetLayerList::Item : public LayerItem,
                                   public juce::SettableTooltipClient
{
public:
    class MaterialSwatch : public juce::Component
    {
    public:
        juce::FillType fill;
        void paint (juce::Graphics& g) override;
    };

    class NameBackground : public juce::Component
    {
    public:
        juce::Image image;
        void paint (juce::Graphics& g) override;
    };

    class Role : public juce::Component
    {
    public:
        juce::Image image;
        void paint (juce::Graphics& g) override;
    };

    Item (VeltraSheetLayerList& list, int row);
    ~Item() override;

    /** Points this component at a row. */
    void setRow (int row, bool selected);
    int getRowIndex() const noexcept                { return rowIndex; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void resized() override;

    void refresh() override;
    void controlChanged (juce::Component*) override {}
    juce::Image stateImage (bool selected) const override;

    MaterialSwatch swatch;
    NameBackground nameBackground;
    Role role;

private:
    VeltraSheetLayerList& list;
    int rowIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Item)
};
