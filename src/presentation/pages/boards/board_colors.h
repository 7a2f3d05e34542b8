#pragma once

#include "presentation/pages/boards/board_kind.h"

#include <QColor>
#include <QString>

#include <optional>

class PreferencesStore;

// The colours a board paints its days, headers and cards with, chosen per theme mode on the settings page.
struct BoardColors {
    QColor holiday{QColor::fromRgba(0xFFFFEBEE)};
    QColor today{QColor::fromRgba(0xFFFFFDE7)};
    QColor normalRow{QColor::fromRgba(0xFFFAFAFA)};
    QColor alternateRow{QColor::fromRgba(0xFFF5F5F5)};
    QColor monthSeparator{QColor::fromRgba(0xFFCFCFCF)};
    QColor header{QColor::fromRgba(0xFFE0E5EC)}; // operator board only
    QColor inactive{QColor::fromRgba(0xFFCFD8DC)};
    QColor gridLine{QColor::fromRgba(0xFFE0E0E0)};
    double engagementBackgroundOpacity = 0.6;
    std::optional<QColor> confirmButtonText; // none until the first read

    static constexpr QRgb grey = 0xFF9E9E9E;
    static constexpr QRgb highlightAmber = 0xFFFFE082;
    static constexpr QRgb defaultConfirmButtonText = 0xFF495AB9;

    // The defaults of a mode, used for every key that is unset.
    static BoardColors defaults(bool dark);
    // Every colour of the mode from the store ("<key>_light" or "<key>_dark"), the opacity and the confirm colour.
    // The operator board's light header colour is fixed.
    static BoardColors read(const PreferencesStore& store, bool dark, BoardKind kind);

    // The boards' reader of colour texts: every "&h00" and "#" removed; six digits are opaque, eight carry their
    // alpha first; anything else, or nothing, is grey.
    static QColor hexToColor(const std::optional<QString>& text);

    // The colour with its HSL lightness lowered by amount (clamped to 0..1), alpha kept.
    static QColor darken(const QColor& color, double amount);
    // The relative luminance (0 black, 1 white) of the colour, sRGB.
    static double relativeLuminance(const QColor& color);
    // A card's text: black when forced or on a light card (luminance above 0.5), white otherwise.
    static QColor cardTextColor(const QColor& card, bool forceDarkText);
    static QColor textColorForLuminance(double luminance);

private:
    // The stored colour, or the default when the key is unset.
    static QColor _getColorFromPrefs(const PreferencesStore& store, const QString& key, const QColor& defaultColor);
};
