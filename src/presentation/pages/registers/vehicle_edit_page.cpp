/*
 * Hosts the vehicle form as a page: a finished save or delete pops it with true, and a running
 * save swaps the back button for the busy action.
 */
#include "presentation/pages/registers/vehicle_edit_page.h"

#include "presentation/app/navigator.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/neumorphic_button.h"

#include <QPointer>
#include <QVBoxLayout>

VehicleEditPage::VehicleEditPage(AppContext& context, std::optional<int> vehicleId, int companyId,
                                 std::optional<double> position, Employee user)
    : Page(context) {
    // The QPointer turns null when the page is destroyed, so a late report from the form is
    // dropped.
    QPointer<VehicleEditPage> self(this);
    _form = new VehicleDetailForm(
        context, vehicleId, companyId, user, position,
        [self](bool) {
            // Without the test for the current page, a page opened above this one would be popped
            // instead.
            if (self && self->navigator().currentPage() == self)
                self->navigator().pop(true);
        },
        [self](bool saving) {
            if (self)
                self->_setSaving(saving);
        });
    const QString title = vehicleId ? QStringLiteral("Modifica Veicolo") : QStringLiteral("Nuovo Veicolo");
    _scaffold = new MainScaffold(context, user, _form, title, Icons::directions_car, this);

    _back = RegisterForm::backToListButton(this);
    _busy = RegisterForm::busyAction(16);
    _scaffold->setActions({_busy, _back});
    _busy->hide();
    // A new vehicle can become stored while the page stays open, and the title then has to follow.
    connect(_form, &RecordEditor::recordStored, this,
            [this] { _scaffold->setTitle(QStringLiteral("Modifica Veicolo")); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);
}

void VehicleEditPage::_setSaving(bool saving) {
    _isSaving = saving;
    _busy->setVisible(saving);
    _back->setVisible(!saving);
}
