/*
 * Looks colours up by key in two parallel lists, the keys and what the preferences gave for them.
 */
#include "presentation/widgets/dialogs/button_text_colors.h"

ButtonTextColors ButtonTextColors::load(const QStringList& keyBases, ColorPreferences::Parse parse) {
    ButtonTextColors colors;
    colors._keyBases = keyBases;
    colors._colors = ColorPreferences::load(keyBases, parse);
    return colors;
}

QColor ButtonTextColors::value(const QString& keyBase, const QColor& fallback) const {
    const qsizetype at = _keyBases.indexOf(keyBase);
    // The loaded list may be shorter than the keys, so the position is checked against both.
    if (at < 0 || at >= _colors.size())
        return fallback;
    return _colors[at].value_or(fallback);
}
