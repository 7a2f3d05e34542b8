/*
 * Draws the parts of the monthly calendar page from fixed March 2026 data. month() supplies the
 * engagements, and gridPanel() spreads them over the days and feeds the grid through a Content of
 * values and callbacks. The three grid entries share that panel and vary which days are enabled,
 * the width and the focus. The day and picker entries build their widgets from the small record
 * helpers. The keyboard entry returns labels with pictures already taken, the others live widgets.
 */
#include "gallery.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/monthly_calendar/engagement_card.h"
#include "presentation/pages/monthly_calendar/month_calendar_grid.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {
// The end is counted in seconds from the start, so a long engagement runs past midnight: 8:00 plus
// 50 hours ends at 10:00 two days later. The title is set even when it is "", so a caller that
// wants none must reset it.
Engagement engagement(int id, const char* title, const QDate& day, int startHour, int hours, const char* color,
                      const char* phone = "", const char* maps = "") {
    Engagement e;
    e.id = id;
    e.title = QString::fromUtf8(title);
    e.dateIni = QDateTime(day, QTime(startHour, 0));
    e.dateEnd = e.dateIni->addSecs(hours * 3600);
    e.colorEng = QString::fromUtf8(color);
    e.destinationName = QStringLiteral("Cantiere Nord");
    e.destinationPhone = QString::fromUtf8(phone);
    e.maps = QString::fromUtf8(maps);
    e.note = QStringLiteral("Portare le chiavi del magazzino");
    return e;
}

// Offsets count from 1 March, so addDays(15) is the 16th. Number 1 runs from the 2nd at 8:00 to
// the 4th at 10:00, five engagements crowd the 16th, and the colours come in two notations besides
// "" and "xyz".
QList<Engagement> month() {
    const QDate d(2026, 3, 1);
    QList<Engagement> list{
        engagement(1, "Trasloco uffici", d.addDays(1), 8, 50, "&h00E53935"),
        engagement(2, "Manutenzione gru", d.addDays(9), 9, 2, "&h00FFEB3B"),
        engagement(3, "Consegna", d.addDays(15), 7, 1, "&h001E88E5"),
        engagement(4, "Sopralluogo con il cliente per il preventivo", d.addDays(15), 10, 1, "&h0043A047"),
        engagement(5, "Ritiro materiale", d.addDays(15), 14, 1, "#80FF9800"),
        engagement(6, "Montaggio", d.addDays(15), 15, 1, "&h008E24AA"),
        engagement(7, "Collaudo", d.addDays(15), 16, 1, ""),
        engagement(8, "Senza colore", d.addDays(22), 8, 1, "xyz")};
    Engagement untitled = engagement(9, "", d.addDays(26), 8, 1, "&h00000000");
    untitled.title.reset();
    list.append(untitled);
    return list;
}

// A light theme keeps the defaults of MonthCalendarColors. In the dark values the top byte is the
// alpha, so the leading FF keeps each one opaque.
MonthCalendarColors colorsFor(AppCustomTheme theme) {
    MonthCalendarColors colors;
    if (AppCustomThemes::isDark(theme)) {
        colors.holiday = QColor::fromRgba(0xFF4A1F1F);
        colors.today = QColor::fromRgba(0xFF4F4723);
        colors.normalRow = QColor::fromRgba(0xFF1E1E1E);
        colors.alternateRow = QColor::fromRgba(0xFF2C2C2C);
        colors.gridLine = QColor::fromRgba(0xFF424242);
    }
    return colors;
}

// The page's soft panel holding the grid of March 2026, Monday 16 today and selected.
QWidget* gridPanel(AppCustomTheme theme, std::function<bool(const QDate&)> enabled) {
    auto* panel = new NeumorphicContainer;
    panel->setDepth(2);
    panel->setLightShadow(ShadowColor::Adjusted);
    panel->setPadding(8);
    auto* column = new QVBoxLayout(panel);
    auto* title = new QLabel(MonthlyCalendarRules::monthTitle(QDate(2026, 3, 16)), panel);
    QFont font = title->font();
    font.setPixelSize(18);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* grid = new MonthCalendarGrid(ThemeProvider::instance(), panel);
    // Spread once and copied into the callback below, like patron, because the grid may ask about
    // a day after these locals are gone.
    const auto byDay = MonthlyCalendarRules::spreadByDay(month());
    Holiday patron;
    patron.day = 19;
    patron.month = 3;
    MonthCalendarGrid::Content content;
    content.focused = QDate(2026, 3, 16);
    content.selected = QDate(2026, 3, 16);
    content.today = QDate(2026, 3, 16);
    content.enabled = enabled;
    content.holiday = [patron](const QDate& day) {
        return MonthlyCalendarRules::isHoliday(day, {patron}, MonthlyCalendarRules::HolidaySwitches{});
    };
    // A day that is not enabled gets an empty list even if month() has engagements there: in the
    // restricted entry the 23rd and the 27th come out empty, while the 16th keeps its five.
    content.engagements = [byDay, enabled](const QDate& day) {
        return enabled(day) ? byDay.value(day) : QList<Engagement>{};
    };
    content.colors = colorsFor(theme);
    grid->setContent(content);
    column->addWidget(grid);
    panel->setFixedWidth(960);
    return panel;
}

