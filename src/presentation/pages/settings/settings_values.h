#pragma once

#include "data/models/company.h"
#include "data/models/engagement_type.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// What the settings page shows, as read from the preferences, the behaviour settings and the service; the page's
// sections show it and write their changes into it.
struct SettingsValues {
    QHash<QString, QColor> colors; // key base -> colour of the current theme's mode
    QColor accentColor;
    QString currentVersion = QStringLiteral("Caricamento...");
    QString latestVersion = QStringLiteral("Caricamento...");
    int apiTimeout = 15;
    bool dragAndDropEnabled = true;
    bool forceDarkText = false;
    QString defaultPage = QStringLiteral("dashboard");
    QString menuType = QStringLiteral("standard");
    double engagementBackgroundOpacity = 0.6;
    bool alwaysShowScrollbars = false;
    QList<EngagementType> engagementTypes;
    int storageService = 0;
    std::optional<Company> company;
};
