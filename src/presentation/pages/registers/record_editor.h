#pragma once

#include "core/utils/task_group.h"
#include "data/models/calendar.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/record_change_result.h"
#include "data/repositories/company_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/registers/record_picture_section.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/registers/state_stack.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>
#include <utility>

class AppNeumorphicSwitch;
class NeumorphicButton;
class NeumorphicContainer;
class NeumorphicInputField;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

// The base of the register editors (the company, an operator, a vehicle). It holds what they share: the loader,
// error and form states; the fields, switches and dates by their captions; two columns that stand side by side
// from a width of the form on; the saving state with the action bar's buttons; the calendars a record belongs
// to; and the frames of a load, a save and a deletion, each in one place. An editor builds its fields, reads and
// writes its record and puts the rest of its state on screen in refreshView().
class RecordEditor : public Page {
    Q_OBJECT
public:
    ~RecordEditor() override;

    bool isLoading() const { return _isLoading; }
    bool isSaving() const { return _isSaving; }
    bool isWideLayout() const { return _wide; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    std::optional<QDateTime> imageTimestamp() const { return _imageTimestamp; }
    // The record's picture in the image store, stamped so that a changed one is read anew; empty without one.
    QString imageUrl() const;

    NeumorphicInputField* field(const QString& label) const;
    AppNeumorphicSwitch* toggle(const QString& label) const;
    std::optional<QDateTime> dateOf(const QString& label) const;
    NeumorphicInputField* calendarField() const { return _calendarField; }
    QList<int> selectedCalendarIds() const { return _selectedCalendarIds; }
    QWidget* actionBar() const;
    NeumorphicButton* saveButton() const { return _saveButton; }
    NeumorphicButton* deleteButton() const { return _deleteButton; }
    QLabel* messageLabel() const { return _states.message; }
    QWidget* photoSection() const;
    QWidget* photoButtons() const;
    QWidget* changePhotoButton() const;
    QWidget* deletePhotoButton() const;

    // Opens a record's document sheet (the company's, an operator's, a vehicle's) in every editor; tests put their
    // own in its place, none restores the sheets. The id is the record's.
    using DocumentsOpener = std::function<void(AppContext& context, QWidget* parent, int recordId,
                                               const Company& company, const Employee& user)>;
    static void setDocumentsOpener(DocumentsOpener opener);

signals:
    // A new record stands although a later step of its save failed (its calendars, say): the editor now edits it.
    void recordStored(int id);

protected:
    // Where the record's picture lives in the image store ("employees/" and the id).
    struct PictureRef {
        QString folder;
        int id = 0;
        std::optional<QString> extension;
        std::optional<QDateTime> changeDate;
    };
    // What a finished write tells. A save that stopped after its new record stood names that record: the editor
    // stays, as the stored record's editor, and its list shows it.
    struct Saved {
        QString notice;
        QColor color;
        std::optional<int> stoodId = std::nullopt;
    };
    // The words of a deletion; a deletion that pauses leaves its notice a moment on screen before the editor goes.
    struct Deletion {
        QString offlineRefusal;
        QString title;
        QString message;
        QString doneText;
        bool pauses = true;
    };
    // How a date field takes its date: from the picker only, or typed as well (checked at save).
    enum class DateEntry { Picked, Typed };

    RecordEditor(AppContext& context, Employee user, QWidget* parent = nullptr);

    const Employee& user() const { return _user; }
    bool isAdmin() const { return _user.isAdmin == true; }

    // --- building: call setUpForm() first and finishForm() last ---
    // The states stand on host; from wideWidth of the host's own on, the columns stand side by side. Tight leaves no
    // spacing around the action bar.
    void setUpForm(QWidget* host, int wideWidth, bool tight);
    // The next of the two columns (margins of 16); its layout.
    QVBoxLayout* addColumn();
    QWidget* textField(const QString& label, IconData icon, bool required, Qt::InputMethodHints hints, bool readOnly);
    // The postal address's five fields (AddressLabels), in order.
    void addAddressFields(QVBoxLayout* column, bool readOnly);
    // A switch only an administrator turns.
    QWidget* switchField(const QString& label, bool initial);
    QWidget* dateField(const QString& label, DateEntry entry, bool editable);
    // The picture section (see RecordPictureSection::Options).
    RecordPictureSection* addPictureSection(const RecordPictureSection::Options& options);
    RecordPictureSection* pictureSection() const { return _pictureSection; }
    // The calendars field; only an active one opens the picker.
    QWidget* calendarPicker(bool active);
    // The action bar with its buttons at the right; the loader, the delete button (with a glyph) and "Salva".
    QBoxLayout* addActionBar();
    void addActionButtons(std::optional<IconData> deleteGlyph);
    // "Elimina" before "Salva", added once a new record is stored.
    void addDeleteButton(IconData glyph);
    void finishForm();

    // --- state ---
    // The loader while the read runs, then the form, or the read's failure in its place.
    QCoro::Task<> loadWith(QCoro::Task<> read);
    void setSaving(bool saving, bool tell = true);
    // The states and the action bar's buttons; then the editor's own part.
    void showStates(bool missing, const QString& missingText);
    void setDate(const QString& label, const std::optional<QDateTime>& date);
    void loadButtonColors();
    std::optional<QColor> confirmColor() const { return _confirmColor; }
    std::optional<QColor> deleteColor() const { return _deleteColor; }
    std::optional<QColor> editColor() const { return _editColor; }

    // The record's document sheet by showSheet, or the opener set in its place.
    void openDocuments(int recordId, const Company& company, const std::function<void()>& showSheet);

    // The info tiles' values, in order.
    static void showInfo(const QList<QLabel*>& values, const QStringList& texts);
    // The info tiles of an operator or a vehicle: its id, its company, when it was made and last changed.
    template <class Record>
    static void showStamps(const QList<QLabel*>& values, const Record& record, const std::optional<Company>& company) {
        showInfo(values,
                 {QString::number(record.id), RegisterRules::companyCaption(record.companyId, company),
                  RegisterRules::formatStamp(record.creationDate), RegisterRules::formatStamp(record.changeDate)});
    }
    // Where a record's picture lives: the folder and the record's id, extension and change date; none without one.
    template <class Record>
    static std::optional<PictureRef> pictureOf(const QString& folder, const std::optional<Record>& record) {
        if (!record)
            return std::nullopt;
        return PictureRef{folder, record->id, record->imageExtension, record->changeDate};
    }

    // The notice of a writer's result whose new record stands although a later step failed, naming that record;
    // none for any other result. savedText says what stands ("Veicolo salvato").
    template <class Record>
    static std::optional<Saved> stoodAfterCreate(const RecordChangeResult<Record>& result, const QString& savedText) {
        if (result.succeeded() || !result.record || !result.done.contains(RecordChange::Write::create))
            return std::nullopt;
        return Saved{RegisterRules::standingText(savedText, result.failedStep, UserErrorText::of(result.failure)),
                     Notices::orange(), result.record->id};
    }

    // --- reads and writes of the picture ---
    // The calendars of the company, then the stored record by readRecord(); a new record starts on the default
    // calendar.
    QCoro::Task<> readWithCalendars(int companyId, bool stored);
    virtual QCoro::Task<> readRecord() = 0;
    // A record and its company, read together; a failure of either is thrown once both reads ended.
    template <class Repository, class Record>
    QCoro::Task<std::pair<Record, Company>> readWithCompany(QCoro::Task<Record> (Repository::*get)(int), int id,
                                                            int companyId) {
        auto recordRead = settle(context().call<Repository>(get, id));
        auto companyRead = settle(context().call<CompanyRepository>(&CompanyRepository::getCompanyById, companyId));
        Settled<Record> record = co_await recordRead;
        Settled<Company> company = co_await companyRead;
        rethrowFirst({record.failure, company.failure});
        const std::pair<Record, Company> both{std::move(*record.value), std::move(*company.value)};
        co_return both;
    }

    // The record's soft deletion through its family's writer (EmployeeWriter, VehicleWriter).
    template <class Writer, class Record> QCoro::Task<> softDeleteThrough(Record record) {
        auto repos = context().repositories();
        Writer writer(repos.api(), repos.database());
        auto removing = writer.softDelete(record);
        const typename Writer::Result result = co_await removing;
        result.throwIfFailed();
    }
    // The record's picture changed to the prepared file, or deleted without one, through its family's writer under
    // the change's keys; the record with its new extension.
    template <class Writer, class Record>
    QCoro::Task<Record> changePictureThrough(Record record, std::optional<QString> path, CreateKeys keys) {
        auto repos = context().repositories();
        Writer writer(repos.api(), repos.database(), std::move(keys));
        auto writing = writer.changePicture(record, path);
        const typename Writer::Result result = co_await writing;
        result.throwIfFailed();
        const Record changed = *result.record;
        co_return changed;
    }

    // --- calendars ---
    QCoro::Task<> readCalendars(int companyId);
    // A new record: the default calendar, known.
    void startWithDefaultCalendar();
    // The calendars of a record as read: a record read from the cache, or whose links could not be read, comes
    // without them, and then only its main calendar is shown and nothing is sent.
    void takeCalendars(const std::optional<QList<int>>& calendarIds, const std::optional<int>& calendarId);
    // The main calendar (the default first where chosen) and the links to send, none while they are not known.
    std::pair<int, std::optional<QList<int>>> calendarLinks();

    // --- frames ---
    // Refused offline, then the form's checks, then write() in the saving state; its failure is told, else its
    // notice, then saved().
    void save();
    // Refused offline or by mayDelete(), then the code question, then removeRecord() in the saving state; its
    // failure is told, else the done text, then deleted().
    void deleteAfterQuestion();

    virtual void refreshView() = 0;
    virtual std::optional<PictureRef> pictureRef() const = 0;
    // Changes the stored picture to the prepared file, or deletes it without one, and takes the record's new state;
    // the upload goes out under the keys of the change (the user's action and its retries).
    virtual QCoro::Task<> writePicture(std::optional<QString> path, CreateKeys keys);
    virtual bool validateForm();
    // Writes the record; none when a rule refused the save (and told so).
    virtual QCoro::Task<std::optional<Saved>> write();
    virtual void saved() {}
    virtual Deletion deletion() const { return {}; }
    // Tells why the record may not be deleted now, if so.
    virtual bool mayDelete() { return true; }
    virtual QCoro::Task<> removeRecord();
    virtual void deleted() {}
    // The saving state changed (told by saves and pictures).
    virtual void savingChanged(bool /*saving*/) {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class RecordPictureSection;

    void _relayout();
    NeumorphicButton* _makeDeleteButton(IconData glyph);
    QCoro::Task<> _saveFrame();
    QCoro::Task<> _deleteFrame();
    QCoro::Task<> _selectDate(QString label, DateEntry entry);
    QCoro::Task<> _pickCalendars();

    Employee _user;
    bool _isLoading = true;
    bool _isSaving = false;
    std::optional<QString> _errorMessage;
    std::optional<QDateTime> _imageTimestamp;
    std::optional<QColor> _confirmColor, _deleteColor, _editColor;

    QList<QPair<QString, NeumorphicInputField*>> _fields;
    QList<QPair<QString, AppNeumorphicSwitch*>> _switches;
    QList<QPair<QString, std::optional<QDateTime>>> _dates;
    RecordPictureSection* _pictureSection = nullptr;
    NeumorphicInputField* _calendarField = nullptr;
    QList<Calendar> _calendars;
    QList<int> _selectedCalendarIds;
    bool _calendarIdsKnown = false;

    QWidget* _host = nullptr;
    int _wideWidth = 0;
    bool _tight = false;
    bool _wide = false;
    StateStack _states;
    QWidget* _column1 = nullptr;
    QWidget* _column2 = nullptr;
    NeumorphicContainer* _actionBar = nullptr;
    QBoxLayout* _actionButtons = nullptr;
    QWidget* _actionLoader = nullptr;
    NeumorphicButton* _saveButton = nullptr;
    NeumorphicButton* _deleteButton = nullptr;
};
