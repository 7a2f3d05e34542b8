/*
 * Builds the form for one recurring holiday and runs its save as a coroutine. The save button
 * starts _submit, which validates the name, checks the day and month pair, and only then awaits
 * the saver handed in by the caller. A refusal or failure in the returned HolidayChange becomes a
 * notice and leaves the form open; success closes the dialog with true. The dialog may be
 * destroyed during that wait, so the code after it checks before touching any member.
 */
#include "presentation/pages/holidays/holiday_edit_dialog.h"

#include "presentation/app/notices.h"
#include "presentation/app/page.h"
#include "presentation/main_window.h"
#include "presentation/pages/holidays/holidays_page.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/non_blank_check.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include <QVBoxLayout>

namespace {

QLabel* smallBoldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setBold(true);
    label->setFont(font);
    return label;
}
} // namespace

HolidayEditDialog::HolidayEditDialog(const std::optional<Holiday>& holiday, Colors colors, Saver saver,
                                     Notices& notices, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _saver(std::move(saver)), _notices(&notices) {
    setObjectName(QStringLiteral("HolidayEditDialog"));
    setPanelWidth(380);
    _titleText = holiday ? QStringLiteral("Modifica Festività") : QStringLiteral("Nuova Festività");
    auto* layout = panelLayout();
    layout->setSpacing(16);
    layout->addWidget(DialogElements::title(_titleText, panel()));

    _name = new NeumorphicInputField(QStringLiteral("Nome Festività"), Icons::festival, panel());
    _name->setText(holiday ? holiday->name : QString());
    _name->setValidator(NonBlankCheck(QStringLiteral("Il nome è obbligatorio")));
    layout->addWidget(_name);

    auto* dates = new QGridLayout();
    dates->setHorizontalSpacing(12);
    dates->addWidget(smallBoldLabel(QStringLiteral("Mese"), panel()), 0, 0);
    dates->addWidget(smallBoldLabel(QStringLiteral("Giorno"), panel()), 0, 1);
    _month = new QComboBox(panel());
    for (int month = 1; month <= 12; ++month)
        _month->addItem(HolidaysPage::getMonthName(month), month);
    _day = new QComboBox(panel());
    // The day list does not follow the chosen month, so the pair of day and month is checked
    // together in _submit.
    for (int day = 1; day <= 31; ++day)
        _day->addItem(QString::number(day), day);
    const int month = holiday ? holiday->month : 1;
    const int day = holiday ? holiday->day : 1;
    // findData gives -1 for a value that is not in the list. A stored day of 0 therefore becomes
    // index 0, which shows day 1, instead of leaving the box empty.
    _month->setCurrentIndex(std::max(0, _month->findData(month)));
    _day->setCurrentIndex(std::max(0, _day->findData(day)));
    dates->addWidget(_month, 1, 0);
    dates->addWidget(_day, 1, 1);
    dates->setColumnStretch(0, 2);
    dates->setColumnStretch(1, 1);
    layout->addLayout(dates);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    _cancel = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
    _cancel->setContentColor(colors.cancel);
    _save = DialogElements::button(Icons::save, QStringLiteral("Salva"), panel());
    _save->setContentColor(colors.confirm);
    buttons->addWidget(_cancel);
    buttons->addWidget(_save);
    layout->addLayout(buttons);
    setEnterButton(_save);

    connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    connect(_save, &QAbstractButton::clicked, this, [this] {
        // A click while a save is running is ignored, so one dialog never has two saves in flight.
        if (!_saving)
            MainWindow::startTask(this, _submit());
    });
}

QString HolidayEditDialog::nameError() const {
    return _name->errorText().value_or(QString());
}

QCoro::Task<> HolidayEditDialog::_submit() {
    if (!_name->validate())
        co_return;
    HolidayDraft draft;
    draft.name = _name->text();
    draft.day = _day->currentData().toInt();
    draft.month = _month->currentData().toInt();
    // Told at once, without a round through the save.
    if (const auto refusal = HolidayWriter::dateRefusal(draft.day, draft.month)) {
        _notices->show(*refusal, Notices::orange());
        co_return;
    }
    // Both the dialog and the notices can be destroyed while the save is awaited; these pointers
    // turn null then, where a plain pointer would dangle.
    QPointer<HolidayEditDialog> alive(this);
    QPointer<Notices> notices(_notices);
    _saving = true;
    // A copy in this frame: the save may outlive the dialog, and a coroutine's captures live in its function.
    const Saver saver = _saver;
    auto save = saver(draft);
    const HolidayChange outcome = co_await save;
    // No member may be read before this check. A save that ends after the dialog has gone ends
    // silently.
    if (!alive)
        co_return;
    // Cleared before the result is judged, so the save button works again after a refusal or a
    // failure.
    _saving = false;
    if (outcome.outcome == RecordChange::Outcome::refused) {
        if (notices)
            notices->show(outcome.refusal, Notices::orange());
        co_return;
    }
    if (!outcome.succeeded()) {
        if (notices)
            notices->show(QStringLiteral("Errore: ") + Page::failureText(outcome.failure), Notices::red());
        co_return;
    }
    closeWith(true);
}
