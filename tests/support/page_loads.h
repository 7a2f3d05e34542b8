#pragma once

#include "data/models/employee.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>

class Page;
class PageTestContext;

// The app's pages as the tests of their loads open them, over one world: how each is made and shown, when its load
// has ended, and what it shows of the service's rows as a text (with the text the world gives).
namespace PageLoads {

// The editor's world (company 5, its operators, vehicles, engagements on the week of Monday 16 March 2026, the
// page context's today) with two calendars and a holiday.
nlohmann::ordered_json seed();
// The user the pages are opened for: the company's administrator.
Employee administrator();
// The session set as a login leaves it.
void logIn(PageTestContext& t, const Employee& user);

struct PageCase {
    const char* name;
    std::function<Page*(PageTestContext&)> open;
    std::function<bool(Page*)> loaded;
    std::function<QString(Page*)> shown;
    QString expected;
    // Its reads' failures go to the console only: the page shows what it has without them (the settings, the
    // remembered login).
    bool quietReads = false;
    // What follows the page's showing until the page whose load is looked at shows (the login page logs in by
    // itself and enters the first page); none: the page shown is the one.
    std::function<Page*(PageTestContext&, Page*)> through = {};
};
// The login page (the remembered number and password: it logs in by itself, reading the cache offline, and enters
// the dashboard), the dashboard, both boards, the monthly calendar, the registers of vehicles, operators and
// calendars, the holidays, the statistics, the company page, the settings, the operator's and the vehicle's editors
// and the engagement editor: every page that reads a cached table.
QList<PageCase> all();

// Shows the page and waits for its load (30 s at most); the editor over a page of its own, as the app pushes it.
Page* showAndLoad(PageTestContext& t, const PageCase& page);

} // namespace PageLoads
