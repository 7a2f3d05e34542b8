// What each kind of the app's own controls tells assistive technology, as one table over the kinds: its role, its
// name, its state, the action it offers (and that the action does what a click does), and that a change of its
// state is heard. Qt sends no accessibility event while no assistive technology listens, which is always so
// offscreen; the events are therefore checked in a child of this test that runs on an X server of its own inside a
// D-Bus session with the accessibility bus, as a screen reader's session is (skipped, saying why, where Xvfb,
// dbus-run-session or the bus are missing).
#include "core/providers/theme_provider.h"
#include "presentation/app/notices.h"
#include "presentation/app/page.h"
#include "presentation/pages/boards/filter_radio_tile.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/editor/selector_panel.h"
#include "presentation/pages/monthly_calendar/engagement_card.h"
#include "presentation/pages/monthly_calendar/engagement_chip.h"
#include "presentation/pages/monthly_calendar/month_day_cell.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/shell/drawer_row.h"
#include "presentation/pages/shell/group_menu_popup.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/pages/statistics/statistics_speed_dial.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/circle_icon_button.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_cell.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "support/page_test_context.h"
#include "support/widget_theme_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Set only in the child process: it keeps the child from starting a session of its own and
// switches on the test that listens for events.
const char* const childMode = "FLOTTAXIS_ACCESSIBILITY_SESSION";

// One control of a kind as a page sets it up, and what assistive technology must hear of it.
struct Sample {
    // Owned by the host it was built in, so it is gone once cleanup() has run.
    QWidget* control = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    // Compared only if set: an empty value, like an empty description below, claims nothing about
    // the control.
    QString value;
    QString description;
    // The state bits below that are set, in this order.
    QString state;
    // The first action offered; empty: none.
    QString action;
    // After the action: whether it did what a click does.
    std::function<bool()> acted;
    // A change of the control's own state, the event it is heard by and, for a state change, the bits it flips.
    std::function<void()> change;
    // Most changes flip a state bit; a row whose change is heard as a new name or an alert says so
    // here.
    QAccessible::Event heardAs = QAccessible::StateChanged;
    // Has to be set wherever the change is heard as StateChanged, because the comparison looks for
    // the text of these bits and an empty text would match any change.
    QAccessible::State changed;
};

// Sets what each row must give. The state and the action are compared even when left empty, so a
// row that does not set them claims that the control has none.
Sample sample(QWidget* control, QAccessible::Role role, const QString& name) {
    Sample s;
    s.control = control;
    s.role = role;
    s.name = name;
    return s;
}

// Writes the bits in the fixed order of the table below, which the expected texts must follow:
// "focusable expandable collapsed" and not "collapsed expandable focusable". Bits outside the
// table, such as being focused, are left out and so are not tested.
QString stateText(const QAccessible::State& s) {
    QStringList bits;
    // The state's members are bit fields, to which a pair cannot bind, hence the copies into bool.
    const std::pair<bool, const char*> named[] = {
        {bool(s.disabled), "disabled"},     {bool(s.focusable), "focusable"},   {bool(s.checkable), "checkable"},
        {bool(s.checked), "checked"},       {bool(s.selectable), "selectable"}, {bool(s.selected), "selected"},
        {bool(s.expandable), "expandable"}, {bool(s.expanded), "expanded"},     {bool(s.collapsed), "collapsed"},
        {bool(s.hasPopup), "hasPopup"},     {bool(s.editable), "editable"}};
    for (const auto& [set, name] : named)
        if (set)
            bits << QString::fromLatin1(name);
    return bits.join(u' ');
}

QAccessible::State checkedBit() {
    QAccessible::State s;
    s.checked = true;
    return s;
}

MenuEntry menuEntry(MenuEntry::Kind kind, const QString& label) {
    MenuEntry entry;
    entry.kind = kind;
    entry.label = label;
    entry.icon = Icons::dashboard;
    return entry;
}

// An engagement of 16 March 2026 from 8 to 10, as the monthly calendar shows it.
Engagement sampleEngagement() {
    Engagement engagement;
    // The tapped handlers of the rows below compare against this id.
    engagement.id = 100;
    engagement.title = QStringLiteral("Trasloco");
    // Start and end give the "08:00 - 10:00" that the chip, the card and the day cell are expected
    // to read out.
    engagement.dateIni = QDateTime(QDate(2026, 3, 16), QTime(8, 0));
    engagement.dateEnd = QDateTime(QDate(2026, 3, 16), QTime(10, 0));
    engagement.destinationName = QStringLiteral("Cantiere Nord");
    engagement.note = QStringLiteral("Portare le chiavi");
    engagement.colorEng = QStringLiteral("&h001E88E5");
    return engagement;
}

using Build = std::function<Sample(QWidget* host, ThemeProvider& theme)>;

