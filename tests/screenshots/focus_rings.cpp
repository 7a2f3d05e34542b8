/*
 * Draws one sheet with the app's controls, each pictured while it holds the keyboard's focus. Only
 * one widget of an application can have that focus at a time, so the controls cannot be shown live
 * side by side. FocusRings therefore keeps a list of captions and builder functions, and focused()
 * runs each builder in a window of its own, gives the control the focus and returns a picture of
 * it. The sheet holds just labels with those pictures, and the controls are gone by the time it is
 * returned.
 */
#include "gallery.h"

#include "core/theme/neumorphic_constants.h"
#include "data/models/document_record.h"
#include "presentation/pages/boards/board_paging_button.h"
#include "presentation/pages/boards/filter_radio_tile.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/editor/selector_panel.h"
#include "presentation/pages/monthly_calendar/engagement_card.h"
#include "presentation/pages/monthly_calendar/engagement_chip.h"
#include "presentation/pages/registers/accent_add_button.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/shell/drawer_row.h"
#include "presentation/pages/shell/group_menu_popup.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/pages/statistics/statistics_speed_dial.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// The control as it looks with the keyboard's focus: shown alone in an active window, where the focus shows, and
// photographed there.
QPixmap focused(const std::function<QWidget*(QWidget* holder)>& build) {
    // The holder lives on the stack and takes the control with it when it goes; only the pixmap
    // leaves this function.
    QWidget holder;
    // show() still does the layout and makes the window visible to Qt, but nothing appears on the
    // desktop.
    holder.setAttribute(Qt::WA_DontShowOnScreen);
    holder.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(12, 12, 12, 12);
    QWidget* control = build(&holder);
    // A builder may return a part of something it has laid out itself, such as a card's close
    // button. Adding that part here would tear it out of its parent, so only a control that sits
    // directly under the holder, or has no parent yet, goes into the layout.
    if (!control->parentWidget() || control->parentWidget() == &holder)
        layout->addWidget(control);
    holder.show();
    holder.adjustSize();
    // A widget has the keyboard's focus only while its window is the active one. The window is
    // therefore shown, then made active, and the focus is set last.
    QApplication::setActiveWindow(&holder);
    // The Tab reason tells the control that the focus came from the keyboard, for those that treat
    // a mouse click differently.
    control->setFocus(Qt::TabFocusReason);
    // Lets the pending focus, layout and paint events run before the picture is taken.
    QApplication::processEvents();
    return holder.grab();
}

// Fills in the kind, the label and the icon; what else a MenuEntry holds keeps its default.
MenuEntry entry(MenuEntry::Kind kind, const QString& label, IconData icon) {
    MenuEntry e;
    e.kind = kind;
    e.label = label;
    e.icon = icon;
    return e;
}

} // namespace

