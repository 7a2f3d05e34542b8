#pragma once

#include "support/wait_until.h"

#include <QApplication>
#include <QWidget>

// An open dialog of the type, once one is shown; null when none is shown within the limit.
template <class Dialog> Dialog* waitForDialog(int timeoutMs = 30000) {
    Dialog* found = nullptr;
    const auto shown = [&found] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible() && !d->isClosed()) {
                found = d;
                return true;
            }
        return false;
    };
    if (!shown())
        waitUntil(shown, timeoutMs);
    return found;
}
