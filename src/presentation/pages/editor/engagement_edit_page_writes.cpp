// The editor's writes: save, duplication into a series and deletion, all through EngagementChanger.
#include "presentation/pages/editor/engagement_edit_page.h"

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"
#include "data/engagement_changer.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_form_view.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"

#include <QDebug>

namespace {
// QColor::fromRgba reads the number as alpha, red, green, blue and keeps the alpha, so the leading
// FF is what makes both colours opaque.
const QColor missingOrange = QColor::fromRgba(0xFFFD6328);
const QColor strongRed = QColor::fromRgba(0xFFEA2828);

// The changer of one write, over a client of its own that lives as long as the write; keys are the user action's.
struct Edits {
    // The keys are taken by value: a write that has to be repeatable passes the page's stored
    // keys, and the others start with fresh ones.
    Edits(AppContext& context, int companyId, CreateKeys keys = CreateKeys())
        : repos(context.repositories()), changer(repos.api(), repos.database(), companyId, std::move(keys)) {}
    // Must stay declared before changer: members are built in declaration order, and changer is
    // built from this object's api() and database(). Destruction runs the other way round, so
    // changer goes first.
    Repositories repos;
    EngagementChanger changer;
};

} // namespace

// ---- save ----

void EngagementEditPage::_saveEngagement() {
    // A press while the model is busy is dropped, so a second save cannot start over a running
    // one.
    if (_model.isBusy())
        return;
    run(_runSave(), FailureNotice::withPrefix(QStringLiteral("Errore durante il salvataggio: "), strongRed));
}

// Runs in a fixed order: offline check, form check, conflict check, save, and for a series member
// the offer to carry the change over. Each co_await may outlast the page, so alive is tested after
// it before any member is touched. Failures that left nothing to report as stored are rethrown and
// get the prefix given in _saveEngagement; the other outcomes are told here.
QCoro::Task<> EngagementEditPage::_runSave() {
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile salvare i dati.")))
        co_return;
    // Must come before _refresh, because showsResourceError stays false until a save was
    // attempted.
    _model.markSaveAttempted();
    _refresh();
    // An invalid form does not return here: the result goes into checkSave, which picks the one
    // message to show, missing fields before missing resources before a wrong end time.
    const bool valid = _view->validate();
    const EngagementDraft texts = _view->texts();
    switch (_model.checkSave(valid, texts)) {
    case EngagementFormModel::SaveCheck::MissingFields:
        notices().show(QStringLiteral("Compila tutti i campi obbligatori per l'intervento."), missingOrange);
        co_return;
    case EngagementFormModel::SaveCheck::MissingResources:
        notices().show(QStringLiteral("Seleziona almeno un operatore o un veicolo."), missingOrange);
        co_return;
    case EngagementFormModel::SaveCheck::EndNotAfterStart:
        notices().show(QStringLiteral("L'ora di fine non può essere precedente o uguale all'ora di inizio."),
                       strongRed);
        co_return;
    case EngagementFormModel::SaveCheck::Ready:
        break;
    }
    // Taken once, before the first suspension, so the conflict check, the save and the carry-over
    // all work on the same values.
    const EngagementDraft draft = _model.draft(texts);
    const int companyId = _model.user().companyId;

    // From here until _setSaving(false) or the close, acceptsBack refuses to leave the page.
    _setSaving(true);
    // settle turns an exception into a value, so the saving state can be ended before the failure
    // is rethrown. The result is declared outside the block because the Edits in it is destroyed
    // before the result is looked at.
    Settled<ConflictCheckResult> clash;
    {
        Edits edits(context(), companyId);
        // The id of the engagement being edited, so that its own stored booking is not counted as
        // a clash; empty for a new one.
        std::optional<int> exclude = _model.engagementId();
        auto check =
            settle(edits.changer.checkConflicts(exclude, draft.start, draft.end, draft.employeeIds, draft.vehicleIds));
        clash = co_await check;
    }
    if (!alive)
        co_return;
    if (clash.failure) {
        _setSaving(false);
        std::rethrow_exception(clash.failure);
    }
    // A clash ends the save with nothing written. The saving state stays on while the dialog is
    // open and is released once it closes, so the user has to change the form and save again.
    if (clash.value->hasConflicts()) {
        QWidget* host = window();
        QColor color = _model.buttonColors().confirm.value_or(QColor::fromRgba(0xFF495AB9));
        auto dialog = showConflictDialog(host, *clash.value, color);
        co_await dialog;
        if (alive)
            _setSaving(false);
        co_return;
    }

    // Empty means the save creates, filled means it changes an existing engagement. The copy is
    // taken before the save because later steps need the state from before it: adopting a created
    // engagement and deciding whether a series is concerned.
    std::optional<Engagement> loaded = _model.engagementId() ? _model.engagement() : std::nullopt;
    EngagementChangeResult saved;
    {
        Edits edits(context(), companyId, _saveKeys);
        auto save = edits.changer.saveEngagement(draft, loaded);
        saved = co_await save;
    }
    if (!alive)
        co_return;
    // A new engagement that stands although its links failed: from now on this is its editor.
    if (!loaded && !saved.succeeded() && saved.engagement)
        _model.adoptCreated(*saved.engagement);
    if (saved.failure) {
        // The user's next "Salva" retries this save: its creates of unknown outcome go out under their keys.
        _setSaving(false);
        // Without a stored text there is nothing that stands to tell about, so the plain failure
        // goes out through the exception.
        if (saved.storedText.isEmpty())
            std::rethrow_exception(saved.failure);
        // What stands, and what failed, in one notice: the form is now the stored engagement's editor.
        notices().show(saved.storedText + QLatin1Char(' ') + Page::failureText(saved.failure), missingOrange);
        co_return;
    }
    // Reached only after a full success. The next save is a new user action, and under the old
    // keys its creates could pass for repeats of this one.
    _saveKeys = CreateKeys();

    bool told = false;
    // Asks by the engagement as it was before the save, so a newly created one never gets the
    // question.
    if (loaded && EngagementChanger::seriesOf(*loaded)) {
        auto offer = _offerCarryOver(draft, *saved.engagement);
        told = co_await offer;
        if (!alive)
            co_return;
    }
    // told is true only when the carry-over failed. After a complete carry-over, or one that
    // skipped days, this notice appears in addition to the one shown there.
    if (!told)
        notices().show(QStringLiteral("Intervento salvato con successo!"), Notices::green());
    _closeDone();
}

