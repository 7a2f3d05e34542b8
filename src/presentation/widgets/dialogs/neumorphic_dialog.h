#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog_base.h"

#include <QCoro/QCoroTask>

#include <QPointer>

#include <memory>
#include <optional>

// A dialog with a typed result: closeWith(value) answers it, a dismissal leaves it empty.
template <class T> class NeumorphicDialog : public NeumorphicDialogBase {
public:
    using NeumorphicDialogBase::NeumorphicDialogBase;
    // The result outlives the close that a destruction unclosed signals.
    ~NeumorphicDialog() override { closeOnDestruction(); }

    std::optional<T> result() const { return *_result; }

    void closeWith(T value) {
        if (isClosed())
            return;
        *_result = std::move(value);
        done(QDialog::Accepted);
    }

    // Opens the dialog without a nested event loop; completes with its result, none when dismissed or when the
    // dialog is destroyed unanswered (its page went). The dialog deletes itself afterwards.
    QCoro::Task<std::optional<T>> showAsync() {
        auto result = _result;
        QPointer<NeumorphicDialogBase> self(this);
        open();
        Closing closed = closing();
        co_await closed;
        if (self)
            self->deleteLater();
        std::optional<T> answer = *result;
        co_return answer;
    }

    // For tests and simple callers: runs the dialog modally and gives its result.
    std::optional<T> execResult() {
        exec();
        return *_result;
    }

protected:
    void clearResult() override { _result->reset(); }

private:
    // Shared with a pending showAsync, which may outlive the dialog.
    std::shared_ptr<std::optional<T>> _result = std::make_shared<std::optional<T>>();
};
