#pragma once
// Small helpers of the fuzz targets.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Stops the run with a report when a property of a loader does not hold.
#define FUZZ_CHECK(cond)                                                                  \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A folder of this process for the files a loader reads.
inline QTemporaryDir& FuzzFolder() {
    static QTemporaryDir dir;
    return dir;
}

inline QString WriteFuzzFile(const QString& name, const QByteArray& bytes) {
    const QString path = FuzzFolder().filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}
