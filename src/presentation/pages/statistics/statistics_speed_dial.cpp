#include "presentation/pages/statistics/statistics_speed_dial.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A filled round button with a white icon, lifted by a soft shadow. The dial's own button says whether it is open.
class RoundIconButton : public QAbstractButton, public AccessibleControl {
public:
    RoundIconButton(int diameter, IconData icon, QColor color, QWidget* parent)
        : QAbstractButton(parent), _diameter(diameter), _icon(icon), _color(std::move(color)) {
        setFixedSize(diameter + 8, diameter + 8);
        setCursor(Qt::PointingHandCursor);
        // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }
    void setIcon(IconData icon) {
        _icon = icon;
        update();
    }
    void setColor(const QColor& color) {
        _color = color;
        update();
    }
    IconData iconData() const { return _icon; }
    // The dial this button opens and closes; none for an action's button.
    void setOpens(const StatisticsSpeedDial* dial) { _dial = dial; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void addAccessibleState(QAccessible::State& state) const override {
        if (!_dial)
            return;
        state.expandable = true;
        state.expanded = _dial->isOpen();
        state.collapsed = !_dial->isOpen();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(4, 3, _diameter, _diameter);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawEllipse(circle.translated(0, 2));
        p.setBrush(isDown() ? _color.darker(115) : _color);
        p.drawEllipse(circle);
        MaterialIcons::paint(p, circle, _icon, Qt::white, _diameter >= 56 ? 24 : 20);
        if (hasFocus())
            SoftShadowPainter::paintFocusRing(p, circle.adjusted(-2, -2, 2, 2), _diameter / 2.0 + 2);
    }

private:
    int _diameter;
    IconData _icon;
    QColor _color;
    const StatisticsSpeedDial* _dial = nullptr;
};

// An action's label: a chip of its own, in the fields' colour with a hairline edge and a soft shadow under it, so
// that it reads the same over the page, over the table and across the table's edge.
class DialLabel : public QLabel {
public:
    DialLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        // Room for the shadow below the chip.
        setContentsMargins(chipPaddingX, chipPaddingY, chipPaddingX, chipPaddingY + shadowRoom);
        setAttribute(Qt::WA_TranslucentBackground);
    }

    static constexpr int chipPaddingX = 10;
    static constexpr int chipPaddingY = 4;
    static constexpr int shadowRoom = 2;

    // The chip itself, without the shadow's room.
    QRectF chip() const { return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - shadowRoom); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = chip();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 40));
        p.drawRoundedRect(box.translated(0, shadowRoom), 6, 6);
        QColor edge = NeumorphicConstants::getTextColor();
        edge.setAlphaF(0.15);
        p.setPen(QPen(edge, 1));
        p.setBrush(NeumorphicConstants::getInputColor());
        p.drawRoundedRect(box, 6, 6);
        p.setPen(NeumorphicConstants::getTextColor());
        p.setFont(font());
        p.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

} // namespace

StatisticsSpeedDial::StatisticsSpeedDial(ThemeProvider& theme, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    _actions = new QWidget(this);
    auto* actions = new QVBoxLayout(_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    actions->addWidget(
        makeAction(QStringLiteral("Esporta PDF"), Icons::picture_as_pdf.codePoint, QColor(0xF4, 0x43, 0x36), &_pdf));
    actions->addWidget(
        makeAction(QStringLiteral("Esporta Excel"), Icons::table_chart.codePoint, QColor(0x4C, 0xAF, 0x50), &_excel));
    _actions->setVisible(false);
    column->addWidget(_actions);

    auto* mainRow = new QHBoxLayout();
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->addStretch(1);
    auto* main = new RoundIconButton(56, Icons::save, NeumorphicConstants::accentColor, this);
    main->setObjectName(QStringLiteral("exportDialButton"));
    main->setToolTip(QStringLiteral("Esporta"));
    main->setOpens(this);
    mainRow->addWidget(main);
    column->addLayout(mainRow);
    _pdf->setObjectName(QStringLiteral("exportPdfButton"));
    _excel->setObjectName(QStringLiteral("exportExcelButton"));

    connect(main, &QAbstractButton::clicked, this, [this] { setOpen(!_open); });
    connect(_pdf, &QAbstractButton::clicked, this, [this] {
        setOpen(false);
        emit pdfRequested();
    });
    connect(_excel, &QAbstractButton::clicked, this, [this] {
        setOpen(false);
        emit excelRequested();
    });
    connect(&theme, &ThemeProvider::changed, this, &StatisticsSpeedDial::applyTheme);
    applyTheme();
    resize(sizeHint());
}

QWidget* StatisticsSpeedDial::makeAction(const QString& label, char32_t icon, const QColor& color,
                                         QAbstractButton** button) {
    auto* row = new QWidget(_actions);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 4, 0); // the small buttons sit under the centre of the main one
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* text = new DialLabel(label, row);
    _labels << text;
    layout->addWidget(text, 0, Qt::AlignVCenter);
    auto* round = new RoundIconButton(40, IconData{icon}, color, row);
    round->setToolTip(label);
    layout->addWidget(round, 0, Qt::AlignVCenter);
    *button = round;
    return row;
}

void StatisticsSpeedDial::applyTheme() {
    for (QLabel* label : _labels)
        label->update();
    if (auto* main = static_cast<RoundIconButton*>(mainButton()))
        main->setColor(NeumorphicConstants::accentColor);
}

QAbstractButton* StatisticsSpeedDial::mainButton() const {
    return findChild<QAbstractButton*>(QStringLiteral("exportDialButton"));
}

QAbstractButton* StatisticsSpeedDial::pdfButton() const {
    return _pdf;
}

QAbstractButton* StatisticsSpeedDial::excelButton() const {
    return _excel;
}

QSize StatisticsSpeedDial::sizeHint() const {
    return layout()->sizeHint();
}

void StatisticsSpeedDial::setOpen(bool open) {
    if (open == _open)
        return;
    _open = open;
    auto* main = static_cast<RoundIconButton*>(mainButton());
    main->setIcon(open ? Icons::close : Icons::save);
    QAccessible::State opened;
    opened.expanded = true;
    opened.collapsed = true;
    Accessibility::notifyState(main, opened);
    const QRect before = geometry();
    _actions->setVisible(open);
    layout()->activate();
    const QSize size = sizeHint();
    // Open upwards: the main button stays where it was.
    setGeometry(before.right() - size.width() + 1, before.bottom() - size.height() + 1, size.width(), size.height());
    updateGeometry();
}
