#pragma once
// The program's start: the splash, then the main window. A message shown before the main window
// (files that could not be read, a missing import file, a register restore) leaves the program
// running when the operator closes it; the program ends only through its exit paths, or when a
// key on the splash closes it before the main window exists.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class frmSplash;
class Prompts;
class Station;

class StationStart : public QObject {
    Q_OBJECT
public:
    // commandLine: a mesh file the load reads (and drops again).
    explicit StationStart(Station& st, QString commandLine = QString());
    ~StationStart() override;
    frmSplash& Splash() { return *splash_; }
    // True once the main window is loaded.
    bool Started() const { return started_; }
    // A signal that ends the program (SIGTERM, SIGHUP, SIGINT): a running run is asked to stop
    // as Esc does, start-up and the run come to their end, then Exit runs (RESET, "9", the
    // laser-off byte, the register saved, the main window's unload), after a marking run, a
    // homing or the manual marking sequence has stopped. Before the main window
    // there is nothing to stop: the program ends. An open message is answered as nobody there
    // would answer it, so that start-up comes to its end at once.
    void EndBySignal(int signal);

private:
    void SplashFull();
    void EndWhenIdle();
    // Closes the operator's open message boxes, each answered as UnattendedPrompts answers, and
    // cancels an open question for a text, a file or a folder.
    void CloseOpenPrompts();
    Station& st_;
    QString commandLine_;
    bool started_ = false;
    bool loading_ = false;
    QElapsedTimer ending_;
    // The operator's prompts while the station ends on a signal (a message box may still be open).
    std::unique_ptr<Prompts> operatorPrompts_;
    std::unique_ptr<frmSplash> splash_;
};
