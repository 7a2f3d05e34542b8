#pragma once

#include "presentation/widgets/painting/material_icons.h"

// Glyphs of the monthly calendar, by their Material names: the shared ones and the calendar's own.
namespace CalendarIcons {
using namespace Icons;
inline constexpr IconData calendar_month{0xebcc};
inline constexpr IconData person_outline{0xe7ff};
inline constexpr IconData arrow_back{0xe5c4};
inline constexpr IconData arrow_forward{0xe5c8};
inline constexpr IconData check_circle{0xe86c};
inline constexpr IconData radio_button_unchecked{0xe836};
inline constexpr IconData map{0xe55b};
} // namespace CalendarIcons
