#pragma once

#include "data/models/employee.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QString>

class AppContext;
class MainScaffold;
class QWidget;

// The frame and a centred line of text: the body of pages whose own content is still to come.
namespace FramedPlaceholder {
MainScaffold* build(QWidget* page, AppContext& context, const Employee& employee, const QString& title, IconData icon);
}
