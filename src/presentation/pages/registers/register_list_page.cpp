/*
 * Runs a register screen whose list column swaps between a loader, a message and the rows, with a
 * detail panel beside it once the body is wide enough. Loads, searches, moves and deletions change
 * the row source and then call _show, which picks what the column displays and refills the model.
 * In the wide layout a choice is kept in _selectedId or _isCreatingNew, and _syncDetail turns it
 * into the panel's editor; the narrow layout pushes a page instead. The source must be set before
 * any of this starts. Coroutines take a guard before suspending and stop if the page has gone.
 */
#include "presentation/pages/registers/register_list_page.h"

#include "core/services/connectivity_service.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/task_group.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/pages/registers/accent_add_button.h"
#include "presentation/pages/registers/record_editor.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/loader_box.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <chrono>

RegisterListPage::RegisterListPage(AppContext& context, Employee user, Texts texts)
    : Page(context), _user(std::move(user)), _texts(std::move(texts)) {
    _body = new BaseColorWidget;
    // The layout depends on the body's own width, not the page's, so its resize events are watched
    // through eventFilter.
    _body->installEventFilter(this);
    auto* row = new QHBoxLayout(_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    _listColumn = new QWidget(_body);
    _columnStack = new QStackedLayout(_listColumn);
    _loader = new LoaderBox;
    _message = new QLabel;
    _message->setObjectName(QStringLiteral("listMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _listContent = new QWidget;
    auto* content = new QVBoxLayout(_listContent);
    content->setContentsMargins(0, 8, 0, 8);
    content->setSpacing(8);
    _search = new NeumorphicInputField(_texts.searchHint, Icons::search);
    _search->setObjectName(QStringLiteral("searchField"));
    auto* searchBox = new QWidget;
    auto* searchLayout = new QHBoxLayout(searchBox);
    searchLayout->setContentsMargins(16, 0, 16, 0);
    searchLayout->addWidget(_search);
    content->addWidget(searchBox);
    _model = new RegisterListModel(this);
    _list = new RegisterListView(_model, context.imageLoader());
    _list->setAccessibleName(_texts.title);
    content->addWidget(_list, 1);
    // Being part of the list content, this button disappears together with the search field while
    // the loader or a message is shown.
    _panelAdd = _buildAddButton(_listContent);
    content->addWidget(_panelAdd, 0, Qt::AlignRight);
    _columnStack->addWidget(_loader);
    _columnStack->addWidget(_message);
    _columnStack->addWidget(_listContent);
    // The stretch of 2 here stands against 3 for the detail panel: of 1000 pixels to share, the
    // list gets about 400, minimum widths permitting.
    row->addWidget(_listColumn, 2);

    _divider = RegisterForm::insetLine(Qt::Vertical);
    row->addWidget(_divider);
    _detailPanel = new QWidget(_body);
    _detailPanel->setObjectName(QStringLiteral("detailPanel"));
    auto* panelLayout = new QVBoxLayout(_detailPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    _placeholder = new QWidget;
    auto* placeholderLayout = new QVBoxLayout(_placeholder);
    placeholderLayout->addStretch(1);
    placeholderLayout->addWidget(RegisterForm::iconTile(_texts.placeholderIcon, 60, QColor(0x9E, 0x9E, 0x9E)));
    auto* placeholderText = new QLabel(_texts.placeholderText);
    placeholderText->setObjectName(QStringLiteral("placeholderText"));
    placeholderText->setAlignment(Qt::AlignCenter);
    QFont font = placeholderText->font();
    font.setPixelSize(16);
    placeholderText->setFont(font);
    QPalette palette = placeholderText->palette();
    palette.setColor(QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    placeholderText->setPalette(palette);
    placeholderLayout->addWidget(placeholderText);
    placeholderLayout->addStretch(1);
    panelLayout->addWidget(_placeholder);
    row->addWidget(_detailPanel, 3);

    _scaffold = new MainScaffold(context, _user, _body, _texts.title, _texts.icon, this);
    auto* refresh = new NeumorphicButton(Icons::refresh, QString());
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Ricarica lista"));
    refresh->setShape(SoftShadowStyle::Shape::Circle);
    refresh->setPadding(8, 8);
    connect(refresh, &QAbstractButton::clicked, this, [this] { reload(); });
    _refresh = refresh;
    _scaffold->setActions({refresh});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    // Every change of the text, the cursor or the selection counts as a notification of the field.
    connect(_search->lineEdit(), &QLineEdit::textChanged, this, [this] {
        _search->setSuffixIconData(searchText().isEmpty() ? std::nullopt : std::optional<IconData>(Icons::clear),
                                   QStringLiteral("Cancella ricerca"));
        _search->setSuffixActive(!searchText().isEmpty());
        _searchChanged();
    });
    connect(_search->lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] { _searchChanged(); });
    connect(_search, &NeumorphicInputField::suffixPressed, this, [this] { _search->setText(QString()); });
    connect(_list, &RegisterListView::rowTapped, this, [this](int row) { _rowTapped(row); });
    connect(_list, &RegisterListView::rowDropped, this, [this](int from, int to) { _rowDropped(from, to); });
    connect(&context.connectivity(), &ConnectivityService::offlineStream, this, [this] { _syncHandles(); });
    // There is no source yet, so this shows the loader until the first load has answered.
    _show();
    _relayout();
}

RegisterListPage::~RegisterListPage() = default;

QString RegisterListPage::searchText() const {
    return _search->text();
}

bool RegisterListPage::showsLoader() const {
    return _columnStack->currentWidget() == _loader;
}

bool RegisterListPage::showsMessage() const {
    return _columnStack->currentWidget() == _message;
}

QWidget* RegisterListPage::_buildAddButton(QWidget* parent) {
    auto* button = new AccentAddButton(_texts.addText, parent);
    button->setObjectName(QStringLiteral("addButton"));
    connect(button, &QAbstractButton::clicked, this, [this] { _addTapped(); });
    return button;
}

std::optional<double> RegisterListPage::positionBase() const {
    return _source->positionBase();
}

void RegisterListPage::setRowSource(std::unique_ptr<RegisterRowSource> source) {
    _source = std::move(source);
    // Without a source the handles are hidden, so they have to be worked out again now that there
    // is one.
    _syncHandles();
}

void RegisterListPage::reload() {
    run(_load());
}

QCoro::Task<> RegisterListPage::_load() {
    auto alive = guard();
    // Two quick reloads get serials 1 and 2. Whenever the answer to 1 comes, it finds _loadSerial
    // at 2 and changes nothing, so the loader stays until 2 has answered.
    const int serial = ++_loadSerial;
    _isLoading = true;
    // An error left from the last load would otherwise still win over the list in _show after a
    // successful one.
    _errorMessage.reset();
    _show();
    auto reading = settle(_source->read());
    Settled<std::any> answer = co_await reading;
    // A load started later owns the lists; this answer is dropped.
    if (!alive || serial != _loadSerial)
        co_return;
    // On failure the source is not touched and keeps what it held; the value is read only when
    // there is no failure.
    if (answer.failure)
        _errorMessage = _texts.loadFailed + Page::failureText(answer.failure);
    else
        _source->adopt(std::move(*answer.value));
    _isLoading = false;
    _show();
}

void RegisterListPage::_searchChanged() {
    _source->filter(searchText());
    // During a load or after a failed one the filter is still handed to the source, but the column
    // keeps its loader or error message.
    if (!_isLoading && !_errorMessage)
        _show();
    // The concrete page may let reorderable() depend on the search, so it is asked again after
    // each change.
    _syncHandles();
}

void RegisterListPage::_show() {
    // The order of these tests is the priority: loading hides an old error, and an error hides
    // whatever rows the source still has.
    if (_isLoading || !_source) {
        _columnStack->setCurrentWidget(_loader);
    } else if (_errorMessage) {
        _message->setText(*_errorMessage);
        _columnStack->setCurrentWidget(_message);
    } else if (_source->loadedCount() == 0 && searchText().isEmpty()) {
        _message->setText(_texts.empty);
        _columnStack->setCurrentWidget(_message);
    } else {
        // The list as it is now: every change to it shows it again.
        _model->setRows(_source->shownCount(), _source->shownRows());
        // The selection is held as a record id, so it stays on the same record when filtering or
        // moving changes the row numbers.
        _model->setSelectedId(_selectedId);
        _columnStack->setCurrentWidget(_listContent);
    }
}

void RegisterListPage::_syncHandles() {
    if (!_source || !reorderable())
        _model->setHandles(RegisterListModel::Handles::Hidden);
    else
        _model->setHandles(isOffline() ? RegisterListModel::Handles::Dimmed : RegisterListModel::Handles::Active);
}

void RegisterListPage::_rowTapped(int row) {
    if (row < 0 || row >= _source->shownCount())
        return;
    _openRecord(_source->shownId(row));
}

void RegisterListPage::_addTapped() {
    if (!_addAllowed)
        return;
    _openNew(positionBase());
}

void RegisterListPage::_rowDropped(int oldIndex, int newIndex) {
    // The refusal comes before the move, so an offline drop leaves the order as it was.
    if (!reorderable() || refuseWhenOffline(QStringLiteral("Funzione non disponibile offline")))
        return;
    // The row that move() returns is used from here on, not newIndex, to find the record and its
    // new position.
    const int row = _source->move(oldIndex, newIndex);
    // The new order shows at once, before the service has answered; a failed save undoes it by
    // reloading.
    _show();
    const double position = _source->positionAfterMove(row);
    run(_savePosition(_source->shownId(row), position, row));
}

QCoro::Task<> RegisterListPage::_savePosition(int id, double position, int row) {
    auto alive = guard();
    auto saving = settle(_source->savePosition(id, position));
    const Settled<void> saved = co_await saving;
    if (!alive)
        co_return;
    // This must come before the notices below, or it would dismiss the one just shown.
    if (_texts.dismissOnPositionAnswer)
        notices().dismissCurrent();
    if (saved.failure) {
        notices().show(_texts.positionFailed + Page::failureText(saved.failure), _texts.positionFailedColor);
        reload();
        co_return;
    }
    // A search or a reload may have changed the rows while the save ran, so the id goes along with
    // the row number taken at the drop.
    if (_source->setShownPosition(row, id, position))
        _show();
    // Told once the service has it.
    notices().show(_texts.positionSaved, Notices::defaultColor(), std::chrono::seconds(2));
}

void RegisterListPage::setAddAllowed(bool allowed) {
    _addAllowed = allowed;
    _relayout();
}

void RegisterListPage::setSearchShown(bool shown) {
    _searchShown = shown;
    // The box around the field is hidden, not just the field, so that no empty strip and spacing
    // stay above the list.
    _search->parentWidget()->setVisible(shown);
}

void RegisterListPage::_showDetail(const QString& key) {
    // Asking again for the key already shown keeps the live editor and what was typed in it. If
    // that editor is gone, the same key builds a new one.
    if (key == _detailKey && (key.isEmpty() || _detailEditor))
        return;
    if (_detailEditor) {
        // The editor may be the caller (its own callback): it goes once the call has returned.
        _detailEditor->hide();
        _detailEditor->deleteLater();
        // The pointer would clear by itself only when the deferred deletion runs; until then the
        // old editor would still count as the current one.
        _detailEditor = nullptr;
    }
    _detailKey = key;
    if (!key.isEmpty()) {
        _detailEditor = _editorOf(key);
        if (_detailEditor)
            _detailPanel->layout()->addWidget(_detailEditor);
    }
    // The placeholder also shows for a key that is not empty when buildEditor gave no editor.
    _placeholder->setVisible(!_detailEditor);
}

QWidget* RegisterListPage::_editorOf(const QString& key) {
    // The callbacks below may be called after the page has gone; this pointer is then null and
    // they do nothing.
    QPointer<RegisterListPage> self(this);
    // Any other key is read as a record id, so newKey must not be the text of a number that can be
    // an id.
    if (key == _texts.newKey) {
        QWidget* editor = buildEditor(std::nullopt, positionBase(), [self](bool deleted) {
            if (!self)
                return;
            // The new record's editor may have become the editor of the record it stored, and then deleted it.
            if (deleted && self->_selectedId) {
                self->_source->remove(*self->_selectedId);
                self->_selectedId.reset();
                self->_show();
            }
            self->reload();
            // This has to be cleared before _syncDetail, which would otherwise keep the new
            // record's editor. After a plain save nothing is selected and the placeholder returns;
            // if _tookStored had already selected record 12, the key is "12" and its editor stays.
            self->_isCreatingNew = false;
            self->_syncDetail();
        });
        // Only a RecordEditor reports a record stored ahead of a failed step; an editor of another
        // type works through the done callback alone.
        if (auto* record = qobject_cast<RecordEditor*>(editor))
            connect(record, &RecordEditor::recordStored, this, [this, record](int id) { _tookStored(record, id); });
        return editor;
    }
    const int id = key.toInt();
    return buildEditor(id, std::nullopt, [self, id](bool deleted) {
        if (!self)
            return;
        // A deleted record leaves the list and the panel without waiting for the reload. After a
        // save the selection is unchanged, so the editor stays open.
        if (deleted) {
            self->_source->remove(id);
            self->_selectedId.reset();
            self->_show();
            self->_syncDetail();
        }
        self->reload();
    });
}

void RegisterListPage::_tookStored(QWidget* editor, int id) {
    // An editor already replaced lives on until its deferred deletion, and its late signal must
    // not change the selection.
    if (editor != _detailEditor)
        return;
    // The same editor goes on, now as the stored record's: it keeps what was typed for the retry.
    _isCreatingNew = false;
    _selectedId = id;
    // The key is set directly because _showDetail would take "12" after newKey as a change and
    // replace the editor.
    _detailKey = QString::number(id);
    _model->setSelectedId(id);
    reload();
}

void RegisterListPage::_openRecord(int id) {
    if (!_wide) {
        run(_push(id, std::nullopt));
        return;
    }
    _selectedId = id;
    _isCreatingNew = false;
    _model->setSelectedId(id);
    _syncDetail();
}

void RegisterListPage::_openNew(std::optional<double> position) {
    if (!_wide) {
        run(_push(std::nullopt, position));
        return;
    }
    // Selection and creation exclude each other: each of the two open methods sets one and clears
    // the other.
    _selectedId.reset();
    _isCreatingNew = true;
    _model->setSelectedId(std::nullopt);
    _syncDetail();
}

void RegisterListPage::_syncDetail() {
    // In the narrow layout the hidden panel keeps its editor, so widening the window again brings
    // it back with its unsaved input if the choice is the same.
    if (!_wide)
        return;
    if (_isCreatingNew)
        _showDetail(_texts.newKey);
    else if (_selectedId)
        _showDetail(QString::number(*_selectedId));
    else
        _showDetail(QString());
}

QCoro::Task<> RegisterListPage::_push(std::optional<int> id, std::optional<double> position) {
    auto alive = guard();
    Page* editor = buildPage(id, position);
    auto pushed = navigator().push(editor);
    QVariant result = co_await pushed;
    if (!alive)
        co_return;
    // A new record's page may have stored it before a later step failed, and then been left by a plain back.
    if (result.toBool() || !id)
        reload();
}

bool RegisterListPage::eventFilter(QObject* watched, QEvent* event) {
    // Only crossing the limit matters: going from 880 to 920 pixels lays out anew, from 920 to
    // 1000 does not. The event is passed on either way.
    if (watched == _body && event->type() == QEvent::Resize && (_body->width() >= wideWidth) != _wide)
        _relayout();
    return Page::eventFilter(watched, event);
}

void RegisterListPage::_relayout() {
    const bool wide = _body->width() >= wideWidth;
    const bool changed = wide != _wide;
    // This is set before the calls below, as _syncFab and _syncDetail read it.
    _wide = wide;
    _divider->setVisible(_wide);
    _detailPanel->setVisible(_wide);
    _panelAdd->setVisible(_wide && _addAllowed);
    _list->rowDelegate()->setWide(_wide);
    _list->viewport()->update();
    _syncFab();
    // A call that only changes whether adding is allowed leaves the panel alone.
    if (changed)
        _syncDetail();
}

void RegisterListPage::_syncFab() {
    const bool wanted = !_wide && _addAllowed;
    // An existing button is kept, so repeated layouts do not build another. It stands in for the
    // panel's add button, which shows only in the wide layout.
    if (wanted && !_scaffold->floatingActionButton())
        _scaffold->setFloatingActionButton(_buildAddButton(nullptr));
    else if (!wanted && _scaffold->floatingActionButton())
        _scaffold->setFloatingActionButton(nullptr);
}
