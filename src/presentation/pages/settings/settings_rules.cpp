/*
 * Turns slider positions and stored texts into what the settings page saves or shows, and compares
 * version lines. The functions keep no state apart from constant tables built on first use, and a
 * text they do not recognise gives a fallback, not an error.
 */
#include "presentation/pages/settings/settings_rules.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>

#include <algorithm>
#include <cmath>

int SettingsRules::roundedTimeout(double sliderValue) {
    // 12.5 / 5 is 2.5, which rounds to 3 and gives 15. A position of 2 rounds to 0, and the clamp
    // raises that to 5.
    const int rounded = int(std::round(sliderValue / 5.0)) * 5;
    return std::clamp(rounded, 5, 30);
}

QString SettingsRules::opacityLabel(double opacity) {
    // For example 0.125 becomes 12.5, then 13, shown as "13%".
    return QString::number(qint64(std::round(opacity * 100.0))) + QLatin1Char('%');
}

namespace {
std::optional<QList<qint64>> versionParts(const QString& text) {
    // Searches anywhere in the text, so the words around the number do not matter: "Versione
    // 1.10.2 del ..." yields 1, 10 and 2.
    static const QRegularExpression pattern(QStringLiteral("(\\d+\\.\\d+\\.\\d+)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QList<qint64> parts;
    for (const QString& part : match.captured(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 value = part.toLongLong(&ok);
        if (!ok)
            return std::nullopt; // too many digits to be a version part
        parts.append(value);
    }
    return parts;
}
} // namespace

bool SettingsRules::isUpdateAvailable(const QString& installed, const QString& latest) {
    const auto current = versionParts(installed);
    const auto published = versionParts(latest);
    if (!current || !published)
        return false;
    // The first part that differs decides. Against an installed 1.9.9 a published 1.10.0 is newer,
    // because 10 > 9 as numbers, though as text "10" sorts before "9". Equal versions run through
    // the loop and give false.
    for (int i = 0; i < 3; ++i) {
        if ((*published)[i] != (*current)[i])
            return (*published)[i] > (*current)[i];
    }
    return false;
}

const QList<QPair<QString, QString>>& SettingsRules::pageOptions() {
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("Dashboard"), QStringLiteral("dashboard")},
        {QStringLiteral("Calendario Veicoli"), QStringLiteral("vehicle_calendar")},
        {QStringLiteral("Calendario Operatori"), QStringLiteral("employee_calendar")},
        {QStringLiteral("Calendario Mensile"), QStringLiteral("monthly_calendar")},
    };
    return options;
}

const QList<QPair<QString, QString>>& SettingsRules::menuTypeOptions() {
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("Standard"), QStringLiteral("standard")},
        {QStringLiteral("Rapido"), QStringLiteral("rapido")},
    };
    return options;
}

// A stored text outside pageOptions, the empty one included, is shown as "Dashboard".
QString SettingsRules::defaultPageLabel(const QString& value) {
    for (const auto& option : pageOptions()) {
        if (option.second == value)
            return option.first;
    }
    return QStringLiteral("Dashboard");
}

// Only the exact text "rapido" selects "Rapido".
QString SettingsRules::menuTypeLabel(const QString& value) {
    return value == QStringLiteral("rapido") ? QStringLiteral("Rapido") : QStringLiteral("Standard");
}
