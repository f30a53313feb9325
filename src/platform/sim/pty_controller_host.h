#pragma once
// A simulated controller on the master side of a pseudo-terminal: the station opens the slave
// device as its serial port and talks to the simulation over the real serial path.
#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/sim/sim_controller.h"

class QSocketNotifier;

class PtyControllerHost : public QObject {
    Q_OBJECT
public:
    explicit PtyControllerHost(QObject* parent = nullptr);
    ~PtyControllerHost() override;

    // Makes the pseudo-terminal pair; false (with the reason) when none could be had.
    bool Start(QString* error = nullptr);
    // The device the station opens, e.g. "/dev/pts/3".
    QString SlaveName() const { return slaveName_; }
    bool IsOpen() const { return master_ >= 0; }
    SimulatedController& Sim() { return sim_; }

signals:
    // What the station wrote, as it arrived (the simulation has already taken it).
    void BytesReceived(const QByteArray& bytes);
    // The line was dropped (the simulation hung up).
    void Closed();

private:
    void OnReadable();
    void OnWritable();
    void Write(const QByteArray& bytes);
    void Flush();
    void CloseLine();

    SimulatedController sim_;
    int master_ = -1;
    int slave_ = -1;
    QString slaveName_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray pending_;
};
