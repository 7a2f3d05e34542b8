/*
 * Turns the release of a pressed button into the signals a click gives, with the raised state set
 * beforehand.
 */
#include "presentation/widgets/controls/release_click.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPointer>

bool takeReleaseClick(QAbstractButton& button, QMouseEvent& event) {
    if (event.button() != Qt::LeftButton || !button.isDown() || button.isCheckable())
        return false;
    const bool inside = button.rect().contains(event.position().toPoint());
    button.setDown(false);
    if (!inside) {
        event.ignore();
        return true;
    }
    event.accept();
    // A slot of released() may delete the button; then clicked() must not be emitted.
    QPointer<QAbstractButton> alive(&button);
    emit button.released();
    if (alive)
        emit button.clicked(false);
    return true;
}
