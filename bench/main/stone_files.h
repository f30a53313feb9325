// A data file of many stones for the benchmarks that save into it or start beside it.
#pragma once

#include <QFile>
#include <QString>

#include "base/result_record.h"

// Writes `records` stones into `path`: kapan "K<n/100>", lot "L1", serial n, a thousand at a time.
inline void WriteStones(const QString& path, int records) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ResultRecord r;
    QByteArray chunk;
    for (int i = 1; i <= records; ++i) {
        r.SetCut7(0, QString("K%1").arg(i / 100));
        r.SetCut7(1, u"L1");
        r.SetCut7(2, QString::number(i));
        r.SetCut7(92, QString::number(i));
        chunk += r.Bytes();
        if (i % 1000 == 0 || i == records) {
            f.write(chunk);
            chunk.clear();
        }
    }
}
