/*
 * Holds the fixed wording and file patterns of the project dialogs as compile-time constants, so
 * including it needs no source file to define them.
 */
#pragma once

/** The titles and texts that the project operations show the user. */
namespace ProjectMessages
{
    constexpr const char* openTitle = "Open Project";
    constexpr const char* saveTitle = "Save Project";
    constexpr const char* notAProject = "This is not a Veltra project.";
    constexpr const char* newerVersion = "This project needs a newer version of Veltra Studio.";
    constexpr const char* invalidCanvas = "The project has invalid canvas data.";
    constexpr const char* damaged = "The project is damaged and cannot be opened.";
    constexpr const char* tooLarge = "The project is too large to open on this computer.";
    constexpr const char* saveFailed = "The project could not be saved. Choose a writable location and try again.";
    constexpr const char* openChooserTitle = "Open Veltra Project";
    constexpr const char* saveChooserTitle = "Save Veltra Project";
    /* The same extension is written out again in the combined pattern and in the text on what
       opens, so a change here must be repeated there. */
    constexpr const char* projectPattern = "*.vxp";
    constexpr const char* photoChooserTitle = "Open Photo or Project";
    /* Semicolons separate the wildcards; JPEG needs two of them, for its short and long extension. */
    constexpr const char* photoOrProjectPattern = "*.png;*.jpg;*.jpeg;*.gif;*.vxp";
    constexpr const char* openFileTitle = "Open File";
    /* Names in words the kinds that the combined pattern lists, so the two must change together. */
    constexpr const char* whatOpens = "Quor Veltra Studio opens Veltra projects (.vxp) and PNG, JPEG and GIF pictures.";
}
