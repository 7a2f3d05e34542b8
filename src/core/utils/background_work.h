#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// CPU work too long for the UI thread between two turns of its event loop (the decoding of a long answer), run on a
// thread kept for it, its result handed back through the calling thread's event loop: the window keeps painting and
// taking input meanwhile. The work must touch nothing but what it was given (no Qt object of another thread).
namespace BackgroundWork {

// Runs work on the kept thread, then finish on the thread that called, from its event loop.
void submit(std::function<void()> work, std::function<void()> finish);

template <class T> QCoro::Task<T> run(std::function<T()> work) {
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr failure;
        bool done = false;
        std::coroutine_handle<> waiter;
    };
    struct Awaiter {
        std::shared_ptr<Outcome> outcome;
        bool await_ready() const noexcept { return outcome->done; }
        void await_suspend(std::coroutine_handle<> waiter) { outcome->waiter = waiter; }
        void await_resume() const {}
    };
    auto outcome = std::make_shared<Outcome>();
    submit(
        [outcome, work] {
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        },
        [outcome] {
            outcome->done = true;
            if (auto waiter = std::exchange(outcome->waiter, {}))
                waiter.resume();
        });
    Awaiter wait{outcome};
    co_await wait;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    T value = std::move(*outcome->value);
    co_return value;
}

} // namespace BackgroundWork
