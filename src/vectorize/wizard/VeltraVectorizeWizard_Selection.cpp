/*
 * Provides the selection tools of the wizard and turns mouse strokes into changes of the
 * selection. A stroke passes through beginStroke, continueStroke and endStroke, with points held
 * as fractions of the picture, and cancelStroke goes back to the history entry instead. Brushes
 * write straight into the mask and its coloured overlay; a box or a hint ends in runSmartSelect,
 * which hands a job to the worker. Every stroke and every such job takes a new generation number,
 * and the smartBusy flag set with a job keeps new strokes from starting.
 */
#include "vectorize/wizard/VeltraVectorizeWizard.h"

#include "platform/KvKeyNames.h"
#include "vectorize/SmartSelectRules.h"
#include "vectorize/wizard/VeltraVectorizeWizard_Worker.h"

#include <cmath>

namespace
{
    using Wizard = VeltraVectorizeWizard;

    // The description goes into the button's tooltip and the help into the help label. The help is
    // a juce::String because some entries are joined with altDrag at start-up.
    struct ToolText
    {
        int id;
        const char* name;
        const char* description;
        juce::String help;
    };

    // Must stay above toolTexts and refineStatus, which both use it; objects in one source file
    // are initialised from top to bottom.
    const juce::String altDrag = KvKeyNames::held (KvKeyNames::alternate, "drag");

    const ToolText toolTexts[] {
        { Wizard::smartSelectTool, "Smart Select", "Drag a box around the subject. Each box starts a fresh selection.",
          "Select Subject finds the main object, or drag a box around it. Each box starts a fresh selection; refine it "
          "with Smart Keep / Smart Remove hints or the brushes." },
        { Wizard::smartKeepTool, "Smart Keep", "Brush inside the subject to keep it; the selection refines after release.",
          "Brush inside the subject to keep it. Use Original Image or Compare to find missing parts." },
        { Wizard::smartRemoveTool, "Smart Remove", "Brush background to exclude it; the selection refines after release.",
          "Brush background areas to exclude them. Use Remove / Restore Brush for direct edge cleanup." },
        { Wizard::removeBrushTool, "Remove Brush", "Brush over areas to remove them directly.",
          "Brush over areas to remove. Red areas are excluded. " + altDrag + " pans; scroll to zoom." },
        { Wizard::restoreBrushTool, "Restore Brush", "Brush over removed areas to bring them back.",
          "Brush to restore the original image inside the crop. Original transparency is preserved." },
    };

    const char* const needsBoxHelp = "Start with Smart Select: draw a box around the subject, then add hints.";
    const char* const freshStatus = "Recognizing subject and finding edges... Escape cancels.";
    const juce::String refineStatus = "Refining subject edges... Escape cancels; " + altDrag + " pans.";

    const juce::Colour activeColour (81, 196, 212);
    const juce::Colour boxOutline (0, 197, 213);
    const juce::Colour keepHint (69, 218, 139), removeHint (255, 113, 103);

    // An unknown tool gets the first entry, the Smart Select text, so the returned reference is
    // valid for any number.
    const ToolText& textOf (int tool)
    {
        for (const auto& t : toolTexts)
            if (t.id == tool)
                return t;
        return toolTexts[0];
    }

    // A tool is a direct brush, a hint brush, or neither. The stroke methods treat whatever is
    // neither as the box tool, so a new tool needs its own branch there.
    bool isBrush (int tool)         { return tool == Wizard::removeBrushTool || tool == Wizard::restoreBrushTool; }
    bool isHint (int tool)          { return tool == Wizard::smartKeepTool || tool == Wizard::smartRemoveTool; }
    // A default rectangle stands for "no box". Both sides must be above zero, so a box drawn as a
    // flat line counts as none.
    bool hasArea (juce::Rectangle<float> r)     { return r.getWidth() > 0.0f && r.getHeight() > 0.0f; }

    /** A four-pointed star: long points at radius outer, the waist at radius inner. */
    juce::Path star (float cx, float cy, float inner, float outer)
    {
        juce::Path p;
        for (int i = 0; i < 8; ++i)
        {
            // Each step is 45 degrees, clockwise from the top, as y grows downwards. Even steps
            // are tips and odd ones the waist: step 2 is at 90 degrees and gives the right-hand
            // tip (cx + outer, cy).
            const float angle = juce::MathConstants<float>::halfPi * 0.5f * (float) i;
            const float r = i % 2 == 0 ? outer : inner;
            const juce::Point<float> point (cx + r * std::sin (angle), cy - r * std::cos (angle));
            if (i == 0)
                p.startNewSubPath (point);
            else
                p.lineTo (point);
        }
        p.closeSubPath();
        return p;
    }

