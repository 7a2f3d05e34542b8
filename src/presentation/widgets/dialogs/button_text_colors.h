#pragma once

#include "core/theme/color_preferences.h"

#include <QColor>
#include <QList>
#include <QStringList>

#include <optional>

// The label colours of a dialog's buttons as the preferences hold them for the current theme, read once when the
// dialog opens. A colour the store does not give (not read yet, or an unreadable text stopped the reading before
// it) is the caller's fallback.
class ButtonTextColors {
public:
    ButtonTextColors() = default;
    static ButtonTextColors load(const QStringList& keyBases,
                                 ColorPreferences::Parse parse = ColorPreferences::Parse::Strict);

    QColor value(const QString& keyBase, const QColor& fallback) const;
    // Every dialog's "Annulla" falls back to the same blue-grey.
    QColor cancel() const { return value(ColorPreferences::btnTextColorCancel, ColorPreferences::fallbackCancel()); }

private:
    QStringList _keyBases;
    QList<std::optional<QColor>> _colors;
};
