/*
 * Builds a form with one name field and two buttons, and saves it in a coroutine. The optional
 * calendar decides the mode: with one, the field starts with its name and the save passes it on;
 * without one, the field starts empty. A click on save validates, writes, and then either closes
 * the dialog or hands the button back for another try. The dialog can be gone before the write
 * ends, so its members are used afterwards only once the guard has been tested.
 */
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"

#include "data/calendar_writer.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/controls/non_blank_check.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

CalendarEditDialog::CalendarEditDialog(AppContext& context, int companyId, std::optional<Calendar> calendar,
                                       QColor confirmColor, QColor cancelColor, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _context(context), _companyId(companyId), _calendar(std::move(calendar)) {
    setPanelWidth(380);
    panel()->setLightShadow(ShadowColor::Adjusted);
    auto* column = panelLayout();
    auto* title = DialogElements::title(
        _calendar ? QStringLiteral("Modifica Calendario") : QStringLiteral("Nuovo Calendario"), panel());
    title->setPixelSize(22);
    column->addWidget(title);

    _name = new NeumorphicInputField(QStringLiteral("Nome Calendario"), Icons::calendar_today, panel());
    _name->setObjectName(QStringLiteral("calendarName"));
    if (_calendar)
        _name->setText(_calendar->name);
    _name->setValidator(NonBlankCheck(QStringLiteral("Il nome è obbligatorio")));
    column->addWidget(_name);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch(1);
    _cancel = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
    _cancel->setLightShadow(ShadowColor::Adjusted);
    _cancel->setContentColor(cancelColor);
    _save = DialogElements::button(Icons::save, QStringLiteral("Salva"), panel());
    _save->setLightShadow(ShadowColor::Adjusted);
    _save->setContentColor(confirmColor);
    row->addWidget(_cancel);
    row->addWidget(_save);
    column->addLayout(row);
    setEnterButton(_save);

    connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    // The task is dropped without being awaited: a QCoro coroutine starts at the call and runs to
    // its end by itself, so the click handler returns at the first suspension.
    connect(_save, &QAbstractButton::clicked, this, [this] {
        auto saving = _saveCalendar();
        Q_UNUSED(saving);
    });
}

QCoro::Task<> CalendarEditDialog::_saveCalendar() {
    // A refused name ends here, before the button is disabled, so it can be corrected and saved
    // again.
    if (!_name->validate())
        co_return;
    auto self = _context.guard(this);
    // One request at a time: a double click must not create the calendar twice.
    _save->setEnabled(false);
    // The name is copied before the wait, so typing during the write does not change what is being
    // saved.
    const QString name = _name->text();
    const std::optional<Calendar> loaded = _calendar;
    auto repos = _context.repositories();
    CalendarWriter writer(repos.api(), repos.database(), _companyId, _keys);
    auto writing = writer.saveCalendar(name, loaded);
    const CalendarChange written = co_await writing;
    if (!self)
        co_return;
    if (!written.succeeded()) {
        // Only the failure path enables the button again; after a success the dialog closes with
        // it still disabled.
        _save->setEnabled(true);
        if (_context.hasWindow())
            _context.notices().show(QStringLiteral("Errore: ") + written.failureText(), Notices::red());
        co_return;
    }
    closeWith(true);
}
