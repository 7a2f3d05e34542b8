#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

class PreferencesStore;

// The Material shades the cards and the add dialog paint with.
namespace DashboardColors {
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor redAccent{0xFF, 0x52, 0x52};
inline const QColor orange{0xFF, 0x98, 0x00};
inline const QColor deepOrange{0xFF, 0x57, 0x22};
inline const QColor brown{0x79, 0x55, 0x48};
inline const QColor teal{0x00, 0x96, 0x88};
inline const QColor teal300{0x4D, 0xB6, 0xAC};
inline const QColor teal200{0x80, 0xCB, 0xC4};
inline const QColor purple{0x9C, 0x27, 0xB0};
inline const QColor grey{0x9E, 0x9E, 0x9E};
inline const QColor indigo{0x3F, 0x51, 0xB5};
inline const QColor indigo300{0x79, 0x86, 0xCB};
inline const QColor indigo200{0x9F, 0xA8, 0xDA};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor blue{0x21, 0x96, 0xF3};
inline const QColor blueGrey{0x60, 0x7D, 0x8B};
} // namespace DashboardColors

// Which cards the dashboard shows and in which order: the visible and hidden card keys, kept in the preferences
// ("dashboard_visible_keys", "dashboard_hidden_keys") and written back on every start and after every change.
class DashboardLayout {
public:
    static inline const QString visibleKey = QStringLiteral("dashboard_visible_keys");
    static inline const QString hiddenKey = QStringLiteral("dashboard_hidden_keys");
    static inline const QString comboKey = QStringLiteral("employees_vehicles_combo");

    // The fourteen card keys in their default order.
    static const QStringList& allCardKeys();
    // What the add dialog shows of a key.
    static const QHash<QString, QString>& titlesByKey();
    static const QHash<QString, IconData>& iconsByKey();
    static const QHash<QString, QColor>& colorsByKey();

    // Columns and width-to-height ratio of a cell for the width available.
    static int columnsFor(double width);
    static double aspectRatioFor(double width);
    static constexpr int gap = 8;

    explicit DashboardLayout(PreferencesStore& store);

    // Reads, cleans and completes the stored lists, then saves them. When the store cannot be read the default
    // layout stands and nothing is saved; gives false then.
    bool load();
    // Writes both lists; a failure is printed, the lists in memory stay.
    void save();

    const QStringList& visible() const { return _visibleCardKeys; }
    const QStringList& hidden() const { return _hiddenCardKeys; }

    void hide(const QString& key);
    void show(const QString& key);
    void move(int from, int to);

private:
    PreferencesStore& _store;
    QStringList _visibleCardKeys;
    QStringList _hiddenCardKeys;
};
