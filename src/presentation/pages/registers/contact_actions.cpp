/*
 * Turns the end buttons of input fields into calls, mails and map searches. A press takes the
 * field's text, lets RegisterRules make a URL of it and hands that to the context's URL opener;
 * when the opener answers false, the page shows a notice. Registration goes through _add(), which
 * also ties a change in one field to a new look at the buttons of them all.
 */
#include "presentation/pages/registers/contact_actions.h"

#include "core/utils/italian_text.h"
#include "presentation/app/app_context.h"
#include "presentation/app/page.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/registers/register_form.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"

ContactActions::ContactActions(Page& page) : QObject(&page), _page(page) {}

// Sets no active state by itself: that comes with the first change or with an explicit refresh().
void ContactActions::_add(NeumorphicInputField* field, IconData icon, const QString& action) {
    field->setSuffixIconData(icon, action);
    connect(field, &NeumorphicInputField::changed, this, [this] { refresh(); });
    _fields.append(field);
}

void ContactActions::addPhone(NeumorphicInputField* field, IconData icon) {
    _add(field, icon, QStringLiteral("Chiama"));
    // The text is read at the press, so the number called is the one now in the field, not the one
    // it held at registration.
    connect(field, &NeumorphicInputField::suffixPressed, this, [this, field] { _call(field->text()); });
}

void ContactActions::addMail(NeumorphicInputField* field, IconData icon) {
    _add(field, icon, QStringLiteral("Scrivi email"));
    connect(field, &NeumorphicInputField::suffixPressed, this, [this, field] { _mail(field->text()); });
}

void ContactActions::addAddress(NeumorphicInputField* address, NeumorphicInputField* zip, NeumorphicInputField* city) {
    _address = address;
    _zip = zip;
    _city = city;
    _add(address, Icons::map, QStringLiteral("Apri mappa"));
    connect(address, &NeumorphicInputField::suffixPressed, this, &ContactActions::_showOnMap);
}

void ContactActions::refresh() const {
    // A QPointer turns null when its field is destroyed, so a field that goes before this object
    // is passed over.
    for (const QPointer<NeumorphicInputField>& field : _fields)
        if (field)
            field->setSuffixActive(!field->text().isEmpty());
}

void ContactActions::_call(const QString& number) const {
    if (number.isEmpty())
        return;
    if (!_page.context().urlOpener().open(RegisterRules::telUrl(number)))
        _page.notices().show(QStringLiteral("Impossibile avviare la chiamata a ") + number);
}

void ContactActions::_mail(const QString& address) const {
    if (address.isEmpty())
        return;
    if (!_page.context().urlOpener().open(RegisterRules::mailtoUrl(address)))
        _page.notices().show(QStringLiteral("Impossibile inviare l'email ") + ItalianText::toName(address));
}

// Only an empty address stops the search; an empty zip or city still goes to mapText().
void ContactActions::_showOnMap() const {
    if (_address->text().isEmpty())
        return;
    const QString text = RegisterRules::mapText(_address->text(), _zip->text(), _city->text());
    if (!_page.context().urlOpener().open(RegisterRules::mapUrl(_page.context().installation().mapBase, text)))
        _page.notices().show(QStringLiteral("Impossibile aprire la mappa per l'indirizzo: ") + text);
}
