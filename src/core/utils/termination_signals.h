#pragma once

#include <QObject>

#include <csignal>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the thread that made the object, so that a process ended by
// the session, a terminal or Ctrl-C takes the same way out as a closed window. The handler only writes the number
// into a pipe (nothing else is safe inside it); a socket notifier reads it in the event loop. A second signal of a
// kind ends the process at once, as if none were caught: a quit that hangs can still be stopped.
//
// One object at a time; destroying it puts the previous handlers back.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made; the signals then keep their default action.
    bool isActive() const { return _notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void _drain();

    QSocketNotifier* _notifier = nullptr;
    struct sigaction _previous[3] = {};
};
