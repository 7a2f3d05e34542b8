/*
 * Lets the user choose a colour from the material picker or, when engagement types are given, from
 * a drop-down of their colours. The two are kept in step: a colour tapped in the picker is stored
 * and then looked up among the types, while a chosen type passes its colour on to the picker.
 * setPickerColor and selectType are the two paths for these later changes, each updating the
 * stored value and its widget together. Confirming returns _pickerColor alone; the selected type
 * is not part of the result.
 */
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"

#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/dialogs/dialog_elements.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/custom_material_picker.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace {
// Without a colour only the grey outline is drawn. The 2-wide pen is centred on the edge of the 30
// by 30 square, so the outline spans 2 to 34 and is not cut off by the 36-pixel pixmap.
QIcon swatchIcon(const std::optional<QColor>& color) {
    QPixmap pixmap(36, 36);
    // A new pixmap starts with undefined contents, so it has to be cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(0xFF9E9E9E), 2));
    painter.setBrush(color ? QBrush(*color) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(3, 3, 30, 30), 6, 6);
    return QIcon(pixmap);
}

// A borderless drop-down that still shows its arrow: the style sheet that removes the frame also removes the
// style's arrow, so the arrow is painted here, in the text colour, where the style puts it.
class TypeBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class paints first, so that the arrow ends up on top of the box.
        QComboBox::paintEvent(event);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
        QPainter painter(this);
        MaterialIcons::paint(painter, arrow, Icons::arrow_drop_down, NeumorphicConstants::getTextColor(), 24);
    }
};

// The colours are written into the style sheet as text, so they do not follow the theme by
// themselves; the function has to run again after each change.
void styleTypeBox(QComboBox* box) {
    const QColor base = NeumorphicConstants::getBaseColor();
    const QColor text = NeumorphicConstants::getTextColor();
    box->setStyleSheet(QStringLiteral("QComboBox { border: none; background: transparent; color: %2; padding: 4px; }"
                                      "QComboBox::drop-down { border: none; width: 28px; }"
                                      "QComboBox::down-arrow { image: none; }"
                                      "QComboBox QAbstractItemView { background: %1; color: %2; border: none;"
                                      " selection-background-color: rgba(128, 128, 128, 60); selection-color: %2; }")
                           .arg(base.name(QColor::HexArgb), text.name(QColor::HexArgb)));
    // The placeholder role gets the full text colour too, so the prompt is no paler than a chosen
    // entry.
    QPalette p = box->palette();
    p.setColor(QPalette::PlaceholderText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    box->setPalette(p);
}
} // namespace

NeumorphicColorPickerDialog::NeumorphicColorPickerDialog(const QColor& initialColor,
                                                         std::optional<QList<EngagementType>> engagementTypes,
                                                         QWidget* parent)
    : NeumorphicDialog<QColor>(parent), _engagementTypes(std::move(engagementTypes)), _pickerColor(initialColor) {
    // The starting colour may already belong to a type; the drop-down then opens on that entry
    // instead of the prompt.
    if (_engagementTypes)
        _selectedType = matchingType(*_engagementTypes, _pickerColor);

    setPanelWidth(380 + 2 * 24);
    auto* column = panelLayout();
    column->setSpacing(12);
    column->addWidget(PickerElements::largeTitle(QStringLiteral("Seleziona un colore"), panel()));

    QWidget* content = nullptr;
    auto* area = PickerElements::scrollArea(panel(), &content);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(12);
    _picker = new CustomMaterialPicker(_pickerColor, content);
    inner->addWidget(_picker, 0, Qt::AlignHCenter);
    // No list and an empty list both leave the dialog without a drop-down, which is why selectType
    // tests _typeBox before using it.
    if (_engagementTypes && !_engagementTypes->isEmpty()) {
        auto* well = new NeumorphicContainer(content);
        well->setDepth(-2);
        well->setPadding(4);
        auto* wellLayout = new QHBoxLayout(well);
        wellLayout->setContentsMargins(0, 0, 0, 0);
        _typeBox = new TypeBox(well);
        _typeBox->setCursor(Qt::PointingHandCursor);
        _typeBox->setIconSize(QSize(18, 18));
        _typeBox->setPlaceholderText(QStringLiteral("Scegli tipologia..."));
        for (const auto& type : *_engagementTypes) {
            const auto color = ColorText::parseStrict(type.color);
            // Entries are added in list order, unreadable colours included, so a box index is also
            // an index into _engagementTypes. Role Qt::UserRole - 1 is where the box's standard
            // item model keeps an item's flags; setting it to 0 leaves the entry visible but
            // disabled.
            _typeBox->addItem(swatchIcon(color), type.description);
            // A type without a readable colour has nothing to hand over.
            if (!color)
                _typeBox->setItemData(_typeBox->count() - 1, 0, Qt::UserRole - 1);
        }
        styleTypeBox(_typeBox);
        // With _typeBox as the context object, the connection ends when the box is destroyed.
        connect(&ThemeProvider::instance(), &ThemeProvider::changed, _typeBox, [this] { styleTypeBox(_typeBox); });
        // Index -1 means no entry, and the box then shows its placeholder text.
        _typeBox->setCurrentIndex(_selectedType.value_or(-1));
        // activated is sent only for a choice made by the user, not for setCurrentIndex, so
        // selectType can move the box without coming back here.
        connect(_typeBox, &QComboBox::activated, this, [this](int index) {
            const auto color = ColorText::parseStrict((*_engagementTypes)[index].color);
            if (!color)
                return;
            selectType(index);
            setPickerColor(*color);
        });
        wellLayout->addWidget(_typeBox);
        inner->addWidget(well);
    }
    inner->addStretch(1);
    _area = area;
    // Measured once everything is in the content widget; this full height is also the upper limit
    // in resizeEvent.
    _contentHeight = content->sizeHint().height();
    area->setFixedHeight(_contentHeight);
    column->addWidget(area, 1);

    _cancel = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
    _confirm = DialogElements::button(Icons::arrow_downward, QStringLiteral("Seleziona"), panel());
    column->addLayout(PickerElements::buttonRow(_cancel, _confirm));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    connect(_confirm, &QAbstractButton::clicked, this, [this] { closeWith(_pickerColor); });

    // The picker only reports the tapped shade; setPickerColor hands it back so that the picker
    // shows it. A shade that matches no type puts the drop-down back to its prompt.
    connect(_picker, &CustomMaterialPicker::colorChanged, this, [this](const QColor& shade) {
        setPickerColor(shade);
        selectType(_engagementTypes ? matchingType(*_engagementTypes, shade) : std::nullopt);
    });
    connect(_picker, &CustomMaterialPicker::primaryChanged, this, [this](const QColor& primary) {
        // A swatch hands over its shade 500, which is the primary's own colour; black hands over black.
        setPickerColor(primary);
        selectType(_engagementTypes ? matchingType(*_engagementTypes, primary) : std::nullopt);
    });
    // Has to follow the creation of both buttons, since it ends in applyColors, which uses them.
    _loadSettings();
}

