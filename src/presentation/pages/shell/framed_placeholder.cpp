/*
 * Fills a page with a MainScaffold whose body is just the title, centred in bold; the page owns
 * the whole through Qt's parent chain.
 */
#include "presentation/pages/shell/framed_placeholder.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"

#include <QLabel>
#include <QVBoxLayout>

MainScaffold* FramedPlaceholder::build(QWidget* page, AppContext& context, const Employee& employee,
                                       const QString& title, IconData icon) {
    auto* body = new BaseColorWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    auto* label = new QLabel(title, body);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(22);
    font.setBold(true);
    label->setFont(font);
    bodyLayout->addWidget(label);
    auto* scaffold = new MainScaffold(context, employee, body, title, icon, page);
    // The page must not have a layout yet: Qt refuses a second one, and the frame would not follow
    // the page's size.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
    return scaffold;
}