// The kinds, each built as its page builds it. A counter in the host's property "acted" counts the actions run.
QList<std::pair<const char*, Build>> kinds() {
    // A property that was never set reads as 0, and each test row gets a new host, so counting
    // starts from nothing without any setup. The builders capture this lambda by value because
    // they outlive the function.
    const auto count = [](QWidget* host) {
        return [host] { host->setProperty("acted", host->property("acted").toInt() + 1); };
    };
    // Asks for exactly one: an action that runs twice fails as much as one that does nothing.
    const auto countedOnce = [](QWidget* host) { return [host] { return host->property("acted").toInt() == 1; }; };
    QList<std::pair<const char*, Build>> list;
    // The switch has no name of its own here; it must take the text of the label whose buddy it
    // is.
    list.append({"switch named by its buddy label", [](QWidget* host, ThemeProvider&) {
                     auto* label = new QLabel(QStringLiteral("Salva password"), host);
                     auto* toggle = new AppNeumorphicSwitch(false, host);
                     label->setBuddy(toggle);
                     // Controlled, as every page keeps it: the owner takes the asked value.
                     QObject::connect(toggle, &AppNeumorphicSwitch::changed, toggle, &AppNeumorphicSwitch::setValue);
                     Sample s = sample(toggle, QAccessible::CheckBox, QStringLiteral("Salva password"));
                     s.state = QStringLiteral("focusable checkable");
                     s.action = QAccessibleActionInterface::toggleAction();
                     // The switch started as off, so on means that the toggle was asked for by
                     // changed() and taken over through the connection above.
                     s.acted = [toggle] { return toggle->value(); };
                     s.change = [toggle] { toggle->setValue(!toggle->value()); };
                     s.changed = checkedBit();
                     return s;
                 }});
    // No action is set, so a disabled switch must not offer one, although it still counts as
    // focusable.
    list.append({"switch on and disabled", [](QWidget* host, ThemeProvider&) {
                     auto* toggle = new AppNeumorphicSwitch(true, host);
                     toggle->setAccessibleName(QStringLiteral("Amministratore"));
                     toggle->setEnabled(false);
                     Sample s = sample(toggle, QAccessible::CheckBox, QStringLiteral("Amministratore"));
                     s.state = QStringLiteral("disabled focusable checkable checked");
                     // A disabled switch can still be changed by its owner, and that must be heard
                     // as well.
                     s.change = [toggle] { toggle->setValue(false); };
                     s.changed = checkedBit();
                     return s;
                 }});
    // The label handed over is empty, so the tooltip is the only text from which a name can come.
    list.append({"image button named by its tooltip", [count, countedOnce](QWidget* host, ThemeProvider&) {
                     auto* button =
                         new NeumorphicImageButton(count(host), new QLabel, QStringLiteral("Modifica foto"), host);
                     Sample s = sample(button, QAccessible::Button, QStringLiteral("Modifica foto"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = countedOnce(host);
                     // Being disabled is the one state of its own that a plain button can change.
                     s.change = [button] { button->setEnabled(false); };
                     s.changed.disabled = true;
                     return s;
                 }});
    // An icon alone has no text to read out, so the name has to come from the tooltip.
    list.append({"icon button named by its tooltip", [count, countedOnce](QWidget* host, ThemeProvider&) {
                     auto* button = new NeumorphicButton(Icons::arrow_back, QString(), host);
                     button->setToolTip(QStringLiteral("Indietro"));
                     QObject::connect(button, &QAbstractButton::clicked, host, count(host));
                     Sample s = sample(button, QAccessible::Button, QStringLiteral("Indietro"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = countedOnce(host);
                     return s;
                 }});
    // Checkable and auto-exclusive together make it one choice of several, hence the radio
    // button's role where a plain button has Button.
    list.append({"theme choice as a radio button", [](QWidget* host, ThemeProvider&) {
                     auto* button = new NeumorphicButton(std::nullopt, QString(), host);
                     button->setCheckable(true);
                     button->setAutoExclusive(true);
                     auto* name = new QLabel(QStringLiteral("Grigio"), host);
                     name->setBuddy(button);
                     Sample s = sample(button, QAccessible::RadioButton, QStringLiteral("Grigio"));
                     s.state = QStringLiteral("focusable checkable");
                     s.action = QAccessibleActionInterface::toggleAction();
                     s.acted = [button] { return button->isChecked(); };
                     // The button starts unchecked, so this checks it.
                     s.change = [button] { button->setChecked(!button->isChecked()); };
                     s.changed = checkedBit();
                     return s;
                 }});
    // The control that is tested is the editor inside the field, which is what gets the focus; the
    // surrounding field passes its hint on as the name.
    list.append({"text field named by its hint", [](QWidget* host, ThemeProvider&) {
                     auto* field = new NeumorphicInputField(QStringLiteral("Email"), Icons::email, host);
                     Sample s = sample(field->editor(), QAccessible::EditableText, QStringLiteral("Email"));
                     s.state = QStringLiteral("focusable editable");
                     return s;
                 }});
    // Has both a caption and a hint, and the caption wins: the hint only shows the format.
    list.append({"text field named by its caption", [](QWidget* host, ThemeProvider&) {
                     auto* field = new NeumorphicInputField(QStringLiteral("gg/mm/aaaa"), Icons::event, host);
                     field->setLabel(QStringLiteral("Data di nascita"));
                     Sample s = sample(field->editor(), QAccessible::EditableText, QStringLiteral("Data di nascita"));
                     s.state = QStringLiteral("focusable editable");
                     // The caption is the name, so a new one has to be announced on the editor and
                     // not on the field around it.
                     s.change = [field] { field->setLabel(QStringLiteral("Data di assunzione")); };
                     s.heardAs = QAccessible::NameChanged;
                     return s;
                 }});
    list.append({"field's trailing button", [](QWidget* host, ThemeProvider&) {
                     auto* field = new NeumorphicInputField(QStringLiteral("Password"), Icons::lock, host);
                     // The tooltip for a hidden password is what gives the button the name
                     // expected below.
                     field->setSuffixIconData(Icons::visibility_off, NeumorphicInputField::revealToolTip(false));
                     Sample s = sample(field->suffixButton(), QAccessible::Button, QStringLiteral("Mostra password"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     return s;
                 }});
    // The subtitle is not part of the name. The tile counts as a button because an action has been
    // set on it.
    list.append({"settings tile with an action", [count, countedOnce](QWidget* host, ThemeProvider&) {
                     auto* tile = new SettingsTile(host);
                     tile->setTitle(QStringLiteral("Colore Primario"));
                     tile->setSubtitle(QStringLiteral("#2196F3"));
                     tile->setAction(count(host));
                     Sample s = sample(tile, QAccessible::Button, QStringLiteral("Colore Primario"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = countedOnce(host);
                     // Announced as a new name, since the title is where the name comes from.
                     s.change = [tile] { tile->setTitle(QStringLiteral("Colore Secondario")); };
                     s.heardAs = QAccessible::NameChanged;
                     return s;
                 }});
    list.append({"switch named by its settings tile", [](QWidget* host, ThemeProvider&) {
                     auto* tile = new SettingsTile(host);
                     tile->setTitle(QStringLiteral("Mostra festività"));
                     // Made without a parent, a label or a tooltip; the name has to reach it from
                     // the tile in which it is placed.
                     auto* toggle = new AppNeumorphicSwitch(true);
                     tile->setTrailing(toggle);
                     Sample s = sample(toggle, QAccessible::CheckBox, QStringLiteral("Mostra festività"));
                     s.state = QStringLiteral("focusable checkable checked");
                     s.action = QAccessibleActionInterface::toggleAction();
                     return s;
                 }});
    // The title is the name and the figure is the value, so a screen reader can tell them apart.
    list.append({"dashboard tile", [count, countedOnce](QWidget* host, ThemeProvider& theme) {
                     DashboardCard::Options options;
                     options.title = QStringLiteral("Veicoli");
                     options.value = QStringLiteral("12");
                     options.icon = Icons::directions_car;
                     options.onTap = count(host);
                     // Does nothing and does not count, so if the press reached the closing
                     // callback by mistake the counter would stay at 0.
                     options.onClose = [] {};
                     auto* card = new DashboardCard(theme, options, host);
                     Sample s = sample(card, QAccessible::Button, QStringLiteral("Veicoli"));
                     s.value = QStringLiteral("12");
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = countedOnce(host);
                     return s;
                 }});
    list.append({"dashboard tile's hide button", [count, countedOnce](QWidget* host, ThemeProvider& theme) {
                     DashboardCard::Options options;
                     options.title = QStringLiteral("Veicoli");
                     // Only closing counts in this row, the reverse of the one before: the button
                     // inside the tile must run its own callback.
                     options.onClose = count(host);
                     auto* card = new DashboardCard(theme, options, host);
                     Sample s = sample(card->closeButton(), QAccessible::Button, QStringLiteral("Nascondi"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = countedOnce(host);
                     return s;
                 }});
    // The entry's name becomes the accessible name and its description the accessible description.
    list.append({"document row", [](QWidget* host, ThemeProvider&) {
                     DocumentEntry entry;
                     entry.name = QStringLiteral("Libretto");
                     entry.description = QStringLiteral("Carta di circolazione");
                     entry.gDriveFileId = QStringLiteral("file-1");
                     auto* card = new DocumentCard(entry, true, host);
                     QObject::connect(card, &DocumentCard::tapped, host,
                                      [host] { host->setProperty("acted", host->property("acted").toInt() + 1); });
                     Sample s = sample(card, QAccessible::Button, QStringLiteral("Libretto"));
                     s.description = QStringLiteral("Carta di circolazione");
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = [host] { return host->property("acted").toInt() == 1; };
                     return s;
                 }});
    // The panel is given no name; what it shows in the label inside it is read out instead.
    list.append({"selector panel read as its choice", [count, countedOnce](QWidget* host, ThemeProvider&) {
                     auto* panel = new SelectorPanel(host);
                     auto* row = new QHBoxLayout(panel);
                     row->addWidget(new QLabel(QStringLiteral("2 veicoli selezionati"), panel));
                     // The panel runs this callback itself, so there is no signal to connect.
                     panel->action = count(host);
                     Sample s = sample(panel, QAccessible::Button, QStringLiteral("2 veicoli selezionati"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = countedOnce(host);
                     return s;
                 }});
    // The name is the text that the badge brings with it; nothing is set here.
    list.append({"offline badge", [](QWidget* host, ThemeProvider&) {
                     auto* badge = new OfflineBanner(host);
                     QObject::connect(badge, &OfflineBanner::tapped, host,
                                      [host] { host->setProperty("acted", host->property("acted").toInt() + 1); });
                     Sample s = sample(badge, QAccessible::Button, QStringLiteral("OFFLINE"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = [host] { return host->property("acted").toInt() == 1; };
                     return s;
                 }});
    // Selectable is reported even while the entry is not selected, so that a listener knows it is
    // one of several.
    list.append({"top bar entry", [](QWidget* host, ThemeProvider&) {
                     auto* button = new HoverToolbarButton(menuEntry(MenuEntry::Kind::entry, "Dashboard"), host);
                     Sample s = sample(button, QAccessible::PageTab, QStringLiteral("Dashboard"));
                     s.state = QStringLiteral("focusable selectable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.change = [button] { button->setSelected(!button->isSelected()); };
                     s.changed.selected = true;
                     return s;
                 }});
    // The same class as the entry before. A group adds hasPopup, and selecting it first shows
    // where "selected" stands in the text.
    list.append({"top bar group", [](QWidget* host, ThemeProvider&) {
                     auto* button = new HoverToolbarButton(menuEntry(MenuEntry::Kind::group, "Anagrafiche"), host);
                     button->setSelected(true);
                     Sample s = sample(button, QAccessible::PageTab, QStringLiteral("Anagrafiche"));
                     s.state = QStringLiteral("focusable selectable selected hasPopup");
                     s.action = QAccessibleActionInterface::pressAction();
                     return s;
                 }});
    list.append({"drawer group row", [](QWidget* host, ThemeProvider&) {
                     auto* row = new DrawerRow(menuEntry(MenuEntry::Kind::group, "Impostazioni"), 0, host);
                     Sample s = sample(row, QAccessible::MenuItem, QStringLiteral("Impostazioni"));
                     s.state = QStringLiteral("focusable expandable collapsed");
                     s.action = QAccessibleActionInterface::pressAction();
                     // Opening flips two bits at once, expanded on and collapsed off, so both are
                     // listed as changed.
                     s.change = [row] { row->setExpanded(!row->isExpanded()); };
                     s.changed.expanded = true;
                     s.changed.collapsed = true;
                     return s;
                 }});
    // Has neither a name nor any of the listed states, and offers no action: only its role is
    // claimed, and the choice inside it is tested by the next row.
    list.append({"group pop-up", [](QWidget* host, ThemeProvider&) {
                     auto* popup = new GroupMenuPopup({menuEntry(MenuEntry::Kind::entry, "Logout")}, host);
                     popup->show();
                     Sample s = sample(popup, QAccessible::PopupMenu, QString());
                     return s;
                 }});
    list.append({"group pop-up's choice", [](QWidget* host, ThemeProvider&) {
                     auto* popup = new GroupMenuPopup({menuEntry(MenuEntry::Kind::entry, "Logout")}, host);
                     popup->show();
                     // Found by its label. If there were no such item the control would be null
                     // and the test would stop at its first check.
                     Sample s =
                         sample(popup->item(QStringLiteral("Logout")), QAccessible::MenuItem, QStringLiteral("Logout"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     return s;
                 }});
    // The bar is fetched once, before the change, and the alert must come from that same widget,
    // so the bar has to be reused for the next notice and not built anew.
    list.append({"notice", [](QWidget* host, ThemeProvider&) {
                     auto* notices = new Notices(host);
                     notices->show(QStringLiteral("Salvataggio completato"));
                     Sample s =
                         sample(notices->bar(), QAccessible::AlertMessage, QStringLiteral("Salvataggio completato"));
                     // The first notice is dismissed before the second is shown, so that the
                     // second becomes the current one.
                     s.change = [notices] {
                         notices->dismissCurrent();
                         notices->show(QStringLiteral("Errore di rete"));
                     };
                     s.heardAs = QAccessible::Alert;
                     return s;
                 }});
    list.append({"round icon button", [](QWidget* host, ThemeProvider&) {
                     auto* button = new CircleIconButton(Icons::add, Qt::black, 24, host);
                     button->setToolTip(QStringLiteral("Carica documento"));
                     Sample s = sample(button, QAccessible::Button, QStringLiteral("Carica documento"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     return s;
                 }});
    // The button belongs to the dial and reports the dial's state: pressing it must open the dial,
    // which acted reads from the dial itself.
    list.append({"export dial's button", [](QWidget* host, ThemeProvider& theme) {
                     auto* dial = new StatisticsSpeedDial(theme, host);
                     Sample s = sample(dial->mainButton(), QAccessible::Button, QStringLiteral("Esporta"));
                     s.state = QStringLiteral("focusable expandable collapsed");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = [dial] { return dial->isOpen(); };
                     // Opens the dial by code, without the button, and the change must still be
                     // heard on the button.
                     s.change = [dial] { dial->setOpen(true); };
                     s.changed.expanded = true;
                     s.changed.collapsed = true;
                     return s;
                 }});
    list.append({"month day's chip", [](QWidget* host, ThemeProvider&) {
                     auto* chip = new EngagementChip(sampleEngagement(), false, host);
                     // A tap that brings another id adds 100, so a total of 1 proves one tap with
                     // the right id.
                     QObject::connect(chip, &EngagementChip::tapped, host, [host](int id) {
                         host->setProperty("acted", host->property("acted").toInt() + (id == 100 ? 1 : 100));
                     });
                     Sample s = sample(chip, QAccessible::Button, QStringLiteral("Trasloco 08:00 - 10:00"));
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = [host] { return host->property("acted").toInt() == 1; };
                     return s;
                 }});
    // Named like the chip, by title and times, while destination and note are joined by a comma
    // into the description.
    list.append({"single day's engagement card", [](QWidget* host, ThemeProvider&) {
                     auto* card = new EngagementCard(sampleEngagement(), {}, {}, false, host);
                     QObject::connect(card, &EngagementCard::tapped, host, [host](int id) {
                         host->setProperty("acted", host->property("acted").toInt() + (id == 100 ? 1 : 100));
                     });
                     Sample s = sample(card, QAccessible::Button, QStringLiteral("Trasloco 08:00 - 10:00"));
                     s.description = QStringLiteral("Cantiere Nord, Portare le chiavi");
                     s.state = QStringLiteral("focusable");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = [host] { return host->property("acted").toInt() == 1; };
                     return s;
                 }});
    list.append({"chosen day of the month", [](QWidget* host, ThemeProvider&) {
                     auto* day = new MonthDayCell(QDate(2026, 3, 16), MonthlyCalendarRules::DayLook::Selected, true,
                                                  false, MonthCalendarColors{}, host);
                     // The day's engagements go into the description; the name stays the date
                     // written out.
                     day->setEngagements({sampleEngagement()}, false);
                     QObject::connect(day, &MonthDayCell::tapped, host, [host](const QDate& chosen) {
                         host->setProperty("acted",
                                           host->property("acted").toInt() + (chosen == QDate(2026, 3, 16) ? 1 : 100));
                     });
                     Sample s = sample(day, QAccessible::Cell, QStringLiteral("lunedì 16 marzo 2026"));
                     s.description = QStringLiteral("Trasloco 08:00 - 10:00");
                     s.state = QStringLiteral("focusable selectable selected");
                     s.action = QAccessibleActionInterface::pressAction();
                     s.acted = [host] { return host->property("acted").toInt() == 1; };
                     return s;
                 }});
    // Disabled by its look and not through setEnabled(). The press is still offered, but it must
    // not report a tap.
    list.append({"day the user may not see", [](QWidget* host, ThemeProvider&) {
                     auto* day = new MonthDayCell(QDate(2026, 3, 20), MonthlyCalendarRules::DayLook::Disabled, false,
                                                  false, MonthCalendarColors{}, host);
                     QObject::connect(day, &MonthDayCell::tapped, host,
                                      [host] { host->setProperty("acted", host->property("acted").toInt() + 1); });
                     Sample s = sample(day, QAccessible::Cell, QStringLiteral("venerdì 20 marzo 2026"));
                     s.state = QStringLiteral("disabled focusable selectable");
                     s.action = QAccessibleActionInterface::pressAction();
                     // As a tap on it: nothing.
                     s.acted = [host] { return host->property("acted").toInt() == 0; };
                     return s;
                 }});
    return list;
}

} // namespace

// Every test row runs between init() and cleanup() with a host of its own, while the theme is
// installed once for all of them. saysWhatItIs() and isHeardWhenItChanges() go through the same
// table of kinds, the second only inside the child session that isHeardInAScreenReadersSession()
// starts. The remaining tests press keys and look at where the focus went or what was clicked.
class AccessibleKinds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { _theme.install(this); }
    void init() {
        _host = std::make_unique<QWidget>();
        // Lets the host be shown, laid out and given the focus without a window appearing on the
        // screen.
        _host->setAttribute(Qt::WA_DontShowOnScreen);
        new QVBoxLayout(_host.get());
    }
    // Deletes the controls of the row together with the host, so any pointer kept from a Sample is
    // dead after this.
    void cleanup() { _host.reset(); }

    void saysWhatItIs_data();
    void saysWhatItIs();
    void isHeardInAScreenReadersSession();
    // Uses the same rows, so a kind added to the table is tested for its events too, under the
    // same name.
    void isHeardWhenItChanges_data() { saysWhatItIs_data(); }
    void isHeardWhenItChanges();
    void arrowKeysGoThroughAGrid_data();
    void arrowKeysGoThroughAGrid();
    void arrowKeysGoAlongAList_data();
    void arrowKeysGoAlongAList();
    void arrowKeysGoThroughTheDashboardsTiles_data();
    void arrowKeysGoThroughTheDashboardsTiles();
    void returnPressesTheFocusedButtonOfAPage_data();
    void returnPressesTheFocusedButtonOfAPage();

private:
    // Runs only the chosen builder, although the whole list is made anew for each call. The Sample
    // may outlive that list because its closures hold copies of the pointers they need.
    Sample build(int kind) {
        Sample s = kinds().at(kind).second(_host.get(), *_theme.provider());
        // Only direct children go into the layout: a switch inside a settings tile stays where its
        // tile has put it.
        for (QWidget* child : _host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            _host->layout()->addWidget(child);
        _host->show();
        return s;
    }

    // Declared before the host and therefore destroyed after it, so the controls never outlive the
    // theme they draw with.
    WidgetThemeFixture _theme;
    std::unique_ptr<QWidget> _host;
};

void AccessibleKinds::saysWhatItIs_data() {
    QTest::addColumn<int>("kind");
    const auto list = kinds();
    // The index stands for the kind, because a builder is a function and the position is enough to
    // find it again.
    for (int i = 0; i < list.size(); ++i)
        QTest::newRow(list[i].first) << i;
}

void AccessibleKinds::saysWhatItIs() {
    QFETCH(int, kind);
    const Sample sample = build(kind);
    QVERIFY(sample.control);
    // The interface belongs to Qt's cache and must not be deleted here.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sample.control);
    QVERIFY(iface);
    QCOMPARE(iface->role(), sample.role);
    QCOMPARE(iface->text(QAccessible::Name), sample.name);
    if (!sample.value.isEmpty())
        QCOMPARE(iface->text(QAccessible::Value), sample.value);
    if (!sample.description.isEmpty())
        QCOMPARE(iface->text(QAccessible::Description), sample.description);
    // Compared in every row, an empty text included.
    QCOMPARE(stateText(iface->state()), sample.state);
    // May be null for a control that has no actions, which then counts as an empty list.
    QAccessibleActionInterface* actions = iface->actionInterface();
    const QStringList offered = actions ? actions->actionNames() : QStringList();
    // Qt offers setFocus for any widget that can take the focus, so a control whose first action
    // it is has no action of its own. value(0) gives an empty string for an empty list. A text
    // field thus ends up as "" whether it offers setFocus or nothing.
    QCOMPARE(offered.value(0) == QAccessibleActionInterface::setFocusAction() ? QString() : offered.value(0),
             sample.action);
    if (sample.acted) {
        // Every row with an acted check also names an action, so a null interface would already
        // have failed the comparison above. The effect is asked for right afterwards without
        // waiting, so the action has to be done when the call returns.
        actions->doAction(sample.action);
        QVERIFY(sample.acted());
    }
}

// The events are Qt's only while assistive technology listens: the same table again, in a session where it does.
void AccessibleKinds::isHeardInAScreenReadersSession() {
    // The child is this same program; without this check, a child that ran all its tests would
    // start another child.
    if (qEnvironmentVariableIsSet(childMode))
        QSKIP("this is the session");
    // A machine without these tools skips the test and names the first one missing instead of
    // failing.
    for (const char* tool : {"Xvfb", "xvfb-run", "dbus-run-session", "dbus-send"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    QProcess session;
    // Starts from the current environment, so the child finds the same libraries and paths, and
    // changes only what the session needs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childMode), QStringLiteral("1"));
    // The child needs the real X platform plugin, because it runs on the X server that xvfb-run
    // provides.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Makes Qt switch its accessibility on without waiting for a screen reader to ask for it.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // The address of the outer session's bus must not leak into the child, which is to use the bus
    // that dbus-run-session starts.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    session.setProcessEnvironment(env);
    // Puts errors and results into one stream, in their order, so that a failure can show all of
    // it.
    session.setProcessChannelMode(QProcess::MergedChannels);
    // The accessibility bus starts when first asked for; Qt only watches for it, so it is asked for first.
    const QString script = QStringLiteral(
        "dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null "
        "|| { echo 'no accessibility bus'; exit 77; }; exec xvfb-run -a \"$@\"");
    // The "sh" after the script becomes its $0, and what follows becomes "$@", the command that
    // xvfb-run starts. The script ends in exec, so the exit code seen here is that of the test run
    // and not of the shell.
    session.start(QStringLiteral("dbus-run-session"),
                  {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                   QCoreApplication::applicationFilePath(), QStringLiteral("accessible_kinds"),
                   QStringLiteral("isHeardWhenItChanges")});
    QVERIFY(session.waitForStarted());
    // Four minutes for the whole table, since the child goes through all the kinds in one run.
    QVERIFY(session.waitForFinished(240000));
    const QByteArray output = session.readAll();
    // The script itself leaves with 77 when the accessibility bus does not answer, which is a
    // reason to skip and not a failure.
    if (session.exitCode() == 77)
        QSKIP("the accessibility bus (at-spi2-core) does not start here");
    // A crash has no meaningful exit code, so both the kind of exit and the code are checked; the
    // child's output tells which row failed.
    QVERIFY2(session.exitStatus() == QProcess::NormalExit && session.exitCode() == 0, output.constData());
}

namespace {
// What the last change was heard as; kept until the next change or the program's end.
std::vector<std::unique_ptr<QAccessibleEvent>>& heard() {
    // Static because the handler below is a plain function pointer and can capture nothing.
    static std::vector<std::unique_ptr<QAccessibleEvent>> events;
    return events;
}
// Copies each event, since the one passed in belongs to the caller and is gone when this returns.
// State changes need their own class, as the plain event would lose the bits that changed. The
// copies hold a bare pointer to the widget, so they may be followed only until the row's host is
// deleted.
void hear(QAccessibleEvent* event) {
    if (event->type() == QAccessible::StateChanged)
        heard().push_back(std::make_unique<QAccessibleStateChangeEvent>(
            event->object(), static_cast<QAccessibleStateChangeEvent*>(event)->changedStates()));
    else
        heard().push_back(std::make_unique<QAccessibleEvent>(event->object(), event->type()));
}
} // namespace

void AccessibleKinds::isHeardWhenItChanges() {
    // Outside the session no events are sent, so a run there could only fail.
    if (!qEnvironmentVariableIsSet(childMode))
        QSKIP("heard in a screen reader's session (isHeardInAScreenReadersSession)");
    QFETCH(int, kind);
    // Qt learns about the bus while its event loop runs, so this has to wait; a control changed
    // before that would send nothing.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 30000);
    const Sample sample = build(kind);
    // A kind without a change of its own is skipped, not passed, so the output shows what was not
    // covered.
    if (!sample.change)
        QSKIP("the kind has no state of its own");
    // Drops the previous row's events, whose widgets no longer exist.
    heard().clear();
    // Installed only around the change, so events from building and showing the control are not
    // counted. The change must therefore be announced at once: an event sent later from the event
    // loop would be missed.
    QAccessible::installUpdateHandler(&hear);
    sample.change();
    // Puts Qt's own handling back; while the handler was installed, it received the events in Qt's
    // place.
    QAccessible::installUpdateHandler(nullptr);
    bool found = false;
    QStringList seen;
    for (const std::unique_ptr<QAccessibleEvent>& event : heard()) {
        // Kept for the failure message: every event heard is listed by number and class, also
        // those from other widgets. An event need not have an object, hence the question mark.
        seen << QStringLiteral("%1 on %2")
                    .arg(int(event->type()))
                    .arg(event->object() ? event->object()->metaObject()->className() : "?");
        // An event from a widget inside or around the control does not count: it must come from
        // the one that a screen reader would have in focus.
        if (event->object() != sample.control)
            continue;
        if (event->type() != sample.heardAs)
            continue;
        // For a new name or an alert the kind of event is all there is to compare.
        if (event->type() != QAccessible::StateChanged) {
            found = true;
        } else {
            const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(event.get())->changedStates();
            // The expected bits are looked for as one piece of text, so other bits may change as
            // well as long as they do not stand between the expected ones. For a drawer row
            // "expanded collapsed" has to appear in the event's text. One fitting event is enough,
            // and a later one that does not fit cannot undo it.
            found = found || stateText(changed).contains(stateText(sample.changed));
        }
    }
    QVERIFY2(found, qPrintable(seen.join(QStringLiteral(", "))));
    // The control must still be known to assistive technology after its change.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(sample.control);
    QVERIFY(iface);
}

// A month of the date pickers, seven days a row (March 2025 starts on a Saturday): the keys move by day and by week,
// and stop at the month's edge.
void AccessibleKinds::arrowKeysGoThroughAGrid_data() {
    // Days of the month and not positions in the grid, so they can be read against a calendar.
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("to");
    // 10 goes to 11 and then, seven days on, to 18.
    QTest::newRow("right, then down a week") << 10 << QList<int>{Qt::Key_Right, Qt::Key_Down} << 18;
    // 20 goes up to 13 and then left to 12.
    QTest::newRow("up a week, then left") << 20 << QList<int>{Qt::Key_Up, Qt::Key_Left} << 12;
    // Seven days before the 3rd lies outside March, so the focus does not move; the 31st in the
    // next row is the same case at the other end.
    QTest::newRow("up from the first week stays") << 3 << QList<int>{Qt::Key_Up} << 3;
    QTest::newRow("down from the last week stays") << 31 << QList<int>{Qt::Key_Down} << 31;
    // The 3rd is a Monday, so the first step leaves its row for Sunday the 2nd: left and right go
    // by days and are not held by the row.
    QTest::newRow("left across a row's start") << 3 << QList<int>{Qt::Key_Left, Qt::Key_Left} << 1;
}

void AccessibleKinds::arrowKeysGoThroughAGrid() {
    QFETCH(int, from);
    QFETCH(QList<int>, keys);
    QFETCH(int, to);
    auto* grid = new MonthGrid(QDate(2025, 3, 1), _host.get());
    _host->layout()->addWidget(grid);
    _host->show();
    // Only a widget in the active window can have the focus, so the window is activated and waited
    // for before the first cell is given it.
    QApplication::setActiveWindow(_host.get());
    QTRY_VERIFY_WITH_TIMEOUT(_host->isActiveWindow(), 30000);
    grid->dayCell(from)->setFocus(Qt::TabFocusReason);
    // Without this, a cell that refuses the focus would show up later as a wrong result of the
    // keys.
    QVERIFY(grid->dayCell(from)->hasFocus());
    // Each key goes to the widget that has the focus at that moment, so the second one starts
    // where the first one led.
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Cast so that both sides have the same pointer type, which QCOMPARE needs.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(grid->dayCell(to)));
}

// Three rows of a kind one under the other: Up and Down go from row to row and stop at the list's ends.
void AccessibleKinds::arrowKeysGoAlongAList_data() {
    QTest::addColumn<QString>("kind");
    // The last of these names has no branch of its own in the test and is built by the final else;
    // a new kind needs a branch before that one.
    for (const char* kind : {"settings tile", "document row", "calendar choice", "single day's card"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void AccessibleKinds::arrowKeysGoAlongAList() {
    QFETCH(QString, kind);
    QList<QWidget*> rows;
    for (int i = 0; i < 3; ++i) {
        const QString label = QStringLiteral("Riga %1").arg(i + 1);
        QWidget* row = nullptr;
        if (kind == "settings tile") {
            auto* tile = new SettingsTile(_host.get());
            tile->setTitle(label);
            // Does nothing when run; it makes the tile a button that can take the focus, which the
            // keys depend on.
            tile->setAction([] {});
            row = tile;
        } else if (kind == "document row") {
            DocumentEntry entry;
            entry.name = label;
            // Each row gets an id of its own, so the three cards stand for different documents.
            entry.gDriveFileId = QStringLiteral("file-%1").arg(i);
            row = new DocumentCard(entry, false, _host.get());
        } else if (kind == "calendar choice") {
            row = new FilterRadioTile(*_theme.provider(), label, i, i == 0, _host.get());
        } else {
            Engagement engagement = sampleEngagement();
            engagement.id = 100 + i;
            engagement.title = label;
            row = new EngagementCard(engagement, {}, {}, false, _host.get());
        }
        // Added in the order of the list, so the index in rows is also the place from top to
        // bottom.
        _host->layout()->addWidget(row);
        rows << row;
    }
    _host->show();
    QApplication::setActiveWindow(_host.get());
    QTRY_VERIFY_WITH_TIMEOUT(_host->isActiveWindow(), 30000);
    rows.first()->setFocus(Qt::TabFocusReason);
    QVERIFY(rows.first()->hasFocus());
    // Each pair is a key and the row that must have the focus after it, from row 0: Up at the top
    // stays on 0, Down goes to 1 and 2, a third Down stays on 2, and Up returns to 1.
    const std::pair<int, int> steps[] = {
        {Qt::Key_Up, 0}, {Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1}};
    for (const auto& [key, at] : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Checked after every key and not just at the end, because a step too far and a step back
        // could cancel out.
        QCOMPARE(QApplication::focusWidget(), rows[at]);
    }
}

// The dashboard's tiles, two rows of three: the keys go to the tile that lies that way and stop at the edges.
void AccessibleKinds::arrowKeysGoThroughTheDashboardsTiles_data() {
    // Tiles are numbered from 0 along the rows: 0, 1, 2 above and 3, 4, 5 below.
    QTest::addColumn<int>("from");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("to");
    // 0 goes right to 1 and down to 4, the tile below it.
    QTest::newRow("right, then down") << 0 << QList<int>{Qt::Key_Right, Qt::Key_Down} << 4;
    // 5 goes up to 2, then left to 1 and to 0.
    QTest::newRow("up, then left twice") << 5 << QList<int>{Qt::Key_Up, Qt::Key_Left, Qt::Key_Left} << 0;
    // Tile 2 comes before 3 in the list but lies at the far end of the row above, so Left must not
    // go there.
    QTest::newRow("left at the row's start stays") << 3 << QList<int>{Qt::Key_Left} << 3;
    QTest::newRow("down from the last row stays") << 4 << QList<int>{Qt::Key_Down} << 4;
}

void AccessibleKinds::arrowKeysGoThroughTheDashboardsTiles() {
    QFETCH(int, from);
    QFETCH(QList<int>, keys);
    QFETCH(int, to);
    auto* board = new QWidget(_host.get());
    // Wide and high enough for all the tiles: the last column ends at 10 + 2 * 220 + 200 = 650 and
    // the second row at 10 + 140 + 130 = 280.
    board->setFixedSize(660, 300);
    QList<DashboardCard*> tiles;
    for (int i = 0; i < 6; ++i) {
        DashboardCard::Options options;
        options.title = QStringLiteral("Riquadro %1").arg(i + 1);
        // Makes the tile one that can be pressed; what it does is of no interest here.
        options.onTap = [] {};
        // The board has no layout, so the tiles keep the places given to them: columns at 10, 230
        // and 450 and rows at 10 and 150. Tile 4, for example, is in column 1 of row 1, at 230,
        // 150.
        auto* tile = new DashboardCard(*_theme.provider(), options, board);
        // Placed by hand, as the dashboard's grid places them.
        tile->setGeometry(10 + (i % 3) * 220, 10 + (i / 3) * 140, 200, 130);
        tiles << tile;
    }
    _host->layout()->addWidget(board);
    _host->show();
    QApplication::setActiveWindow(_host.get());
    // The keys depend on where the tiles lie, so the window has to be shown and active before the
    // first one is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(_host->isActiveWindow(), 30000);
    tiles[from]->setFocus(Qt::TabFocusReason);
    QVERIFY(tiles[from]->hasFocus());
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tiles[to]));
}

// Space presses a button by Qt's own keys; Return does too once it reaches the window, and only a button's.
void AccessibleKinds::returnPressesTheFocusedButtonOfAPage_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicks");
    // One click is expected and not just some: a key that both the button and the window acted on
    // would count two.
    QTest::newRow("Return on the button") << "button" << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter on the button") << "button" << int(Qt::Key_Enter) << 1;
    QTest::newRow("Space on the button") << "button" << int(Qt::Key_Space) << 1;
    // The page has a button, but Return in the field must not press it.
    QTest::newRow("Return in a field") << "field" << int(Qt::Key_Return) << 0;
    QTest::newRow("Return on a disabled button") << "disabled" << int(Qt::Key_Return) << 0;
}

void AccessibleKinds::returnPressesTheFocusedButtonOfAPage() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(int, clicks);
    // Brings a window of its own, in which the page is shown; the host made by init() is not used
    // in this test.
    PageTestContext t;
    auto* page = new Page(*t.context);
    auto* column = new QVBoxLayout(page);
    auto* field = new NeumorphicInputField(QStringLiteral("Cerca"), Icons::search, page);
    auto* button = new NeumorphicButton(Icons::add, QStringLiteral("Nuovo Veicolo"), page);
    column->addWidget(field);
    column->addWidget(button);
    // Captured by reference, so it counts the clicks of this row alone and starts from 0.
    int clicked = 0;
    connect(button, &QAbstractButton::clicked, page, [&clicked] { ++clicked; });
    t.show(page);
    // The focus set below only takes hold in an active window.
    QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
    // Both "button" and "disabled" choose the button; the second is disabled further down.
    QWidget* target = focused == "field" ? field->editor() : static_cast<QWidget*>(button);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 30000);
    // Disabled after it had the focus: the key finds it still the window's focus widget.
    if (focused == "disabled")
        button->setEnabled(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Compared without waiting, so the click has to happen while the key is being handled.
    QCOMPARE(clicked, clicks);
}

// The controls are widgets and need a QApplication, which this macro creates and the variant
// without a GUI does not.
QTEST_MAIN(AccessibleKinds)
#include "tst_accessible_kinds.moc"
