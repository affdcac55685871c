#pragma once

// The interface lives with the widgets, whose colour picker takes the view's events.
#include "widgets/base/GenericAppDocumentMouseInterceptCallback.h"
