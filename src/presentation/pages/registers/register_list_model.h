#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One row of a register list as it is painted: the record's picture, texts and marks.
struct RegisterRow {
    struct Badge {
        IconData icon;
        QColor color;
        QString tooltip;
        int size = 20;
        // Room before the mark, besides the 2 pixels each side.
        int gapBefore = 0;
    };
    int id = 0;
    QString title;
    QString subtitle;
    // Empty: no picture, the fallback shows.
    QString imageUrl;
    // The fallback: a letter when set, else the icon.
    QString letter;
    IconData fallbackIcon;
    QList<Badge> badges;
    // Shown small in the bottom right corner.
    QString version;
};

// The rows a register list shows, with the selection (drawn only in the wide layout) and the state of the drag
// handles. A row is built when it is first asked for, so a long register costs only the rows that show.
class RegisterListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, SelectedRole };
    enum class Handles { Hidden, Active, Dimmed };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // count rows, row i made by build(i) when first needed; build must give the same row until the next call.
    void setRows(int count, std::function<RegisterRow(int)> build);
    const RegisterRow& row(int index) const;
    void setSelectedId(std::optional<int> id);
    std::optional<int> selectedId() const { return _selectedId; }
    void setHandles(Handles handles);
    Handles handles() const { return _handles; }
    // Repaints the rows that show the picture at url.
    void pictureArrived(const QString& url);

private:
    int _count = 0;
    std::function<RegisterRow(int)> _build;
    mutable std::vector<std::optional<RegisterRow>> _rows;
    std::optional<int> _selectedId;
    Handles _handles = Handles::Active;
};

Q_DECLARE_METATYPE(RegisterRow)
