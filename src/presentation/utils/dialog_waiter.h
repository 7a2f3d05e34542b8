#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QObject>
#include <QPointer>

// Awaits the end of a dialog opened with open(): its result code, or Rejected when the dialog is destroyed first
// (its window closed under it), so the awaiting task always ends.
class DialogWaiter : public QObject {
    Q_OBJECT
public:
    explicit DialogWaiter(QDialog* dialog) {
        connect(dialog, &QDialog::finished, this, &DialogWaiter::done);
        connect(dialog, &QObject::destroyed, this, [this] { emit done(QDialog::Rejected); });
    }

    static QCoro::Task<int> wait(QDialog* dialog) {
        DialogWaiter waiter(dialog);
        dialog->open();
        auto finished = qCoro(&waiter, &DialogWaiter::done);
        const int result = co_await finished;
        co_return result;
    }

signals:
    void done(int result);
};