    void drawSignBadge (juce::Graphics& g, juce::Colour foreground, juce::Colour badge, bool plus)
    {
        g.setColour (foreground);
        // The disc is centred on (24.5, 24.5), where both bars of the sign cross. These
        // coordinates assume the 32-unit space that createToolIcon sets up.
        g.fillEllipse (19.0f, 19.0f, 11.0f, 11.0f);
        g.setColour (badge);
        g.drawLine (21.5f, 24.5f, 27.5f, 24.5f, 1.6f);
        if (plus)
            g.drawLine (24.5f, 21.5f, 24.5f, 27.5f, 1.6f);
    }
}

//==============================================================================
juce::Image VeltraVectorizeWizard::createToolIcon (int tool, bool active)
{
    juce::Image icon (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (icon);
    // Drawing uses a 32 x 32 grid on an image of 64 x 64 pixels, which leaves twice the detail for
    // high-density screens.
    g.addTransform (juce::AffineTransform::scale (2.0f));

    const auto foreground = active ? activeColour : juce::Colours::white;
    const auto badge = active ? juce::Colour (48, 60, 62) : juce::Colour (53, 53, 53);

    if (active)
    {
        g.setColour (foreground.withAlpha (0.18f));
        g.fillRoundedRectangle (0.0f, 0.0f, 32.0f, 32.0f, 4.0f);
    }

    g.setColour (foreground);

    if (tool == smartSelectTool)
    {
        juce::Path square, dashed;
        square.addRectangle (6.0f, 7.0f, 19.0f, 19.0f);
        const float dashes[] { 3.0f, 2.5f };
        juce::PathStrokeType (1.8f).createDashedStroke (dashed, square, dashes, 2);
        g.fillPath (dashed);
        g.fillPath (star (25.0f, 7.0f, 1.71f, 4.5f));
    }
    else if (isHint (tool))
    {
        g.drawLine (7.0f, 25.0f, 18.0f, 14.0f, 2.6f);
        g.fillPath (star (21.5f, 10.5f, 1.52f, 4.0f));
        g.fillPath (star (13.0f, 8.0f, 0.836f, 2.2f));
        g.fillPath (star (27.0f, 15.0f, 0.76f, 2.0f));
        drawSignBadge (g, foreground, badge, tool == smartKeepTool);
    }
    else
    {
        g.drawLine (7.0f, 25.0f, 15.0f, 17.0f, 3.0f);
        juce::Path tip;
        tip.addQuadrilateral (14.0f, 14.0f, 20.0f, 8.0f, 24.0f, 12.0f, 18.0f, 18.0f);
        g.fillPath (tip);
        drawSignBadge (g, foreground, badge, tool == restoreBrushTool);
    }

    return icon;
}

// Buttons are added in the order of toolOrder, so button i belongs to toolOrder[i]. getToolButton
// and updateToolControls depend on that pairing.
void VeltraVectorizeWizard::createToolButtons()
{
    for (const int tool : toolOrder)
    {
        const auto& text = textOf (tool);
        auto* button = toolButtons.add (new juce::ImageButton (text.name));
        button->setComponentID ("traceTool" + juce::String (tool));
        button->setTooltip (juce::String (text.name) + ": " + text.description
                            + " " + altDrag + " pans in any tool; scroll to zoom.");

        const auto normal = createToolIcon (tool, false), active = createToolIcon (tool, true);
        // The active icon serves as both the hover and the pressed image. ImageButton also shows
        // the pressed image while toggled on, so the toggle state alone highlights the current
        // tool.
        static_cast<juce::ImageButton*> (button)->setImages (false, true, true,
                                                              normal, 1.0f, juce::Colours::transparentBlack,
                                                              active, 1.0f, juce::Colours::transparentBlack,
                                                              active, 1.0f, juce::Colours::transparentBlack);
        button->addListener (this);
        toolBar.addAndMakeVisible (button);
    }
}

// Returns null for a tool that isn't in toolOrder, and for any tool before the buttons have been
// created.
juce::Button* VeltraVectorizeWizard::getToolButton (int tool) const
{
    for (int i = 0; i < toolButtons.size(); ++i)
        if (toolOrder[i] == tool)
            return toolButtons[i];
    return nullptr;
}

// Switching to another tool drops a stroke in progress, while choosing the current one again
// leaves it alone. The controls are refreshed in both cases, since the help text may only now be
// allowed to appear.
void VeltraVectorizeWizard::chooseTool (int tool)
{
    toolHelpShown = true;
    if (tool != currentTool)
    {
        preview->cancelStroke();
        currentTool = tool;
    }

    updateSelectionControls();
    preview->repaint();
}

// Uses the whole crop as the box, as if the user had drawn it. The cancel comes first because it
// returns to a history entry, which must not happen after the new box is set.
void VeltraVectorizeWizard::selectSubject()
{
    preview->cancelStroke();
    toolHelpShown = true;
    selection.box = selection.crop;
    selection.strokes.clear();
    currentTool = smartSelectTool;
    runSmartSelect (true);
}

// The default selection is recorded as a history entry of its own, just like a finished brush
// stroke.
void VeltraVectorizeWizard::resetSelectionByUser()
{
    preview->cancelStroke();
    selection = SelectionState();
    selectionOverlay = {};
    pushSelectionHistory();
}

//==============================================================================
void VeltraVectorizeWizard::runSmartSelect (bool fresh)
{
    // Without an image or a box there is nothing to search, so the call ends with no job, no
    // status text and no busy flag.
    if (! sourceImage.isValid() || ! hasArea (selection.box))
        return;

    // A fresh run starts from the box alone. A refining run keeps the mask and the collected
    // strokes, and both travel with the job.
    if (fresh)
    {
        selection.mask = {};
        selection.strokes.clear();
        selectionOverlay = {};
    }

    auto job = std::make_unique<PreviewJob>();
    job->image = sourceImage;
    job->selection = selection;
    job->name = sourceName;
    job->settings = settings;
    job->smartSelect = true;
    job->freshSelection = fresh;
    job->suggestMode = 0;
    // The worker is told the new number before the job is submitted, so the job carries the
    // worker's current generation when it arrives.
    job->generation = ++generation;
    worker->setGeneration (generation);

    // Set before the controls are updated, because updateToolControls reads it to disable Select
    // Subject and the brush size. beginStroke also refuses to start while it is set.
    smartBusy = true;
    previewPending = false;
    buildButton.setEnabled (false);
    updateTraceControls();
    updateSelectionControls();
    preview->repaint();
    setStatus (fresh ? juce::String (freshStatus) : refineStatus);
    worker->submitJob (std::move (job));
}

// Brushes need a mask to paint on even if no smart selection has run. An existing mask is left as
// it is.
void VeltraVectorizeWizard::ensureSelectionMask()
{
    if (! sourceImage.isValid() || selection.mask.isValid())
        return;

    const int longSide = juce::jmax (sourceImage.getWidth(), sourceImage.getHeight());
    // The mask may differ in size from the picture, so code using it must scale by the mask's own
    // width and height. The memory isn't cleared here because the next statement fills it.
    selection.mask = juce::Image (juce::Image::SingleChannel,
                                  SmartSelectRules::maskSide (sourceImage.getWidth(), longSide),
                                  SmartSelectRules::maskSide (sourceImage.getHeight(), longSide), false);
    // White is 255, the value the restore brush paints, so a new mask keeps the whole picture.
    selection.mask.clear (selection.mask.getBounds(), juce::Colours::white);
}

void VeltraVectorizeWizard::updateToolControls()
{
    const bool ready = sourceImage.isValid() && pendingImageFile.isEmpty();
    const bool boxed = hasArea (selection.box);

    for (int i = 0; i < toolButtons.size(); ++i)
    {
        const int tool = toolOrder[i];
        // Hint tools stay disabled until there is a box, because a refining run does nothing
        // without one.
        toolButtons[i]->setEnabled (ready && (! isHint (tool) || boxed));
        // Without a notification, setting the toggle state isn't mistaken for the user choosing a
        // tool.
        toolButtons[i]->setToggleState (tool == currentTool, juce::dontSendNotification);
    }

    autoSelectButton.setEnabled (ready && ! smartBusy && ! preview->isStrokeActive());

    const bool brushShown = isBrush (currentTool) || isHint (currentTool);
    brushSizeSlider.setVisible (brushShown);
    brushSizeSlider.setEnabled (brushShown && ready && ! smartBusy);

    // The help label is left alone until the user has picked a tool, used Select Subject or begun
    // a stroke. A hint tool without a box explains the missing step instead.
    if (toolHelpShown)
        helpLabel.setText (isHint (currentTool) && ! boxed ? needsBoxHelp : textOf (currentTool).help, juce::dontSendNotification);
}

//==============================================================================
void VeltraVectorizeWizard::Preview::forgetStroke() noexcept
{
    // Ends the stroke without touching the selection. The points are lost, so endStroke stores its
    // copy first.
    strokeActive = false;
    stroke.points.clear();
}

// Does nothing when no stroke is active, so callers needn't check. The stroke is forgotten before
// the revert, so whatever the revert updates no longer sees an active one.
void VeltraVectorizeWizard::Preview::cancelStroke()
{
    if (! strokeActive)
        return;

    forgetStroke();
    owner.revertToHistoryEntry();
}

void VeltraVectorizeWizard::Preview::beginStroke (const juce::MouseEvent& e)
{
    const auto display = getDisplayRect();
    // The right and bottom edges don't belong to the picture, so a start point is at least 0 and
    // below 1 in both directions.
    if (owner.smartBusy || ! image.isValid() || display.isEmpty()
        || ! (e.position.x >= display.getX() && e.position.y >= display.getY()
              && e.position.x < display.getRight() && e.position.y < display.getBottom()))
        return;

    // The stroke methods go by the tool held at the press, not by currentTool, so one stroke is
    // handled the same way from start to end.
    const int tool = toolAtMouseDown;
    if (isHint (tool) && ! hasArea (owner.selection.box))
        return;

    strokeActive = true;
    owner.toolHelpShown = true;
    strokeStart = lastPoint = screenToImage (e.position);
    stroke = {};
    // Stored as a fraction of the picture's width, so a hint keeps its size relative to the
    // picture at any zoom: 40 units on a display 800 wide give 0.05.
    const float size = (float) owner.getBrushSize() / display.getWidth();

    if (tool == smartSelectTool)
    {
        // Only the old box and hints go now; the mask stays until runSmartSelect starts a fresh
        // run. If the new box turns out too small, cancelStroke goes back to the history entry.
        owner.selection.box = {};
        owner.selection.strokes.clear();
    }
    else if (isHint (tool))
    {
        stroke.keep = tool == smartKeepTool;
        stroke.size = size;
        stroke.points.push_back (strokeStart);
    }

    // No job runs while the stroke is drawn.
    owner.worker->setGeneration (++owner.generation);
    owner.buildButton.setEnabled (false);
    owner.previewPending = false;

    if (isBrush (tool))
    {
        stroke.keep = tool == restoreBrushTool;
        // Marks the stroke as direct painting, which drawHintStroke skips.
        stroke.smart = false;
        stroke.size = size;
        stroke.points.push_back (strokeStart);
        owner.ensureSelectionMask();
        // History entries and running jobs share the mask's pixels: paint a copy of its own.
        owner.selection.mask = owner.selection.mask.createCopy();
        // Start and end are the same point here, so a click without a drag already paints a round
        // dot.
        paintBrushSegment (strokeStart);
    }

    owner.updateSelectionControls();
    repaint();
}

void VeltraVectorizeWizard::Preview::continueStroke (juce::Point<float> position)
{
    const auto p = screenToImage (position);
    const float displayWidth = getDisplayRect().getWidth();
    // Movement is measured on screen, so points closer than one unit are not stored and the lists
    // stay short.
    const bool farEnough = p.getDistanceFrom (lastPoint) * displayWidth >= 1.0f;

    if (isBrush (toolAtMouseDown))
    {
        if (farEnough)
            stroke.points.push_back (p);
        // Painting happens even for tiny moves, and paintBrushSegment moves lastPoint on by
        // itself. The hint branch moves it only when a point is stored, so small steps add up
        // until they count.
        paintBrushSegment (p);
    }
    else if (isHint (toolAtMouseDown))
    {
        if (farEnough)
        {
            stroke.points.push_back (p);
            lastPoint = p;
        }
    }
    else
    {
        // The drag may leave the picture, so the corner is clamped first and the box is then cut
        // to the crop. From x = 0.6 to 1.2 with a crop ending at 0.8, the box spans 0.6 to 0.8.
        const juce::Point<float> clamped (juce::jlimit (0.0f, 1.0f, p.x), juce::jlimit (0.0f, 1.0f, p.y));
        const auto spanned = juce::Rectangle<float> (strokeStart, clamped);
        const auto box = spanned.getIntersection (owner.selection.crop);
        owner.selection.box = box.getWidth() < 0.0f || box.getHeight() < 0.0f ? juce::Rectangle<float>() : box;
    }

    repaint();
}

// The release position is handled like one last move, so the stroke reaches the point where the
// button came up.
void VeltraVectorizeWizard::Preview::endStroke (juce::Point<float> position)
{
    continueStroke (position);
    const int tool = toolAtMouseDown;

    if (isBrush (tool))
    {
        // The mask already holds the painted result. The stroke is kept as well only if there is a
        // box, because runSmartSelect passes strokes on to its job and doesn't run without one.
        if (hasArea (owner.selection.box))
            owner.selection.strokes.push_back (stroke);
        forgetStroke();
        owner.pushSelectionHistory();
    }
    else if (isHint (tool))
    {
        owner.selection.strokes.push_back (stroke);
        forgetStroke();
        owner.runSmartSelect (false);
    }
    else
    {
        const auto box = owner.selection.box;
        // The size is checked in picture pixels, not on screen: a width of 0.01 in a picture 2000
        // wide is 20 pixels. A smaller box is taken as a stray click and cancelled.
        if (box.getWidth() * (float) image.getWidth() >= (float) SmartSelectRules::minBoxPixels
            && box.getHeight() * (float) image.getHeight() >= (float) SmartSelectRules::minBoxPixels)
        {
            forgetStroke();
            owner.runSmartSelect (true);
        }
        else
        {
            cancelStroke();
        }
    }
}

// Paints a round-ended line from lastPoint to the given point into the mask and updates the
// overlay pixels to match. The mask must already be the stroke's own copy, because its pixels are
// changed in place.
void VeltraVectorizeWizard::Preview::paintBrushSegment (juce::Point<float> to)
{
    auto& mask = owner.selection.mask;
    if (! mask.isValid())
        return;

    const int maskWidth = mask.getWidth(), maskHeight = mask.getHeight();
    const juce::Point<double> a (lastPoint.x * maskWidth, lastPoint.y * maskHeight);
    const juce::Point<double> b (to.x * maskWidth, to.y * maskHeight);
    // The brush radius in mask pixels: a 40-unit brush on a display 500 wide, with a mask 1000
    // wide, gives 1000 * 20 / 500 = 40.
    const double r = maskWidth * (owner.getBrushSize() * 0.5) / juce::jmax (1.0f, getDisplayRect().getWidth());
    const bool restore = toolAtMouseDown == restoreBrushTool;
    const int target = restore ? 255 : 0;

    // The extra pixel leaves room for the soft edge. Right and bottom are exclusive, and clamping
    // to the mask keeps the pixel access below within bounds.
    const int left = juce::jmax (0, (int) std::floor (juce::jmin (a.x, b.x) - r - 1.0));
    const int top = juce::jmax (0, (int) std::floor (juce::jmin (a.y, b.y) - r - 1.0));
    const int right = juce::jmin (maskWidth, (int) std::ceil (juce::jmax (a.x, b.x) + r + 1.0));
    const int bottom = juce::jmin (maskHeight, (int) std::ceil (juce::jmax (a.y, b.y) + r + 1.0));

    if (right <= left || bottom <= top)
    {
        // The position moves on even when nothing is painted. Otherwise a brush coming back onto
        // the picture would draw a line from where it left.
        lastPoint = to;
        return;
    }

    auto& overlay = owner.selectionOverlay;
    // The overlay must match the mask pixel for pixel, since one pair of coordinates addresses
    // both below.
    if (! overlay.isValid() || overlay.getBounds() != mask.getBounds())
        overlay = juce::Image (juce::Image::ARGB, maskWidth, maskHeight, true);

    const auto& colours = selectionOverlayColours();
    juce::Image::BitmapData maskData (mask, juce::Image::BitmapData::readWrite);
    juce::Image::BitmapData overlayData (overlay, juce::Image::BitmapData::readWrite);

    const auto ab = b - a;
    const double lengthSquared = ab.x * ab.x + ab.y * ab.y;
    // The edge is one pixel wide, half on each side of the radius: full effect inside inner, none
    // from outer onwards.
    const double outer = r + 0.5, inner = juce::jmax (r - 0.5, 0.0);
    // The bounds start inside out, so the first changed pixel sets all four and an untouched area
    // fails the final test.
    int changedLeft = right, changedTop = bottom, changedRight = left, changedBottom = top;

    for (int y = top; y < bottom; ++y)
    {
        for (int x = left; x < right; ++x)
        {
            auto* value = maskData.getPixelPointer (x, y);
            const int v = *value;
            if (v == target)
                continue;

            const juce::Point<double> c (x + 0.5, y + 0.5);
            // Projects the pixel centre onto the segment; clamping to its ends gives the round
            // caps. A zero-length segment uses its start point, which avoids dividing by zero.
            const double t = lengthSquared > 0.0 ? juce::jlimit (0.0, 1.0, ((c - a).x * ab.x + (c - a).y * ab.y) / lengthSquared) : 0.0;
            const auto nearest = a + ab * t;
            const double d2 = (c - nearest).x * (c - nearest).x + (c - nearest).y * (c - nearest).y;

            if (d2 >= outer * outer)
                continue;

            int updated = target;
            if (d2 > inner * inner)
            {
                // k runs from 0 at the outer edge to 1 at the inner one. With r = 10 and a
                // distance of 10.25, k is 0.25: a value of 200 becomes 150 when removing and 214
                // when restoring.
                const double k = outer - std::sqrt (d2);
                updated = (int) std::nearbyint (restore ? v + (255 - v) * k : (1.0 - k) * v);
            }

            if (updated == v)
                continue;

            *value = (juce::uint8) updated;
            *reinterpret_cast<juce::PixelARGB*> (overlayData.getPixelPointer (x, y)) = colours[(size_t) updated];
            // Collects the bounds of the pixels that really changed, so only that part of the
            // overlay cache is rendered again.
            changedLeft = juce::jmin (changedLeft, x);
            changedTop = juce::jmin (changedTop, y);
            changedRight = juce::jmax (changedRight, x + 1);
            changedBottom = juce::jmax (changedBottom, y + 1);
        }
    }

    lastPoint = to;
    if (changedRight > changedLeft && changedBottom > changedTop)
        repaintImageArea (juce::Rectangle<int>::leftTopRightBottom (changedLeft, changedTop, changedRight, changedBottom));
}

//==============================================================================
void VeltraVectorizeWizard::Preview::drawSelectionGuides (juce::Graphics& g, juce::Rectangle<float> display)
{
    const int tool = owner.currentTool;

    if (mouseInside && (isBrush (tool) || isHint (tool)))
    {
        const float diameter = (float) owner.getBrushSize();
        const auto circle = juce::Rectangle<float> (diameter, diameter).withCentre (mousePosition);
        g.setColour (juce::Colours::black);
        // A wide black ring under a thin white one stays visible on both light and dark pictures.
        // Its diameter is the brush size in screen units, so it doesn't grow with the zoom.
        g.drawEllipse (circle, 2.5f);
        g.setColour (juce::Colours::white);
        g.drawEllipse (circle, 1.0f);
    }

    if (tool != smartSelectTool && ! isHint (tool))
        return;

    const auto box = owner.selection.box;
    if (hasArea (box))
    {
        g.setColour (boxOutline);
        g.drawRect (juce::Rectangle<float> (display.getX() + box.getX() * display.getWidth(),
                                            display.getY() + box.getY() * display.getHeight(),
                                            box.getWidth() * display.getWidth(), box.getHeight() * display.getHeight()),
                    1.5f);
    }

    for (const auto& hint : owner.selection.strokes)
        drawHintStroke (g, display, hint);

    // The stroke being drawn joins the selection only in endStroke, so until then it needs a draw
    // call of its own.
    if (strokeActive && isHint (toolAtMouseDown))
        drawHintStroke (g, display, stroke);
}

void VeltraVectorizeWizard::Preview::drawHintStroke (juce::Graphics& g, juce::Rectangle<float> display,
                                                     const VeltraVectorizer::SmartStroke& hint)
{
    if (hint.points.empty() || ! hint.smart)
        return;

    auto toDisplay = [display] (juce::Point<float> p)
    {
        return juce::Point<float> (display.getX() + p.x * display.getWidth(), display.getY() + p.y * display.getHeight());
    };

    juce::Path line;
    line.startNewSubPath (toDisplay (hint.points.front()));
    for (size_t i = 1; i < hint.points.size(); ++i)
        line.lineTo (toDisplay (hint.points[i]));

    // Reverses the division in beginStroke: a size of 0.05 is 40 units on a display 800 wide and
    // 80 once zoomed to 1600.
    const float thickness = hint.size * display.getWidth();
    g.setColour ((hint.keep ? keepHint : removeHint).withAlpha (0.42f));
    g.strokePath (line, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // A hint made by a single click has just one point and no line to stroke; this disc makes it
    // visible.
    g.fillEllipse (juce::Rectangle<float> (thickness, thickness).withCentre (toDisplay (hint.points.front())));
}
