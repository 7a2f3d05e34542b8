/*
 * Feeds a list view from a row count and a build function, keeping each built row in a slot of its
 * own until new rows are set. Selection and handle state live outside those slots, so changing
 * them signals a repaint without building a row again.
 */
#include "presentation/pages/registers/register_list_model.h"

#include <QStringList>

int RegisterListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : _count;
}

const RegisterRow& RegisterListModel::row(int index) const {
    // The index is not checked here, so callers must stay within 0 to _count - 1; data() tests it
    // first.
    std::optional<RegisterRow>& slot = _rows[size_t(index)];
    if (!slot)
        slot = _build(index);
    return *slot;
}

QVariant RegisterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _count)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row(index.row()).title;
    case Qt::ToolTipRole: {
        QStringList tips;
        for (const auto& badge : row(index.row()).badges)
            tips << badge.tooltip;
        return tips.isEmpty() ? QVariant() : QVariant(tips.join(u'\n'));
    }
    case RowRole:
        return QVariant::fromValue(row(index.row()));
    case SelectedRole:
        return _selectedId == row(index.row()).id;
    default:
        return {};
    }
}

void RegisterListModel::setRows(int count, std::function<RegisterRow(int)> build) {
    beginResetModel();
    _count = count;
    _build = std::move(build);
    // Emptying the slots even for an unchanged count makes edited records show, as a filled slot
    // is not built again.
    _rows.assign(size_t(count), std::nullopt);
    endResetModel();
}

void RegisterListModel::setSelectedId(std::optional<int> id) {
    if (id == _selectedId)
        return;
    _selectedId = id;
    // With no rows, index(_count - 1) would ask for row -1.
    if (_count > 0)
        emit dataChanged(index(0), index(_count - 1), {SelectedRole});
}

void RegisterListModel::setHandles(Handles handles) {
    if (handles == _handles)
        return;
    _handles = handles;
    if (_count > 0)
        emit dataChanged(index(0), index(_count - 1));
}

void RegisterListModel::pictureArrived(const QString& url) {
    // Only a built row has asked for its picture.
    for (size_t i = 0; i < _rows.size(); ++i)
        if (_rows[i] && _rows[i]->imageUrl == url)
            emit dataChanged(index(int(i)), index(int(i)));
}
