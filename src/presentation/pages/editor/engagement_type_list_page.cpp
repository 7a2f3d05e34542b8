/*
 * Shows a company's engagement types in a table and lets an admin create, change and delete them;
 * anyone else gets a refusal text instead of the table. The rows are drawn from _types by
 * _rebuild, and a successful change is followed by _loadData, which reads the whole list again
 * rather than patching a row. Editing and deleting are coroutines that first refuse when offline,
 * then wait for a dialog and for the write, and test after each wait that the page still exists.
 */
#include "presentation/pages/editor/engagement_type_list_page.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/visible_text.h"
#include "data/engagement_type_writer.h"
#include "data/repositories/engagement_type_repository.h"
#include "data/repositories/repositories.h"
#include "presentation/app/app_context.h"
#include "presentation/app/notices.h"
#include "presentation/pages/editor/engagement_type_edit_dialog.h"
#include "presentation/pages/editor/swatch_button.h"
#include "presentation/pages/page_labels.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/loader_box.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Stands in for a type colour that can't be parsed and is the starting colour of a new type.
const QColor grey = QColor::fromRgba(0xFF9E9E9E);

// The swatch of a row: 24 x 24, rounded, a thin grey border at half opacity.
class RowSwatch : public QWidget {
public:
    RowSwatch(QColor color, QWidget* parent) : QWidget(parent), color(std::move(color)) { setMinimumSize(24, 24); }
    // Public because rowColor reads the colour back from the cell.
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(158, 158, 158, 128), 1));
        painter.setBrush(color);
        QRectF r(0, 0, 24, 24);
        // Keeps the square in the middle of a larger cell: in one of 100 x 48 the centre is (50,
        // 24), so it covers 38 to 62 across and 12 to 36 down.
        r.moveCenter(QRectF(rect()).center());
        painter.drawRoundedRect(r, 4, 4);
    }
};
} // namespace

QColor EngagementTypeListPage::colorOf(const EngagementType& type) {
    // A colour written elsewhere may not be a colour text at all: it shows grey, never a failure.
    return ColorText::parseStrict(type.color).value_or(grey);
}

EngagementTypeListPage::EngagementTypeListPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    // An unset isAdmin counts as not admin. In that case _stack, _table and _newButton are not
    // created, which is why _rebuild and _loadSettings test for null before using them.
    const bool admin = _employee.isAdmin && *_employee.isAdmin;
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 16, 16, 16);
    if (!admin) {
        _denied = new QLabel(QStringLiteral("Accesso negato"), body);
        _denied->setAlignment(Qt::AlignCenter);
        layout->addWidget(_denied);
    } else {
        layout->addWidget(PageLabels::heading(QStringLiteral("Elenco Tipologie"), body));
        _stack = new QStackedWidget(body);
        // The order of the two pages matters: _rebuild selects the loader as index 0 and the list
        // as index 1.
        _stack->addWidget(new LoaderBox(_stack));
        auto* listBox = new QWidget(_stack);
        auto* listLayout = new QVBoxLayout(listBox);
        listLayout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new NeumorphicContainer(listBox);
        panel->setDepth(-2);
        auto* panelLayout = new QVBoxLayout(panel);
        // Column 0 is the description, 1 the swatch, 2 the buttons; _rebuild, rowColor, editButton
        // and deleteButton rely on these numbers.
        _table = new QTableWidget(0, 3, panel);
        _table->setAccessibleName(QStringLiteral("Elenco Tipologie"));
        _table->setHorizontalHeaderLabels(
            {QStringLiteral("Descrizione"), QStringLiteral("Colore"), QStringLiteral("Azioni")});
        QFont bold = _table->horizontalHeader()->font();
        bold.setBold(true);
        _table->horizontalHeader()->setFont(bold);
        _table->horizontalHeader()->setFixedHeight(40);
        _table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        _table->verticalHeader()->hide();
        _table->verticalHeader()->setDefaultSectionSize(48);
        _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        _table->setSelectionMode(QAbstractItemView::NoSelection);
        _table->setFrameShape(QFrame::NoFrame);
        _table->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));
        panelLayout->addWidget(_table);
        listLayout->addWidget(panel, 1);
        auto* row = new QHBoxLayout;
        _newButton = new NeumorphicButton(Icons::add, QStringLiteral("Nuova Tipologia"), listBox);
        connect(_newButton, &QAbstractButton::clicked, this, [this] { _showEditDialog(std::nullopt); });
        row->addWidget(_newButton);
        row->addStretch(1);
        listLayout->addLayout(row);
        _stack->addWidget(listBox);
        layout->addWidget(_stack, 1);
    }
    _scaffold = new MainScaffold(
        context, _employee, body,
        admin ? QStringLiteral("Anagrafica Tipologie") : QStringLiteral("Tipologie Intervento"), Icons::category, this);
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(_scaffold);

    // The colours come first because _rebuild gives them to the row buttons as it creates them;
    // rows already built would keep their old colours.
    _loadSettings();
    _loadData();
}

