#include "presentation/pages/documents/documents_bottom_sheet.h"

#include "core/api/app_exception.h"
#include "core/services/google_drive_service.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/documents/document_file_dialogs.h"
#include "presentation/pages/documents/document_sheet_rules.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kDragToClose = 80;

// The sheet's own surface: the base colour with the top corners rounded.
class SheetSurface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const double radius = 30;
        QPainterPath path;
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + radius);
        path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(r.right() - radius, r.top());
        path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
        path.lineTo(r.right(), r.bottom() + 1);
        path.closeSubpath();
        painter.fillPath(path, NeumorphicConstants::getBaseColor());
    }
};

class GrabBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor grey(Qt::gray);
        grey.setAlphaF(0.3);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

QString failureText(const std::exception_ptr& failure) {
    return AppException::describe(failure);
}

// Writes the bytes whole, replacing a file of that name; false on any failure.
bool writeWhole(const QString& path, const QByteArray& content, QString* error = nullptr) {
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

DocumentsBottomSheet::DocumentsBottomSheet(AppContext& context, const DocumentKind& kind, int ownerId, Company company,
                                           Employee user, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _context(&context), _kind(&kind), _ownerId(ownerId), _company(std::move(company)),
      _user(std::move(user)) {
    _build();
    initState();
}

DocumentsBottomSheet::~DocumentsBottomSheet() = default;

QCoro::Task<> DocumentsBottomSheet::open(AppContext& context, QWidget* parent, const DocumentKind& kind, int ownerId,
                                         Company company, Employee user) {
    QWidget* owner = parent ? parent->window() : nullptr;
    auto* sheet = new DocumentsBottomSheet(context, kind, ownerId, std::move(company), std::move(user), owner);
    auto shown = sheet->showAsync();
    co_await shown;
}

void DocumentsBottomSheet::initState() {
    auto config = GoogleDriveService::Config::from(_context->installation());
    AppContext* context = _context;
    _driveService = std::make_shared<GoogleDriveService>(
        config, [context](const QUrl& url) { return context->urlOpener().open(url); });
    const QString token = _company.googleDriveToken.value_or(QString());
    if (!token.isEmpty())
        _driveService->refreshToken = token;
    _run(_loadDocuments());
}

void DocumentsBottomSheet::_build() {
    // The panel of the dialog base becomes the sheet: full width, at the bottom, painted by the surface.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->setContentsMargins(0, 0, 0, 0);
        delete outer->takeAt(outer->count() - 1);
        outer->setAlignment(panel(), Qt::Alignment());
    }
    panel()->setMinimumWidth(0);
    panel()->setMaximumWidth(QWIDGETSIZE_MAX);
    panel()->setPadding(0);
    panel()->setShadowRoom(0);
    panel()->setColor(PaletteColor::Custom, QColor(Qt::transparent));

    _surface = new SheetSurface(panel());
    _surface->installEventFilter(this);
    panelLayout()->addWidget(_surface);
    auto* column = new QVBoxLayout(_surface);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);

    _grabBar = new GrabBar(_surface);
    _grabBar->setFixedSize(40, 4);
    _grabBar->installEventFilter(this);
    column->addWidget(_grabBar, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* header = new QWidget(_surface);
    header->installEventFilter(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(0);
    row->addSpacing(56);
    row->addStretch(1);
    _title = new QLabel(_kind->title, header);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    QPalette titlePalette = _title->palette();
    titlePalette.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    _title->setPalette(titlePalette);
    row->addWidget(_title);
    if (_isAdmin()) {
        row->addStretch(1);
        _upload = new QToolButton(header);
        _upload->setAutoRaise(true);
        _upload->setIcon(MaterialIcons::icon(DocumentIcons::add_circle_outline, QColor(0x21, 0x96, 0xF3), 32));
        _upload->setIconSize(QSize(32, 32));
        _upload->setToolTip(QStringLiteral("Carica Documento"));
        _upload->setCursor(Qt::PointingHandCursor);
        connect(_upload, &QToolButton::clicked, this, [this] { _run(_uploadDocument()); });
        row->addWidget(_upload);
    } else if (!_kind->readerTitleAtRight) {
        row->addStretch(1);
        row->addSpacing(56 - 12);
    }
    column->addWidget(header);

    _body = new QStackedWidget(_surface);
    auto* busyPage = new QWidget;
    auto* busyLayout = new QVBoxLayout(busyPage);
    _busyRing = new NeumorphicCircularLoader(40, busyPage);
    busyLayout->addWidget(_busyRing, 0, Qt::AlignCenter);
    _body->addWidget(busyPage);

    _empty = new QLabel(QStringLiteral("Nessun documento trovato"));
    _empty->setAlignment(Qt::AlignCenter);
    QColor faint = NeumorphicConstants::getTextColor();
    faint.setAlphaF(0.6);
    QPalette emptyPalette = _empty->palette();
    emptyPalette.setColor(QPalette::WindowText, faint);
    _empty->setPalette(emptyPalette);
    _body->addWidget(_empty);

    auto* listHost = new QWidget;
    listHost->setAutoFillBackground(false);
    _listLayout = new QVBoxLayout(listHost);
    _listLayout->setContentsMargins(16, 4, 16, 16);
    // The cards' shadow room adds to the gap between them.
    _listLayout->setSpacing(2);
    _listLayout->addStretch(1);
    _scroll = new QScrollArea;
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidget(listHost);
    _scroll->viewport()->setAutoFillBackground(false);
    _body->addWidget(_scroll);
    column->addWidget(_body, 1);

    // Notices of the window would stand under the sheet: the sheet shows them too.
    _notice = new QLabel(_surface);
    _notice->setWordWrap(true);
    _notice->setMargin(14);
    _notice->hide();
    _noticeTimer = new QTimer(this);
    _noticeTimer->setSingleShot(true);
    connect(_noticeTimer, &QTimer::timeout, _notice, &QWidget::hide);
    if (_context->hasWindow())
        connect(&_context->notices(), &Notices::shown, this, &DocumentsBottomSheet::_mirrorNotice);

    _setBusy(true);
}

void DocumentsBottomSheet::resizeEvent(QResizeEvent* event) {
    NeumorphicDialog<bool>::resizeEvent(event);
    panel()->setFixedHeight(qMax(120, int(height() * 0.8)));
}

bool DocumentsBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // A drag that starts on the surface (not on a control) and goes down closes the sheet.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            _dragStartY = int(mouse->globalPosition().y());
            _dragOffset = 0;
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!_dragStartY)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        _dragOffset = qMax(0, int(mouse->globalPosition().y()) - *_dragStartY);
        if (layout()) {
            layout()->activate();
            panel()->move(panel()->x(), panel()->y() + _dragOffset);
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!_dragStartY)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const int offset = qMax(0, int(mouse->globalPosition().y()) - *_dragStartY);
        _dragStartY.reset();
        _dragOffset = 0;
        if (offset >= kDragToClose) {
            dismiss();
            return true;
        }
        if (layout()) {
            layout()->invalidate();
            layout()->activate();
        }
        break;
    }
    default:
        break;
    }
    return NeumorphicDialog<bool>::eventFilter(watched, event);
}

