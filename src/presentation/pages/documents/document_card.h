#pragma once

#include "presentation/pages/documents/document_kind.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/neumorphic_container.h"

class QLabel;
class QToolButton;

// One row of a document sheet: the type icon, the name, the description and the dates, the open button and, for
// an administrator, the delete button. A click anywhere else on the row asks for the details. A record without a
// drive file (an upload that never ended, say the app was killed during it) says so and cannot be opened; it can
// still be deleted. To the keyboard the row is a button (its details), read as the texts it shows.
class DocumentCard : public NeumorphicContainer, public AccessibleControl {
    Q_OBJECT
public:
    DocumentCard(const DocumentEntry& entry, bool isAdmin, QWidget* parent = nullptr);

    const DocumentEntry& entry() const { return _entry; }
    QLabel* iconLabel() const { return _icon; }
    QLabel* nameLabel() const { return _name; }
    // None when the description is absent or empty.
    QLabel* descriptionLabel() const { return _description; }
    // None when the document has neither date.
    QLabel* datesLabel() const { return _dates; }
    // None when the record names its drive file.
    QLabel* missingFileLabel() const { return _missingFile; }
    QToolButton* openButton() const { return _open; }
    QToolButton* deleteButton() const { return _delete; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    // Whole, where the row shows them cut to its width.
    QString accessibleLabel() const override { return _shownName; }
    void accessibleActivate() override { emit tapped(); }

signals:
    void tapped();
    void openRequested();
    void deleteRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _elideDescription();

    DocumentEntry _entry;
    QString _shownName;
    QString _fullDescription;
    bool _pressed = false;
    QLabel* _icon = nullptr;
    QLabel* _name = nullptr;
    QLabel* _description = nullptr;
    QLabel* _dates = nullptr;
    QLabel* _missingFile = nullptr;
    QToolButton* _open = nullptr;
    QToolButton* _delete = nullptr;
};
