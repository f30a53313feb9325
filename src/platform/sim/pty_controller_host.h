#pragma once
// A simulated controller on the master side of a pseudo-terminal: the station opens the slave
// device as its serial port and talks to the simulation over the real serial path.
//
// The far end of the line runs on a thread of its own, so that it takes what the station writes
// while the station's own thread is busy (a feed move waits on the line). It can read at a serial
// line's rate: one character in the time the line takes for it (ten bits a character, 960
// characters a second at 9600 baud), what the station wrote meanwhile waiting in the terminal as in
// a serial port's buffer. Each character is stamped with the time it arrived. It can hang up in the
// middle of what arrives, and come back; a link path, when set, names the present device while the
// line is up, as a stable device name does for a USB adapter (gone while it is pulled out, there
// again when it is plugged in).
#include <QByteArray>
#include <QObject>
#include <QString>
#include <pthread.h>
#include <thread>
#include <vector>

#include "platform/sim/sim_controller.h"

class QSocketNotifier;

class PtyControllerHost : public QObject {
    Q_OBJECT
public:
    explicit PtyControllerHost(QObject* parent = nullptr);
    ~PtyControllerHost() override;

    // The line's rate in baud (ten bits a character), before Start or LineBack; 0 (the default)
    // takes what comes at once.
    void SetBaud(int baud) { baud_ = baud; }
    int Baud() const { return baud_; }
    // Characters the far end runs behind the line, before Start or LineBack (at a rate only): a
    // queue the station cannot see (a UART's FIFO, an adapter's packet) in front of a controller
    // that takes each character that many characters' time after the station's clock says it left.
    // What the queue holds when the line hangs up never reaches the controller.
    void SetHiddenQueue(int characters) { hidden_ = characters; }
    // A path that names the present device (a symbolic link made by Start and LineBack, removed
    // by a hang-up), before Start; empty for none.
    void SetLinkPath(const QString& path) { linkPath_ = path; }

    // Makes the pseudo-terminal pair; false (with the reason) when none could be had.
    bool Start(QString* error = nullptr);
    // The device the station opens, e.g. "/dev/pts/3".
    QString SlaveName() const { return slaveName_; }
    // What the station is to open: the link path when there is one, else the device.
    QString Device() const { return linkPath_.isEmpty() ? slaveName_ : linkPath_; }
    bool IsOpen() const { return lineUp_; }
    SimulatedController& Sim() { return sim_; }

    // Hangs up once `characters` more have arrived (0: at once): what the station wrote after them
    // is lost with the line.
    void HangUpAfter(int characters);
    // The line back after a hang-up: a new pseudo-terminal (the link path names it). False (with
    // the reason) when none could be had.
    bool LineBack(QString* error = nullptr);

signals:
    // What the station wrote, as it arrived (the simulation has already taken it).
    void BytesReceived(const QByteArray& bytes);
    // The line was dropped (the simulation hung up).
    void Closed();

private:
    bool Open(QString* error);
    void RunLine(int master, int slave, int baud, int number, const QByteArray& link);
    void Wake();
    void TakeArrived();
    void Write(const QByteArray& bytes);
    void CloseLine();
    // The line `number` hung up (a later line is not closed by it).
    void LineClosed(int number);

    // A lock that lends its holder the priority of a thread waiting for it: the line's thread
    // waits on the user-interface thread no longer than that holds it.
    class LineLock {
    public:
        LineLock();
        ~LineLock();
        void lock() { pthread_mutex_lock(&m_); }
        void unlock() { pthread_mutex_unlock(&m_); }

    private:
        pthread_mutex_t m_;
    };

    SimulatedController sim_;
    int baud_ = 0;
    int hidden_ = 0;
    QString linkPath_;
    bool linkMade_ = false;
    QString slaveName_;
    bool lineUp_ = false;
    int lineNumber_ = 0;  // the lines opened so far
    int wake_ = -1;       // an eventfd that wakes the line's thread
    int arrivedFd_ = -1;  // an eventfd that tells this thread what arrived, with no lock taken
    QSocketNotifier* arrivedNotifier_ = nullptr;
    std::thread line_;

    // Shared with the line's thread, under the lock.
    LineLock lock_;
    QByteArray outgoing_;
    std::vector<SimulatedController::ReceivedByte> arrived_;
    bool stop_ = false;
    int hangUpAfter_ = -1;  // characters still to arrive before the line hangs up; -1: no hang-up asked
};
