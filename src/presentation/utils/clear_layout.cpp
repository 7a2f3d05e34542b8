#include "presentation/utils/clear_layout.h"

#include <QLayout>
#include <QWidget>

// Taking index 0 shifts the rest forward and hands over the item, hence the delete.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}
