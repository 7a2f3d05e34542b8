#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QList>
#include <QObject>
#include <QPointer>

class NeumorphicInputField;
class Page;

// The end buttons of a record's phone, mail and address fields: a call, a mail, the address on the map. A button
// acts only while its field holds text, and shows it by its state; an address the system cannot open is told.
class ContactActions : public QObject {
    Q_OBJECT
public:
    explicit ContactActions(Page& page);

    void addPhone(NeumorphicInputField* field, IconData icon);
    void addMail(NeumorphicInputField* field, IconData icon);
    // The address's button searches "address, zip city" on the map.
    void addAddress(NeumorphicInputField* address, NeumorphicInputField* zip, NeumorphicInputField* city);

    // Each button active while its field holds text.
    void refresh() const;

private:
    void _add(NeumorphicInputField* field, IconData icon, const QString& action);
    void _call(const QString& number) const;
    void _mail(const QString& address) const;
    void _showOnMap() const;

    Page& _page;
    QList<QPointer<NeumorphicInputField>> _fields;
    NeumorphicInputField* _address = nullptr;
    NeumorphicInputField* _zip = nullptr;
    NeumorphicInputField* _city = nullptr;
};
