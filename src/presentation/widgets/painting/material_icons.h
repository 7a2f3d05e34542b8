#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

class QPainter;

// One glyph of the Material Icons font compiled into the app.
struct IconData {
    char32_t codePoint = 0;
    bool operator==(const IconData&) const = default;
};

// The glyphs the controls and pages use, by their Material names.
namespace Icons {
inline constexpr IconData close{0xe5cd};
inline constexpr IconData check{0xe5ca};
inline constexpr IconData delete_forever{0xe92b};
inline constexpr IconData delete_sweep{0xe16c};
inline constexpr IconData delete_{0xe872};
inline constexpr IconData edit{0xe3c9};
inline constexpr IconData person{0xe7fd};
inline constexpr IconData search{0xe8b6};
inline constexpr IconData lock{0xe897};
inline constexpr IconData email{0xe0be};
inline constexpr IconData phone{0xe0cd};
inline constexpr IconData visibility{0xe8f4};
inline constexpr IconData visibility_off{0xe8f5};
inline constexpr IconData calendar_today{0xe935};
inline constexpr IconData photo_camera{0xe412};
inline constexpr IconData palette{0xe40a};
inline constexpr IconData folder{0xe2c7};
inline constexpr IconData info{0xe88e};
inline constexpr IconData add{0xe145};
inline constexpr IconData save{0xe161};
inline constexpr IconData cloud{0xe2bd};
inline constexpr IconData chevron_left{0xe5cb};
inline constexpr IconData chevron_right{0xe5cc};
inline constexpr IconData arrow_downward{0xe5db};
inline constexpr IconData arrow_drop_down{0xe5c5};
inline constexpr IconData content_copy{0xe14d};
inline constexpr IconData directions_car{0xe531};
inline constexpr IconData business{0xe0af};
inline constexpr IconData public_{0xe80b};
inline constexpr IconData error_outline{0xe001};
} // namespace Icons

class MaterialIcons {
public:
    // The icon font at the given pixel size; loaded from the resources on first use.
    static QFont font(int pixelSize);
    static QString text(IconData icon);
    static void paint(QPainter& painter, const QRectF& rect, IconData icon, const QColor& color, int pixelSize);
    static QIcon icon(IconData icon, const QColor& color, int pixelSize);
};
