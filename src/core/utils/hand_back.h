#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

// A result computed on another thread and handed back to the thread that awaits it. The other thread fills value or
// failure; finish() then runs on the awaiting thread (posted to its event loop), and result() gives the value there
// or throws the failure.
namespace HandBack {

template <class T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish() {
        done = true;
        if (auto resumed = std::exchange(waiter, {}))
            resumed.resume();
    }
};

template <class T> QCoro::Task<T> result(std::shared_ptr<Outcome<T>> outcome) {
    struct Awaiter {
        std::shared_ptr<Outcome<T>> outcome;
        bool await_ready() const noexcept { return outcome->done; }
        void await_suspend(std::coroutine_handle<> waiter) { outcome->waiter = waiter; }
        void await_resume() const {}
    };
    Awaiter wait{outcome};
    co_await wait;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    T value = std::move(*outcome->value);
    co_return value;
}

} // namespace HandBack
