/*
 * Builds the dialog in its constructor: a title, a scrolling column with a row for each employee
 * handed in, and a cancel button. A row lays a picture, a name and a mark over one soft button;
 * these let the mouse through, so a click on any of them reaches the button, which closes the
 * dialog with the employee at that row's index. Cancelling goes through `dismiss()` instead and
 * passes no employee. Rows and employees are matched by position, so both lists have to keep the
 * same order.
 */
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"

#include "core/api/api_client.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/elided_label.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A glyph on a plain background: the picture's stand-in.
class IconTile : public QWidget {
public:
    IconTile(IconData icon, QColor iconColor, QColor background, QWidget* parent = nullptr)
        : QWidget(parent), _icon(icon), _iconColor(iconColor), _background(background) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), _background);
        // An invalid colour, such as the `QColor()` given to the loading view, leaves the bare
        // background; the fallback view passes a real grey and so shows the glyph.
        if (_iconColor.isValid())
            MaterialIcons::paint(painter, rect(), _icon, _iconColor, 24);
    }

private:
    IconData _icon;
    QColor _iconColor;
    QColor _background;
};

QColor grey200() {
    return QColor::fromRgba(0xFFEEEEEE);
}

// A soft row holding a layout; pressed in for the operator shown.
class PickerRow : public NeumorphicButton {
public:
    PickerRow(bool selected, QWidget* parent) : NeumorphicButton(parent) {
        setDepth(selected ? -2 : 2);
        setLightShadow(ShadowColor::Adjusted);
    }
    // The row's content sits in a layout placed on the button, not in the button's own text or
    // icon, so the layout has to give the size. Before a layout is set the button's own hint is
    // used.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : NeumorphicButton::sizeHint(); }
    // A zero minimum width lets the row become narrower than its content asks for, while the
    // height stays at the layout's, so that rows are not squashed.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    // Up and Down go through the operators.
    void keyPressEvent(QKeyEvent* event) override {
        // The list navigation gets the key first; what it does not take goes on to the button,
        // whose own keys keep working.
        if (!Accessibility::moveFocusInList(this, event, Qt::Vertical))
            NeumorphicButton::keyPressEvent(event);
    }
};

} // namespace

// An absent part counts as empty, but the space between is added regardless: without a name, the
// surname "Rossi" is handed to `VisibleText::of` as " Rossi".
QString EmployeePickerDialog::fullName(const Employee& employee) {
    return VisibleText::of(employee.name.value_or(QString()) + QLatin1Char(' ') + employee.surname.value_or(QString()));
}

// The list is moved into `_employees` before the body runs, so the body must read the member: the
// parameter `employees` has been moved from by then.
EmployeePickerDialog::EmployeePickerDialog(QList<Employee> employees, std::optional<int> selectedId,
                                           std::optional<QColor> cancelColor, int windowHeight, QWidget* parent)
    : NeumorphicDialog<Employee>(parent), _employees(std::move(employees)) {
    setPanelWidth(width);
    auto* column = panelLayout();
    column->setSpacing(12);
    auto* title = PickerElements::largeTitle(QStringLiteral("Seleziona Operatore"), panel());
    column->addWidget(title);

    QWidget* content = nullptr;
    _area = PickerElements::scrollArea(panel(), &content);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(8);
    const QColor accent = NeumorphicConstants::accentColor;
    for (int i = 0; i < _employees.size(); ++i) {
        const Employee& employee = _employees[i];
        // Without a `selectedId` no row is marked, and they are all drawn raised with an empty
        // circle.
        const bool selected = selectedId && *selectedId == employee.id;
        auto* button = new PickerRow(selected, content);
        button->setObjectName(QStringLiteral("employeeRow"));
        auto* line = new QHBoxLayout(button);
        // Inside the raised surface, not the shadow's room around it.
        line->setContentsMargins(button->surfaceMargins() + QMargins(12, 8, 12, 8));
        line->setSpacing(12);
        // The extension decides whether there is a picture: when it is absent or empty no address
        // is built and the image gets an empty URL.
        const bool hasPicture = employee.imageExtension && !employee.imageExtension->isEmpty();
        const QString url = hasPicture ? ApiClient::getImageUrl(QStringLiteral("employees/%1").arg(employee.id),
                                                                employee.imageExtension)
                                       : QString();
        auto* picture = new NetworkImage(url, button);
        picture->setFixedSize(40, 40);
        picture->setCornerRadius(8);
        picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        picture->setLoadingView(new IconTile(Icons::person, QColor(), grey200()));
        picture->setFallbackView(new IconTile(Icons::person, QColor::fromRgba(0xFF9E9E9E), grey200()));
        line->addWidget(picture);
        auto* name = new ElidedLabel(button);
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = name->font();
        font.setPixelSize(15);
        font.setBold(selected);
        name->setFont(font);
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, selected ? accent : NeumorphicConstants::getTextColor());
        name->setPalette(palette);
        const QString text = fullName(employee);
        name->setText(text);
        // On the row, which the pointer reaches: the name lets the pointer through to it, and a tooltip of its own
        // would never show.
        button->setToolTip(text);
        name->setMinimumWidth(40);
        // `Ignored` keeps a long name from widening the row: the layout disregards the text's
        // width and, by the stretch of 1, gives the label what the picture and the mark leave
        // over, down to the 40 pixels set above.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(name, 1);
        auto* mark = new IconTile(selected ? Icons::check_circle : Icons::radio_button_unchecked,
                                  selected ? accent : QColor::fromRgba(0xFF9E9E9E), Qt::transparent, button);
        mark->setFixedSize(24, 24);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark);
        // Captures the index, not the loop's reference, and looks the employee up at the click.
        // This holds because `_employees` is not resized or reordered after the constructor.
        connect(button, &QAbstractButton::clicked, this, [this, i] { closeWith(_employees[i]); });
        rows->addWidget(button);
        // Appended once per employee in loop order, so `row(i)`, `picture(i)` and `name` at `i`
        // belong to `_employees[i]`. The accessors do not check the index.
        _rows.append({button, picture, name});
    }
    // Takes up spare height below the last row, so that the rows keep their own height when the
    // content is taller than they need.
    rows->addStretch(1);
    content->adjustSize();
    // The list is as tall as its rows up to a share of the window, and scrolls beyond that. In a
    // window 800 high the limit is 480: rows needing 300 get 300, rows needing 900 get 480.
    const int maxHeight = int(windowHeight * listShareOfWindow);
    _area->setFixedHeight(std::min(maxHeight, content->sizeHint().height()));
    column->addWidget(_area);

    _cancel = new NeumorphicButton(Icons::close, QStringLiteral("Annulla"), panel());
    _cancel->setDepth(0);
    _cancel->setBold(true);
    QFont font = _cancel->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    _cancel->setFont(font);
    _cancel->setContentColor(cancelColor.value_or(ButtonColorPreferences::fallbackCancel()));
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    column->addWidget(_cancel, 0, Qt::AlignRight);
}
