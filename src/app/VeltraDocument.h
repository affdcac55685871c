#pragma once

// One record of the project's settings serves the main component and the view's rulers.
#include "layers/VeltraDocument.h"
