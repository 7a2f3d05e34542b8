#pragma once

#include <QCoro/QCoroTask>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// The system's way of handing files to another application or place, with a text and a subject.
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // anchor: the rectangle of the control that asked, in window coordinates. Ends when the sheet is done.
    virtual QCoro::Task<> shareFiles(QStringList files, QString text, QString subject, QRect anchor,
                                     QWidget* parent) = 0;
};
