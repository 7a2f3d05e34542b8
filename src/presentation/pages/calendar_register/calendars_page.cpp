/*
 * Shows the company's calendars in a grid and lets an administrator create, rename and delete
 * them. The constructor builds the widgets, reads the button colours and starts the first load;
 * the loader gives way to the table when that load ends, well or badly. Edits and deletions run as
 * coroutines started by the buttons, and after a success they load the whole list again instead of
 * patching rows. The grid is therefore derived from the calendar list and the stored colours
 * alone, and is rebuilt completely whenever either changes.
 */
#include "presentation/pages/calendar_register/calendars_page.h"

#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/preferences_store.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "data/calendar_writer.h"
#include "data/repositories/calendar_repository.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"
#include "presentation/pages/page_labels.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/utils/clear_layout.h"
#include "presentation/widgets/controls/loader_box.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace {

// The button is made without a parent: a layout that takes it gives it one, while a caller that
// only measures it has to delete it.
NeumorphicButton* rowButton(IconData icon, const QString& tooltip, const QColor& color) {
    auto* button = new NeumorphicButton(icon, QString());
    button->setToolTip(tooltip);
    button->setDepth(2);
    button->setShape(SoftShadowStyle::Shape::Circle);
    button->setLightShadow(ShadowColor::Adjusted);
    button->setContentColor(color);
    return button;
}
} // namespace

