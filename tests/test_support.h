#pragma once
// Small helpers shared by the tests: a fresh station on the simulated machine in a temporary
// program folder seeded like a new one.
#include <QTemporaryDir>
#include <memory>

#include "core/station.h"

struct TestStation {
    QTemporaryDir Folder;
    std::unique_ptr<Station> St;

    // seed: copy share/station/ into the folder first.
    explicit TestStation(bool seed = true);
    Station& operator*() { return *St; }
    Station* operator->() { return St.get(); }
    ScriptedPrompts& Prompts();
    // Writes a file of the program folder (bytes as given).
    void WriteFile(const QString& name, const QByteArray& bytes);
    QByteArray ReadFile(const QString& name) const;
};

// Runs the event loop for about ms milliseconds (or until done() says true).
void ProcessEventsFor(int ms);
template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs = 3000);

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

template <typename Pred>
bool WaitUntil(Pred done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}
