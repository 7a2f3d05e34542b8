#pragma once

#include "data/models/employee.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page.h"
#include "presentation/pages/registers/record_row_source.h"
#include "presentation/pages/registers/register_list_model.h"
#include "presentation/pages/registers/register_row_source.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MainScaffold;
class NeumorphicButton;
class NeumorphicInputField;
class QLabel;
class QStackedLayout;
class RegisterListView;

// The register lists of vehicles and operators: the records of a row source with the search field beside a detail
// panel at 900 pixels of width and more, the list alone below. The page loads, filters, reorders and shows the
// records; the concrete page gives the source, the texts and the editors.
class RegisterListPage : public Page {
    Q_OBJECT
public:
    static constexpr int wideWidth = 900;

    struct Texts {
        QString title;
        IconData icon;
        QString addText;
        QString searchHint;
        IconData placeholderIcon;
        QString placeholderText;
        QString newKey;     // the detail key of the new record's editor
        QString loadFailed; // followed by the failure
        QString empty;
        QString positionSaved;
        QString positionFailed; // followed by the failure
        QColor positionFailedColor;
        // The notice that shows when a position's answer comes goes first.
        bool dismissOnPositionAnswer = false;
    };

    RegisterListPage(AppContext& context, Employee user, Texts texts);
    ~RegisterListPage() override;

    bool isWide() const { return _wide; }
    MainScaffold* scaffold() const { return _scaffold; }
    RegisterListView* listView() const { return _list; }
    RegisterListModel* listModel() const { return _model; }
    NeumorphicInputField* searchField() const { return _search; }
    QString searchText() const;
    QLabel* messageLabel() const { return _message; }
    QWidget* detailPanel() const { return _detailPanel; }
    // The editor in the panel, or none while the placeholder shows.
    QWidget* detailEditor() const { return _detailEditor; }
    QString detailKey() const { return _detailKey; }
    QWidget* panelAddButton() const { return _panelAdd; }
    QWidget* refreshButton() const { return _refresh; }
    // Which of the loader, message and list the column shows.
    bool showsLoader() const;
    bool showsMessage() const;
    // The wide layout's choice: the selected record, or the new record's editor.
    std::optional<int> selectedId() const { return _selectedId; }
    bool isCreatingNew() const { return _isCreatingNew; }
    bool isLoading() const { return _isLoading; }
    std::optional<QString> errorMessage() const { return _errorMessage; }
    // The base position a new record is created after.
    std::optional<double> positionBase() const;

protected:
    const Employee& user() const { return _user; }

    // Given once, in the concrete page's constructor, which then loads the list.
    void setRowSource(std::unique_ptr<RegisterRowSource> source);
    // The source over records of one kind, given and loaded at once; the page keeps it.
    template <class Record> RecordRowSource<Record>* showRecords(typename RecordRowSource<Record>::Kind kind) {
        auto source = std::make_unique<RecordRowSource<Record>>(std::move(kind));
        RecordRowSource<Record>* records = source.get();
        setRowSource(std::move(source));
        reload();
        return records;
    }
    // A row's new position, written by the family's writer (EmployeeWriter, VehicleWriter).
    template <class Writer> std::function<QCoro::Task<>(int, double)> positionWriter() {
        AppContext* app = &context();
        return [app](int id, double position) { return _writePosition<Writer>(app->repositories(), id, position); };
    }
    void reload();
    // Whether the add buttons and the search field are offered.
    void setAddAllowed(bool allowed);
    void setSearchShown(bool shown);

    // The editor the wide layout shows in the panel for a record (none: a new one created after the position);
    // done(deleted) tells that it saved or deleted the record.
    virtual QWidget* buildEditor(std::optional<int> id, std::optional<double> position,
                                 std::function<void(bool deleted)> done) = 0;
    // The page the narrow layout pushes for a record (none: a new one created after the position).
    virtual Page* buildPage(std::optional<int> id, std::optional<double> position) = 0;
    // Whether the rows may be reordered now; their handles show only then.
    virtual bool reorderable() const { return true; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct RegisterListPageTestAccess;

    // The writer and its repositories live as long as the write.
    template <class Writer> static QCoro::Task<> _writePosition(Repositories repos, int id, double position) {
        Writer writer(repos.api(), repos.database());
        auto moving = writer.changePosition(id, position);
        const typename Writer::Result result = co_await moving;
        result.throwIfFailed();
    }

    QWidget* _buildAddButton(QWidget* parent);
    void _relayout();
    void _syncFab();
    void _syncHandles();
    QCoro::Task<> _load();
    void _searchChanged();
    void _show();
    void _rowTapped(int row);
    void _addTapped();
    void _rowDropped(int oldIndex, int newIndex);
    QCoro::Task<> _savePosition(int id, double position, int row);
    // Shows the editor of the key in the panel; a new key builds a new editor and the old one goes. An empty key
    // shows the placeholder.
    void _showDetail(const QString& key);
    QWidget* _editorOf(const QString& key);
    // Opens the record's editor: in the wide layout it is selected and shown in the panel, in the narrow one its
    // page is pushed. _openNew does the same for a new record created after the position.
    void _openRecord(int id);
    void _openNew(std::optional<double> position);
    // Shows in the panel what is chosen: the new record's editor, the selected record's, or the placeholder.
    void _syncDetail();
    // The new record's editor in the panel stored its record although its save failed later: the record is
    // selected, the editor kept as its own, the list read anew.
    void _tookStored(QWidget* editor, int id);
    // A pushed editor that answers true has saved, and a new record's may have stored it: the list reloads.
    QCoro::Task<> _push(std::optional<int> id, std::optional<double> position);

    Employee _user;
    Texts _texts;
    std::unique_ptr<RegisterRowSource> _source;
    bool _isLoading = true;
    std::optional<QString> _errorMessage;
    // Loads are numbered; only the latest started sets the lists.
    int _loadSerial = 0;
    bool _wide = false;
    bool _addAllowed = true;
    bool _searchShown = true;
    QWidget* _body;
    MainScaffold* _scaffold;
    QWidget* _listColumn;
    QStackedLayout* _columnStack;
    QWidget* _loader;
    QLabel* _message;
    QWidget* _listContent;
    NeumorphicInputField* _search;
    RegisterListModel* _model;
    RegisterListView* _list;
    QWidget* _panelAdd;
    QWidget* _divider;
    QWidget* _detailPanel;
    QWidget* _placeholder;
    QPointer<QWidget> _detailEditor;
    QString _detailKey;
    QWidget* _refresh;
    std::optional<int> _selectedId;
    bool _isCreatingNew = false;
};
