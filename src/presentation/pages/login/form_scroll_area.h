#pragma once

#include <QScrollArea>

class QVBoxLayout;

// The login pages' form: a column of at most the given width, 24 from its edges, on the page's base colour in a
// scroll area that fills the page.
class FormScrollArea : public QScrollArea {
    Q_OBJECT
public:
    FormScrollArea(int maxWidth, int spacing, QWidget* parent = nullptr);

    // The column's widget (the parent of its fields) and its layout.
    QWidget* form() const { return _form; }
    QVBoxLayout* column() const { return _column; }

private:
    QWidget* _form;
    QVBoxLayout* _column;
};
