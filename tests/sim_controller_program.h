#pragma once
// The station-simcontroller program behind its pseudo-terminal, driven through its stdin script.
#include <QProcess>
#include <QString>
#include <QStringList>

#include "test_paths.h"
#include "test_support.h"

// Every wait is for what the program prints; the bound (ProgramLimitMs) is only there so that a
// program that never prints it fails the test, far beyond any start on a busy machine.
class SimControllerProgram {
public:
    static constexpr int ProgramLimitMs = 60000;

    explicit SimControllerProgram(const QStringList& arguments = {}) {
        proc_.setProgram(STATION_SIMCONTROLLER);
        proc_.setArguments(arguments);
        proc_.start();
    }
    ~SimControllerProgram() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.write("quit\n");
            if (!proc_.waitForFinished(2000)) proc_.kill();
            proc_.waitForFinished(1000);
        }
    }
    bool Started() {
        if (!proc_.waitForStarted(ProgramLimitMs)) return false;
        if (!WaitFor("\n")) return false;
        device_ = out_.left(out_.indexOf('\n')).trimmed();
        out_.remove(0, out_.indexOf('\n') + 1);
        return device_.startsWith("/dev/");
    }
    const QString& Device() const { return device_; }
    void Command(const QString& line) { proc_.write((line + "\n").toLatin1()); }
    // Runs a command and waits for its "ok".
    bool Run(const QString& line) {
        const int before = static_cast<int>(out_.count("ok "));
        Command(line);
        return WaitUntil(
                   [&] {
                       Pump();
                       return out_.count("ok ") > before || out_.contains("error");
                   },
                   ProgramLimitMs) &&
               !out_.contains("error");
    }
    bool WaitFor(const QString& text) {
        return WaitUntil(
            [&] {
                Pump();
                return out_.contains(text) || proc_.state() == QProcess::NotRunning;
            },
            ProgramLimitMs) &&
               out_.contains(text);
    }
    // Everything the program reported as received, joined.
    QString Received() {
        QString all;
        for (const QString& line : Output().split('\n'))
            if (line.startsWith("recv ")) all += line.mid(5);
        return all;
    }
    QString Output() {
        Pump();
        return out_;
    }

private:
    void Pump() { out_ += QString::fromLatin1(proc_.readAllStandardOutput()); }
    QProcess proc_;
    QString out_;
    QString device_;
};
