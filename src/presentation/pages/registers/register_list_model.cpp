#include "presentation/pages/registers/register_list_model.h"

int RegisterListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant RegisterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const RegisterRow& row = _rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::ToolTipRole: {
        QStringList tips;
        for (const auto& badge : row.badges)
            tips << badge.tooltip;
        return tips.isEmpty() ? QVariant() : QVariant(tips.join(u'\n'));
    }
    case RowRole:
        return QVariant::fromValue(row);
    case SelectedRole:
        return _selectedId == row.id;
    default:
        return {};
    }
}

void RegisterListModel::setRows(QList<RegisterRow> rows) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
}

void RegisterListModel::setSelectedId(std::optional<int> id) {
    if (id == _selectedId)
        return;
    _selectedId = id;
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1), {SelectedRole});
}

void RegisterListModel::setHandles(Handles handles) {
    if (handles == _handles)
        return;
    _handles = handles;
    if (!_rows.isEmpty())
        emit dataChanged(index(0), index(int(_rows.size()) - 1));
}

void RegisterListModel::pictureArrived(const QString& url) {
    for (int i = 0; i < _rows.size(); ++i)
        if (_rows[i].imageUrl == url)
            emit dataChanged(index(i), index(i));
}
