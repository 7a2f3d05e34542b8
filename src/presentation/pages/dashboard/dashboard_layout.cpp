/*
 * Keeps the user's arrangement of the cards as two lists of keys, visible and hidden, beside the
 * fixed tables that describe each key and the rules for columns and cell shape. Loading repairs
 * whatever was stored until each known key stands in exactly one list, and the later changes rely
 * on that. Call load before hide, show or move: each of these writes both lists, and would
 * otherwise replace the stored arrangement with one based on the defaults.
 */
#include "presentation/pages/dashboard/dashboard_layout.h"

#include "core/services/preferences_store.h"

#include <QDebug>
#include <QSet>

#include <exception>

// These strings are also what the preferences store. If one is renamed, load drops the old name
// and shows the card under the new one at the end, even if it had been hidden. A new key also
// needs an entry in each of the three tables below.
const QStringList& DashboardLayout::allCardKeys() {
    static const QStringList keys{"revisions",
                                  "ispesl",
                                  "bollo",
                                  "insurance",
                                  "engagements",
                                  "licenses",
                                  "medical_visits",
                                  "employees_vehicles_combo",
                                  "employee_stats",
                                  "vehicle_stats",
                                  "employee_yearly_stats",
                                  "vehicle_yearly_stats",
                                  "employee_monthly_stats",
                                  "vehicle_monthly_stats"};
    return keys;
}

const QHash<QString, QString>& DashboardLayout::titlesByKey() {
    static const QHash<QString, QString> titles{
        {"revisions", "Revisioni in Scadenza"},
        {"ispesl", "Scadenze ISPESL"},
        {"bollo", "Bolli in Scadenza"},
        {"insurance", "Assicurazioni in Scadenza"},
        {"engagements", "Prossimi Interventi"},
        {"licenses", "Patenti in Scadenza"},
        {"medical_visits", "Visite Mediche in Scadenza"},
        {"employees_vehicles_combo", "Totale Operatori/Veicoli"},
        {"employee_stats", "Statistiche Operatori (Totale)"},
        {"vehicle_stats", "Statistiche Veicoli (Totale)"},
        {"employee_yearly_stats", "Statistiche Operatori (Annuale)"},
        {"vehicle_yearly_stats", "Statistiche Veicoli (Annuale)"},
        {"employee_monthly_stats", "Statistiche Operatori (Mensile)"},
        {"vehicle_monthly_stats", "Statistiche Veicoli (Mensile)"},
    };
    return titles;
}

const QHash<QString, IconData>& DashboardLayout::iconsByKey() {
    static const QHash<QString, IconData> icons{
        {"revisions", Icons::warning},
        {"ispesl", Icons::warning},
        {"bollo", Icons::euro},
        {"insurance", Icons::shield},
        {"engagements", Icons::calendar_month},
        {"licenses", Icons::badge},
        {"medical_visits", Icons::medical_services},
        {"employees_vehicles_combo", Icons::dashboard_customize},
        {"employee_stats", Icons::leaderboard},
        {"vehicle_stats", Icons::leaderboard},
        {"employee_yearly_stats", Icons::leaderboard},
        {"vehicle_yearly_stats", Icons::leaderboard},
        {"employee_monthly_stats", Icons::stacked_bar_chart},
        {"vehicle_monthly_stats", Icons::stacked_bar_chart},
    };
    return icons;
}

const QHash<QString, QColor>& DashboardLayout::colorsByKey() {
    using namespace DashboardColors;
    // Filled on the first call, like the other tables, so nothing here is built before it is asked
    // for.
    static const QHash<QString, QColor> colors{
        {"revisions", red},
        {"ispesl", orange},
        {"bollo", blue},
        {"insurance", teal},
        {"engagements", purple},
        {"licenses", deepOrange},
        {"medical_visits", redAccent},
        {"employees_vehicles_combo", green},
        {"employee_stats", teal},
        {"vehicle_stats", indigo},
        {"employee_yearly_stats", teal},
        {"vehicle_yearly_stats", indigo},
        {"employee_monthly_stats", teal},
        {"vehicle_monthly_stats", indigo},
    };
    return colors;
}

