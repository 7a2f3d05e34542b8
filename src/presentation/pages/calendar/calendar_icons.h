/*
 * Compile-time icon constants that pair a readable name with the code point handed to the icon
 * painter. They are inline constexpr, so several sources can include this header without defining
 * a constant twice, and nothing is built at start-up.
 */
#pragma once

#include "presentation/widgets/painting/material_icons.h"

// Glyphs of the monthly calendar, by their Material names.
namespace CalendarIcons {
inline constexpr IconData calendar_month{0xebcc};
inline constexpr IconData person_outline{0xe7ff};
inline constexpr IconData person{0xe7fd};
inline constexpr IconData arrow_drop_down{0xe5c5};
inline constexpr IconData arrow_back{0xe5c4};
inline constexpr IconData arrow_forward{0xe5c8};
inline constexpr IconData chevron_left{0xe5cb};
inline constexpr IconData chevron_right{0xe5cc};
inline constexpr IconData check_circle{0xe86c};
inline constexpr IconData radio_button_unchecked{0xe836};
inline constexpr IconData phone{0xe0cd};
inline constexpr IconData map{0xe55b};
inline constexpr IconData close{0xe5cd};
} // namespace CalendarIcons
