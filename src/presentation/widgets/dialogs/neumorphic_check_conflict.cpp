/*
 * Lists the busy operators and vehicles in one scrolling column and ends it with a single button.
 * The constructor builds everything from the conflict result once; a theme change only recolours
 * the button and the labels gathered in _texts. showConflicts is the ready-made way in: it makes
 * the button close the dialog and waits until the dialog is closed.
 */
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/elided_label.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Both lines are escaped before the non-breaking spaces go in, since escaping afterwards would
// turn their ampersands into visible text. HTML folds runs of spaces, so the pair that indents the
// second line has to be replaced. The two-argument arg() fills both places at once, so a %2 inside
// a name stays as typed.
QString htmlLines(const QString& first, const QString& second) {
    // Line height 1.4 times the font size.
    return QStringLiteral("<div style=\"line-height:140%;\">%1<br>%2</div>")
        .arg(first.toHtmlEscaped(),
             second.toHtmlEscaped().replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;")));
}
} // namespace

NeumorphicCheckConflict::NeumorphicCheckConflict(ConflictCheckResult conflictResult, std::function<void()> onConfirm,
                                                 std::optional<QColor> confirmColor, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _result(std::move(conflictResult)), _onConfirm(std::move(onConfirm)),
      _confirmColor(confirmColor) {
    setPanelWidth(380);
    panel()->setShape(SoftShadowStyle::Shape::RoundRect, 12);
    // The panel's own content column scrolls when the list is taller than the window; the button ends the list.
    auto* column = panelLayout();
    column->setSpacing(0);
    QWidget* content = scrollArea()->widget();

    _title = new ElidedLabel(QStringLiteral("Conflitto di Programmazione"), content);
    _title->setAlignment(Qt::AlignCenter);
    QFont titleFont = _title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    _title->setFont(titleFont);
    column->addWidget(_title);
    column->addSpacing(16);
    auto* explanation = new QLabel(
        QStringLiteral("Le seguenti risorse sono già impegnate in un altro intervento in questo orario:"), content);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    column->addSpacing(16);
    // The title and the explanation join the labels that _entry adds later, so _applyColors
    // reaches them all.
    _texts << _title << explanation;

    for (const auto& busy : _result.conflictingEmployees()) {
        const QString name =
            busy.employee.name.value_or(QString()) + QLatin1Char(' ') + busy.employee.surname.value_or(QString());
        QLabel* entry = _entry(QStringLiteral("• Operatore: ") + name, busy.engagement);
        column->addWidget(entry);
        column->addSpacing(8);
    }
    // With only one group listed there is nothing to part, and _gap stays null for callers of
    // gap().
    if (!_result.conflictingEmployees().isEmpty() && !_result.conflictingVehicles().isEmpty()) {
        _gap = new QWidget(content);
        _gap->setFixedHeight(12);
        column->addWidget(_gap);
    }
    for (const auto& busy : _result.conflictingVehicles()) {
        QLabel* entry = _entry(QStringLiteral("• Veicolo: ") + busy.vehicle.name.value_or(QString()), busy.engagement);
        column->addWidget(entry);
        column->addSpacing(8);
    }

    column->addSpacing(16);
    _button = new NeumorphicButton(Icons::thumb_up, QStringLiteral("Ho capito"), content);
    _button->setObjectName(QStringLiteral("conflictConfirm"));
    _button->setDepth(2);
    _button->setBold(true);
    _button->setIconSize(20);
    _button->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    column->addWidget(_button, 0, Qt::AlignHCenter);
    // _onConfirm is read at the click, not copied here, so showConflicts can set it after
    // construction. An empty one makes the press do nothing.
    connect(_button, &QAbstractButton::clicked, this, [this] {
        if (_onConfirm)
            _onConfirm();
    });

    // Runs last because it needs _button and the full _texts.
    _applyColors();
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &NeumorphicCheckConflict::_applyColors);
}

QScrollArea* NeumorphicCheckConflict::scrollArea() const {
    return contentScrollArea();
}

QLabel* NeumorphicCheckConflict::_entry(const QString& first, const Engagement& engagement) {
    // The label starts without a parent; adding it to the column gives it one.
    auto* label = new QLabel(htmlLines(first, engagementLine(engagement)));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    _texts << label;
    _entries << label;
    return label;
}

// Only the start gives the day: an engagement from 22:00 to 02:00 shows its first day and then
// 22:00 - 02:00. A missing start or end becomes an invalid QDateTime, whose text is empty, so the
// fixed words and marks remain without it.
QString NeumorphicCheckConflict::engagementLine(const Engagement& engagement) {
    const QDateTime start = engagement.dateIni.value_or(QDateTime());
    const QDateTime end = engagement.dateEnd.value_or(QDateTime());
    return QStringLiteral("  (in \"") + engagement.title.value_or(QString()) + QStringLiteral("\" il ") +
           start.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(", ") +
           start.toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") + end.toString(QStringLiteral("HH:mm")) +
           QStringLiteral(")");
}

QColor NeumorphicCheckConflict::buttonColor() const {
    return _confirmColor.value_or(NeumorphicConstants::accentColor);
}

void NeumorphicCheckConflict::_applyColors() {
    for (QLabel* label : _texts) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
        label->setPalette(p);
    }
    _button->setContentColor(buttonColor());
}

QCoro::Task<> NeumorphicCheckConflict::showConflicts(QWidget* parent, ConflictCheckResult conflictResult,
                                                     std::optional<QColor> confirmColor) {
    auto* dialog = new NeumorphicCheckConflict(std::move(conflictResult), {}, confirmColor, parent);
    // The lambda needs the dialog's pointer, so the callback can be set only once the dialog
    // exists.
    dialog->_onConfirm = [dialog] { dialog->closeWith(true); };
    auto shown = dialog->showAsync();
    co_await shown;
}
