#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The settings page's rules that need no painting.
namespace SettingsRules {
// The stored time-out of a slider position: the nearest multiple of 5 (halves away from zero), 5 to 30.
int roundedTimeout(double sliderValue);
// The opacity as a whole percentage followed by "%" (halves away from zero).
QString opacityLabel(double opacity);
// True when the latest line names a later version than the installed line (the first "d.d.d" of each, compared
// as numbers part by part); false when either holds none.
bool isUpdateAvailable(const QString& installed, const QString& latest);

// The first-page and menu-type choices: (label, stored value), in the dialogs' order.
const QList<QPair<QString, QString>>& pageOptions();
const QList<QPair<QString, QString>>& menuTypeOptions();
// What the tiles show for a stored text.
QString defaultPageLabel(const QString& value);
QString menuTypeLabel(const QString& value);
} // namespace SettingsRules
