/*
 * Declares the read-only model between the statistics rows and the table view. It keeps its own
 * list of rows together with the entity they belong to, and the two are replaced together by
 * setRows.
 */
#pragma once

#include "presentation/pages/statistics/statistics_row.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The shown rows as a three-column table: the name, the engagements and the hours rounded to halves.
class StatisticsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Both roles describe the whole row, so they answer the same in each column.
    enum Roles { RowIdRole = Qt::UserRole + 1, ImageExtensionRole };

    explicit StatisticsTableModel(QObject* parent = nullptr);

    void setRows(EntityType entity, QList<StatisticsRow> rows);
    void setHeaders(const QStringList& headers);
    EntityType entityType() const { return _entity; }
    const QList<StatisticsRow>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Decides how the name of a row is formed for display.
    EntityType _entity = EntityType::employee;
    QList<StatisticsRow> _rows;
    QStringList _headers;
};