int DashboardLayout::columnsFor(double width) {
    // The limits belong to the wider side: 599 gives 1 column, 600 gives 2, 899 still 2 and 900
    // gives 4.
    return width < 600 ? 1 : width < 900 ? 2 : 4;
}

double DashboardLayout::aspectRatioFor(double width) {
    // Changes at the same 600 as the columns, so just the single-column cells are wider than high:
    // 360 wide gives 300 high.
    return width < 600 ? 1.2 : 1.0;
}

DashboardLayout::DashboardLayout(PreferencesStore& store) : _store(store), _visibleCardKeys(allCardKeys()) {}

bool DashboardLayout::load() {
    // An empty optional means the list was never stored, which differs from a stored empty list,
    // as when the user has hidden every card.
    std::optional<QStringList> storedVisible;
    std::optional<QStringList> storedHidden;
    try {
        // Both reads fill locals, so a failure in the second one cannot leave half of a stored
        // layout in the members.
        storedVisible = _store.getStringList(visibleKey);
        storedHidden = _store.getStringList(hiddenKey);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Layout della dashboard illeggibile, uso quello predefinito: ") +
                                    QString::fromUtf8(error.what());
        _visibleCardKeys = allCardKeys();
        _hiddenCardKeys.clear();
        return false;
    }
    if (!storedVisible && !storedHidden) {
        _visibleCardKeys = allCardKeys();
        _hiddenCardKeys.clear();
    } else {
        // If just one list was stored, the other counts as empty and the completion below fills
        // the gaps.
        _visibleCardKeys = storedVisible.value_or(QStringList());
        _hiddenCardKeys = storedHidden.value_or(QStringList());
    }
    const QSet<QString> known(allCardKeys().begin(), allCardKeys().end());
    // Only card keys, each once: the first occurrence stays, and a key in both lists stays visible.
    QSet<QString> seen;
    QStringList visible;
    // The visible list goes first, which is what lets it win over the hidden one. Stored visible
    // "bollo, x, bollo" with hidden "bollo, licenses" becomes visible "bollo" and hidden
    // "licenses"; the other twelve keys are then appended as visible.
    for (const QString& key : std::as_const(_visibleCardKeys))
        if (known.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            visible << key;
        }
    QStringList hidden;
    for (const QString& key : std::as_const(_hiddenCardKeys))
        if (known.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            hidden << key;
        }
    // Keys found in neither list, such as a card added since the last save, appear after the
    // user's own cards in default order.
    for (const QString& key : allCardKeys())
        if (!seen.contains(key))
            visible << key;
    _visibleCardKeys = visible;
    _hiddenCardKeys = hidden;
    // A failed save does not change the result: true means that the lists were read.
    save();
    return true;
}

void DashboardLayout::save() {
    try {
        // The two writes are separate. If the second fails after hiding a card, the stored lists
        // both lack its key, and the next load shows it again at the end.
        _store.setStringList(visibleKey, _visibleCardKeys);
        _store.setStringList(hiddenKey, _hiddenCardKeys);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Errore nel salvataggio del layout della dashboard: ") +
                                    QString::fromUtf8(error.what());
    }
}

void DashboardLayout::hide(const QString& key) {
    // Removing one occurrence is enough because load leaves each key once. The card's position is
    // not remembered.
    _visibleCardKeys.removeOne(key);
    if (!_hiddenCardKeys.contains(key))
        _hiddenCardKeys << key;
    save();
}

void DashboardLayout::show(const QString& key) {
    _hiddenCardKeys.removeAll(key);
    // A card shown again goes to the end; one already visible keeps its place.
    if (!_visibleCardKeys.contains(key))
        _visibleCardKeys << key;
    save();
}

void DashboardLayout::move(int from, int to) {
    if (from < 0 || from >= _visibleCardKeys.size() || to < 0 || to >= _visibleCardKeys.size() || from == to)
        return;
    // The target is the index after removal, so 0 to 2 turns A B C D into B C A D.
    // DashboardGrid::moveCell shifts its cells the same way, so the same pair of indexes keeps
    // both in step. They count visible cards only.
    const QString key = _visibleCardKeys.takeAt(from);
    _visibleCardKeys.insert(to, key);
    save();
}
