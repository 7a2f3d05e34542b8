#pragma once

#include "presentation/pages/statistics/statistics_layout.h"
#include "presentation/pages/statistics/statistics_row.h"

#include <QPointer>
#include <QWidget>

class NeumorphicCircularLoader;
class NeumorphicContainer;
class NeumorphicInputField;
class QComboBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class StatisticsState;
class StatisticsTableModel;
class StatisticsTableView;

// The body of the statistics page: the filters row over the content (busy ring, error, no rows or the table). It
// shows the state and hands every choice, the filter text and the header taps back to it.
class StatisticsView : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsView(StatisticsState& state, QWidget* parent = nullptr);

    enum class Content { loading, error, empty, table };
    Content content() const;

    // The measures of the moment: the window's width and the table panel's.
    StatisticsLayout layoutNow() const;
    bool isNarrow() const { return layoutNow().isNarrow(); }
    // The three column headers of the current window width.
    QStringList columns() const;

    QWidget* filtersRow() const { return _filtersRow; }
    QComboBox* entityTypeSelector() const { return _entity; }
    QComboBox* viewTypeSelector() const { return _view; }
    QComboBox* yearSelector() const { return _year; }
    QComboBox* monthSelector() const { return _month; }
    NeumorphicInputField* filterField() const { return _filter; }
    NeumorphicCircularLoader* loader() const { return _loader; }
    QLabel* errorLabel() const { return _error; }
    QLabel* emptyLabel() const { return _empty; }
    StatisticsTableView* table() const { return _table; }
    StatisticsTableModel* model() const { return _model; }

    // The picture of a row: a 40 by 40 inset square with its network image, or the fallback letter or car.
    static QWidget* buildAvatar(const StatisticsRow& row, EntityType entity, QWidget* parent = nullptr);
    static QString avatarUrl(const StatisticsRow& row, EntityType entity);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whose width decides narrow or wide.
    QWidget* frameWidget() const;
    void _buildFilters();
    void _buildContent();
    void _syncFromState();
    void _syncFilters();
    void _showRows();
    void _applyMeasures();
    void _applyTheme();

    StatisticsState& _state;
    QWidget* _filtersRow = nullptr;
    QComboBox* _entity = nullptr;
    QComboBox* _view = nullptr;
    QComboBox* _year = nullptr;
    QComboBox* _month = nullptr;
    NeumorphicInputField* _filter = nullptr;
    QStackedWidget* _stack = nullptr;
    NeumorphicCircularLoader* _loader = nullptr;
    QLabel* _error = nullptr;
    QLabel* _empty = nullptr;
    NeumorphicContainer* _panel = nullptr;
    StatisticsTableView* _table = nullptr;
    StatisticsTableModel* _model = nullptr;
    QPointer<QWidget> _watchedWindow;
    bool _builtNarrow = false;
    bool _rowsShown = false;
};
