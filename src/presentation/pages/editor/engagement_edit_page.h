#pragma once

#include "core/api/create_keys.h"
#include "data/models/conflict_check_result.h"
#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/editor/engagement_form_model.h"

#include <QColor>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

class EngagementFormView;
class MainScaffold;
class NeumorphicButton;

// The engagement editor: creates, shows, changes, duplicates and deletes one engagement with its operators and
// vehicles. No id opens a new engagement. It closes with true after a save, a deletion or a duplication that made
// copies, and with nothing for a plain back. An operator who is not an administrator gets it read-only.
class EngagementEditPage : public Page {
    Q_OBJECT
public:
    EngagementEditPage(AppContext& context, Employee employee, std::optional<int> engagementId,
                       QWidget* parent = nullptr);
    ~EngagementEditPage() override;

    const Employee& employee() const { return _model.user(); }
    // Set once a save created the engagement, even one whose links then failed.
    std::optional<int> engagementId() const { return _model.engagementId(); }
    MainScaffold* scaffold() const { return _scaffold; }
    // While a save runs the back action is a busy ring; a key or the mouse cannot leave either.
    bool acceptsBack() const override { return !_model.isSaving(); }

    // Seams for what the editor opens over itself; tests replace them.
    std::function<void(int key, const Company& company, const Employee& user)> openDocuments;
    std::function<QCoro::Task<std::optional<QMap<QString, QString>>>()> connectDriveLogin;
    // Tells the user which resources a save would double-book; completes when the dialog closes.
    std::function<QCoro::Task<>(QWidget* host, ConflictCheckResult result, QColor confirmColor)> showConflictDialog;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct EngagementEditPageTestAccess;

    void _connectView();
    void _refresh();
    void _refreshActionBar();
    void _setLoading(bool loading);
    void _setSaving(bool saving);
    // The change stood: the editor goes with true, also when a page was pushed over it while the change ran, and
    // takes no click meanwhile.
    void _closeDone();
    void _setInitialTimesForNewEngagement();
    void _loadSettings();
    void _initializeDefaultColor();
    void _loadAvailableResources();

    QCoro::Task<> _loadCompany();
    QCoro::Task<> _loadEngagementTypes();
    QCoro::Task<> _loadEngagementData();

    QCoro::Task<> _pickDate();
    QCoro::Task<> _pickTime(bool start);
    QCoro::Task<> _pickEmployees();
    QCoro::Task<> _pickVehicles();
    // Waits for a selection dialog; the set it answers with becomes the operators' or the vehicles' selection.
    QCoro::Task<> _takeSelection(QCoro::Task<std::optional<QList<int>>> pick, bool employees);
    QCoro::Task<> _pickColor();
    void _openMapLink(const QString& link);
    void _callPhone(const QString& number);
    void _openVehicle(int vehicleId);
    void _openDocuments();
    void _connectDrive();
    QCoro::Task<> _runConnectDrive();

    // The writes: save, duplication into a series and deletion, all through EngagementChanger.
    void _saveEngagement();
    void _duplicateEngagement();
    void _deleteEngagement();
    QCoro::Task<> _runSave();
    // Asks whether a saved member of a series carries its change to the others, and carries it when told.
    // Whether it told the save's outcome itself: a carry-over stopped by a failure says in one notice that the
    // engagement was saved and how far the series was brought along.
    QCoro::Task<bool> _offerCarryOver(EngagementDraft draft, Engagement saved);
    QCoro::Task<> _runDuplicate();
    QCoro::Task<> _runDelete();

    EngagementFormModel _model;
    // The keys of the save under way and of its retries, until one succeeds; the same for a duplication.
    CreateKeys _saveKeys;
    CreateKeys _duplicateKeys;
    EngagementFormView* _view = nullptr;
    MainScaffold* _scaffold = nullptr;
    NeumorphicButton* _appBarBack = nullptr;
    QWidget* _appBarLoader = nullptr;
};
