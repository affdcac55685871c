#include "editor/VeltraDesignEditorPanels.h"

#include "design/VeltraDesignItemGeometry.h"
#include "widgets/popups/KvPopoverComboBox.h"
#include "widgets/scroller/KvScroller.h"

//==============================================================================
VeltraDesignEditor::ShapeShelf::ShapeShelf (VeltraDesignEditor& owner)
    : editor (owner)
{
    setComponentID ("designShapeShelf");
    toggleButton = std::make_unique<juce::TextButton> ("+");
    toggleButton->setComponentID ("designShapeShelfToggle");
    toggleButton->setTooltip (showMoreText);
    toggleButton->addListener (this);
    addAndMakeVisible (toggleButton.get());
    buildStampControls();
}

VeltraDesignEditor::ShapeShelf::~ShapeShelf()
{
    stopTimer();
    importPoll.stopTimer();
}

void VeltraDesignEditor::ShapeShelf::place (int x, int width, int collapsed, int lineY, int top)
{
    shelfX = x;
    shelfWidth = width;
    collapsedHeight = collapsed;
    line = lineY;
    workTop = top;
    applyProgress();
}

int VeltraDesignEditor::ShapeShelf::heightFor (float p) const noexcept
{
    // Expanded, the shelf reaches from its bottom edge up to the top of the work area.
    const auto bottom = line + collapsedHeight;
    const auto expandedHeight = juce::jmax (collapsedHeight, bottom - workTop);
    return collapsedHeight + juce::roundToInt ((float) (expandedHeight - collapsedHeight) * juce::jlimit (0.0f, 1.0f, p));
}

void VeltraDesignEditor::ShapeShelf::applyProgress()
{
    const auto h = heightFor (progress);
    setBounds (shelfX, line + collapsedHeight - h, shelfWidth, h);
}

void VeltraDesignEditor::ShapeShelf::setExpanded (bool shouldExpand, bool animate)
{
    if (shouldExpand == expanded && (animate || ! isTimerRunning()))
        return;

    expanded = shouldExpand;
    toggleButton->setButtonText (expanded ? "-" : "+");
    toggleButton->setTooltip (expanded ? showFewerText : showMoreText);

    if (expanded)
    {
        if (additionalRows == nullptr)
        {
            additionalRows = std::make_unique<juce::Component> ("designShapeShelfRows");
            addAndMakeVisible (additionalRows.get());
        }

        toFront (false);
    }

    if (animate)
    {
        startProgress = progress;
        startTime = juce::Time::getMillisecondCounterHiRes();
        durationMs = expanded ? expandMs : collapseMs;
        startTimer (timerMs);
        return;
    }

    stopTimer();
    progress = expanded ? 1.0f : 0.0f;
    applyProgress();

    if (! expanded)
        additionalRows.reset();
}

void VeltraDesignEditor::ShapeShelf::timerCallback()
{
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - startTime;
    const auto t = (float) juce::jlimit (0.0, 1.0, elapsed / juce::jmax (1, durationMs));
    const auto goal = expanded ? 1.0f : 0.0f;
    progress = startProgress + (goal - startProgress) * t;
    applyProgress();

    if (t >= 1.0f)
    {
        stopTimer();

        if (! expanded)
            additionalRows.reset();
    }
}

void VeltraDesignEditor::ShapeShelf::resetSelection()
{
    stampSelection = userSelection = -1;
}

void VeltraDesignEditor::ShapeShelf::resized()
{
    toggleButton->setBounds (getWidth() - 40, 6, 28, 28);
    layoutStampControls();

    if (additionalRows != nullptr)
        additionalRows->setBounds (getLocalBounds().withTrimmedBottom (collapsedHeight));
}

void VeltraDesignEditor::ShapeShelf::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour::greyLevel (0.18f));
    g.setColour (juce::Colour::greyLevel (0.3f));
    g.drawHorizontalLine (0, 0.0f, (float) getWidth());
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.setFont (13.0f);
    g.drawText ("SHAPES", 16, 8, 200, 24, juce::Justification::centredLeft);
}

void VeltraDesignEditor::ShapeShelf::buttonClicked (juce::Button* button)
{
    if (button == toggleButton.get())
        setExpanded (! expanded, true);
}

//==============================================================================
VeltraDesignEditor::PanelResizer::PanelResizer (juce::StretchableLayoutManager* layout, VeltraDesignEditor& owner)
    : juce::StretchableLayoutResizerBar (layout, 1, false), editor (owner)
{
    setComponentID ("designPanelResizer");
}

void VeltraDesignEditor::PanelResizer::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour::greyLevel (0.35f));
    g.fillRoundedRectangle (getLocalBounds().toFloat().withSizeKeepingCentre (40.0f, 3.0f), 1.5f);
}

void VeltraDesignEditor::PanelResizer::hasBeenMoved()
{
    editor.resized();
}
