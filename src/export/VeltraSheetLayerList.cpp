/*
 * Shows sheets as layers-panel rows in a list box whose model is this component. New rows are
 * stored first, their names are copied to placeholder layers, and the list box is then told to
 * update, which makes it ask for row components. Those components are reused and pointed at
 * another row as needed, so what a row shows is set anew each time. Clicks go from the row to the
 * list box, and the resulting selection reaches the owner through a callback.
 */
#include "export/VeltraSheetLayerList.h"

#include "inspector/LayerCenterItem.h"
#include "widgets/base/KvImageComponent.h"
#include "widgets/base/KvLabel.h"

namespace
{
    constexpr int listRowHeight = 42;
    constexpr int itemWidth = 256;
    constexpr int stateImageTrim = 12;
}

VeltraSheetLayerList::VeltraSheetLayerList (const juce::String& componentName, const juce::String& rowNameToUse,
                                            const juce::String& materialNameToUse, bool showRolesToUse)
    : controller (std::make_unique<LayerController>()),
      lookAndFeel (std::make_unique<KvScrollerLookAndFeel>()),
      rowName (rowNameToUse),
      materialName (materialNameToUse),
      showRoles (showRolesToUse),
      listBox (componentName, this)
{
    setName (componentName);
    addAndMakeVisible (listBox);
    listBox.setRowHeight (listRowHeight);
    listBox.setLookAndFeel (lookAndFeel.get());
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff292929));
    listBox.setOutlineThickness (1);
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff646464));
    listBox.setMultipleSelectionEnabled (false);
}

VeltraSheetLayerList::~VeltraSheetLayerList()
{
    // The rows refer to the snapshots and the controller: they go first.
    listBox.setModel (nullptr);
    // Detached while the look-and-feel object still exists.
    listBox.setLookAndFeel (nullptr);
}

void VeltraSheetLayerList::resized()
{
    listBox.setBounds (getLocalBounds());
}

void VeltraSheetLayerList::setSheets (const std::vector<Row>& newRows)
{
    // A caller may hand back what getRows() returned; there is nothing to copy then.
    if (&newRows != &rows)
        rows = newRows;

    // Snapshots outlive their rows, so a row component kept by the list box never points at a freed layer.
    while (snapshots.size() < rows.size())
        snapshots.push_back (std::make_unique<Snapshot>());

    // Surplus snapshots from a longer earlier list keep their old names; no current row uses them.
    for (size_t i = 0; i < rows.size(); ++i)
        snapshots[i]->setLayerName (rows[i].name);

    // Comes after the rows and names are in place, because the update reads both through the model
    // methods.
    listBox.updateContent();
    repaint();
}

// The list box hands over its old component and takes ownership of the one returned. Whatever is
// not returned must therefore be deleted here.
juce::Component* VeltraSheetLayerList::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    if (row < 0 || row >= (int) rows.size())
    {
        delete existing;
        return nullptr;
    }

    auto* item = dynamic_cast<Item*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new Item (*this, row);
    }

    item->setRow (row, selected);
    return item;
}

void VeltraSheetLayerList::selectedRowsChanged (int lastRowSelected)
{
    if (onSelectionChanged != nullptr)
        onSelectionChanged (lastRowSelected);
}

void VeltraSheetLayerList::returnKeyPressed (int)
{
    if (onReturnKey != nullptr)
        onReturnKey();
}

//==============================================================================
VeltraSheetLayerList::Item::Item (VeltraSheetLayerList& owner, int row)
    : LayerItem (owner.snapshots[(size_t) row].get()),
      list (owner),
      rowIndex (row)
{
    setController (list.controller.get());
    setName (list.rowName);

    setSize (itemWidth, getRowHeight());
    buildRow();
    setWantsKeyboardFocus (false);

    if (backgroundPicture != nullptr)
        backgroundPicture->setImagePlacement (juce::RectanglePlacement::stretchToFit);

    if (centreItem != nullptr)
    {
        if (auto* label = centreItem->getLabel())
        {
            // Item::resized places the label, so its own positioner must not move it as well. The
            // scale of 1 keeps long names from being squeezed.
            label->setPositioner (nullptr);
            label->setMinimumHorizontalScale (1.0f);
        }

        // The plate is drawn in three slices, so a wide name keeps round ends.
        for (auto* child : centreItem->getChildren())
            if (auto* picture = dynamic_cast<KvImageComponent*> (child))
            {
                nameBackground.image = picture->getImage();
                picture->setVisible (false);
            }

        // Index 0 puts the plate at the back, behind the label.
        centreItem->addAndMakeVisible (nameBackground, 0);
    }

    swatch.setName (list.materialName);
    addAndMakeVisible (swatch);
    role.setName (list.rowName + "Role");
    addChildComponent (role);

    // The size was set before these children existed, so they are laid out now.
    resized();

    // Every click reaches the row.
    for (auto* child : getChildren())
        child->setInterceptsMouseClicks (false, false);
}

VeltraSheetLayerList::Item::~Item()
{
    // The plate is a member of this class but a child of the centre item, so the tie is cut before
    // the members are destroyed.
    if (centreItem != nullptr)
        centreItem->removeChildComponent (&nameBackground);
}

