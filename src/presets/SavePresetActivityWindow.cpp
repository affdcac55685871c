/*
 * Hands the stored request to PresetFile::save on the worker and keeps the returned text.
 */
#include "presets/SavePresetActivityWindow.h"

SavePresetActivityWindow::SavePresetActivityWindow (PresetFile::SaveRequest requestToUse)
    : ThreadedActivityWindow (message, stopTimeoutMs), request (std::move (requestToUse))
{
}

void SavePresetActivityWindow::run()
{
    error = PresetFile::save (request);
}
