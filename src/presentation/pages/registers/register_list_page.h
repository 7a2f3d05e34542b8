#pragma once

#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/registers/register_list_model.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QPointer>
#include <QString>

class MainScaffold;
class NeumorphicButton;
class NeumorphicInputField;
class QLabel;
class QStackedLayout;
class RegisterListView;

// The frame shared by the vehicle and operator registers: the list of records with its search field beside a
// detail panel at 900 pixels of width and more, the list alone below. The concrete page loads and filters its
// records, builds the rows and the editors, and handles taps, drops and the add button.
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
        QString newKey; // the detail key of the new record's editor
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

protected:
    const Employee& user() const { return _user; }

    // What the list column shows.
    void showLoading();
    void showMessage(const QString& text);
    // count rows, each made by build(i) when it first shows.
    void showRows(int count, std::function<RegisterRow(int)> build, std::optional<int> selectedId);
    void setHandles(RegisterListModel::Handles handles);
    // Shows the editor of the key in the panel; a new key builds a new editor and the old one goes. An empty key
    // shows the placeholder.
    void showDetail(const QString& key);
    // Whether the add buttons and the search field are offered.
    void setAddAllowed(bool allowed);
    void setSearchShown(bool shown);
    // Opens the record's editor: in the wide layout it is selected and shown in the panel, in the narrow one its
    // page is pushed. openNew does the same for a new record created after the position.
    void openRecord(int id);
    void openNew(std::optional<double> position);
    // Shows in the panel what is chosen: the new record's editor, the selected record's, or the placeholder.
    void syncDetail();
    // What the panel's editors report: the new record was saved (the list reloads and the choice goes); the
    // selection is dropped (a deleted record).
    void newRecordSaved();
    void clearSelection() { _selectedId.reset(); }

    virtual void refreshList() = 0;
    virtual void searchChanged(const QString& text) = 0;
    virtual void rowTapped(int row) = 0;
    virtual void rowDropped(int oldIndex, int newIndex) = 0;
    // The add button: in the wide layout beside the list, in the narrow one the frame's floating button.
    virtual void addTapped() = 0;
    virtual QWidget* buildEditor(const QString& key) = 0;
    // The page the narrow layout pushes for a record (none: a new one created after the position).
    virtual Page* buildPage(std::optional<int> id, std::optional<double> position) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _buildAddButton(QWidget* parent);
    void _relayout();
    void _syncFab();
    // A pushed editor that answers true has saved: the list reloads.
    QCoro::Task<> _push(std::optional<int> id, std::optional<double> position);

    Employee _user;
    Texts _texts;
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