void DocumentsBottomSheet::_mirrorNotice(const QString& text) {
    const QColor background =
        _context->notices().current() ? _context->notices().current()->background : Notices::defaultColor();
    _notice->setText(text);
    _notice->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 4px; }").arg(background.name()));
    const int width = qMax(100, _surface->width() - 32);
    _notice->setFixedWidth(width);
    _notice->adjustSize();
    _notice->move(16, _surface->height() - _notice->height() - 16);
    _notice->raise();
    _notice->show();
    _noticeTimer->start(int(Notices::defaultDuration.count()));
}

void DocumentsBottomSheet::_setBusy(bool busy) {
    _isBusy = busy;
    if (busy)
        _body->setCurrentIndex(0);
    else
        _body->setCurrentIndex(_documents.isEmpty() ? 1 : 2);
}

void DocumentsBottomSheet::_showList() {
    for (DocumentCard* card : _cards)
        delete card;
    _cards.clear();
    for (const DocumentEntry& document : _documents) {
        auto* card = new DocumentCard(document, _isAdmin());
        connect(card, &DocumentCard::tapped, this, [this, document] { _run(_editDocument(document)); });
        connect(card, &DocumentCard::openRequested, this, [this, document] { _run(_openDocument(document)); });
        connect(card, &DocumentCard::deleteRequested, this, [this, document] { _run(_deleteDocument(document)); });
        _listLayout->insertWidget(_listLayout->count() - 1, card);
        _cards << card;
    }
}

