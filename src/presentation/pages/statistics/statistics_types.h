#pragma once

#include <QMetaType>

// What the statistics are about.
enum class EntityType { employee, vehicle };

// The period the statistics cover: all time, one year, one month of one year.
enum class ViewType { total, yearly, monthly };

Q_DECLARE_METATYPE(EntityType)
Q_DECLARE_METATYPE(ViewType)