void EngagementTypeListPage::_loadSettings() {
    const QString suffix = context().theme().isDark() ? QStringLiteral("_dark") : QStringLiteral("_light");
    // The key is the base name plus the theme's suffix, so in the dark theme the edit colour is
    // looked up as btnTextColorEdit_dark. A missing entry and a text that can't be parsed both
    // give the fallback.
    auto read = [&](const QString& base, QRgb fallback) -> QColor {
        const auto text = context().preferences().getString(base + suffix);
        if (!text)
            return QColor::fromRgba(fallback);
        return ColorText::parseStrict(*text).value_or(QColor::fromRgba(fallback));
    };
    _confirmColor = read(QStringLiteral("btnTextColorConfirm"), 0xFF495AB9);
    _editColor = read(QStringLiteral("btnTextColorEdit"), 0xFF4C4C4C);
    _deleteColor = read(QStringLiteral("btnTextColorDelete"), 0xFFCA2A2A);
    _cancelColor = read(QStringLiteral("btnTextColorCancel"), 0xFF6E6E6E);
    if (_newButton)
        _newButton->setContentColor(*_confirmColor);
}

// Switches to the loader, then starts the read. The table is filled again when the result arrives,
// so callers must not expect new rows when this returns.
void EngagementTypeListPage::_loadData() {
    _isLoading = true;
    _rebuild();
    auto read = context().call<EngagementTypeRepository>(&EngagementTypeRepository::getEngagementTypesByCompany,
                                                         _employee.companyId);
    load(
        std::move(read),
        [this](QList<EngagementType> list) {
            _types = std::move(list);
            _isLoading = false;
            _rebuild();
        },
        FailureNotice::withPrefix(QStringLiteral("Errore caricamento: ")),
        [this] {
            _isLoading = false;
            _rebuild();
        });
}

// Makes the table match _types and _isLoading, and can be called at any time. Cells are created
// anew for each row; the table owns them and deletes those they replace. Going from five types to
// three, setRowCount drops the last two rows and the loop refills the other three.
void EngagementTypeListPage::_rebuild() {
    if (!_stack)
        return;
    _stack->setCurrentIndex(_isLoading ? 0 : 1);
    _table->setRowCount(int(_types.size()));
    for (int i = 0; i < _types.size(); ++i) {
        // A copy, because the click handlers below keep it: a reference into _types would dangle
        // once a reload replaces the list.
        const EngagementType type = _types[i];
        _table->setItem(i, 0, new QTableWidgetItem(VisibleText::of(type.description)));
        _table->setCellWidget(i, 1, new RowSwatch(colorOf(type), _table));
        auto* actions = new QWidget(_table);
        auto* row = new QHBoxLayout(actions);
        row->setContentsMargins(0, 0, 0, 0);
        auto* edit = new NeumorphicButton(Icons::edit, QString(), actions);
        edit->setObjectName(QStringLiteral("edit"));
        edit->setToolTip(QStringLiteral("Modifica"));
        // The icon colour where the edit colour would hardly stand out from a dark base (its default is dark grey).
        const QColor icon = NeumorphicConstants::getIconColor();
        edit->setContentColor(ReadableColor::onBase(_editColor.value_or(icon), icon));
        edit->setPadding(6, 4);
        connect(edit, &QAbstractButton::clicked, this, [this, type] { _showEditDialog(type); });
        auto* remove = new NeumorphicButton(Icons::delete_, QString(), actions);
        remove->setObjectName(QStringLiteral("delete"));
        remove->setToolTip(QStringLiteral("Elimina"));
        remove->setContentColor(_deleteColor.value_or(QColor::fromRgba(0xFFF44336)));
        remove->setPadding(6, 4);
        connect(remove, &QAbstractButton::clicked, this, [this, type] { _deleteType(type); });
        row->addWidget(edit);
        row->addWidget(remove);
        _table->setCellWidget(i, 2, actions);
    }
    // Waits for the loop to end, as the width is taken from the button cells.
    _table->resizeColumnToContents(2);
}

// Needs the admin table. A row without a swatch gives an invalid QColor. RowSwatch has no
// Q_OBJECT, hence dynamic_cast and not qobject_cast.
QColor EngagementTypeListPage::rowColor(int row) const {
    auto* swatch = dynamic_cast<RowSwatch*>(_table->cellWidget(row, 1));
    return swatch ? swatch->color : QColor();
}

// Finds the button by the object name set in _rebuild, so the two names must stay the same; a row
// that doesn't exist gives null.
NeumorphicButton* EngagementTypeListPage::editButton(int row) const {
    auto* cell = _table->cellWidget(row, 2);
    return cell ? cell->findChild<NeumorphicButton*>(QStringLiteral("edit")) : nullptr;
}

