#pragma once

#include "presentation/widgets/painting/material_icons.h"

// Glyphs of the pages' frames and forms, by their Material names (the shared controls keep theirs in Icons).
namespace PageIcons {
inline constexpr IconData cloud_off{0xe2c1};
inline constexpr IconData menu{0xe5d2};
inline constexpr IconData arrow_back{0xe5c4};
inline constexpr IconData dashboard{0xe871};
inline constexpr IconData phone_android{0xe324};
inline constexpr IconData person_outline{0xe7ff};
inline constexpr IconData calendar_month{0xebcc};
inline constexpr IconData business{0xe0af};
} // namespace PageIcons
