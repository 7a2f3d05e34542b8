// The editor's writes: save, duplication into a series and deletion, all through EngagementChanger.
#include "presentation/pages/editor/engagement_edit_page.h"

#include "core/api/app_exception.h"
#include "core/services/connectivity_service.h"
#include "data/engagement_changer.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"

#include <QDebug>
#include <QMap>

namespace {
const QColor offlineOrange = QColor::fromRgba(0xFFFF9800);
const QColor missingOrange = QColor::fromRgba(0xFFFD6328);
const QColor strongRed = QColor::fromRgba(0xFFEA2828);
const QColor green = QColor::fromRgba(0xFF4CAF50);

// The changer of one write, over a client of its own that lives as long as the write.
struct Edits {
    Edits(AppContext& context, int companyId)
        : repos(context.repositories()), changer(repos.api(), repos.database(), companyId) {}
    Repositories repos;
    EngagementChanger changer;
};

QString days(const QList<QDate>& list) {
    QStringList texts;
    for (const auto& d : list)
        texts << d.toString(QStringLiteral("dd/MM/yyyy"));
    return texts.join(QStringLiteral(", "));
}
} // namespace

bool EngagementEditPage::_refuseOffline(const QString& text) {
    if (!context().connectivity().isOffline())
        return false;
    notices().show(text, offlineOrange);
    return true;
}

EngagementEditPage::DraftSpan EngagementEditPage::_draftSpan() const {
    DraftSpan span;
    const QDate day = _selectedDate->date();
    span.start = QDateTime(day, QTime(_startTime->hour(), _startTime->minute()), Qt::LocalTime);
    // A loaded engagement that ends on a later day keeps that many whole days between its start and end.
    qint64 dayOffset = 0;
    if (_engagement && _engagement->dateIni && _engagement->dateEnd)
        dayOffset = std::max<qint64>(0, _engagement->dateIni->date().daysTo(_engagement->dateEnd->date()));
    span.end = QDateTime(day.addDays(dayOffset), QTime(_endTime->hour(), _endTime->minute()), Qt::LocalTime);
    return span;
}

EngagementDraft EngagementEditPage::_draft() const {
    EngagementDraft draft;
    draft.title = _titleField->text();
    draft.destinationName = _destinationNameField->text();
    draft.destinationPhone = _destinationPhoneField->text();
    draft.address = _addressField->text();
    draft.maps = _mapsField->text();
    draft.note = _noteField->text();
    draft.colorText = _colorField->text();
    if (_selectedDate && _startTime && _endTime) {
        const DraftSpan span = _draftSpan();
        draft.start = span.start;
        draft.end = span.end;
    }
    draft.employeeIds = _selectedEmployeeIds;
    draft.vehicleIds = _selectedVehicleIds;
    return draft;
}

// ---- save ----

void EngagementEditPage::_saveEngagement() {
    if (_isLoading || _isSaving)
        return;
    run(_runSave(), FailureNotice::withPrefix(QStringLiteral("Errore durante il salvataggio: "), strongRed));
}