// Every kind of the app's own controls holding the keyboard's focus, each with the ring it shows then.
GALLERY_ENTRY(FocusRings) {
    ThemeProvider& provider = ThemeProvider::instance();
    // The list is built anew on every call, once per theme, and its builders read colours such as
    // getIconColor() when they run, so they get those of the current theme. The order here is the
    // order on the sheet.
    const QList<std::pair<QString, std::function<QWidget*(QWidget*)>>> kinds = {
        {"AppNeumorphicSwitch", [](QWidget* h) { return new AppNeumorphicSwitch(true, h); }},
        {"NeumorphicImageButton",
         [](QWidget* h) {
             auto* icon = new QLabel;
             icon->setPixmap(
                 MaterialIcons::icon(Icons::photo_camera, NeumorphicConstants::getIconColor(), 28).pixmap(28, 28));
             return new NeumorphicImageButton([] {}, icon, "Modifica foto", h);
         }},
        {"SettingsTile",
         [](QWidget* h) {
             auto* tile = new SettingsTile(h);
             tile->setTitle("Colore Primario");
             tile->setSubtitle("#2196F3");
             tile->setMark(Icons::palette, std::nullopt);
             // The action does nothing and is never run here; it is set so that the tile is
             // pictured as one that can be activated.
             tile->setAction([] {});
             tile->setFixedWidth(320);
             return tile;
         }},
        {"DashboardCard",
         [&provider](QWidget* h) {
             DashboardCard::Options options;
             options.title = "Veicoli";
             options.value = "12";
             options.icon = Icons::directions_car;
             options.iconColor = QColor(0x21, 0x96, 0xF3);
             options.onTap = [] {};
             auto* card = new DashboardCard(provider, options, h);
             card->setFixedSize(200, 130);
             return card;
         }},
        {"DashboardCard close",
         [&provider](QWidget* h) {
             DashboardCard::Options options;
             options.title = "Veicoli";
             options.icon = Icons::directions_car;
             // Unlike the card before it, this one has a close handler and no tap handler, and it
             // is the close button that takes the focus.
             options.onClose = [] {};
             auto* card = new DashboardCard(provider, options, h);
             card->setFixedSize(200, 130);
             // focused() sees only the returned button, whose parent is not the holder, so the
             // card has to be put into the layout here.
             h->layout()->addWidget(card);
             return card->closeButton();
         }},
        {"HoverToolbarButton",
         [](QWidget* h) {
             return new HoverToolbarButton(entry(MenuEntry::Kind::entry, "Dashboard", Icons::dashboard), h);
         }},
        {"DrawerRow",
         [](QWidget* h) {
             auto* row = new DrawerRow(entry(MenuEntry::Kind::group, "Impostazioni", Icons::settings), 0, h);
             row->setFixedWidth(260);
             return row;
         }},
        {"GroupMenuPopup",
         [](QWidget* h) {
             auto* popup = new GroupMenuPopup({entry(MenuEntry::Kind::entry, "Dati Azienda", Icons::business),
                                               entry(MenuEntry::Kind::entry, "Operatori", Icons::people)},
                                              h);
             h->layout()->addWidget(popup);
             popup->show();
             // The item is looked up by its label, so this text must stay the same as the first
             // entry's above.
             return popup->item("Dati Azienda");
         }},
        {"OfflineBanner", [](QWidget* h) { return new OfflineBanner(h); }},
        {"AccentAddButton", [](QWidget* h) { return new AccentAddButton("Nuovo Veicolo", h); }},
        {"DocumentCard",
         [](QWidget* h) {
             DocumentEntry document;
             document.name = "Libretto";
             document.description = "Carta di circolazione";
             document.gDriveFileId = "file-1";
             auto* card = new DocumentCard(document, true, h);
             card->setFixedWidth(360);
             return card;
         }},
        {"SelectorPanel",
         [](QWidget* h) {
             auto* panel = new SelectorPanel(h);
             panel->setDepth(-2);
             panel->setPadding(8);
             auto* row = new QHBoxLayout(panel);
             row->addWidget(new QLabel("2 veicoli selezionati", panel));
             panel->action = [] {};
             panel->setFixedWidth(300);
             return panel;
         }},
        {"StatisticsSpeedDial",
         [&provider](QWidget* h) {
             // The whole dial is laid out here, as with the card's close button, and only its main
             // button is returned to take the focus.
             auto* dial = new StatisticsSpeedDial(provider, h);
             h->layout()->addWidget(dial);
             return dial->mainButton();
         }},
        {"FilterRadioTile",
         [&provider](QWidget* h) {
             auto* tile = new FilterRadioTile(provider, "Traslochi", 4, false, h);
             tile->setFixedWidth(260);
             return tile;
         }},
        {"BoardPagingButton",
         [](QWidget* h) { return new BoardPagingButton(Icons::arrow_downward, "Carica altri giorni", h); }},
        {"EngagementChip",
         [](QWidget* h) {
             Engagement engagement;
             engagement.id = 1;
             engagement.title = "Trasloco";
             engagement.colorEng = "&h001E88E5";
             auto* chip = new EngagementChip(engagement, false, h);
             chip->setFixedWidth(120);
             return chip;
         }},
        {"EngagementCard",
         [](QWidget* h) {
             Engagement engagement;
             engagement.id = 1;
             engagement.title = "Trasloco";
             engagement.dateIni = QDateTime(QDate(2026, 3, 16), QTime(8, 0));
             engagement.dateEnd = QDateTime(QDate(2026, 3, 16), QTime(10, 0));
             engagement.destinationName = "Cantiere Nord";
             engagement.colorEng = "&h00FFEB3B";
             auto* card = new EngagementCard(engagement, {}, {}, false, h);
             card->setFixedWidth(320);
             return card;
         }},
        {"QToolButton (the menu's)",
         [](QWidget* h) {
             auto* button = new QToolButton(h);
             button->setAutoRaise(true);
             button->setFixedSize(48, 48);
             button->setIconSize(QSize(24, 24));
             button->setIcon(MaterialIcons::icon(Icons::menu, NeumorphicConstants::getIconColor(), 24));
             // A plain Qt button gets its ring through this call instead of from a class of the
             // app's own.
             SoftShadowPainter::ringWhenFocused(button, 8);
             return button;
         }},
        {"QPushButton (the login's REGISTRATI)",
         [](QWidget* h) {
             auto* button = new QPushButton("REGISTRATI", h);
             button->setFlat(true);
             SoftShadowPainter::ringWhenFocused(button, 6);
             return button;
         }},
    };
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(24);
    int at = 0;
    for (const auto& [name, build] : kinds) {
        auto* caption = new QLabel(name, sheet);
        // The palette is changed as a copy and set back, because palette() does not give access to
        // the label's own.
        QPalette palette = caption->palette();
        palette.setColor(QPalette::WindowText, NeumorphicConstants::getSubtitleColor());
        caption->setPalette(palette);
        auto* picture = new QLabel(sheet);
        // The picture is taken at once, inside the loop: each holder window is gone before the
        // next control is built, so no two compete for the focus.
        picture->setPixmap(focused(build));
        // Three kinds to a line, and two grid rows to each line, the caption above its picture.
        // The division is a whole-number one done first: the eighth kind has at = 7, so 7 / 3 * 2
        // = 4 puts its caption in row 4, its picture in row 5, and 7 % 3 = 1 puts both in the
        // second column.
        grid->addWidget(caption, at / 3 * 2, at % 3);
        // Without the alignment the label would take the whole cell, and a small picture would
        // float half-way down beside a tall one.
        grid->addWidget(picture, at / 3 * 2 + 1, at % 3, Qt::AlignLeft | Qt::AlignTop);
        ++at;
    }
    return sheet;
}
