#pragma once

#include "core/api/app_exception.h"
#include "support/await_task.h"

#include <QString>

#include <exception>

// The printed form of the error the task ends with; empty when it succeeds. An error that is no AppException reads
// "other: " and its what().
template <class T> QString failureOf(QCoro::Task<T>&& task) {
    try {
        awaitTask(std::move(task));
        return {};
    } catch (const AppException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QStringLiteral("other: ") + QString::fromUtf8(error.what());
    }
}