// Both parameters are taken by value: the coroutine keeps its own copies, which stay valid while
// it waits for the dialog and for the changer.
QCoro::Task<bool> EngagementEditPage::_offerCarryOver(EngagementDraft draft, Engagement saved) {
    auto alive = guard();
    bool told = false;
    NeumorphicConfirmAlert::Options options;
    options.title = QStringLiteral("Aggiorna Duplicati");
    options.message = QStringLiteral("Questo intervento fa parte di una serie duplicata.\nVuoi applicare le "
                                     "modifiche anche a tutti gli altri interventi della serie?");
    options.confirmText = QStringLiteral("Si, tutti");
    options.cancelText = QStringLiteral("No, solo questo");
    options.showCancel = true;
    options.confirmTextColor = _model.buttonColors().confirm;
    options.cancelTextColor = _model.buttonColors().cancel;
    QWidget* host = window();
    auto ask = NeumorphicConfirmAlert::ask(host, options);
    auto answer = co_await ask;
    // A dialog closed without an answer counts as "only this one". Returning false leaves the
    // success notice to _runSave.
    if (!alive || !answer || !*answer)
        co_return told;
    EngagementChangeResult outcome;
    {
        Edits edits(context(), _model.user().companyId);
        auto carry = edits.changer.carryOverToSeries(draft, saved);
        outcome = co_await carry;
    }
    if (!alive)
        co_return told;
    if (outcome.failure) {
        const QString text = QStringLiteral("Errore durante la propagazione delle modifiche: ") +
                             AppException::describe(outcome.failure);
        qWarning().noquote() << text;
        // The engagement itself stands, and so do the members updated before the failure: one notice says both.
        const int updated = outcome.count(EngagementChangeResult::Write::engagement);
        // The first letter is lowered because the text continues a sentence: "Errore durante..."
        // becomes "Intervento salvato, ma errore durante...". arg is called on the last literal
        // alone, so a percent sign in the failure text is not taken for a placeholder.
        notices().show(QStringLiteral("Intervento salvato, ma ") + text.left(1).toLower() + text.mid(1) +
                           QStringLiteral(" (interventi della serie aggiornati prima dell'errore: %1)").arg(updated),
                       Notices::orange());
        told = true;
    } else if (outcome.skippedDays.isEmpty()) {
        notices().show(QStringLiteral("Tutti gli interventi duplicati sono stati aggiornati."), Notices::green());
    } else {
        notices().show(QStringLiteral("Interventi duplicati aggiornati, tranne quelli in conflitto del ") +
                           EngagementFormRules::dayList(outcome.skippedDays) + QStringLiteral("."),
                       Notices::orange());
    }
    co_return told;
}