NeumorphicButton* EngagementTypeListPage::deleteButton(int row) const {
    auto* cell = _table->cellWidget(row, 2);
    return cell ? cell->findChild<NeumorphicButton*>(QStringLiteral("delete")) : nullptr;
}

void EngagementTypeListPage::_showEditDialog(std::optional<EngagementType> type) {
    run(_edit(std::move(type)));
}

// An empty type means a new one. The dialog does the saving itself through the function passed to
// it, so what comes back here is just whether the list has to be read again.
QCoro::Task<> EngagementTypeListPage::_edit(std::optional<EngagementType> type) {
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile gestire le tipologie.")))
        co_return;
    // A type with an unreadable colour opens with the same grey its row shows.
    const QColor start = type ? colorOf(*type) : grey;
    AppContext* ctx = &context();
    Notices* notes = &notices();
    const int companyId = _employee.companyId;
    // One opening of the dialog is one action: its save again after a failure retries the same create.
    const CreateKeys keys;
    // Captures no this: the write may still be running when the page is gone, so _saveThrough
    // works from its arguments and not from the page's members.
    EngagementTypeEditDialog::Save save = [ctx, notes, type, companyId, keys](QString description, QColor color) {
        return _saveThrough(*ctx, *notes, companyId, keys, std::move(description), std::move(color), type);
    };
    auto* dialog = new EngagementTypeEditDialog(type, start, save, _confirmColor, _cancelColor, window());
    auto shown = dialog->showAsync();
    auto answer = co_await shown;
    if (!alive)
        co_return;
    // A cancelled or dismissed dialog changed nothing, so the list is not read again.
    if (answer && *answer)
        _loadData();
}

void EngagementTypeListPage::_deleteType(EngagementType type) {
    run(_delete(std::move(type)));
}

// Asks, deletes, then reloads. On a failed delete the table stays as it was and the notice tells
// why.
QCoro::Task<> EngagementTypeListPage::_delete(EngagementType type) {
    auto alive = guard();
    if (refuseWhenOffline(QStringLiteral("     Sei offline. Impossibile eliminare le tipologie.")))
        co_return;
    const QString message =
        QStringLiteral("Sei sicuro di voler eliminare la tipologia ") + VisibleText::quoted(type.description) + u'?';
    NeumorphicConfirmAlert::Options options =
        NeumorphicConfirmAlert::deleteQuestion(QStringLiteral("Conferma Eliminazione"), message);
    const QColor deleteColor = _deleteColor.value_or(QColor::fromRgba(0xFFF44336));
    options.confirmColor = deleteColor;
    options.confirmTextColor = deleteColor;
    QWidget* host = window();
    auto ask = NeumorphicConfirmAlert::ask(host, options);
    auto answer = co_await ask;
    // Ends here without a word if the page is gone, the question was dismissed or the answer was
    // no.
    if (!alive || !answer || !*answer)
        co_return;
    // Kept in a local for the whole coroutine, since the writer is built on its api() and is still
    // in use during the wait.
    auto repos = context().repositories();
    EngagementTypeWriter writer(repos.api());
    auto remove = writer.deleteType(type.id);
    const EngagementTypeChange removed = co_await remove;
    if (!alive)
        co_return;
    if (!removed.succeeded()) {
        notices().show(QStringLiteral("Errore eliminazione: ") + removed.failureText(), Notices::red());
        co_return;
    }
    notices().show(QStringLiteral("Tipologia eliminata."), Notices::green());
    _loadData();
}

// Takes the texts, colour and type by value, so they live in the coroutine's frame until the write
// ends. The two references are not used after the wait; shown and session take their place there.
QCoro::Task<bool> EngagementTypeListPage::_saveThrough(AppContext& context, Notices& notices, int companyId,
                                                       CreateKeys keys, QString description, QColor color,
                                                       std::optional<EngagementType> loaded) {
    QPointer<Notices> shown(&notices);
    // Taken before the write and tested after it, so an error from a session that has since ended
    // is not shown to the next one.
    const SessionMark session = context.sessionMark();
    auto repos = context.repositories();
    EngagementTypeWriter writer(repos.api(), companyId, keys);
    const QDateTime now = context.clock().now();
    auto save = writer.saveType(description, color, loaded, now);
    const EngagementTypeChange saved = co_await save;
    // Success shows no notice here: true closes the dialog, and _edit then reloads the list.
    if (saved.succeeded())
        co_return true;
    if (shown && session)
        shown->show(QStringLiteral("Errore salvataggio: ") + saved.failureText(), Notices::red());
    // Returned whether or not the notice could be shown; it keeps the dialog open for another try.
    co_return false;
}