CalendarsPage::CalendarsPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    // A missing admin flag counts as no. For a refused user the stack, the grid and the new button
    // stay null, which the table and body methods called at the end allow for.
    const bool admin = _employee.isAdmin.value_or(false);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    if (!admin) {
        auto* denied = PageLabels::textLabel(QStringLiteral("Accesso negato"), 16, false);
        denied->setObjectName(QStringLiteral("accessDenied"));
        denied->setAlignment(Qt::AlignCenter);
        bodyLayout->addWidget(denied);
        _scaffold =
            new MainScaffold(context, _employee, body, QStringLiteral("Calendari"), Icons::calendar_today, this);
    } else {
        bodyLayout->setContentsMargins(24, 16, 24, 16);
        bodyLayout->setSpacing(16);
        auto* heading = PageLabels::textLabel(QStringLiteral("Anagrafica Calendari"), 18, true);
        bodyLayout->addWidget(heading);
        _stack = new QStackedWidget;
        // The loader is page 0 and the scroll area added further down is page 1. _updateBody
        // selects them by these numbers, so the order of the two additions must stay.
        _stack->addWidget(new LoaderBox);

        auto* scroll = new QScrollArea;
        // Tab goes to the rows, and the list follows the one that has it; the list itself is no stop.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto* panel = new NeumorphicContainer;
        panel->setDepth(-3);
        panel->setPadding(16);
        panel->setLightShadow(ShadowColor::Adjusted);
        _table = panel;
        _grid = new QGridLayout(panel);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setHorizontalSpacing(24);
        _grid->setVerticalSpacing(8);
        // The name column takes all the spare width, which leaves the actions column only as wide
        // as its content.
        _grid->setColumnStretch(0, 1);
        column->addWidget(panel);
        _newButton = new NeumorphicButton(Icons::add, QStringLiteral("Nuovo Calendario"));
        _newButton->setObjectName(QStringLiteral("newCalendar"));
        _newButton->setDepth(3);
        _newButton->setBold(true);
        _newButton->setLightShadow(ShadowColor::Adjusted);
        column->addWidget(_newButton, 0, Qt::AlignLeft);
        // The stretch takes the height left over, so a short table stays at the top with the
        // button right below it.
        column->addStretch(1);
        scroll->setWidget(content);
        _stack->addWidget(scroll);
        bodyLayout->addWidget(_stack, 1);
        _scaffold =
            new MainScaffold(context, _employee, body, QStringLiteral("Anagrafica Calendari"), Icons::event_note, this);
        connect(_newButton, &QAbstractButton::clicked, this, [this] { run(_showCalendarEditDialog()); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    // Both run for every user, also for one who is then refused the page.
    _loadSettings();
    _loadCalendars();
    _rebuildTable();
    _updateBody();
}

QStringList CalendarsPage::rowNames() const {
    QStringList names;
    if (!_table)
        return names;
    // Row 0 is the heading and is skipped. A QGridLayout does not lower its row count when items
    // are taken out, so after a deletion the last rows can be empty and the item has to be tested.
    // With calendars A and B the result is "Default", "A", "B".
    for (int row = 1; row < _grid->rowCount(); ++row)
        if (QLayoutItem* item = _grid->itemAtPosition(row, 0))
            if (auto* label = qobject_cast<QLabel*>(item->widget()))
                names << label->text();
    return names;
}

CalendarsPage::ButtonColors CalendarsPage::readButtonColors(const PreferencesStore& store, bool dark) {
    // Each mode has its own set of keys: in dark mode the edit colour is looked up under its base
    // name followed by "_dark", while the default is asked for by the base name without the
    // suffix.
    const QString suffix = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    // An absent key, and a stored text that does not read as a colour, give that key's default.
    auto read = [&](const QString& base) {
        const std::optional<QString> text = store.getString(base + suffix);
        if (text)
            if (const std::optional<QColor> color = ColorText::parseStrict(*text))
                return *color;
        return ButtonColorPreferences::defaultColor(base);
    };
    // The values fill the struct by position, so they must keep the order edit, del, confirm,
    // cancel; all four have the same type, and a swap would compile unnoticed.
    return {read(ButtonColorPreferences::btnTextColorEdit), read(ButtonColorPreferences::btnTextColorDelete),
            read(ButtonColorPreferences::btnTextColorConfirm), read(ButtonColorPreferences::btnTextColorCancel)};
}

void CalendarsPage::_loadSettings() {
    // The theme is read once per visit.
    const ButtonColors colors = readButtonColors(context().preferences(), context().theme().isDark());
    _editButtonColor = colors.edit;
    _deleteButtonColor = colors.del;
    _confirmButtonColor = colors.confirm;
    _cancelButtonColor = colors.cancel;
    // Buttons get their colour when they are made, so newly read colours show only after the rows
    // are built again.
    _rebuildTable();
}

// The icon colour where the edit colour would hardly stand out from a dark base (its default is a dark grey).
QColor CalendarsPage::editButtonColor() const {
    const QColor icon = NeumorphicConstants::getIconColor();
    // The icon colour serves twice: as the edit colour while none has been read, and as the
    // replacement passed along for one that is hard to see.
    return ReadableColor::onBase(_editButtonColor.value_or(icon), icon);
}
QColor CalendarsPage::deleteButtonColor() const {
    return _deleteButtonColor.value_or(QColor(Qt::red));
}
QColor CalendarsPage::confirmButtonColor() const {
    return _confirmButtonColor.value_or(NeumorphicConstants::accentColor);
}
QColor CalendarsPage::cancelButtonColor() const {
    return _cancelButtonColor.value_or(ButtonColorPreferences::fallbackCancel());
}

void CalendarsPage::_loadCalendars() {
    // The flag goes up before the request so that the loader covers the table. The previous list
    // stays in _calendars until a new one arrives.
    _isLoading = true;
    _updateBody();
    auto read = context().call<CalendarRepository>(&CalendarRepository::getCalendarsByCompany, _employee.companyId);
    // Success replaces the list and failure keeps the one there was, but both end in
    // _showCalendars; without that call after a failure the loader would stay up. If the very
    // first load fails, the table has only its heading and the "Default" row.
    load(
        std::move(read),
        [this](QList<Calendar> list) {
            _calendars = std::move(list);
            _showCalendars();
        },
        FailureNotice::withPrefix(QStringLiteral("Errore nel caricamento dei calendari: ")),
        [this] { _showCalendars(); });
}

void CalendarsPage::_showCalendars() {
    _isLoading = false;
    _rebuildTable();
    _updateBody();
}

QCoro::Task<> CalendarsPage::_showCalendarEditDialog(std::optional<Calendar> calendar) {
    // The guard is taken before the first wait and tested after it, because the page can be closed
    // while the dialog is open and its members must not be used then.
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile gestire i calendari.")))
        co_return;
    auto* dialog = new CalendarEditDialog(context(), _employee.companyId, calendar, confirmButtonColor(),
                                          cancelButtonColor(), this);
    auto shown = dialog->showAsync();
    const std::optional<bool> result = co_await shown;
    if (!alive)
        co_return;
    // Cancelling gives false and a tap outside gives no value; neither changed anything, so both
    // leave the table as it is.
    if (result.value_or(false))
        _loadCalendars();
}

// The calendar is taken by value so that it lives in the coroutine's frame. A reload during the
// question or the request may replace the list and its rows, and the id and name are still needed
// then.
QCoro::Task<> CalendarsPage::_deleteCalendar(Calendar calendar) {
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile eliminare i calendari.")))
        co_return;
    const QString message = QStringLiteral("Sei sicuro di voler eliminare il calendario ") +
                            VisibleText::quoted(calendar.name) +
                            QStringLiteral("?\n\nTutti i veicoli o operatori con questo calendario non saranno più "
                                           "visibili altrove. Dovrai sostituire il calendario con un altro per tutti "
                                           "i veicoli o operatori interessati.");
    NeumorphicConfirmAlert::Options options =
        NeumorphicConfirmAlert::deleteQuestion(QStringLiteral("Conferma Eliminazione"), message);
    // The page's own delete colour replaces the one in the prepared options, and has to be set
    // before the question is asked.
    options.confirmColor = deleteButtonColor();
    auto asked = NeumorphicConfirmAlert::ask(this, options);
    const std::optional<bool> confirmed = co_await asked;
    // A question closed without an answer counts as a no.
    if (!alive || !confirmed.value_or(false))
        co_return;
    auto repos = context().repositories();
    // A deletion needs only the calendar's id, so this writer is made without the company and the
    // create keys that a save passes.
    CalendarWriter writer(repos.api(), repos.database());
    auto deletion = writer.deleteCalendar(calendar.id);
    const CalendarChange deleted = co_await deletion;
    if (!alive)
        co_return;
    // After a failure the list is not read again, and the row keeps its buttons for another try.
    if (!deleted.succeeded()) {
        notices().show(QStringLiteral("Errore durante l'eliminazione: ") + deleted.failureText(), Notices::red());
        co_return;
    }
    notices().show(QStringLiteral("Calendario eliminato."), Notices::green(), std::chrono::seconds(4));
    _loadCalendars();
}

void CalendarsPage::_updateBody() {
    if (_stack)
        _stack->setCurrentIndex(_isLoading ? 0 : 1);
}

// Builds every row anew from _calendars. It runs after each load and each reading of the colours,
// and does nothing on a page that was refused and so has no grid.
void CalendarsPage::_rebuildTable() {
    if (!_grid)
        return;
    clearLayout(_grid);
    // These lists point at the buttons of the rows just cleared, so they are emptied together with
    // the grid and filled again below.
    _editButtons.clear();
    _deleteButtons.clear();
    _grid->addWidget(PageLabels::textLabel(QStringLiteral("Nome Calendario"), 15, true), 0, 0);
    _grid->addWidget(PageLabels::textLabel(QStringLiteral("Azioni"), 15, true), 0, 1);
    _grid->addWidget(PageLabels::textLabel(QStringLiteral("Default"), 15, false), 1, 0);
    // The "Default" row has no actions, but the height of the others.
    auto* noActions = new QWidget;
    // A throwaway button is made the same way as the real ones just to ask for its height; the
    // unique_ptr deletes it on return, as no layout ever takes it.
    const std::unique_ptr<NeumorphicButton> probe(rowButton(Icons::edit, QString(), editButtonColor()));
    noActions->setFixedHeight(probe->sizeHint().height());
    _grid->addWidget(noActions, 1, 1);
    // Row 0 holds the headings and row 1 "Default", so calendars start at 2: three of them take
    // rows 2, 3 and 4, and the first entry of _editButtons belongs to row 2.
    int row = 2;
    for (const Calendar& calendar : _calendars) {
        _grid->addWidget(PageLabels::textLabel(calendar.name, 15, false), row, 0);
        auto* actions = new QWidget;
        auto* actionsLayout = new QHBoxLayout(actions);
        actionsLayout->setContentsMargins(0, 0, 0, 0);
        actionsLayout->setSpacing(8);
        auto* edit = rowButton(Icons::edit, QStringLiteral("Modifica"), editButtonColor());
        auto* del = rowButton(Icons::delete_, QStringLiteral("Elimina"), deleteButtonColor());
        actionsLayout->addWidget(edit);
        actionsLayout->addWidget(del);
        actionsLayout->addStretch(1);
        _grid->addWidget(actions, row, 1);
        // The handlers capture a copy of the calendar; a reference into _calendars would dangle
        // once a reload replaces the list.
        connect(edit, &QAbstractButton::clicked, this, [this, calendar] { run(_showCalendarEditDialog(calendar)); });
        connect(del, &QAbstractButton::clicked, this, [this, calendar] { run(_deleteCalendar(calendar)); });
        _editButtons << edit;
        _deleteButtons << del;
        ++row;
    }
    // The new button lies outside the grid and survives the clearing, so it is recoloured here
    // instead of being made again.
    _newButton->setContentColor(confirmButtonColor());
}
