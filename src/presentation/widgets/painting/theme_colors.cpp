/*
 * Translates colour roles into the current theme's colours and keeps palettes and icon pixmaps in
 * step with it. The resolve functions read the theme at each call and store nothing. The bind
 * functions wrap such a lookup in a closure, which rebind runs at once and a Rebinding child of
 * the widget runs again whenever ThemeProvider reports a change.
 */
#include "presentation/widgets/painting/theme_colors.h"

#include "core/providers/theme_provider.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <functional>

namespace {
// Lives as a child of the widget it colours, so the connection goes with the widget.
class Rebinding : public QObject {
public:
    Rebinding(QWidget* target, const char* name) : QObject(target) {
        setObjectName(QString::fromLatin1(name));
        connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, [this] {
            if (apply)
                apply();
        });
    }
    // Empty until rebind fills it, hence the check in the slot.
    std::function<void()> apply;
};

// Keeps one binding per widget and name, so a repeated call swaps the closure instead of adding a
// connection. Text and icon use different names and can be bound on the same label.
void rebind(QWidget* widget, const char* name, std::function<void()> apply) {
    Rebinding* binding = nullptr;
    for (QObject* child : widget->children())
        if (child->objectName() == QLatin1String(name))
            if ((binding = dynamic_cast<Rebinding*>(child)))
                break;
    if (!binding)
        binding = new Rebinding(widget, name);
    binding->apply = std::move(apply);
    binding->apply();
}
} // namespace

QColor ThemeColors::resolve(PaletteColor role, const QColor& custom) {
    switch (role) {
    case PaletteColor::Base:
        return NeumorphicConstants::getBaseColor();
    case PaletteColor::Input:
        return NeumorphicConstants::getInputColor();
    case PaletteColor::Toolbar:
        return NeumorphicConstants::getToolbarColor();
    case PaletteColor::ActionBar:
        return NeumorphicConstants::getActionBarColor();
    case PaletteColor::Custom:
        return custom;
    }
    // Reached only by a value outside the enumeration.
    return custom;
}

std::optional<QColor> ThemeColors::resolve(ShadowColor role, const std::optional<QColor>& custom) {
    switch (role) {
    case ShadowColor::Light:
        return NeumorphicConstants::getShadowLightColor();
    case ShadowColor::LightInset:
        return NeumorphicConstants::getShadowLightColorInset();
    case ShadowColor::Adjusted:
        return NeumorphicConstants::getAdjustedShadowLightColor();
    case ShadowColor::Custom:
        return custom;
    case ShadowColor::White:
        return QColor(Qt::white);
    }
    return custom;
}

QColor ThemeColors::resolve(ContentColor role) {
    switch (role) {
    case ContentColor::Text:
        return NeumorphicConstants::getTextColor();
    case ContentColor::Subtitle:
        return NeumorphicConstants::getSubtitleColor();
    case ContentColor::Icon:
        return NeumorphicConstants::getIconColor();
    case ContentColor::Accent:
        return NeumorphicConstants::accentColor;
    }
    return NeumorphicConstants::getTextColor();
}

void ThemeColors::bindText(QWidget* widget, ContentColor role, std::optional<QColor> own) {
    // Everything is captured by value, because the closure outlives this call.
    rebind(widget, "_flottaxisTextColor", [widget, role, own] {
        const QColor color = own.value_or(resolve(role));
        // Starts from the widget's present palette, so its other colour roles are kept.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    });
}

void ThemeColors::bindIcon(QLabel* label, IconData icon, ContentColor role, int size, std::optional<QColor> own) {
    rebind(label, "_flottaxisIconColor", [label, icon, role, size, own] {
        // The role is resolved inside the closure, so each run picks up the colours valid at that
        // moment.
        label->setPixmap(MaterialIcons::icon(icon, own.value_or(resolve(role)), size).pixmap(size, size));
    });
}
