#include "presentation/pages/statistics/statistics_name_cell.h"

#include "core/theme/neumorphic_constants.h"

#include <QPainter>

StatisticsNameCell::StatisticsNameCell(QWidget* avatar, QString name, double leftPadding, double rightPadding,
                                       QWidget* parent)
    : QWidget(parent), _avatar(avatar), _name(std::move(name)), _left(leftPadding), _right(rightPadding) {
    _avatar->setParent(this);
    _avatar->move(int(_left), 4);
    setAttribute(Qt::WA_TranslucentBackground);
}

void StatisticsNameCell::paintEvent(QPaintEvent*) {
    _avatar->move(int(_left), (height() - _avatar->height()) / 2);
    QPainter painter(this);
    painter.setPen(NeumorphicConstants::getTextColor());
    const QRectF text(_left + _avatar->width() + gap, 0, width() - _left - _avatar->width() - gap - _right, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(_name, Qt::ElideRight, int(text.width())));
}
