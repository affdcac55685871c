#pragma once

/** Flags passed through every layer save and load. */
struct LayerIoOptions
{
    /** Top-level dictionaries travel as nested sets instead of XML text. */
    bool undoSnapshot = false;

    /** The stack is being rendered off screen for a preset thumbnail. */
    bool presetPreview = false;

    /** The settings are being copied from one layer to another. */
    bool layerCopy = false;

    /** A layer preset file is being written. */
    bool presetFile = false;
};