// ---- duplication ----

void EngagementEditPage::_duplicateEngagement() {
    // Copies are made from a stored engagement, so a new one without an id is ignored.
    // _runDuplicate relies on this when it dereferences the id.
    if (_model.isBusy() || !_model.engagementId())
        return;
    run(_runDuplicate(), FailureNotice::withPrefix(QStringLiteral("Errore durante la duplicazione: ")));
}

QCoro::Task<> EngagementEditPage::_runDuplicate() {
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile duplicare i dati.")))
        co_return;
    // The copies take their clock times from the form, so both must be there. The date may be
    // missing, since each copy gets its day from the selector.
    if (!_model.startTime() || !_model.endTime()) {
        notices().show(QStringLiteral("Compila tutti i campi obbligatori per l'intervento."), missingOrange);
        co_return;
    }
    QList<QDateTime> none;
    // The form's own day is handed to the selector as barred, so that no copy lands on the day of
    // its source. Without a date in the form no day is barred.
    QList<QDateTime> barred;
    if (const auto day = _model.selectedDate())
        barred << QDateTime(day->date(), QTime(0, 0), Qt::LocalTime);
    QString heading = QStringLiteral("Duplica Intervento");
    QWidget* host = window();
    auto pick = NeumorphicMultiDateSelector::pick(host, heading, none, barred);
    auto chosen = co_await pick;
    if (!alive || !chosen || chosen->isEmpty())
        co_return;

    // Built from the form as it stands now, so edits not yet saved go into the copies too. The
    // first chosen day only fills in when the form has no date.
    const EngagementDraft draft = _model.copyDraft(_view->texts(), chosen->first().date());
    const int companyId = _model.user().companyId;
    _setSaving(true);
    QList<QDate> freeDays;
    QList<DuplicateConflictsDialog::Day> busyDays;
    std::exception_ptr failure;
    {
        Edits edits(context(), companyId);
        // Checks one day after the other and sorts each into free or busy. With the 3rd, 4th and
        // 5th chosen and a clash on the 4th, freeDays holds the 3rd and 5th and busyDays the 4th
        // with its counts of operators and vehicles.
        for (const QDateTime& chosenDay : *chosen) {
            const QDate day = chosenDay.date();
            auto check = settle(edits.changer.checkCopy(draft, day));
            const Settled<ConflictCheckResult> result = co_await check;
            // The assignment is intended: it keeps the failure for after the loop, and a non-null
            // pointer stops the checks at the first failing day.
            if ((failure = result.failure))
                break;
            if (result.value->hasConflicts())
                busyDays.append({day, int(result.value->conflictingEmployees().size()),
                                 int(result.value->conflictingVehicles().size())});
            else
                freeDays << day;
        }
    }
    if (!alive)
        co_return;
    if (failure) {
        _setSaving(false);
        std::rethrow_exception(failure);
    }
    if (!busyDays.isEmpty()) {
        // The saving state is lifted for the question and set again only when the user goes on
        // with the free days, so backing out leaves a usable editor.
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

    // A source in no series yet becomes the master of the one its copies make.
    const std::optional<Engagement> unmarked = _model.series() ? std::nullopt : _model.engagement();
    // A source with id 12 in no series gives its copies series 12; one already in series 7 gives
    // them 7. The fallback id is dereferenced in either case, so it must exist.
    const int seriesId = _model.series().value_or(*_model.engagementId());
    EngagementChangeResult copies;
    {
        Edits edits(context(), companyId, _duplicateKeys);
        auto duplicate = edits.changer.duplicate(draft, freeDays, seriesId, unmarked);
        copies = co_await duplicate;
    }
    if (!alive)
        co_return;
    // Done before the failure is looked at, so that a retry after a partial run starts from the
    // engagement the changer handed back.
    if (copies.engagement)
        _model.setEngagement(*copies.engagement);
    _setSaving(false);
    const int made = copies.count(EngagementChangeResult::Write::engagement);
    if (copies.failure) {
        // The user's next "Duplica" of the same days retries it: a copy of unknown outcome goes out under its key.
        notices().show(QStringLiteral("Errore durante la duplicazione: ") + copies.failureText() +
                           QStringLiteral(" (interventi creati prima dell'errore: ") + QString::number(made) +
                           QStringLiteral(")"),
                       Notices::red());
        co_return;
    }
    _duplicateKeys = CreateKeys();
    const QList<QDate>& skipped = copies.skippedDays;
    // Skipped days do not rule out success: of three free days with one taken meanwhile, this
    // notice names that day and the one below reports two copies.
    if (!skipped.isEmpty())
        notices().show(QStringLiteral("Date saltate perché nel frattempo occupate: ") +
                           EngagementFormRules::dayList(skipped) + QStringLiteral("."),
                       Notices::orange());
    // Every day may have been taken meanwhile: then nothing was made and the editor stays.
    if (made == 0)
        co_return;
    notices().show(QStringLiteral("Duplicazione completata con successo: ") + QString::number(made) +
                       QStringLiteral(" interventi creati."),
                   Notices::green());
    _closeDone();
}

// ---- deletion ----

void EngagementEditPage::_deleteEngagement() {
    if (_model.isBusy() || !_model.engagementId())
        return;
    run(_runDelete(),
        FailureNotice::withPrefix(QStringLiteral("Errore durante l'eliminazione: "), Notices::defaultColor()));
}

QCoro::Task<> EngagementEditPage::_runDelete() {
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile eliminare l'intervento.")))
        co_return;
    const std::optional<int> series = _model.series();
    bool wholeSeries = false;
    QWidget* host = window();
    // A series member gets a question with more than yes and no: 0 or no answer stops, 2 deletes
    // the whole series, and another value deletes this engagement alone.
    if (series) {
        auto ask = NeumorphicDuplicateDeleteAlert::show(host);
        auto answer = co_await ask;
        if (!alive || !answer || *answer == 0)
            co_return;
        wholeSeries = *answer == 2;
    } else {
        NeumorphicConfirmAlert::Options options = NeumorphicConfirmAlert::deleteQuestion(
            QStringLiteral("Elimina Intervento"), QStringLiteral("Sei sicuro di voler eliminare questo intervento?"));
        options.confirmTextColor = _model.buttonColors().remove;
        options.cancelTextColor = _model.buttonColors().cancel;
        auto ask = NeumorphicConfirmAlert::ask(host, options);
        auto answer = co_await ask;
        if (!alive || !answer || !*answer)
            co_return;
    }
    _setLoading(true);
    std::exception_ptr failure;
    // Filled only when a whole series is deleted. A failed single deletion therefore keeps 0 and
    // takes the rethrow below, with the editor still open.
    int deleted = 0;
    {
        Edits edits(context(), _model.user().companyId);
        if (wholeSeries) {
            const int seriesId = *series;
            auto remove = edits.changer.deleteSeries(seriesId);
            const EngagementChangeResult removed = co_await remove;
            failure = removed.failure;
            deleted = removed.count(EngagementChangeResult::Write::engagement);
        } else {
            const int id = *_model.engagementId();
            auto remove = edits.changer.deleteEngagement(id);
            const EngagementChangeResult removed = co_await remove;
            failure = removed.failure;
        }
    }
    if (!alive)
        co_return;
    if (failure && deleted > 0) {
        // The members deleted before the failure stay deleted, this one perhaps among them: the notice says how many
        // went, and the page below reads the series anew.
        notices().show(QStringLiteral("Errore durante l'eliminazione: ") + AppException::describe(failure) +
                           QStringLiteral(" (interventi della serie eliminati prima dell'errore: %1)").arg(deleted),
                       Notices::orange());
        _closeDone();
        co_return;
    }
    // Nothing was counted as deleted, so the editor becomes usable again before the exception
    // leaves.
    if (failure) {
        _setLoading(false);
        std::rethrow_exception(failure);
    }
    notices().show(wholeSeries ? QStringLiteral("Interventi eliminati con successo!")
                               : QStringLiteral("Intervento eliminato con successo!"),
                   strongRed);
    _closeDone();
}
