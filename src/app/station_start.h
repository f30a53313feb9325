#pragma once
// The program's start: the splash, then the main window. A message shown before the main window
// (files that could not be read, a missing import file, a register restore) leaves the program
// running when the operator closes it; the program ends only through its exit paths, or when a
// key on the splash closes it before the main window exists.
#include <QObject>
#include <QString>
#include <memory>

class frmSplash;
class Station;

class StationStart : public QObject {
    Q_OBJECT
public:
    // firstInstance false: the splash runs full and the program ends without a message.
    // commandLine: a mesh file the load reads (and drops again).
    StationStart(Station& st, bool firstInstance, QString commandLine = QString());
    ~StationStart() override;
    frmSplash& Splash() { return *splash_; }
    // True once the main window is loaded.
    bool Started() const { return started_; }

private:
    void SplashFull();
    Station& st_;
    bool firstInstance_;
    QString commandLine_;
    bool started_ = false;
    std::unique_ptr<frmSplash> splash_;
};
