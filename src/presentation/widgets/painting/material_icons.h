/*
 * Names the icon font's glyphs as compile-time constants and declares the helpers that turn one
 * into a font, a string, a painted mark or a QIcon. A caller passes a constant from Icons to
 * MaterialIcons together with a colour and a pixel size, so neither the constant nor its type
 * carries any look of its own. Code that draws for itself, such as the colour picker's check mark,
 * uses the painter route, while widgets that hold a pixmap go through the QIcon route.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>

// A forward declaration is enough, because the painter is passed by reference here; a file that
// calls paint() includes QPainter itself.
class QPainter;

// One glyph of the Material Icons font compiled into the app.
struct IconData {
    // The listed glyphs lie between U+E001 and U+F20C, inside Unicode's private use area, so each
    // of them fits in one UTF-16 unit. The default of 0 equals none of them, so an empty IconData
    // compares unequal to every named icon.
    char32_t codePoint = 0;
    bool operator==(const IconData&) const = default;
};

// Every glyph the app shows, by its Material name (a trailing underscore where the name is a C++ keyword).
namespace Icons {
// Being inline, each constant is one object in the whole program however many files include this
// header; being constexpr, it needs no start-up code and can be used before main() runs.
inline constexpr IconData access_time{0xe192};
inline constexpr IconData add{0xe145};
inline constexpr IconData add_circle_outline{0xe148};
inline constexpr IconData add_to_drive{0xe65c};
inline constexpr IconData admin_panel_settings{0xef3d};
inline constexpr IconData apps{0xe5c3};
inline constexpr IconData arrow_back{0xe5c4};
inline constexpr IconData arrow_downward{0xe5db};
inline constexpr IconData arrow_drop_down{0xe5c5};
inline constexpr IconData arrow_forward{0xe5c8};
inline constexpr IconData arrow_forward_ios{0xe5e1};
inline constexpr IconData arrow_upward{0xe5d8};
inline constexpr IconData badge{0xea67};
inline constexpr IconData bar_chart{0xe26b};
inline constexpr IconData business{0xe0af};
inline constexpr IconData calendar_month{0xebcc};
inline constexpr IconData calendar_today{0xe935};
inline constexpr IconData cancel{0xe5c9};
inline constexpr IconData car_rental{0xea55};
inline constexpr IconData category{0xe574};
inline constexpr IconData celebration{0xea65};
inline constexpr IconData check{0xe5ca};
inline constexpr IconData check_circle{0xe86c};
inline constexpr IconData chevron_left{0xe5cb};
inline constexpr IconData chevron_right{0xe5cc};
inline constexpr IconData circle{0xef4a};
// Not interchangeable with close below: the two have different code points, so they compare
// unequal.
inline constexpr IconData clear{0xe14c};
inline constexpr IconData close{0xe5cd};
inline constexpr IconData cloud{0xe2bd};
inline constexpr IconData cloud_off{0xe2c1};
inline constexpr IconData content_copy{0xe14d};
inline constexpr IconData dashboard{0xe871};
inline constexpr IconData dashboard_customize{0xe99b};
inline constexpr IconData delete_{0xe872};
inline constexpr IconData delete_forever{0xe92b};
inline constexpr IconData delete_outline{0xe92e};
inline constexpr IconData delete_sweep{0xe16c};
inline constexpr IconData description{0xe873};
inline constexpr IconData directions_car{0xe531};
// A separate glyph from file_download, with its own code point; comparing one with the other gives
// false.
inline constexpr IconData download{0xf090};
inline constexpr IconData drag_indicator{0xe945};
inline constexpr IconData edit{0xe3c9};
inline constexpr IconData edit_calendar{0xe742};
inline constexpr IconData egg{0xeacc};
inline constexpr IconData email{0xe0be};
inline constexpr IconData error_outline{0xe001};
inline constexpr IconData euro{0xea15};
inline constexpr IconData event{0xe878};
inline constexpr IconData event_available{0xe614};
inline constexpr IconData event_busy{0xe615};
inline constexpr IconData event_note{0xe616};
inline constexpr IconData expand_less{0xe5ce};
inline constexpr IconData expand_more{0xe5cf};
inline constexpr IconData festival{0xea68};
inline constexpr IconData file_download{0xe2c4};
inline constexpr IconData folder{0xe2c7};
inline constexpr IconData group{0xe7ef};
inline constexpr IconData home{0xe88a};
inline constexpr IconData info{0xe88e};
inline constexpr IconData insert_drive_file{0xe24d};
inline constexpr IconData label{0xe892};
inline constexpr IconData language{0xe894};
inline constexpr IconData leaderboard{0xf20c};
inline constexpr IconData link{0xe157};
inline constexpr IconData location_city{0xe7f1};
inline constexpr IconData location_on{0xe0c8};
inline constexpr IconData lock{0xe897};
inline constexpr IconData logout{0xe9ba};
inline constexpr IconData map{0xe55b};
inline constexpr IconData mark_email_read{0xf18c};
inline constexpr IconData markunread_mailbox{0xe89b};
inline constexpr IconData medical_services{0xf109};
inline constexpr IconData menu{0xe5d2};
inline constexpr IconData more_horiz{0xe5d3};
inline constexpr IconData notes{0xe26c};
inline constexpr IconData notifications{0xe7f4};
inline constexpr IconData opacity{0xe91c};
inline constexpr IconData open_in_new{0xe89e};
inline constexpr IconData palette{0xe40a};
inline constexpr IconData people{0xe7fb};
inline constexpr IconData person{0xe7fd};
inline constexpr IconData person_off{0xe510};
inline constexpr IconData person_outline{0xe7ff};
inline constexpr IconData person_search{0xf106};
inline constexpr IconData phone{0xe0cd};
inline constexpr IconData phone_android{0xe324};
inline constexpr IconData photo{0xe410};
inline constexpr IconData photo_camera{0xe412};
inline constexpr IconData picture_as_pdf{0xe415};
inline constexpr IconData pin{0xf045};
inline constexpr IconData place{0xe55f};
inline constexpr IconData public_{0xe80b};
inline constexpr IconData qr_code{0xef6b};
inline constexpr IconData radio_button_unchecked{0xe836};
inline constexpr IconData receipt{0xe8b0};
inline constexpr IconData refresh{0xe5d5};
inline constexpr IconData restore{0xe8b3};
inline constexpr IconData save{0xe161};
inline constexpr IconData search{0xe8b6};
inline constexpr IconData send{0xe163};
inline constexpr IconData settings{0xe8b8};
inline constexpr IconData shield{0xe9e0};
inline constexpr IconData smartphone{0xe32c};
inline constexpr IconData stacked_bar_chart{0xe9e6};
inline constexpr IconData storage{0xe1db};
inline constexpr IconData swap_vert{0xe8d5};
inline constexpr IconData sync{0xe627};
inline constexpr IconData table_chart{0xe265};
inline constexpr IconData text_fields{0xe262};
inline constexpr IconData thumb_up{0xe8dc};
inline constexpr IconData timer{0xe425};
inline constexpr IconData title{0xe264};
inline constexpr IconData today{0xe8df};
inline constexpr IconData tune{0xe429};
inline constexpr IconData unfold_less{0xe5d6};
inline constexpr IconData unfold_more{0xe5d7};
inline constexpr IconData verified_user{0xe8e8};
inline constexpr IconData visibility{0xe8f4};
inline constexpr IconData visibility_off{0xe8f5};
inline constexpr IconData warning{0xe002};
} // namespace Icons

// Has static members only, so callers need no instance. The colour is an argument of each drawing
// call, which leaves it to the caller to ask again when the theme changes.
class MaterialIcons {
public:
    // The icon font at the given pixel size; loaded from the resources on first use.
    static QFont font(int pixelSize);
    // The string has a meaning only together with font(): private use code points have no standard
    // shape, so text set in another font would show a placeholder or an unrelated glyph.
    static QString text(IconData icon);
    // The rectangle and the glyph size are given separately, so a small mark can go into a larger
    // area: the colour picker passes a 66 pixel shade cell with a size of 22.
    static void paint(QPainter& painter, const QRectF& rect, IconData icon, const QColor& color, int pixelSize);
    // The colour is settled when the icon is made. A widget that must follow the theme has to
    // request a new icon after each change, which is what ThemeColors::bindIcon arranges.
    static QIcon icon(IconData icon, const QColor& color, int pixelSize);
};
