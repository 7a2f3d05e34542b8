#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Helpers for tasks that run together. Tasks start when they are made, so start every one first and then wait:
//
//     auto employeesRead = employees.getEmployeesByCompany(companyId);
//     auto vehiclesRead = vehicles.getVehiclesByCompany(companyId);
//     auto employeesDone = settle(std::move(employeesRead));
//     auto vehiclesDone = settle(std::move(vehiclesRead));
//     Settled<QList<Employee>> employeeList = co_await employeesDone;
//     Settled<QList<Vehicle>> vehicleList = co_await vehiclesDone;
//     rethrowFirst({employeeList.failure, vehicleList.failure});   // after both ended
//
// A failure is thrown only after every task of the group ended, so nothing runs on after its caller gave up.

// A task's outcome: its value, or the failure it ended with.
template <class T> struct Settled {
    std::optional<T> value;
    std::exception_ptr failure;

    bool ok() const { return !failure; }
    // The value; the failure is thrown again.
    T& get() {
        if (failure)
            std::rethrow_exception(failure);
        return *value;
    }
    const T& get() const {
        if (failure)
            std::rethrow_exception(failure);
        return *value;
    }
};

template <> struct Settled<void> {
    std::exception_ptr failure;

    bool ok() const { return !failure; }
    void get() const {
        if (failure)
            std::rethrow_exception(failure);
    }
};

// Waits for the task and answers its value or its failure; never throws.
template <class T> QCoro::Task<Settled<T>> settle(QCoro::Task<T> task) {
    Settled<T> outcome;
    try {
        if constexpr (std::is_void_v<T>)
            co_await task;
        else {
            T value = co_await task;
            outcome.value.emplace(std::move(value));
        }
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Runs the function at once and answers its value or its failure; never throws.
template <class Function> auto attempt(Function&& function) -> Settled<std::invoke_result_t<Function>> {
    using Value = std::invoke_result_t<Function>;
    Settled<Value> outcome;
    try {
        if constexpr (std::is_void_v<Value>)
            function();
        else
            outcome.value.emplace(function());
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    return outcome;
}

// The first of the given failures, or none.
inline std::exception_ptr firstFailure(std::initializer_list<std::exception_ptr> failures) {
    for (const std::exception_ptr& failure : failures)
        if (failure)
            return failure;
    return nullptr;
}

// Throws the first of the given failures, if any.
inline void rethrowFirst(std::initializer_list<std::exception_ptr> failures) {
    if (std::exception_ptr failure = firstFailure(failures))
        std::rethrow_exception(failure);
}

// Waits for every task, in order, and then throws the first failure among them.
inline QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks) {
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

// Waits for every task and answers their values in the tasks' order; the first failure is thrown after all ended.
template <class T> QCoro::Task<std::vector<T>> awaitAll(std::vector<QCoro::Task<T>> tasks) {
    std::vector<T> values;
    values.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            T value = co_await task;
            values.push_back(std::move(value));
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
    co_return values;
}
