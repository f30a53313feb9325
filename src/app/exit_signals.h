#pragma once
// SIGTERM, SIGHUP and SIGINT (a service stop, a logout, Ctrl+C in the terminal) reach the event
// loop through a pipe, so the station ends through its own exit path instead of at once. A
// second Ctrl+C while it ends ends it at once; another SIGTERM or SIGHUP is ignored.
#include <QObject>
#include <functional>

class QSocketNotifier;

class ExitSignals : public QObject {
public:
    // onSignal runs in the event loop with the signal's number, once.
    explicit ExitSignals(std::function<void(int)> onSignal);
    ~ExitSignals() override;
    ExitSignals(const ExitSignals&) = delete;
    ExitSignals& operator=(const ExitSignals&) = delete;

private:
    void Arrived();
    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool handled_ = false;
};

// A limit on the size of the files the station writes (`ulimit -f`, an fsize line of limits.conf)
// ends no write by SIGXFSZ: the write fails with EFBIG and is told as any failed write. The signal
// is caught by a handler that does nothing rather than ignored, so that the programs the station
// starts get the default back.
void CatchFileSizeSignal();
