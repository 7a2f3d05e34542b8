/*
 * Switches a register form between its loader, its message and the form itself. build() has to
 * come before show(), which works through the pointers set there. The error and the missing text
 * share one label, so its text is set before it is brought to the front.
 */
#include "presentation/pages/registers/state_stack.h"

#include "presentation/widgets/controls/loader_box.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

void StateStack::show(bool loading, const std::optional<QString>& error, bool missing,
                      const QString& missingText) const {
    if (loading)
        stack->setCurrentWidget(loader);
    else if (error) {
        message->setText(*error);
        stack->setCurrentWidget(message);
    } else if (missing) {
        message->setText(missingText);
        stack->setCurrentWidget(message);
    } else
        stack->setCurrentWidget(formHost);
}

StateStack StateStack::build(QWidget* host) {
    StateStack states;
    states.stack = new QStackedLayout(host);
    states.loader = new LoaderBox;
    states.message = new QLabel;
    states.message->setObjectName(QStringLiteral("message"));
    states.message->setAlignment(Qt::AlignCenter);
    states.message->setWordWrap(true);
    states.formHost = new QWidget;
    (new QVBoxLayout(states.formHost))->setContentsMargins(0, 0, 0, 0);
    // Adding the widgets to the layout makes the host their parent, which then deletes them.
    states.stack->addWidget(states.loader);
    states.stack->addWidget(states.message);
    states.stack->addWidget(states.formHost);
    return states;
}
