#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Layer;
class VeltraEffect;
struct VeltraTextSheet;

/**
    What the design-layer inspector asks of the main component, which sits above it:
    the editors and the wizard, the scene's bridge commands, the project's unit, the open
    folder and the user's messages. The application installs one; without it (or while
    the main component is not the product's) every request is dropped.
*/
class VeltraInspectorHost
{
public:
    virtual ~VeltraInspectorHost() = default;

    /** Rebuilds the inspector for the layer (or empties it for none). */
    virtual void showLayerControls (Layer* layer) = 0;

    virtual void showDesignEditor (VeltraEffect* layer) = 0;
    virtual void showCutoutEditor() = 0;
    /** The vectorize wizard for the layer's picture, or without a source for none. */
    virtual void showVectorizeWizard (VeltraEffect* layer) = 0;

    /** 0 no design sheet, 1 one automatic pattern, 2 hand-drawn only, 3 none anywhere,
        4 the sheets differ; firstSettings gets the first sheet's support settings. */
    virtual int sceneBridgeMode (const VeltraTextSheet** firstSettings) = 0;
    /** The bridge width all sheets share on the canvas in millimetres, or 0. */
    virtual double sceneBridgeWidth() = 0;
    virtual void generateBridges (int supportMode) = 0;
    virtual void resizeBridges (double widthMM) = 0;

    /** 1 for inches, anything else millimetres. */
    virtual int displayUnit() = 0;

    /** Asks for a file to open; chosen gets the file, or none when cancelled. */
    virtual void chooseFileToOpen (const juce::String& title, const juce::String& pattern,
                                   std::function<void (const juce::File&)> chosen) = 0;

    virtual void showWarning (const juce::String& title, const juce::String& message) = 0;

    /** The component spinners of background work show over, or null. */
    virtual juce::Component* activityParent() = 0;

    /** The installed host, or null. */
    static VeltraInspectorHost* current() noexcept;

    /** Installs the host (not owned); null removes it. */
    static void setCurrent (VeltraInspectorHost* host) noexcept;
};
