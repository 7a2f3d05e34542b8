#include "presentation/pages/holidays/holiday_edit_dialog.h"

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"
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
    for (int day = 1; day <= 31; ++day)
        _day->addItem(QString::number(day), day);
    const int month = holiday ? holiday->month : 1;
    const int day = holiday ? holiday->day : 1;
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

    connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    connect(_save, &QAbstractButton::clicked, this, [this] {
        if (!_saving)
            MainWindow::startTask(this, _submit());
    });
}

std::optional<QString> HolidayEditDialog::dateRefusal(int day, int month) {
    if (day == 31 && (month == 2 || month == 4 || month == 6 || month == 9 || month == 11))
        return QStringLiteral("Il mese selezionato non ha 31 giorni");
    if (month == 2 && day > 29)
        return QStringLiteral("Febbraio ha al massimo 29 giorni");
    return std::nullopt;
}

QString HolidayEditDialog::nameError() const {
    return _name->errorText().value_or(QString());
}

QCoro::Task<> HolidayEditDialog::_submit() {
    if (!_name->validate())
        co_return;
    const int day = _day->currentData().toInt();
    const int month = _month->currentData().toInt();
    const auto refusal = dateRefusal(day, month);
    if (refusal) {
        _notices->show(*refusal, Notices::orange());
        co_return;
    }
    QPointer<HolidayEditDialog> alive(this);
    QPointer<Notices> notices(_notices);
    const QString name = _name->text().trimmed();
    _saving = true;
    // A copy in this frame: the save may outlive the dialog, and a coroutine's captures live in its function.
    const Saver saver = _saver;
    auto save = saver(name, day, month);
    auto saved = settle(std::move(save));
    const Settled<void> outcome = co_await saved;
    if (!alive)
        co_return;
    _saving = false;
    if (!outcome.ok()) {
        if (notices)
            notices->show(QStringLiteral("Errore: ") + Page::failureText(outcome.failure), Notices::red());
        co_return;
    }
    closeWith(true);
}
