#include "test_support.h"

#include <QFile>
#include <QFileInfo>

#include "app/program_folder.h"

TestStation::TestStation(bool seed) {
    if (seed) SeedProgramFolder(Folder.path(), ShareFolder(), nullptr);
    St = std::make_unique<Station>(Folder.path(), Platform::CreateSimulated());
}

ScriptedPrompts& TestStation::Prompts() { return static_cast<ScriptedPrompts&>(*St->platform.Ask); }

void TestStation::WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = St->FilePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

QByteArray TestStation::ReadFile(const QString& name) const {
    QFile f(St->FilePath(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

void ProcessEventsFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}
