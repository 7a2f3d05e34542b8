#pragma once

#include "data/models/stat_rows.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>
#include <type_traits>
#include <vector>

// The short lists under the dashboard's big numbers. Each body is one widget that paints its rows (left text, right
// text) or its empty text: a statistics card holds a row per operator or vehicle, thousands of them, and a widget per
// row cost more to build and to tear down than the reads themselves. Only the rows in view are painted.
class DetailBody : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        QColor color;
        bool bold = false;
        // A second line under it (the due date under "Scaduto").
        QString below;
        QColor belowColor;
    };
    struct Row {
        QString left;
        QString leftBelow;
        Cell right;
    };

    // The due-date state of a row due at `due`, seen at `now`.
    static Cell dueState(const std::optional<QDateTime>& due, const QDateTime& now);
    // "12 int. / 30.5h".
    static QString totalsText(int engagements, double hours);

    // What a row shows at the body's present width: the texts as cut and where each is drawn.
    struct Shown {
        QRect row;
        QString left;
        QRect leftRect;
        QString leftBelow;
        QRect leftBelowRect;
        QString right;
        QRect rightRect;
        QString rightBelow;
        QRect rightBelowRect;
    };

    QList<Row> rows() const { return _rows; }
    QString emptyText() const { return _empty; }
    Shown shown(int index) const;
    // The row under a point of the body, or -1.
    int rowAt(int y) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int sidePadding = 8;
    static constexpr int gap = 8;

protected:
    explicit DetailBody(QWidget* parent);
    // leftWhole: the left text always shows whole and the right one fills the rest, cut (a date, then a title);
    // otherwise the right text shows whole and the left one is cut.
    void setRows(QList<Row> rows, const QString& emptyText, bool greyEmpty, bool leftWhole = false,
                 bool leftBold = false);
    void paintEvent(QPaintEvent* event) override;
    // A row per operator or vehicle: the name, then the engagements and hours in bold.
    template <class Stat> static QList<Row> statRows(const QList<Stat>& stats);

private:
    QList<Row> _rows;
    QString _empty;
    bool _greyEmpty = false;
    bool _leftWhole = false;
    QFont _leftFont, _belowFont, _rightFont, _rightBoldFont;
    std::vector<int> _tops; // each row's top, then the bottom of the last
};

template <class Stat> QList<DetailBody::Row> DetailBody::statRows(const QList<Stat>& stats) {
    QList<Row> rows;
    for (const Stat& s : stats) {
        QString left;
        if constexpr (std::is_base_of_v<StatEmployeeRow, Stat>)
            left = s.name.value_or(QString()) + u' ' + s.surname.value_or(QString());
        else
            left = s.name.value_or(QStringLiteral("Veicolo Sconosciuto"));
        rows << Row{left, {}, {totalsText(s.totalEngagements, s.totalHours), {}, true, {}, {}}};
    }
    return rows;
}
