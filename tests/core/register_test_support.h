#pragma once
// Small helpers of the settings register tests.
#include <QFile>
#include <QList>
#include <QString>
#include <QWidget>

#include "core/core_services.h"
#include "test_support.h"
#include "core/register/register_services.h"
#include "test_paths.h"

// A register fixture's bytes. Its cycle file line names "@TEST_DATA@/cycle/default.CYS", which
// stands for the test data folder, so that the register it makes names a cycle file that exists.
inline QByteArray RegisterFixture(const QString& name) {
    QFile f(QString(STATION_TEST_DATA) + "/register/" + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll().replace("@TEST_DATA@", QByteArray(STATION_TEST_DATA));
}

inline QString RegisterFixturePath(const QString& name) {
    return QString(STATION_TEST_DATA) + "/register/" + name;
}

// The lines of a register's bytes, each without its CR LF.
inline QList<QByteArray> RegisterLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (auto& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    return lines;
}

inline const char* const RegisterName = "System/Regis.OVK";
inline const char* const BackupName = "System/RegBACK.OVK";

// Start-up of the register: upgrade, then load.
inline void StartRegister(Station& st) {
    UpgradeRegister(st);
    LoadRegister(st);
}

template <typename T>
T* Holder(Station& st, char window, const QString& name) {
    QWidget* w = RegisterHolderWindow(st, window);
    return w ? w->findChild<T*>(name) : nullptr;
}

// The lines where two registers differ, for failure messages.
inline std::string RegisterDiff(const QByteArray& a, const QByteArray& b) {
    const auto la = RegisterLines(a), lb = RegisterLines(b);
    std::string out;
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const QByteArray x = i < la.size() ? la[i] : "<none>", y = i < lb.size() ? lb[i] : "<none>";
        if (x != y) out += std::to_string(i) + ": " + x.toStdString() + " | " + y.toStdString() + "\n";
    }
    return out;
}
