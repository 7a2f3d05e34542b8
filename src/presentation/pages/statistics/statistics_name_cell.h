#pragma once

#include <QString>
#include <QWidget>

// A name cell of a wide window: the row's picture, a gap of 12 and the name on one line.
class StatisticsNameCell : public QWidget {
    Q_OBJECT
public:
    StatisticsNameCell(QWidget* avatar, QString name, double leftPadding, double rightPadding,
                       QWidget* parent = nullptr);
    QString name() const { return _name; }
    QWidget* avatar() const { return _avatar; }
    static constexpr int gap = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _avatar;
    QString _name;
    double _left;
    double _right;
};
