#pragma once

#include <QString>

#include <optional>

class QLabel;
class QStackedLayout;
class QWidget;

// What a register form shows, one at a time: the loading circle, a message (objectName "message") or the form host.
struct StateStack {
    QStackedLayout* stack = nullptr;
    QWidget* loader = nullptr;
    QLabel* message = nullptr;
    QWidget* formHost = nullptr;

    // The three in a stacked layout on the host; the form host has a margin-less column layout.
    static StateStack build(QWidget* host);

    // The loader while loading, then the error, then the missing text while the record is missing, else the form.
    void show(bool loading, const std::optional<QString>& error, bool missing, const QString& missingText) const;
};
