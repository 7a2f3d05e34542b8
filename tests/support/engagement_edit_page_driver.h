/*
 * Operates the engagement editor with simulated clicks and keys, then reads the outcome from the
 * data service's rows. open puts the editor on the navigator, waits for its reads to end and
 * returns an Opened, whose result fills in when the page pops. The dialog helpers click a control
 * found through Access, wait for the dialog to show under the window and act on it. Waits end
 * after 30 seconds, and the days used lie in March 2026, the month of EditorSeed's engagements.
 */
#pragma once

#include "core/api/api_client.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/editor_seed.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/fault_proxy.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <optional>

// How the editor's tests drive it: opening it over a plain page, typing, choosing resources and days, and reading
// what reached the service.
namespace EngagementEditPageDriver {
using Json = nlohmann::ordered_json;
using Access = EngagementEditPageTestAccess;

// Pushes the editor over a plain page and keeps what it pops with.
struct Opened {
    EngagementEditPage* page = nullptr;
    // Shared with the keepResult coroutine, so Opened can be moved or returned while that is still
    // waiting. The inner optional stays empty until the editor pops.
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
    QCoro::Task<> waiter;
};

// Both parameters are taken by value: they live in the coroutine's frame and stay valid after open
// has returned.
inline QCoro::Task<> keepResult(QCoro::Task<QVariant> pushed, std::shared_ptr<std::optional<QVariant>> into) {
    QVariant value = co_await pushed;
    *into = value;
}

inline Opened open(PageTestContext& t, std::optional<int> id, std::optional<bool> admin = true) {
    t.show(new Page(*t.context));
    Opened o;
    o.page = new EngagementEditPage(*t.context, EditorSeed::user(admin), id);
    auto pushed = t.navigator().push(o.page);
    o.waiter = keepResult(std::move(pushed), o.result);
    auto* page = o.page;
    waitUntil([page] { return Access::isSettled(page); }, 30000);
    // Handles events still queued when the reads ended, before the test touches the page.
    QCoreApplication::processEvents();
    return o;
}

inline void type(NeumorphicInputField* field, const QString& text) {
    // Clears the old content first, so the text replaces it. Real key events are used because
    // setText would not emit textEdited.
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(field->lineEdit(), text);
}

inline Json stored(PageTestContext& t, int id) {
    for (const auto& r : t.service.rows("EN01_ENGAGEMENTS"))
        if (r["EN01_ID"].get<int>() == id)
            return r;
    // A null Json stands for an id that is not stored; titleOf must not be given such an id, since
    // text needs the column to be there and hold a string.
    return Json();
}

// A text column of a stored row.
inline QString text(const Json& row, const char* key) {
    return QString::fromStdString(row[key].get<std::string>());
}

inline QString titleOf(PageTestContext& t, int id) {
    return text(stored(t, id), "EN01_TITLE");
}

template <class D> D* waitFor(PageTestContext& t) {
    D* dialog = nullptr;
    // Looks the dialog up again on each try, as it may not exist yet. After a time-out the result
    // is null, or a dialog that exists but is not visible.
    waitUntil([&] { return (dialog = t.window->findChild<D*>()) != nullptr && dialog->isVisible(); }, 30000);
    return dialog;
}

// Opens the vehicle selector with a click on its panel, toggles one row and confirms; true once it has closed.
inline bool toggleVehicle(PageTestContext& t, EngagementEditPage* page, int row) {
    QTest::mouseClick(Access::vehicleSelector(page), Qt::LeftButton);
    auto* dialog = waitFor<ResourceSelector>(t);
    if (!dialog)
        return false;
    dialog->toggleRow(row);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // Waits until the selector is gone from the window's children, not merely hidden, so a later
    // waitFor cannot find the old one.
    return waitUntil([&] { return !t.window->findChild<ResourceSelector*>(); }, 30000);
}

// Clicks "Duplica", taps the days of March 2026 in the selector and confirms them.
inline bool chooseDays(PageTestContext& t, EngagementEditPage* page, const QList<int>& days) {
    QTest::mouseClick(Access::duplicateButton(page), Qt::LeftButton);
    auto* selector = waitFor<NeumorphicMultiDateSelector>(t);
    if (!selector)
        return false;
    // Emits the grid's signal directly, so no cell position has to be worked out.
    for (int day : days)
        emit selector->grid()->dayTapped(QDate(2026, 3, day));
    QTest::mouseClick(selector->duplicateButton(), Qt::LeftButton);
    // True means the days were confirmed; the copies may not be stored yet, so the caller has to
    // wait for them.
    return true;
}

// The stored engagements of a series other than the one given.
inline QList<Json> seriesRows(PageTestContext& t, int series, int except) {
    // In EditorSeed's world, series 110 except 110 gives engagements 111 and 112.
    QList<Json> found;
    for (const auto& r : t.service.rows("EN01_ENGAGEMENTS"))
        if (r["EN01_ID"].get<int>() != except && r["EN01_ID_DUPLICA"].get<int>() == series)
            found << r;
    return found;
}

inline int linksOf(PageTestContext& t, const char* table, int engagement) {
    int n = 0;
    // The column prefix is the table name's first four characters: LK01_LINKS_EN01_EM01 gives
    // LK01_ID_EN01. Rows are counted, not distinct resources, so engagement 100 of the seeded
    // world has 2 operator links although both name operator 2.
    for (const auto& r : t.service.rows(table))
        if (r[std::string(table).substr(0, 4) + "_ID_EN01"].get<int>() == engagement)
            ++n;
    return n;
}

// Books vehicle 20 on a day of March 2026 from 09:30 to 10:00, straight on the service.
inline void bookVehicle(PageTestContext& t, int id, int day) {
    // The day is padded to two digits, so 5 gives 2026-03-05. On day 16 the booking falls inside
    // seeded engagement 100, which holds vehicle 20 from 09:00 to 11:00.
    const QString start = QStringLiteral("2026-03-%1T09:30:00.000").arg(day, 2, 10, QLatin1Char('0'));
    const QString end = QStringLiteral("2026-03-%1T10:00:00.000").arg(day, 2, 10, QLatin1Char('0'));
    t.service.exec(QStringLiteral("INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                                  "EN01_DATE_END, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) VALUES "
                                  "(%1, 5, 'Occupato', '%2', '%3', 0, '&h00000000', 0)")
                       .arg(id)
                       .arg(start, end));
    t.service.exec(QStringLiteral("INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, "
                                  "LK02_ISDELETED) VALUES (5, %1, 20, 0)")
                       .arg(id));
}

} // namespace EngagementEditPageDriver
