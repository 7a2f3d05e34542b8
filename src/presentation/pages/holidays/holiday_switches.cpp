/*
 * Fills one HolidaySwitches from the settings service; the struct's defaults of true last only
 * until each awaited read has given its value.
 */
#include "presentation/pages/holidays/holiday_switches.h"

#include "core/services/settings_service.h"

QCoro::Task<HolidaySwitches> HolidaySwitches::read() {
    HolidaySwitches switches;
    auto saturdayRead = SettingsService::getHolidayShowSaturday();
    switches.saturday = co_await saturdayRead;
    auto sundayRead = SettingsService::getHolidayShowSunday();
    switches.sunday = co_await sundayRead;
    auto easterRead = SettingsService::getHolidayShowEaster();
    switches.easter = co_await easterRead;
    co_return switches;
}
