#pragma once

#include "core/utils/hand_back.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>

// CPU work too long for the UI thread between two turns of its event loop (the decoding of a long answer), run on a
// few threads kept for it, its result handed back through the calling thread's event loop: the window keeps painting
// and taking input meanwhile. The work must touch nothing but what it was given (no Qt object of another thread).
namespace BackgroundWork {

// Runs work on a kept thread, then finish on the thread that called, from its event loop.
void submit(std::function<void()> work, std::function<void()> finish);

template <class T> QCoro::Task<T> run(std::function<T()> work) {
    auto outcome = std::make_shared<HandBack::Outcome<T>>();
    submit(
        [outcome, work] {
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->failure = std::current_exception();
            }
        },
        [outcome] { outcome->finish(); });
    return HandBack::result(outcome);
}

// Runs work once on each of the kept threads, all at once (each waits for the others to begin, so that no thread
// takes two), then finish on the thread that called, from its event loop, even where work threw.
void onEachThread(std::function<void()> work, std::function<void()> finish);
// How many threads are kept for the work.
int threadCount();

// Destroys value on a thread kept for that alone: a board's previous records are tens of thousands of frees that the
// window need not wait for. The value must share nothing that the calling thread changes without atomics (Qt's
// implicitly shared values are fine).
// holder drops what it holds when it runs, on that thread.
void releaseLater(std::function<void()> holder);
template <class T> void release(T value) {
    auto held = std::make_shared<T>(std::move(value));
    releaseLater([held = std::move(held)]() mutable { held.reset(); });
}

} // namespace BackgroundWork
