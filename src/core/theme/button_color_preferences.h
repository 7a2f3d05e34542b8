#pragma once

// The button colours were the first of the colour preferences; older readers still name them this way.
#include "core/theme/color_preferences.h"

using ButtonColorPreferences = ColorPreferences;