Employee person(int id, const char* name, const char* surname, const char* ext = "") {
    Employee e;
    e.id = id;
    e.name = QString::fromUtf8(name);
    e.surname = QString::fromUtf8(surname);
    e.imageExtension = QString::fromUtf8(ext);
    return e;
}
} // namespace

GALLERY_ENTRY(MonthlyCalendar_grid) {
    return gridPanel(theme, [](const QDate&) { return true; });
}

// A user who sees no further than Tuesday 17.
GALLERY_ENTRY(MonthlyCalendar_restricted) {
    return gridPanel(theme, [](const QDate& day) { return day <= QDate(2026, 3, 17); });
}

GALLERY_ENTRY(MonthlyCalendar_day) {
    auto* view = new QWidget;
    view->setFixedWidth(480);
    auto* column = new QVBoxLayout(view);
    auto* title = new QLabel(MonthlyCalendarRules::dayTitle(QDate(2026, 3, 16)), view);
    QFont font = title->font();
    font.setPixelSize(22);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    title->setPalette(palette);
    column->addWidget(title);
    const QList<Employee> operators{person(2, "Bruno", "Rossi"), person(6, "Elena", "Neri")};
    Vehicle van;
    van.name = QStringLiteral("Furgone");
    // The first card has two operators, a vehicle, a phone and a map link. The second has one
    // operator, no vehicle and an empty phone, to show the card with less in it.
    column->addWidget(new EngagementCard(engagement(3, "Consegna", QDate(2026, 3, 16), 7, 1, "&h001E88E5",
                                                    "+39 02 1234", "https://maps.example.com/?q=nord"),
                                         operators, {van}, false, view));
    column->addWidget(new EngagementCard(
        engagement(4, "Sopralluogo", QDate(2026, 3, 16), 10, 1, "&h00FFEB3B", "", "https://maps.example.com/?q=sud"),
        {operators.first()}, {}, false, view));
    return view;
}

GALLERY_ENTRY(MonthlyCalendar_picker) {
    const QList<Employee> employees{person(1, "Anna", "Admin"), person(2, "Bruno", "Rossi"),
                                    person(3, "Carla", "Verdi"), person(6, "Elena", "Neri"),
                                    person(7, "Franco", "Bianchi con un cognome molto lungo")};
    auto* dialog = new EmployeePickerDialog(employees, 2, std::nullopt, 600);
    // Qt::Widget clears the dialog's window type, so that it is pictured as an ordinary widget.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(dialog->panelWidth() + 80, 600);
    return dialog;
}

// The month as the keyboard finds it: the chosen day with the focus, and one of its chips with it, each ringed.
GALLERY_ENTRY(MonthlyCalendar_keyboard) {
    auto* sheet = new QWidget;
    auto* row = new QHBoxLayout(sheet);
    for (bool chip : {false, true}) {
        // Only one widget can hold the focus at a time, so each state gets its own panel, which is
        // pictured and then deleted at the end of its turn. It has no parent, hence the
        // unique_ptr.
        std::unique_ptr<QWidget> panel(gridPanel(theme, [](const QDate&) { return true; }));
        // This must come before show(): the panel then counts as visible, which it needs to take
        // the focus, without appearing on the screen.
        panel->setAttribute(Qt::WA_DontShowOnScreen);
        panel->setFixedWidth(560);
        panel->show();
        QApplication::setActiveWindow(panel.get());
        MonthDayCell* day = panel->findChild<MonthCalendarGrid*>()->cell(QDate(2026, 3, 16));
        // -1 puts the focus on the day itself, 0 on a chip. Pending events are run next so that
        // the focus has taken effect before grab() paints.
        day->focusPart(chip ? 0 : -1);
        QApplication::processEvents();
        auto* picture = new QLabel(sheet);
        picture->setPixmap(panel->grab());
        row->addWidget(picture);
    }
    return sheet;
}
