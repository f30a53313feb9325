#pragma once
// A name that is not UTF-8 (a Latin-1 "St\xE4tion") cannot pass as a QString argument of a process:
// a test hands it to bash, whose printf makes its bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <ftw.h>

// Bytes as a shell's printf '%b' gives them back: each byte outside printable ASCII, and "\" and
// "'", as "\0NNN"; the text goes between single quotes.
inline QString PrintfBytes(const QByteArray& bytes) {
    QString out;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        out += b >= 0x20 && b < 0x7F && c != '\\' && c != '\'' ? QString(QChar(c))
                                                              : QString("\\0%1").arg(uint(b), 3, 8, QLatin1Char('0'));
    }
    return out;
}

// The bash lines that set the shell variable `name` to the bytes (printf's output, its trailing
// line breaks kept).
inline QString ShellBytes(const QString& name, const QByteArray& bytes) {
    return QString("v=\"$(printf '%b.' '%1')\"; %2=\"${v%.}\"; ").arg(PrintfBytes(bytes), name);
}

// The names in a folder, as bytes, sorted.
inline QList<QByteArray> NamesIn(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* d = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(d))
            if (QByteArray(e->d_name) != "." && QByteArray(e->d_name) != "..") names << e->d_name;
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder named by bytes, removed with all it holds as the test ends (QTemporaryDir cannot remove a
// name that is not UTF-8, which Qt reads with U+FFFD in its place).
struct RemovedAtEnd {
    QByteArray Folder;
    ~RemovedAtEnd() {
        auto removed = [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); };
        ::nftw(Folder.constData(), removed, 16, FTW_DEPTH | FTW_PHYS);
    }
};