QCoro::Task<> EngagementEditPage::_runSave() {
    auto alive = guard();
    if (_refuseOffline(QStringLiteral("     Sei offline. Impossibile salvare i dati.")))
        co_return;
    _saveAttempted = true;
    _refresh();
    const bool valid = validateForm();
    const bool haveSpan = _selectedDate && _startTime && _endTime;
    const bool haveResources = !_selectedEmployeeIds.isEmpty() || !_selectedVehicleIds.isEmpty();
    if (!valid || !haveSpan) {
        notices().show(QStringLiteral("Compila tutti i campi obbligatori per l'intervento."), missingOrange);
        co_return;
    }
    if (!haveResources) {
        notices().show(QStringLiteral("Seleziona almeno un operatore o un veicolo."), missingOrange);
        co_return;
    }
    const EngagementDraft draft = _draft();
    if (!(draft.end > draft.start)) {
        notices().show(QStringLiteral("L'ora di fine non può essere precedente o uguale all'ora di inizio."),
                       strongRed);
        co_return;
    }

    _setSaving(true);
    std::exception_ptr failure;
    bool conflicted = false;
    ConflictCheckResult clash;
    {
        Edits edits(context(), _employee.companyId);
        std::optional<int> exclude = _engagementId;
        try {
            auto check =
                edits.changer.checkConflicts(exclude, draft.start, draft.end, draft.employeeIds, draft.vehicleIds);
            clash = co_await check;
            conflicted = clash.hasConflicts();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!alive)
        co_return;
    if (failure) {
        _setSaving(false);
        std::rethrow_exception(failure);
    }
    if (conflicted) {
        QWidget* host = window();
        QColor color = _confirmButtonColor.value_or(QColor::fromRgba(0xFF495AB9));
        auto dialog = showConflictDialog(host, clash, color);
        co_await dialog;
        if (alive)
            _setSaving(false);
        co_return;
    }

    std::optional<Engagement> loaded = _engagement;
    if (!_engagementId)
        loaded.reset();
    Engagement saved;
    std::optional<Engagement> created;
    {
        Edits edits(context(), _employee.companyId);
        auto save = edits.changer.saveEngagement(draft, loaded);
        const EngagementChangeResult written = co_await save;
        failure = written.failure;
        if (written.succeeded())
            saved = *written.engagement;
        else if (!loaded && written.engagement)
            created = written.engagement;
    }
    if (!alive)
        co_return;
    if (created) {
        // The engagement stands although its links failed: from now on this is its editor.
        _engagementId = created->id;
        _engagement = *created;
    }
    if (failure) {
        _setSaving(false);
        std::rethrow_exception(failure);
    }

    const std::optional<int> series = loaded ? EngagementChanger::seriesOf(*loaded) : std::nullopt;
    if (series) {
        NeumorphicConfirmAlert::Options options;
        options.title = QStringLiteral("Aggiorna Duplicati");
        options.message = QStringLiteral("Questo intervento fa parte di una serie duplicata.\nVuoi applicare le "
                                         "modifiche anche a tutti gli altri interventi della serie?");
        options.confirmText = QStringLiteral("Si, tutti");
        options.cancelText = QStringLiteral("No, solo questo");
        options.showCancel = true;
        options.confirmTextColor = _confirmButtonColor;
        options.cancelTextColor = _cancelButtonColor;
        QWidget* host = window();
        auto ask = NeumorphicConfirmAlert::ask(host, options);
        auto answer = co_await ask;
        if (!alive)
            co_return;
        if (answer && *answer) {
            EngagementChangeResult outcome;
            {
                Edits edits(context(), _employee.companyId);
                auto carry = edits.changer.carryOverToSeries(draft, saved);
                outcome = co_await carry;
            }
            const std::exception_ptr carryFailure = outcome.failure;
            if (!alive)
                co_return;
            if (carryFailure) {
                const QString text = QStringLiteral("Errore durante la propagazione delle modifiche: ") +
                                     AppException::describe(carryFailure);
                qWarning().noquote() << text;
                notices().show(text, Notices::red());
            } else if (outcome.skippedDays.isEmpty()) {
                notices().show(QStringLiteral("Tutti gli interventi duplicati sono stati aggiornati."), green);
            } else {
                notices().show(QStringLiteral("Interventi duplicati aggiornati, tranne quelli in conflitto del ") +
                                   days(outcome.skippedDays) + QStringLiteral("."),
                               offlineOrange);
            }
        }
    }
    notices().show(QStringLiteral("Intervento salvato con successo!"), green);
    _isSaving = false;
    navigator().pop(true);
}

// ---- duplication ----

void EngagementEditPage::_showDuplicateDialog() {
    if (_isLoading || _isSaving || !_engagementId)
        return;
    run(_runDuplicate(), FailureNotice::withPrefix(QStringLiteral("Errore durante la duplicazione: ")));
}

QCoro::Task<> EngagementEditPage::_runDuplicate() {
    auto alive = guard();
    if (_refuseOffline(QStringLiteral("     Sei offline. Impossibile duplicare i dati.")))
        co_return;
    if (!_startTime || !_endTime) {
        notices().show(QStringLiteral("Compila tutti i campi obbligatori per l'intervento."), missingOrange);
        co_return;
    }
    QList<QDateTime> none;
    QList<QDateTime> barred;
    if (_selectedDate)
        barred << QDateTime(_selectedDate->date(), QTime(0, 0), Qt::LocalTime);
    QString heading = QStringLiteral("Duplica Intervento");
    QWidget* host = window();
    auto pick = NeumorphicMultiDateSelector::pick(host, heading, none, barred);
    auto chosen = co_await pick;
    if (!alive || !chosen || chosen->isEmpty())
        co_return;

    EngagementDraft draft = _draft();
    // The copies keep the form's clock times; their day comes from each chosen date.
    const QDate anyDay = _selectedDate ? _selectedDate->date() : chosen->first().date();
    draft.start = QDateTime(anyDay, *_startTime, Qt::LocalTime);
    draft.end = QDateTime(anyDay, *_endTime, Qt::LocalTime);

    _setSaving(true);
    QList<QDate> freeDays;
    QList<DuplicateConflictsDialog::Day> busyDays;
    std::exception_ptr failure;
    {
        Edits edits(context(), _employee.companyId);
        try {
            for (const QDateTime& chosenDay : *chosen) {
                const QDate day = chosenDay.date();
                auto check = edits.changer.checkCopy(draft, day);
                const ConflictCheckResult result = co_await check;
                if (result.hasConflicts())
                    busyDays.append(
                        {day, int(result.conflictingEmployees().size()), int(result.conflictingVehicles().size())});
                else
                    freeDays << day;
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!alive)
        co_return;
    if (failure) {
        _setSaving(false);
        std::rethrow_exception(failure);
    }
    if (!busyDays.isEmpty()) {
        _setSaving(false);
        auto* dialog = new DuplicateConflictsDialog(busyDays, int(freeDays.size()), window());
        auto shown = dialog->showAsync();
        auto proceed = co_await shown;
        if (!alive)
            co_return;
        if (!proceed || !*proceed)
            co_return;
        _setSaving(true);
    }

    const int seriesId = EngagementChanger::seriesOf(*_engagement).value_or(*_engagementId);
    const bool needsMaster = !EngagementChanger::seriesOf(*_engagement).has_value();
    int made = 0;
    QList<QDate> skipped;
    {
        Edits edits(context(), _employee.companyId);
        try {
            for (const QDate& day : freeDays) {
                // The day may have been booked while the dialog waited: check it again just before its copy.
                auto check = edits.changer.checkCopy(draft, day);
                const ConflictCheckResult result = co_await check;
                if (result.hasConflicts()) {
                    skipped << day;
                    continue;
                }
                auto copy = edits.changer.createCopy(draft, day, seriesId);
                const EngagementChangeResult copied = co_await copy;
                copied.throwIfFailed();
                const Engagement created = *copied.engagement;
                ++made;
                if (made == 1 && needsMaster && _engagement) {
                    // A copy whose source does not name the series would stand in a series of its own: when the
                    // source cannot be marked, the first copy is taken back.
                    Engagement source = *_engagement;
                    auto mark = edits.changer.markAsMaster(source);
                    const EngagementChangeResult marked = co_await mark;
                    const std::exception_ptr markFailure = marked.failure;
                    if (alive && marked.succeeded())
                        _engagement = *marked.engagement;
                    if (markFailure) {
                        const int copyId = created.id;
                        auto takeBack = edits.changer.deleteEngagement(copyId);
                        const EngagementChangeResult takenBack = co_await takeBack;
                        takenBack.throwIfFailed();
                        made = 0;
                        std::rethrow_exception(markFailure);
                    }
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!alive)
        co_return;
    _setSaving(false);
    if (failure) {
        notices().show(QStringLiteral("Errore durante la duplicazione: ") + AppException::describe(failure) +
                           QStringLiteral(" (interventi creati prima dell'errore: ") + QString::number(made) +
                           QStringLiteral(")"),
                       Notices::red());
        co_return;
    }
    if (!skipped.isEmpty())
        notices().show(QStringLiteral("Date saltate perché nel frattempo occupate: ") + days(skipped) +
                           QStringLiteral("."),
                       offlineOrange);
    // Every day may have been taken meanwhile: then nothing was made and the editor stays.
    if (made == 0)
        co_return;
    notices().show(QStringLiteral("Duplicazione completata con successo: ") + QString::number(made) +
                       QStringLiteral(" interventi creati."),
                   green);
    navigator().pop(true);
}

// ---- deletion ----

void EngagementEditPage::_deleteEngagement() {
    if (_isLoading || _isSaving || !_engagementId)
        return;
    run(_runDelete(),
        FailureNotice::withPrefix(QStringLiteral("Errore durante l'eliminazione: "), Notices::defaultColor()));
}

QCoro::Task<> EngagementEditPage::_runDelete() {
    auto alive = guard();
    if (_refuseOffline(QStringLiteral("     Sei offline. Impossibile eliminare l'intervento.")))
        co_return;
    const std::optional<int> series = _engagement ? EngagementChanger::seriesOf(*_engagement) : std::nullopt;
    bool wholeSeries = false;
    QWidget* host = window();
    if (series) {
        auto ask = NeumorphicDuplicateDeleteAlert::show(host);
        auto answer = co_await ask;
        if (!alive || !answer || *answer == 0)
            co_return;
        wholeSeries = *answer == 2;
    } else {
        NeumorphicConfirmAlert::Options options;
        options.title = QStringLiteral("Elimina Intervento");
        options.message = QStringLiteral("Sei sicuro di voler eliminare questo intervento?");
        options.confirmText = QStringLiteral("Elimina");
        options.cancelText = QStringLiteral("Annulla");
        options.showCancel = true;
        options.confirmIcon = Icons::delete_;
        options.confirmTextColor = _deleteButtonColor;
        options.cancelTextColor = _cancelButtonColor;
        auto ask = NeumorphicConfirmAlert::ask(host, options);
        auto answer = co_await ask;
        if (!alive || !answer || !*answer)
            co_return;
    }
    _setLoading(true);
    std::exception_ptr failure;
    {
        Edits edits(context(), _employee.companyId);
        EngagementChangeResult removed;
        if (wholeSeries) {
            const int seriesId = *series;
            auto remove = edits.changer.deleteSeries(seriesId);
            removed = co_await remove;
        } else {
            const int id = *_engagementId;
            auto remove = edits.changer.deleteEngagement(id);
            removed = co_await remove;
        }
        failure = removed.failure;
    }
    if (!alive)
        co_return;
    if (failure) {
        _setLoading(false);
        std::rethrow_exception(failure);
    }
    notices().show(wholeSeries ? QStringLiteral("Interventi eliminati con successo!")
                               : QStringLiteral("Intervento eliminato con successo!"),
                   strongRed);
    navigator().pop(true);
}
