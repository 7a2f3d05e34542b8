#pragma once

#include <QWidget>

// A busy ring centred in a box of its own, the state a stack shows while a read runs.
class LoaderBox : public QWidget {
public:
    explicit LoaderBox(QWidget* parent = nullptr);
};