// The row must be a valid index, which refreshComponentForRow has checked. Everything that depends
// on the row is replaced, since this component may have shown another one before.
void VeltraSheetLayerList::Item::setRow (int row, bool selected)
{
    rowIndex = row;
    layer = list.snapshots[(size_t) row].get();
    layer->setSelected (selected);

    if (centreItem != nullptr && centreItem->getLabel() != nullptr)
        centreItem->getLabel()->setText (LayerCenterItem::displayText (layer->getDisplayName()), juce::dontSendNotification);

    const auto& data = list.rows[(size_t) row];
    swatch.fill = data.fill;
    swatch.repaint();

    role.image = data.roleImage;
    role.setVisible (list.showRoles && data.roleImage.isValid());
    role.repaint();

    setTooltip (data.tooltip);
    refresh();
}

void VeltraSheetLayerList::Item::refresh()
{
    LayerItem::refresh();

    if (centreItem != nullptr)
        if (auto* label = centreItem->getLabel())
        {
            // Set again after the base class has refreshed, so that the name stays read-only
            // whatever the base did to the label.
            label->setEditable (false, false, false);
            label->setWantsKeyboardFocus (false);
        }

    hideVisibilityToggle();
}

juce::Image VeltraSheetLayerList::Item::stateImage (bool selected) const
{
    auto picture = LayerItem::stateImage (selected);

    // Cutting the top 12 pixels off a picture no taller than that would leave nothing, so it is
    // returned whole. One 54 pixels high comes out 42 high.
    if (! picture.isValid() || picture.getHeight() <= stateImageTrim)
        return picture;

    return picture.getClippedImage ({ 0, stateImageTrim, picture.getWidth(), picture.getHeight() - stateImageTrim });
}

void VeltraSheetLayerList::Item::resized()
{
    LayerItem::resized();

    if (centreItem == nullptr)
        return;

    const int w = getWidth(), h = LayerItem::rowHeight;
    const int r = list.showRoles ? 1 : 0;
    // Column positions follow the row's width. At 256 wide, a is 33.5 rounded to 34 and the swatch
    // is 22 wide, starting at x 6.
    const int a = (int) std::lround (w * 67.0 / 512.0);
    const int s = juce::jlimit (16, 26, a - 12);

    swatch.setBounds ((a - s) / 2, (h - s) / 2, s, s);

    // Leaves room for the badge when roles are shown. At 256 wide the name gets 160 pixels with
    // roles and 198 without, and a narrow row still keeps 40.
    const int n = std::max (w - (r ? 50 : 12) - a - 12, 40);
    centreItem->setBounds (a + 12, 12, n, 20);
    nameBackground.setBounds (0, 0, n, 20);

    if (auto* label = centreItem->getLabel())
        label->setBounds (8, -1, n - 16, 22);

    role.setBounds (w - (r ? 44 : 12), (h - 24) / 2, r ? 32 : 0, 24);
}

void VeltraSheetLayerList::Item::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled() || (list.canSelectRow != nullptr && ! list.canSelectRow()))
        return;

    // The first flag stops the list from scrolling to the row, the second clears the old
    // selection. Focus then goes to the list box, so that Return reaches returnKeyPressed.
    list.listBox.selectRow (rowIndex, true, true);
    list.listBox.grabKeyboardFocus();
}

//==============================================================================
void VeltraSheetLayerList::Item::MaterialSwatch::paint (juce::Graphics& g)
{
    // The half-pixel shift centres the one-pixel border on whole pixels: a 22-pixel swatch is
    // drawn from 0.5 to 21.5.
    const auto area = getLocalBounds().toFloat().translated (0.5f, 0.5f);
    const juce::Rectangle<float> box (area.getX(), area.getY(), std::max (0.0f, area.getWidth() - 1.0f),
                                      std::max (0.0f, area.getHeight() - 1.0f));
    juce::Path shape;
    shape.addRoundedRectangle (box, 3.0f, 3.0f);

    // A dark ground goes first and shows through where the fill is transparent.
    g.setColour (juce::Colour (0xff333333));
    g.fillPath (shape);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Stretches the unit-square fill over the box, so (1, 1) lands on its bottom-right corner.
    g.setFillType (fill.transformed (juce::AffineTransform::scale (box.getWidth(), box.getHeight())
                                         .translated (box.getX(), box.getY())));
    g.fillPath (shape);

    g.setColour (juce::Colour (0xff646464));
    g.strokePath (shape, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void VeltraSheetLayerList::Item::NameBackground::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    const int iw = image.getWidth(), ih = image.getHeight();
    const int w = getWidth(), h = getHeight();
    // Each cap is half the height, in the image and on screen. A 200 by 40 image on a 160 by 20
    // plate has 20-pixel ends drawn 10 wide, and its 160-pixel middle is drawn 140 wide.
    const int cap = ih / 2, drawnCap = h / 2;

    g.drawImage (image, 0, 0, drawnCap, h, 0, 0, cap, ih);
    g.drawImage (image, drawnCap, 0, w - 2 * drawnCap, h, cap, 0, std::max (0, iw - 2 * cap), ih);
    g.drawImage (image, w - drawnCap, 0, drawnCap, h, iw - cap, 0, cap, ih);
}

void VeltraSheetLayerList::Item::Role::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred);
}
