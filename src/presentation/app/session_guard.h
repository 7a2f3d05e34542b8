#pragma once

#include <QPointer>

#include <memory>

// The session that stood when the mark was taken: true until that session ends (a logout, the account's deletion),
// also once another has begun after it. Work that a page, state, sheet or menu started asks it after every co_await
// before it writes what the next user would see: the window's title, the preferences, a notice.
class SessionMark {
public:
    SessionMark() = default;
    explicit operator bool() const { return _current && *_current == _number; }

private:
    friend class AppContext;
    SessionMark(std::shared_ptr<const quint64> current, quint64 number)
        : _current(std::move(current)), _number(number) {}

    std::shared_ptr<const quint64> _current;
    quint64 _number = 0;
};

// What a coroutine of a QObject holds across its co_awaits: true while the object exists and the session it was
// taken in stands (AppContext::guard, Page::guard). Used as the QPointer it extends:
//
//     auto self = _context.guard(this);      // before the first co_await
//     auto answer = co_await read;
//     if (!self)                             // gone, or its user logged out meanwhile
//         co_return;
template <class T> class SessionGuard {
public:
    SessionGuard(T* object, SessionMark session) : _object(object), _session(std::move(session)) {}

    explicit operator bool() const { return _object && _session; }
    T* operator->() const { return _object.data(); }
    T& operator*() const { return *_object; }
    T* data() const { return _object.data(); }
    // The object alone, whatever became of the session: for bookkeeping that must end either way.
    bool objectExists() const { return !_object.isNull(); }
    bool sessionStands() const { return bool(_session); }

private:
    QPointer<T> _object;
    SessionMark _session;
};
