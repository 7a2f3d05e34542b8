#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Typed access to the nine behaviour settings in the preferences store. A reader gives the default when the key
// holds nothing and fails (PreferencesStore::KindError) when it holds a value of another kind; a writer stores any
// value unchanged (the REST client clamps the time-out when it reads it) and fails when the store cannot write.
class SettingsService {
public:
    SettingsService() = delete;

    static constexpr int defaultApiTimeout = 15;
    static inline const QString defaultPage = QStringLiteral("dashboard");
    static inline const QString defaultMenuType = QStringLiteral("standard");

    static QCoro::Task<qint64> getApiTimeout();
    static QCoro::Task<> setApiTimeout(qint64 seconds);

    static QCoro::Task<bool> getForceDarkText();
    static QCoro::Task<> setForceDarkText(bool value);

    static QCoro::Task<bool> getHolidayShowEaster();
    static QCoro::Task<> setHolidayShowEaster(bool value);

    static QCoro::Task<bool> getHolidayShowSunday();
    static QCoro::Task<> setHolidayShowSunday(bool value);

    static QCoro::Task<bool> getHolidayShowSaturday();
    static QCoro::Task<> setHolidayShowSaturday(bool value);

    // "dashboard", "vehicle_calendar", "employee_calendar" or "monthly_calendar"; any other text is kept as given.
    static QCoro::Task<QString> getDefaultPage();
    static QCoro::Task<> setDefaultPage(QString page);

    static QCoro::Task<bool> getAlwaysShowScrollbars();
    static QCoro::Task<> setAlwaysShowScrollbars(bool value);

    static QCoro::Task<bool> getDragAndDropEnabled();
    static QCoro::Task<> setDragAndDropEnabled(bool value);

    // "standard" or "rapido".
    static QCoro::Task<QString> getMenuType();
    static QCoro::Task<> setMenuType(QString type);
};
