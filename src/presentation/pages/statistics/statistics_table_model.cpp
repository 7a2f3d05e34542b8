/*
 * Serves a list of statistics rows to a Qt view as display text, alignment and two extra roles.
 * The rows arrive already filtered and sorted, and numbers leave as text, so ordering by this
 * model's display values would compare them as strings. setRows resets the whole model, while
 * setHeaders announces only new labels and leaves the rows alone.
 */
#include "presentation/pages/statistics/statistics_table_model.h"

#include "presentation/pages/statistics/statistics_state.h"

StatisticsTableModel::StatisticsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void StatisticsTableModel::setRows(EntityType entity, QList<StatisticsRow> rows) {
    // Entity and rows change inside one reset, because a name depends on both. A reset also makes
    // views drop their index widgets, so these have to be set again afterwards.
    beginResetModel();
    _entity = entity;
    _rows = std::move(rows);
    endResetModel();
}

void StatisticsTableModel::setHeaders(const QStringList& headers) {
    // Unchanged headers send no signal, so this can be called on each resize.
    if (headers == _headers)
        return;
    _headers = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int StatisticsTableModel::rowCount(const QModelIndex& parent) const {
    // A cell has no children: a valid parent must answer 0 or the table would look like a tree.
    return parent.isValid() ? 0 : _rows.size();
}

int StatisticsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant StatisticsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const StatisticsRow& row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0:
            return row.displayName(_entity);
        case 1:
            return QString::number(row.totalEngagements);
        default:
            return StatisticsState::roundToHalf(row.totalHours);
        }
    case Qt::TextAlignmentRole:
        // Numbers line up on the right, as numeric columns do.
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case RowIdRole:
        return row.id;
    case ImageExtensionRole:
        // A missing extension is answered as an empty string, not as an invalid value.
        return row.imageExtension.value_or(QString());
    default:
        return {};
    }
}

QVariant StatisticsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Until setHeaders has run, each section answers with an empty value.
    if (orientation != Qt::Horizontal || section < 0 || section >= _headers.size())
        return {};
    if (role == Qt::DisplayRole)
        return _headers.at(section);
    if (role == Qt::TextAlignmentRole)
        return section == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags StatisticsTableModel::flags(const QModelIndex& index) const {
    // Rows are only read: no selection, no editing.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
