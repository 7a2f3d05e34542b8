/*
 * Builds the whole dialog in its constructor: a heading, one button per (label, value) pair and a
 * right-aligned cancel button. An option ends the dialog through closeWith with its stored value,
 * not its label, while the cancel button ends it through dismiss.
 */
#include "presentation/pages/settings/settings_choice_dialog.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include "presentation/widgets/controls/neumorphic_container.h"
#include <QHBoxLayout>
#include <QLabel>

#include <QVBoxLayout>

SettingsChoiceDialog::SettingsChoiceDialog(const QString& title, const QList<QPair<QString, QString>>& options,
                                           const QString& current, const QColor& cancelColor, QWidget* parent)
    : NeumorphicDialog<QString>(parent) {
    setObjectName(QStringLiteral("SettingsChoiceDialog"));
    setPanelWidth(380);
    auto* layout = panelLayout();
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, panel());
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    for (const auto& [label, value] : options) {
        // The comparison is on the stored value, so a current text that matches no option leaves
        // every button raised and without a check mark.
        const bool isCurrent = value == current;
        auto* option = new NeumorphicButton(std::nullopt, label, panel());
        option->setDepth(isCurrent ? -3 : 3);
        option->setBold(isCurrent);
        option->setContentColor(isCurrent ? NeumorphicConstants::accentColor : NeumorphicConstants::getTextColor());
        option->setPadding(16, 12);
        option->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (isCurrent) {
            auto* check = new QLabel(option);
            check->setPixmap(MaterialIcons::icon(Icons::check, NeumorphicConstants::accentColor, 20).pixmap(20, 20));
            auto* row = new QHBoxLayout(option);
            // Inside the pressed-in surface, which lies within the room kept for the button's shadows.
            row->setContentsMargins(option->surfaceMargins() + QMargins(0, 0, 14, 0));
            // The stretch takes the free width and holds the check mark at the right edge.
            row->addStretch();
            row->addWidget(check);
        }
        layout->addWidget(option);
        _options.append(option);
        // Appended in the same pass as _options, so one index means the same option in both lists.
        _marked.append(isCurrent);
        // The click comes after the constructor has returned, when the caller's list may be gone,
        // so the lambda keeps its own copy of the text.
        const QString chosen = value;
        connect(option, &QAbstractButton::clicked, this, [this, chosen] { closeWith(chosen); });
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    _cancel = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
    _cancel->setContentColor(cancelColor);
    buttons->addWidget(_cancel);
    layout->addLayout(buttons);
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
}
