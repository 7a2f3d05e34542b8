#pragma once

#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/pages/documents/document_kind.h"
#include "presentation/pages/documents/document_metadata_dialog.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <exception>
#include <memory>
#include <optional>

class AppContext;
class DocumentCard;
class GoogleDriveService;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

// The documents of the company, an operator, a vehicle or an engagement, as a sheet rising from the bottom of the
// window (80 % of its height); a click on the dimmed page above it or a downward drag closes it. An administrator
// uploads, changes and deletes documents; anyone opens them and reads their details. Each document is a record
// of the kind's table and one file in the company's drive, which the sheet reaches with a drive service of its own.
//
// The actions run on their own and may interleave; they share one busy flag. A sheet closed while an action runs
// lets it finish its writes (and the undoing of a failed upload) but shows nothing more.
class DocumentsBottomSheet : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    // ownerId: the operator, vehicle or engagement whose documents are shown; unused for the company's.
    DocumentsBottomSheet(AppContext& context, const DocumentKind& kind, int ownerId, Company company, Employee user,
                         QWidget* parent = nullptr);
    ~DocumentsBottomSheet() override;

    // Opens a sheet over the parent's window; ends when the sheet is closed.
    static QCoro::Task<> open(AppContext& context, QWidget* parent, const DocumentKind& kind, int ownerId,
                              Company company, Employee user);

    // What tests read and press.
    bool isBusy() const { return _isBusy; }
    const QList<DocumentEntry>& documents() const { return _documents; }
    QList<DocumentCard*> cards() const { return _cards; }
    QLabel* titleLabel() const { return _title; }
    QToolButton* uploadButton() const { return _upload; }
    QWidget* grabBar() const { return _grabBar; }
    QLabel* emptyLabel() const { return _empty; }
    QWidget* busyRing() const { return _busyRing; }
    QWidget* surface() const { return _surface; }
    QLabel* noticeLabel() const { return _notice; }
    GoogleDriveService& driveService() const { return *_driveService; }
    // Actions started and not ended yet.
    int runningTasks() const { return _running; }

signals:
    // An action ended (also by failure).
    void taskFinished();

protected:
    // The window a sheet opened from `parent` stands over.
    static QWidget* windowOf(QWidget* parent) { return parent ? parent->window() : nullptr; }
    // Shows the sheet; ends when it is closed.
    static QCoro::Task<> showSheet(DocumentsBottomSheet* sheet);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool _isAdmin() const { return _user.isAdmin == true; }
    void initState();
    void _build();
    void _setBusy(bool busy);
    void _showList();
    void _run(QCoro::Task<> task);
    static QCoro::Task<> _guarded(QPointer<DocumentsBottomSheet> sheet, QCoro::Task<> work);
    // After a change or a deletion: the list read again, or the failure shown (and printed when asked).
    void _writeEnded(const std::exception_ptr& failure, const QString& errorPrefix, bool printFailure);
    void _mirrorNotice(const QString& text);

    QCoro::Task<> _loadDocuments();
    QCoro::Task<> _uploadDocument();
    QCoro::Task<> _editDocument(DocumentEntry document);
    QCoro::Task<> _openDocument(DocumentEntry document);
    // Fetches the file into our own temporary folder and has the desktop open it; gives the content when the
    // desktop could not, so that it can be saved elsewhere.
    QCoro::Task<std::optional<QByteArray>> _fetchAndOpen(DocumentEntry document);
    QCoro::Task<> _handleOpenFailure(QString name, std::optional<QString> extension, QByteArray content);
    QCoro::Task<> _deleteDocument(DocumentEntry document);
    QCoro::Task<std::optional<DocumentMetadata>> _showDocumentMetadataDialog(std::optional<QString> defaultName,
                                                                             std::optional<DocumentEntry> existingDoc);

    AppContext* _context;
    const DocumentKind* _kind;
    int _ownerId;
    Company _company;
    Employee _user;
    // Shared with the actions, which may outlive the sheet.
    std::shared_ptr<GoogleDriveService> _driveService;
    QList<DocumentEntry> _documents;
    bool _isBusy = true;
    // Only the read started last may replace the list.
    int _loadGeneration = 0;
    // The record's create of an upload: one whose outcome stayed unknown goes out again under its key when the
    // same document is uploaded again (same file and details).
    CreateKeys _uploadKeys;
    int _running = 0;

    QWidget* _surface = nullptr;
    QWidget* _grabBar = nullptr;
    QLabel* _title = nullptr;
    QToolButton* _upload = nullptr;
    QStackedWidget* _body = nullptr;
    QWidget* _busyRing = nullptr;
    QLabel* _empty = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _listLayout = nullptr;
    QList<DocumentCard*> _cards;
    QLabel* _notice = nullptr;
    QTimer* _noticeTimer = nullptr;
    std::optional<int> _dragStartY;
    int _dragOffset = 0;
};
