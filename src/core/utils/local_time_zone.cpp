/*
 * Sets TZ for the process unless the environment already has one.
 */
#include "core/utils/local_time_zone.h"

#include <QByteArray>
#include <QtGlobal>

void LocalTimeZone::loadOnce() {
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
}
