#pragma once

#include "presentation/app/window_persistence.h"
#include "support/await_task.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QString>

#include <optional>

// The test window under the window persistence, as the app's start-up puts it, with the company in its title when
// one is given; forgotten again at the end.
struct WindowTitled {
    explicit WindowTitled(PageTestContext& t, std::optional<QString> company = std::nullopt) {
        WindowPersistence::setStore(&t.prefs);
        t.window->winId();
        awaitTask(WindowPersistence::init(t.window->windowHandle()));
        // The showing goes on after init(); waited for, none of it outlives the test.
        waitUntil([] { return WindowPersistence::isShown(); });
        if (company)
            awaitTask(WindowPersistence::updateTitleWithCompany(company));
    }
    ~WindowTitled() {
        WindowPersistence::reset();
        WindowPersistence::setStore(nullptr);
    }
    WindowTitled(const WindowTitled&) = delete;
    WindowTitled& operator=(const WindowTitled&) = delete;
};
