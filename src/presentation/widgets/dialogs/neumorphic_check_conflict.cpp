#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr IconData kThumbUp{0xe8dc};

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
    panel()->setPadding(0);

    _scroll = new QScrollArea(panel());
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);

    auto* title = new QLabel(QStringLiteral("Conflitto di Programmazione"), content);
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(16);
    auto* explanation = new QLabel(
        QStringLiteral("Le seguenti risorse sono già impegnate in un altro intervento in questo orario:"), content);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    column->addSpacing(16);
    _texts << title << explanation;

    for (const auto& busy : _result.conflictingEmployees()) {
        const QString name =
            busy.employee.name.value_or(QString()) + QLatin1Char(' ') + busy.employee.surname.value_or(QString());
        QLabel* entry = _entry(QStringLiteral("• Operatore: ") + name, busy.engagement);
        column->addWidget(entry);
        column->addSpacing(8);
    }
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
    _button = new NeumorphicButton(kThumbUp, QStringLiteral("Ho capito"), content);
    _button->setObjectName(QStringLiteral("conflictConfirm"));
    _button->setDepth(2);
    _button->setBold(true);
    _button->setIconSize(20);
    _button->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    column->addWidget(_button, 0, Qt::AlignHCenter);
    connect(_button, &QAbstractButton::clicked, this, [this] {
        if (_onConfirm)
            _onConfirm();
    });

    _scroll->setWidget(content);
    panelLayout()->addWidget(_scroll);
    _applyColors();
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &NeumorphicCheckConflict::_applyColors);
}

QLabel* NeumorphicCheckConflict::_entry(const QString& first, const Engagement& engagement) {
    auto* label = new QLabel(htmlLines(first, engagementLine(engagement)));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    _texts << label;
    _entries << label;
    return label;
}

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

void NeumorphicCheckConflict::resizeEvent(QResizeEvent* event) {
    // The panel never grows past the window: its content scrolls instead.
    NeumorphicDialog<bool>::resizeEvent(event);
    const int room = std::max(160, event->size().height() - 96);
    QWidget* content = _scroll->widget();
    const int wanted = content->heightForWidth(_scroll->viewport()->width() > 0 ? _scroll->viewport()->width() : 380);
    _scroll->setFixedHeight(std::min(room, wanted > 0 ? wanted : content->sizeHint().height()));
}

QCoro::Task<> NeumorphicCheckConflict::showConflicts(QWidget* parent, ConflictCheckResult conflictResult,
                                                     std::optional<QColor> confirmColor) {
    auto* dialog = new NeumorphicCheckConflict(std::move(conflictResult), {}, confirmColor, parent);
    dialog->_onConfirm = [dialog] { dialog->closeWith(true); };
    auto shown = dialog->showAsync();
    co_await shown;
}
