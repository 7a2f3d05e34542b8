#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog.h"

class NeumorphicCircularLoader;
class QLabel;

// What the window shows while its close waits for a write to the service: a busy ring and the note, over the whole
// window (neither a tap outside nor Escape takes it away), until the window closes. The note then says how the
// write ended, so the user knows what stands before the window goes.
class ClosingNote : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    static const QString savingText;
    static const QString savedText;
    static const QString unconfirmedText;

    explicit ClosingNote(QWidget* parent = nullptr);

    // Opens the note over the window of parent.
    static ClosingNote* open(QWidget* parent);

    QString text() const;
    // The write is still under way; the busy ring turns.
    void showSaving();
    // The writes have ended; confirmed: every one had the service's acknowledgement.
    void showEnded(bool confirmed);

private:
    NeumorphicCircularLoader* _loader;
    QLabel* _message;
};
