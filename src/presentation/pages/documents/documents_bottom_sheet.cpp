/*
 * Shows the documents of one owner in a sheet at the bottom of the window and lets the user
 * upload, edit, open, save and delete them. Button clicks and card signals start coroutines
 * through _run, which hands them to the context's task group, so they can outlive the sheet. Such
 * a coroutine keeps what it needs in locals and tests its guard after a wait before touching the
 * sheet again. Writes go through a DocumentWriter and end in a fresh _loadDocuments, which refills
 * _documents, rebuilds the cards and leaves the busy page.
 */
#include "presentation/pages/documents/documents_bottom_sheet.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/services/google_drive_service.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/task_group.h"
#include "core/utils/visible_text.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/app/url_opener.h"
#include "presentation/app/user_error_text.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/documents/document_file_dialogs.h"
#include "presentation/pages/documents/document_sheet_rules.h"
#include "presentation/pages/page_labels.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/widgets/controls/circle_icon_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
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

#include <functional>

#include <unistd.h>

namespace {

// Distance in pixels, measured at release: a drag of 80 closes the sheet, one of 79 lets it spring
// back.
constexpr int kDragToClose = 80;

// A part of the sheet painted by a function of its rectangle, antialiased.
class PaintedPart : public QWidget {
public:
    // The function is kept for the widget's life and called again at each paint event, so whatever
    // it captures must live as long as the widget.
    PaintedPart(std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent), _paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        _paint(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> _paint;
};

// The sheet's own surface: the base colour with the top corners rounded.
void paintSurface(QPainter& painter, const QRectF& r) {
    const double radius = 30;
    QPainterPath path;
    // The outline starts one unit below the rectangle and runs clockwise, so the bottom edge stays
    // square and is covered to the last pixel row. The arcs sweep -90 degrees because Qt counts
    // angles counterclockwise: 180 to 90 for the left corner, 90 to 0 for the right.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, NeumorphicConstants::getBaseColor());
}

void paintGrabBar(QPainter& painter, const QRectF& r) {
    QColor grey(Qt::gray);
    grey.setAlphaF(0.3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey);
    // With the bar fixed at 40 by 4, a radius of 2 is half its height and gives fully round ends.
    painter.drawRoundedRect(r, 2, 2);
}

QString failureText(const std::exception_ptr& failure) {
    return AppException::describe(failure);
}

// Writes the bytes whole, replacing a file of that name; false on any failure.
// QSaveFile writes beside the file under its name and a suffix of its own when the file is there already.
constexpr int tempSuffixRoom = 16;

// Leaving without a successful commit discards the temporary data, so an existing file at the path
// keeps its old content. The error text is set only on failure and only when the caller passes a
// string for it.
bool writeWhole(const QString& path, const QByteArray& content, QString* error = nullptr) {
    QSaveFile out(path);
    // The order of the tests matters: a failed open or a short write skips commit, the one step
    // that puts the new bytes in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace

// The context and the kind are kept as pointers, not copies, so both must outlive the sheet;
// company and user are its own.
DocumentsBottomSheet::DocumentsBottomSheet(AppContext& context, const DocumentKind& kind, int ownerId, Company company,
                                           Employee user, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _context(&context), _kind(&kind), _ownerId(ownerId), _company(std::move(company)),
      _user(std::move(user)) {
    // The widgets must exist first: initState starts a load, and that load switches the pages of
    // _body through _setBusy.
    _build();
    initState();
}

DocumentsBottomSheet::~DocumentsBottomSheet() = default;

QCoro::Task<> DocumentsBottomSheet::open(AppContext& context, QWidget* parent, const DocumentKind& kind, int ownerId,
                                         Company company, Employee user) {
    return showSheet(
        new DocumentsBottomSheet(context, kind, ownerId, std::move(company), std::move(user), windowOf(parent)));
}

QCoro::Task<> DocumentsBottomSheet::showSheet(DocumentsBottomSheet* sheet) {
    // The task is held in a named local so that it lives in this coroutine's frame while the sheet
    // is shown; the dialog's own result is dropped.
    auto shown = sheet->showAsync();
    co_await shown;
}

void DocumentsBottomSheet::initState() {
    auto config = GoogleDriveService::Config::from(_context->installation());
    AppContext* context = _context;
    // The callback captures the context and not the sheet, because running uploads and downloads
    // hold a share of the service and may call it after the sheet is gone.
    _driveService = std::make_shared<GoogleDriveService>(
        config, [context](const QUrl& url) { return context->urlOpener().open(url); });
    // A missing token and an empty one are treated alike: the service's refreshToken is then left
    // untouched.
    const QString token = _company.googleDriveToken.value_or(QString());
    if (!token.isEmpty())
        _driveService->refreshToken = token;
    _run(_loadDocuments());
}

void DocumentsBottomSheet::_build() {
    // The panel of the dialog base becomes the sheet: full width, at the bottom, painted by the surface.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->setContentsMargins(0, 0, 0, 0);
        // takeAt only hands the last layout item over, so it has to be deleted here. Clearing the
        // panel's alignment afterwards lets it fill the width it is given.
        delete outer->takeAt(outer->count() - 1);
        outer->setAlignment(panel(), Qt::Alignment());
    }
    // Both width limits are lifted so that the panel can follow the window at any width.
    panel()->setMinimumWidth(0);
    panel()->setMaximumWidth(QWIDGETSIZE_MAX);
    panel()->setPadding(0);
    panel()->setShadowRoom(0);
    // The panel itself is transparent so that the rounded corners cut by paintSurface are not
    // filled in behind the surface.
    panel()->setColor(PaletteColor::Custom, QColor(Qt::transparent));

    _surface = new PaintedPart(&paintSurface, panel());
    // Surface, grab bar and header share this filter, which is how a drag starting on any of them
    // reaches eventFilter.
    _surface->installEventFilter(this);
    panelLayout()->addWidget(_surface);
    auto* column = new QVBoxLayout(_surface);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);

    _grabBar = new PaintedPart(&paintGrabBar, _surface);
    _grabBar->setFixedSize(40, 4);
    _grabBar->installEventFilter(this);
    column->addWidget(_grabBar, 0, Qt::AlignHCenter);
    column->addSpacing(12);

    auto* header = new QWidget(_surface);
    header->installEventFilter(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(0);
    // The 56 on the left balances the right side of the header, so the title between the two
    // stretches sits near the middle.
    row->addSpacing(56);
    row->addStretch(1);
    _title = PageLabels::textLabel(_kind->title, 18, true, header);
    row->addWidget(_title);
    // Only an admin gets the upload button; for other users _upload is not set here.
    if (_isAdmin()) {
        row->addStretch(1);
        _upload = new CircleIconButton(Icons::add_circle_outline, QColor(0x21, 0x96, 0xF3), 32, header);
        _upload->setToolTip(QStringLiteral("Carica Documento"));
        connect(_upload, &QToolButton::clicked, this, [this] { _run(_uploadDocument()); });
        row->addWidget(_upload);
    } else if (!_kind->readerTitleAtRight) {
        // The spacer of 44 and the row's right margin of 12 add up to the 56 on the left, which
        // centres the title exactly. Without this branch the single stretch before the title
        // pushes it to the right edge.
        row->addStretch(1);
        row->addSpacing(56 - 12);
    }
    column->addWidget(header);

    // The order in which pages are added is fixed by _setBusy: 0 is the loader, 1 the empty text,
    // 2 the list.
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
    // This stretch stays the last item: it keeps a short list at the top, and _showList inserts
    // the cards in front of it.
    _listLayout->addStretch(1);
    _scroll = new VerticalScrollArea;
    _scroll->setWidget(listHost);
    _scroll->viewport()->setAutoFillBackground(false);
    _body->addWidget(_scroll);
    column->addWidget(_body, 1);

    // Notices of the window would stand under the sheet: the sheet shows them too.
    _notice = new QLabel(_surface);
    _notice->setWordWrap(true);
    _notice->setMargin(14);
    _notice->hide();
    // One timer serves successive notices: starting it again for a new text restarts the full
    // duration, so an older notice cannot hide a newer one early.
    _noticeTimer = new QTimer(this);
    _noticeTimer->setSingleShot(true);
    connect(_noticeTimer, &QTimer::timeout, _notice, &QWidget::hide);
    if (_context->hasWindow())
        connect(&_context->notices(), &Notices::shown, this, &DocumentsBottomSheet::_mirrorNotice);

    // The loader is the first page seen, so the empty text does not flash before the first read
    // has ended.
    _setBusy(true);
}

void DocumentsBottomSheet::resizeEvent(QResizeEvent* event) {
    NeumorphicDialog<bool>::resizeEvent(event);
    // The sheet takes 80% of the dialog's height but at least 120: a height of 800 gives 640, a
    // height of 100 gives 120 and not 80.
    panel()->setFixedHeight(qMax(120, int(height() * 0.8)));
}

bool DocumentsBottomSheet::eventFilter(QObject* watched, QEvent* event) {
    // A drag that starts on the surface (not on a control) and goes down closes the sheet.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button sets _dragStartY; while it is unset, moves and releases are passed
        // on without any drag handling.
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
        // The distance is taken afresh from the release position, and an upward drag counts as 0.
        // Pressed at 300 and released at 380 gives 80 and closes; released at 250 gives 0.
        const int offset = qMax(0, int(mouse->globalPosition().y()) - *_dragStartY);
        _dragStartY.reset();
        _dragOffset = 0;
        if (offset >= kDragToClose) {
            dismiss();
            // The release is consumed here, so the watched widget does not handle it after the
            // sheet has been dismissed.
            return true;
        }
        if (layout()) {
            // The drag moved the panel behind the layout's back, and activate does nothing on a
            // layout that still counts as valid. Invalidating it first makes it put the panel back
            // in place.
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
    // The signal brings only the text, so the colour is read from the current notice, with the
    // default when there is none.
    const QColor background =
        _context->notices().current() ? _context->notices().current()->background : Notices::defaultColor();
    _notice->setText(text);
    _notice->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: white; border-radius: 4px; }").arg(background.name()));
    const int width = qMax(100, _surface->width() - 32);
    // The width is fixed before adjustSize because the height of wrapped text depends on it; the
    // position from the bottom edge then needs that height. A surface 400 wide gives a label of
    // 368 with 16 on either side.
    _notice->setFixedWidth(width);
    _notice->adjustSize();
    _notice->move(16, _surface->height() - _notice->height() - 16);
    _notice->raise();
    _notice->show();
    _noticeTimer->start(int(Notices::defaultDuration.count()));
}

// Leaving the busy state chooses between the empty text and the list by _documents, so a new list
// must be stored before this is called with false.
void DocumentsBottomSheet::_setBusy(bool busy) {
    _isBusy = busy;
    if (busy)
        _body->setCurrentIndex(0);
    else
        _body->setCurrentIndex(_documents.isEmpty() ? 1 : 2);
}

void DocumentsBottomSheet::_showList() {
    // The cards are rebuilt from nothing at each load; deleting a widget also takes it out of its
    // layout, so only the stretch remains.
    for (DocumentCard* card : _cards)
        delete card;
    _cards.clear();
    for (const DocumentEntry& document : _documents) {
        auto* card = new DocumentCard(document, _isAdmin());
        // The handlers hold their own copy of the document, since _documents may be replaced while
        // an action started from the card is still running.
        connect(card, &DocumentCard::tapped, this, [this, document] { _run(_editDocument(document)); });
        connect(card, &DocumentCard::openRequested, this, [this, document] { _run(_openDocument(document)); });
        connect(card, &DocumentCard::deleteRequested, this, [this, document] { _run(_deleteDocument(document)); });
        // The index count() - 1 is that of the closing stretch, so cards are added before it and
        // keep the order of _documents.
        _listLayout->insertWidget(_listLayout->count() - 1, card);
        _cards << card;
    }
}

void DocumentsBottomSheet::_run(QCoro::Task<> task) {
    // Counted before the start, because a task that ends without waiting would otherwise reach the
    // decrement in _guarded first.
    ++_running;
    // The context's tasks end before its services go, whether or not this sheet is still there.
    _context->tasks().start(_guarded(QPointer<DocumentsBottomSheet>(this), std::move(task)));
}

QCoro::Task<> DocumentsBottomSheet::_guarded(QPointer<DocumentsBottomSheet> sheet, QCoro::Task<> work) {
    // An exception of the work becomes a value here, so it is logged and the lines below still
    // run: the counter goes down after a failure too.
    auto settled = settle(std::move(work));
    const Settled<void> outcome = co_await settled;
    if (outcome.failure)
        qInfo().noquote() << QStringLiteral("DocumentsBottomSheet: ") + failureText(outcome.failure);
    // The work may have outlasted the sheet; the QPointer is then null and there is no counter or
    // listener left to update.
    if (!sheet)
        co_return;
    --sheet->_running;
    emit sheet->taskFinished();
}

void DocumentsBottomSheet::_writeEnded(const std::exception_ptr& failure, const QString& errorPrefix,
                                       bool printFailure) {
    // Success does not leave the busy page itself: the reload sets it again and clears it once the
    // new list is in. A failure goes back to the list as it was, since nothing is reloaded.
    if (!failure) {
        _run(_loadDocuments());
        return;
    }
    _setBusy(false);
    const QString text = errorPrefix + failureText(failure);
    if (printFailure)
        qInfo().noquote() << text;
    _context->notices().show(text);
}

// --- reading ---

QCoro::Task<> DocumentsBottomSheet::_loadDocuments() {
    auto alive = _context->guard(this);
    // Each load takes the next number and compares it after its wait. If load 1 answers after load
    // 2 has started, 1 no longer equals 2, so its result is dropped and the busy page is left to
    // load 2.
    const int generation = ++_loadGeneration;
    _setBusy(true);
    const DocumentKind* kind = _kind;
    // Kinds with a parent are listed by the id the sheet was opened for, the others by the
    // company's id.
    const int owner = kind->hasParent ? _ownerId : _company.id;
    auto repos = _context->repositories();
    auto read = settle(kind->list(repos, owner));
    Settled<QList<DocumentEntry>> list = co_await read;
    // A read started later decides the list.
    if (!alive || generation != _loadGeneration)
        co_return;
    // A failed read leaves _documents and the cards alone, so the user sees the previous list, or
    // the empty text on a first load. No notice is shown; kinds with a parent write the reason to
    // the log.
    if (list.failure) {
        if (kind->hasParent)
            qInfo().noquote() << QStringLiteral("Errore caricamento documenti: ") + failureText(list.failure);
        _setBusy(false);
        co_return;
    }
    // The order counts: _showList builds its cards from _documents, and _setBusy picks the page by
    // whether it is empty.
    _documents = std::move(*list.value);
    _showList();
    _setBusy(false);
}

// --- the details dialog ---

QCoro::Task<std::optional<DocumentMetadata>>
DocumentsBottomSheet::_showDocumentMetadataDialog(std::optional<QString> defaultName,
                                                  std::optional<DocumentEntry> existingDoc) {
    // Uploading passes a default name and no document, editing passes the document and no name. An
    // empty answer means the caller must stop without writing.
    auto* dialog = new DocumentMetadataDialog(_isAdmin(), defaultName, existingDoc, _context->clock(), this);
    auto shown = dialog->showAsync();
    std::optional<DocumentMetadata> answer = co_await shown;
    co_return answer;
}

// --- uploading ---

QCoro::Task<> DocumentsBottomSheet::_uploadDocument() {
    auto alive = _context->guard(this);
    QWidget* parent = this;
    auto pick = DocumentFileDialogs::pickFile(parent);
    const std::optional<QString> path = co_await pick;
    // Cancelling the picker ends here, before the busy state is set, so the page in view needs no
    // restoring.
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
    // The whole file is read into memory before the details are asked, so a file moved or changed
    // while the dialog is open does not affect the upload.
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
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    auto repos = _context->repositories();
    // The create keys belong to the sheet and not to this call, so that a repeated attempt can
    // pass the same ones.
    DocumentWriter writer = _kind->writer(repos, *drive, _uploadKeys);
    // For "scan.PDF" the extension is "PDF", stored in that case, while mimeType lowers it and
    // gives "application/pdf". A name without a dot, such as "README", yields itself as extension
    // and no media type.
    const QString extension = DocumentSheetRules::extensionOf(fileName);
    DocumentUpload upload;
    upload.fields.companyId = _company.id;
    // A kind without a parent stores 0 here and is tied to the company alone.
    upload.fields.parentId = _kind->hasParent ? _ownerId : 0;
    upload.fields.name = answer->name;
    upload.fields.description = answer->description;
    upload.fields.releaseDate = answer->releaseDate;
    upload.fields.expirationDate = answer->expirationDate;
    upload.fields.fileExtension = extension;
    upload.bytes = bytes;
    upload.contentType = DocumentSheetRules::mimeType(extension);
    upload.rootFolderId = _company.googleDriveId.value_or(QString());

    auto store = writer.upload(upload);
    const DocumentChange stored = co_await store;
    if (!alive)
        co_return;
    // Nothing was stored, so the list is still right and is not reloaded. Returning here also
    // keeps _uploadKeys, and the user's next try carries the same keys.
    if (stored.failure && stored.done.isEmpty()) {
        _setBusy(false);
        const QString message = stored.failureText();
        auto inform =
            NeumorphicConfirmAlert::inform(parent, QStringLiteral("Errore Upload"), message, QStringLiteral("Ok"));
        co_await inform;
        co_return;
    }
    _uploadKeys = CreateKeys(); // the next upload is an action of its own
    // Whatever the upload left stored shows in the list, a record without its file too; a failure says in one
    // notice what stands and what does not.
    _run(_loadDocuments());
    // This is the partial case: the writer reports a failure but some writes were done. The notice
    // needs both, the writes to say what stands and the failure to say why.
    if (stored.failure)
        _context->notices().show(DocumentSheetRules::uploadStandingText(stored.done, UserErrorText::of(stored.failure)),
                                 Notices::orange());
}

// --- editing ---

QCoro::Task<> DocumentsBottomSheet::_editDocument(DocumentEntry document) {
    auto alive = _context->guard(this);
    const std::optional<QString> noName;
    const std::optional<DocumentEntry> existing = document;
    auto ask = _showDocumentMetadataDialog(noName, existing);
    const std::optional<DocumentMetadata> answer = co_await ask;
    if (!alive || !answer)
        co_return;
    _setBusy(true);
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    auto repos = _context->repositories();
    DocumentWriter writer = _kind->writer(repos, *drive);
    // Starting from a copy of the whole entry carries over the fields the dialog does not return,
    // such as the drive file id.
    DocumentEntry changed = document;
    changed.name = answer->name;
    changed.description = answer->description;
    // A date missing from the answer leaves the date the document already has; the same goes for
    // the expiry below.
    if (answer->releaseDate)
        changed.releaseDate = answer->releaseDate;
    if (answer->expirationDate)
        changed.expirationDate = answer->expirationDate;
    auto update = writer.updateDocument(changed);
    const DocumentChange updated = co_await update;
    if (!alive)
        co_return;
    // The writer returns its failure as a value, so _guarded sees no exception; this call is what
    // brings it to the user. It is not logged, unlike a failed deletion.
    _writeEnded(updated.failure, QStringLiteral("Errore aggiornamento: "), false);
}

// --- opening ---

QCoro::Task<std::optional<QByteArray>> DocumentsBottomSheet::_fetchAndOpen(DocumentEntry document) {
    // Returns the downloaded bytes only when the desktop could not open the file, so that the
    // caller can offer to save them. An empty result means opened, declined, or closed before the
    // question could be answered; failures of the download, folder or write are thrown.
    auto alive = _context->guard(this);
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    AppContext* context = _context;
    QWidget* parent = this;
    auto download = drive->downloadFile(document.gDriveFileId);
    const QByteArray content = co_await download;
    // Our own folder, readable by us only; the file is never made executable.
    const QString folder = PrivateTempFolder::path();
    if (folder.isEmpty())
        throw GeneralException(QStringLiteral("Cartella temporanea non disponibile."));
    // What the folder's file system takes, less the room of the temporary name the atomic write makes beside it
    // when the copy is written again.
    const long nameMax = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    // pathconf gives -1 when it fails or knows no limit, and 255 is used then. That leaves 239
    // bytes for the local name; with the extension "pdf" the suffix takes 4 of them and the name
    // itself gets at most 235.
    const int nameRoom = (nameMax > 0 ? int(nameMax) : 255) - tempSuffixRoom;
    const QString localName = DocumentSheetRules::localFileName(document.name, document.fileExtension, nameRoom);
    const QString path = QDir(folder).filePath(localName);
    QString error;
    // The file's name only: the private folder's path is no concern of the user's.
    if (!writeWhole(path, content, &error))
        throw GeneralException(QStringLiteral("Impossibile scrivere ") + localName + QStringLiteral(": ") + error);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Asked by the name written, not the record's extension: that is what the desktop opens it by.
    if (DocumentSheetRules::mayRunPrograms(localName)) {
        // Nobody is left to ask once the sheet is closed.
        if (!alive)
            co_return std::nullopt;
        const QString message =
            QStringLiteral("Il file \"") + localName + QStringLiteral("\" può avviare programmi. Aprirlo comunque?");
        NeumorphicConfirmAlert::Options options = NeumorphicConfirmAlert::question(
            QStringLiteral("Apri file"), message, QStringLiteral("Apri"), Icons::warning);
        options.confirmTextColor = QColor(0xFF, 0x98, 0x00);
        auto ask = NeumorphicConfirmAlert::ask(parent, options);
        const std::optional<bool> yes = co_await ask;
        // A question closed without an answer counts as a no. The written copy stays in the
        // private folder either way.
        if (!alive || !yes.value_or(false))
            co_return std::nullopt;
    }
    // Reached through the local context pointer, as the sheet may be gone: a file that needs no
    // question is opened even if the sheet was closed during the download.
    if (context->urlOpener().openFile(path))
        co_return std::nullopt;
    std::optional<QByteArray> unopened = content;
    co_return unopened;
}

QCoro::Task<> DocumentsBottomSheet::_openDocument(DocumentEntry document) {
    auto alive = _context->guard(this);
    _setBusy(true);
    AppContext* context = _context;
    // Settling the fetch keeps a thrown error from skipping the end of this method, where the
    // notice is shown and the busy page is left.
    auto fetch = settle(_fetchAndOpen(document));
    const Settled<std::optional<QByteArray>> fetched = co_await fetch;
    // The outer value says that the fetch did not throw, the inner one that there are bytes left
    // unopened; only both together lead to the save dialog.
    if (fetched.ok() && *fetched.value && alive) {
        auto save = _handleOpenFailure(document.name, document.fileExtension, **fetched.value);
        co_await save;
    }
    // Tested again because the save dialog is a further wait, during which the sheet may have
    // closed.
    if (!alive)
        co_return;
    if (fetched.failure)
        context->notices().show(QStringLiteral("Errore apertura file: ") + failureText(fetched.failure));
    // Opening changes no record, so the old list is shown again without a reload.
    _setBusy(false);
}

QCoro::Task<> DocumentsBottomSheet::_handleOpenFailure(QString name, std::optional<QString> extension,
                                                       QByteArray content) {
    auto alive = _context->guard(this);
    AppContext* context = _context;
    QWidget* parent = this;
    const QString title = QStringLiteral("Salva file come...");
    // A document "fattura" with extension "pdf" is proposed as "fattura.pdf", one without an
    // extension as "fattura.bin".
    const QString proposed = DocumentSheetRules::saveAsName(name, extension);
    auto choose = DocumentFileDialogs::saveAs(parent, title, proposed);
    const std::optional<QString> path = co_await choose;
    if (!path)
        co_return;
    // The file is written before the guard is tested: once a path has been chosen the user gets
    // the copy, and only the notice depends on the sheet.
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
    auto alive = _context->guard(this);
    const QString message = QStringLiteral("Eliminare ") + VisibleText::quoted(document.name) +
                            QStringLiteral(" permanentemente da Google Drive?");
    NeumorphicConfirmAlert::Options options =
        NeumorphicConfirmAlert::deleteQuestion(QStringLiteral("Elimina Documento"), message, Icons::delete_outline);
    options.confirmTextColor = QColor(0xFF, 0x52, 0x52);
    QWidget* parent = this;
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> yes = co_await ask;
    // Both a refusal and a question closed without an answer stop here, before the busy page is
    // set or anything is removed.
    if (!alive || !yes.value_or(false))
        co_return;
    _setBusy(true);
    // The drive goes with the action, for it goes on when the sheet closes.
    const std::shared_ptr<GoogleDriveService> drive = _driveService;
    auto repos = _context->repositories();
    DocumentWriter writer = _kind->writer(repos, *drive);
    auto removal = writer.deleteDocument(document);
    const DocumentChange removed = co_await removal;
    if (!alive)
        co_return;
    // A failure is logged as well as shown, and the card stays. After a success the reload
    // rebuilds the list from the repository.
    _writeEnded(removed.failure, QStringLiteral("Errore cancellazione: "), true);
}