void NeumorphicColorPickerDialog::resizeEvent(QResizeEvent* event) {
    NeumorphicDialog<QColor>::resizeEvent(event);
    // The picker scrolls when the window is too short for all of it.
    const int chrome = panel()->sizeHint().height() - _area->height();
    // Suppose the panel needs 600 with an area of 400, so the rest takes 200. A window 500 high
    // leaves 500 - 48 - 200 = 252 for the area; one 1000 high would leave 752, which is cut to the
    // content height; one 300 high would leave 52, which is raised to 200.
    const int available = height() - 48 - chrome;
    _area->setFixedHeight(std::clamp(available, 200, _contentHeight));
}

// Alpha is compared as well, so the same red, green and blue with another opacity is no match.
// Where two types share a colour, the later one is never returned.
std::optional<int> NeumorphicColorPickerDialog::matchingType(const QList<EngagementType>& types, const QColor& color) {
    for (int i = 0; i < types.size(); ++i) {
        const auto typeColor = ColorText::parseStrict(types[i].color);
        if (!typeColor)
            return std::nullopt;
        if (typeColor->rgba() == color.rgba())
            return i;
    }
    return std::nullopt;
}

// The mask drops alpha and the text always says FF. Red 0, green 188, blue 212 gives "bcd4", which
// is upper-cased and padded to six digits: Color(0xFF00BCD4).
QString NeumorphicColorPickerDialog::diagnosticText(const QColor& color) {
    return QStringLiteral("Color(0xFF%1)").arg(QString::number(color.rgba() & 0xFFFFFF, 16).toUpper(), 6, QChar('0'));
}

// Changes the colour only; callers pair it with selectType to keep the drop-down in step.
void NeumorphicColorPickerDialog::setPickerColor(const QColor& color) {
    _pickerColor = color;
    qDebug().noquote() << diagnosticText(color);
    _picker->setColor(color);
}

// An empty index clears the choice. The stored value is kept even when there is no drop-down to
// show it.
void NeumorphicColorPickerDialog::selectType(std::optional<int> index) {
    _selectedType = index;
    if (_typeBox)
        _typeBox->setCurrentIndex(index.value_or(-1));
}

void NeumorphicColorPickerDialog::_loadSettings() {
    _buttonColors = ButtonTextColors::load(
        {ButtonColorPreferences::btnTextColorConfirm, ButtonColorPreferences::btnTextColorCancel});
    applyColors();
}

QColor NeumorphicColorPickerDialog::confirmButtonColor() const {
    return _buttonColors.value(ButtonColorPreferences::btnTextColorConfirm, NeumorphicConstants::accentColor);
}

QColor NeumorphicColorPickerDialog::cancelButtonColor() const {
    return _buttonColors.cancel();
}

// Both buttons must already exist, as neither pointer is tested.
void NeumorphicColorPickerDialog::applyColors() {
    _confirm->setContentColor(confirmButtonColor());
    _cancel->setContentColor(cancelButtonColor());
}

// Builds the dialog at once and returns the task of showAsync for the caller to await. The types
// are moved into the dialog, which keeps its own list while it is open.
QCoro::Task<std::optional<QColor>> NeumorphicColorPickerDialog::pick(QWidget* parent, QColor initialColor,
                                                                     std::optional<QList<EngagementType>> types) {
    auto* dialog = new NeumorphicColorPickerDialog(initialColor, std::move(types), parent);
    return dialog->showAsync();
}