void DocumentsBottomSheet::_run(QCoro::Task<> task) {
    ++_running;
    // Dropping the task is fine: it finishes and frees itself.
    auto started = _guarded(QPointer<DocumentsBottomSheet>(this), std::move(task));
}

QCoro::Task<> DocumentsBottomSheet::_guarded(QPointer<DocumentsBottomSheet> sheet, QCoro::Task<> work) {
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qInfo().noquote() << QStringLiteral("DocumentsBottomSheet: ") + failureText(failure);
    if (!sheet)
        co_return;
    --sheet->_running;
    emit sheet->taskFinished();
}

// --- reading ---

QCoro::Task<> DocumentsBottomSheet::_loadDocuments() {
    QPointer<DocumentsBottomSheet> alive(this);
    const int generation = ++_loadGeneration;
    _setBusy(true);
    const DocumentKind* kind = _kind;
    const int owner = kind->hasParent ? _ownerId : _company.id;
    auto repos = _context->repositories();
    std::exception_ptr failure;
    QList<DocumentEntry> list;
    try {
        auto read = kind->list(repos, owner);
        list = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    // A read started later decides the list.
    if (!alive || generation != _loadGeneration)
        co_return;
    if (failure) {
        if (kind->hasParent)
            qInfo().noquote() << QStringLiteral("Errore caricamento documenti: ") + failureText(failure);
        _setBusy(false);
        co_return;
    }
    _documents = list;
    _showList();
    _setBusy(false);
}

// --- the details dialog ---

QCoro::Task<std::optional<DocumentMetadata>>
DocumentsBottomSheet::_showDocumentMetadataDialog(std::optional<QString> defaultName,
                                                  std::optional<DocumentEntry> existingDoc) {
    auto* dialog = new DocumentMetadataDialog(_isAdmin(), defaultName, existingDoc, _context->clock(), this);
    auto shown = dialog->showAsync();
    std::optional<DocumentMetadata> answer = co_await shown;
    co_return answer;
}

// --- uploading ---

QCoro::Task<> DocumentsBottomSheet::_uploadDocument() {
    QPointer<DocumentsBottomSheet> alive(this);
    QWidget* parent = this;
    auto pick = DocumentFileDialogs::pickFile(parent);
    const std::optional<QString> path = co_await pick;
    if (!alive || !path)
        co_return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString message = QStringLiteral("Impossibile leggere il file: ") + file.errorString();
        auto inform =
            NeumorphicConfirmAlert::inform(parent, QStringLiteral("Errore Upload"), message, QStringLiteral("Ok"));
        co_await inform;
        co_return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const QString fileName = QFileInfo(*path).fileName();

    const std::optional<QString> defaultName = fileName;
    const std::optional<DocumentEntry> noDocument;
    auto ask = _showDocumentMetadataDialog(defaultName, noDocument);
    const std::optional<DocumentMetadata> answer = co_await ask;
    if (!alive || !answer)
        co_return;
    _setBusy(true);

    // What the rest needs, for it goes on when the sheet closes.
    const DocumentKind* kind = _kind;
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    const int ownerId = _ownerId;
    const QString rootFolderId = _company.googleDriveId.value_or(QString());
    auto repos = _context->repositories();

    DocumentEntry entry;
    entry.companyId = _company.id;
    entry.parentId = kind->hasParent ? ownerId : 0;
    entry.name = answer->name;
    entry.description = answer->description;
    entry.releaseDate = answer->releaseDate;
    entry.expirationDate = answer->expirationDate;
    const QString extension = DocumentSheetRules::extensionOf(fileName);
    entry.fileExtension = extension;

    std::exception_ptr failure;
    std::optional<DocumentEntry> stored;
    QString driveFileId;
    try {
        // Nothing is written unless the file can go to the drive.
        if (rootFolderId.isEmpty())
            throw GoogleDriveException(QStringLiteral("Cartella Google Drive dell'azienda non configurata."));
        if (!drive->refreshToken || drive->refreshToken->isEmpty())
            throw GoogleDriveException(GoogleDriveService::noRefreshTokenMessage());
        auto created = kind->create(repos, entry);
        stored = co_await created;
        const QString driveName = QString::number(stored->id) + u'.' + extension;
        const std::optional<QString> type = DocumentSheetRules::mimeType(extension);
        auto uploaded = kind->upload(*drive, ownerId, bytes, driveName, type, rootFolderId);
        driveFileId = co_await uploaded;
        DocumentEntry linked = *stored;
        linked.gDriveFileId = driveFileId;
        auto updated = kind->update(repos, linked);
        co_await updated;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // Leave neither a record naming no file nor a file no record names.
        if (!driveFileId.isEmpty()) {
            std::exception_ptr undo;
            try {
                auto removed = drive->deleteFile(driveFileId);
                co_await removed;
            } catch (...) {
                undo = std::current_exception();
            }
            if (undo)
                qInfo().noquote() << QStringLiteral("Errore annullamento upload (file): ") + failureText(undo);
        }
        if (stored) {
            std::exception_ptr undo;
            try {
                auto removed = kind->remove(repos, stored->id);
                co_await removed;
            } catch (...) {
                undo = std::current_exception();
            }
            if (undo)
                qInfo().noquote() << QStringLiteral("Errore annullamento upload (record): ") + failureText(undo);
        }
        if (!alive)
            co_return;
        _setBusy(false);
        const QString message = failureText(failure);
        auto inform =
            NeumorphicConfirmAlert::inform(parent, QStringLiteral("Errore Upload"), message, QStringLiteral("Ok"));
        co_await inform;
        co_return;
    }
    if (!alive)
        co_return;
    _run(_loadDocuments());
}

// --- editing ---

QCoro::Task<> DocumentsBottomSheet::_editDocument(DocumentEntry document) {
    QPointer<DocumentsBottomSheet> alive(this);
    const std::optional<QString> noName;
    const std::optional<DocumentEntry> existing = document;
    auto ask = _showDocumentMetadataDialog(noName, existing);
    const std::optional<DocumentMetadata> answer = co_await ask;
    if (!alive || !answer)
        co_return;
    _setBusy(true);
    const DocumentKind* kind = _kind;
    auto repos = _context->repositories();
    DocumentEntry changed = document;
    changed.name = answer->name;
    changed.description = answer->description;
    if (answer->releaseDate)
        changed.releaseDate = answer->releaseDate;
    if (answer->expirationDate)
        changed.expirationDate = answer->expirationDate;
    std::exception_ptr failure;
    try {
        auto updated = kind->update(repos, changed);
        co_await updated;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _setBusy(false);
        _context->notices().show(QStringLiteral("Errore aggiornamento: ") + failureText(failure));
        co_return;
    }
    _run(_loadDocuments());
}

// --- opening ---

QCoro::Task<> DocumentsBottomSheet::_openDocument(DocumentEntry document) {
    QPointer<DocumentsBottomSheet> alive(this);
    _setBusy(true);
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    AppContext* context = _context;
    QWidget* parent = this;
    std::exception_ptr failure;
    QByteArray content;
    bool saveInstead = false;
    try {
        auto download = drive->downloadFile(document.gDriveFileId);
        content = co_await download;
        // Our own folder, readable by us only; the file is never made executable.
        const QString folder = PrivateTempFolder::path();
        if (folder.isEmpty())
            throw GeneralException(QStringLiteral("Cartella temporanea non disponibile."));
        const QString localName = DocumentSheetRules::localFileName(document.name, document.fileExtension);
        const QString path = QDir(folder).filePath(localName);
        QString error;
        if (!writeWhole(path, content, &error))
            throw GeneralException(QStringLiteral("Impossibile scrivere ") + path + QStringLiteral(": ") + error);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        bool open = true;
        // Asked by the name written, not the record's extension: that is what the desktop opens it by.
        if (DocumentSheetRules::mayRunPrograms(localName)) {
            NeumorphicConfirmAlert::Options options;
            options.title = QStringLiteral("Apri file");
            options.message = QStringLiteral("Il file \"") + localName +
                              QStringLiteral("\" può avviare programmi. Aprirlo comunque?");
            options.confirmText = QStringLiteral("Apri");
            options.cancelText = QStringLiteral("Annulla");
            options.confirmIcon = DocumentIcons::warning;
            options.confirmTextColor = QColor(0xFF, 0x98, 0x00);
            auto ask = NeumorphicConfirmAlert::ask(parent, options);
            const std::optional<bool> yes = co_await ask;
            open = alive && yes.value_or(false);
        }
        if (open && !context->urlOpener().openFile(path))
            saveInstead = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (saveInstead && alive) {
        auto save = _handleOpenFailure(document.name, document.fileExtension, content);
        co_await save;
    }
    if (!alive)
        co_return;
    if (failure)
        context->notices().show(QStringLiteral("Errore apertura file: ") + failureText(failure));
    _setBusy(false);
}

QCoro::Task<> DocumentsBottomSheet::_handleOpenFailure(QString name, std::optional<QString> extension,
                                                       QByteArray content) {
    QPointer<DocumentsBottomSheet> alive(this);
    AppContext* context = _context;
    QWidget* parent = this;
    const QString title = QStringLiteral("Salva file come...");
    const QString proposed = DocumentSheetRules::saveAsName(name, extension);
    auto choose = DocumentFileDialogs::saveAs(parent, title, proposed);
    const std::optional<QString> path = co_await choose;
    if (!path)
        co_return;
    const bool written = writeWhole(*path, content);
    if (!alive)
        co_return;
    if (written)
        context->notices().show(QStringLiteral("File salvato in: ") + *path);
    else
        context->notices().show(QStringLiteral("Impossibile salvare il file."));
}

// --- deleting ---

QCoro::Task<> DocumentsBottomSheet::_deleteDocument(DocumentEntry document) {
    QPointer<DocumentsBottomSheet> alive(this);
    NeumorphicConfirmAlert::Options options;
    options.title = QStringLiteral("Elimina Documento");
    options.message =
        QStringLiteral("Eliminare \"") + document.name + QStringLiteral("\" permanentemente da Google Drive?");
    options.confirmText = QStringLiteral("Elimina");
    options.cancelText = QStringLiteral("Annulla");
    options.confirmIcon = DocumentIcons::delete_outline;
    options.confirmTextColor = QColor(0xFF, 0x52, 0x52);
    QWidget* parent = this;
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> yes = co_await ask;
    if (!alive || !yes.value_or(false))
        co_return;
    _setBusy(true);
    const DocumentKind* kind = _kind;
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    AppContext* context = _context;
    auto repos = context->repositories();
    std::exception_ptr failure;
    try {
        // The drive's answer is awaited: a file it still has keeps its record.
        auto removedFile = drive->deleteFile(document.gDriveFileId);
        co_await removedFile;
        auto removedRecord = kind->remove(repos, document.id);
        co_await removedRecord;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _setBusy(false);
        const QString text = QStringLiteral("Errore cancellazione: ") + failureText(failure);
        qInfo().noquote() << text;
        context->notices().show(text);
        co_return;
    }
    _run(_loadDocuments());
}
