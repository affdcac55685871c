#include "app/VeltraStudioApp.h"

START_JUCE_APPLICATION (VeltraStudioApp)
