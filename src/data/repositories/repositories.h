#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"

#include <memory>
#include <type_traits>

// The repositories of one page operation, all over one fresh ApiClient and the app's one DatabaseHelper.
// Keep it in a local of the coroutine for as long as its repositories' tasks run:
//
//     auto repos = context().repositories();
//     auto employees = repos.make<EmployeeRepository>();
//     auto task = employees.getEmployeeById(id);
//     Employee e = co_await task;
class Repositories {
public:
    explicit Repositories(DatabaseHelper& db) : _api(std::make_unique<ApiClient>()), _db(&db) {}

    ApiClient& api() const { return *_api; }
    DatabaseHelper& database() const { return *_db; }

    template <class Repository> Repository make() const {
        if constexpr (std::is_constructible_v<Repository, ApiClient&, DatabaseHelper&>)
            return Repository(*_api, *_db);
        else
            return Repository(*_api);
    }

    // One repository call as a task that keeps its repositories alive until it ends, for callers that hand the
    // task on (Page::load) instead of awaiting it in place:
    //
    //     auto read = Repositories::call<CalendarRepository>(db, &CalendarRepository::getCalendarsByCompany, id);
    template <class Repository, class Method, class... Args>
    static std::invoke_result_t<Method, Repository&, Args...> call(DatabaseHelper& db, Method method, Args... args) {
        using Answer = typename std::invoke_result_t<Method, Repository&, Args...>::value_type;
        Repositories repos(db);
        Repository repository = repos.make<Repository>();
        auto task = (repository.*method)(args...);
        if constexpr (std::is_void_v<Answer>) {
            co_await task;
        } else {
            Answer answer = co_await task;
            co_return answer;
        }
    }

private:
    std::unique_ptr<ApiClient> _api;
    DatabaseHelper* _db;
};
