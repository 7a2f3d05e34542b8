#pragma once

#include <functional>

class QObject;

// What a later paint will draw, readied while the user is elsewhere: the steps run in the order they came, one per
// turn of the event loop and after whatever else waits in it (a paint that is due, input, the replies a page waits
// on), so that no turn holds the window for long and nothing waits behind them. A step whose object has gone is
// dropped.
namespace IdleWork {
void add(QObject* context, std::function<void()> step);
// Steps still to run: what a test waits on.
int pending();
} // namespace IdleWork
