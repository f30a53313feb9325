// A data file and a results database of many stones, for the benchmarks that save into them or
// start beside them.
#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

// Fills the results database `file` with `rows` rows made by the database itself, in one
// statement. Returns the problem, empty when there is none.
inline QString FillDatabase(const QString& file, int rows) {
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench_fill");
        db.setDatabaseName(file);
        if (!db.open()) return db.lastError().text();
        QSqlQuery q(db);
        const QString fill =
            QString(
                "INSERT INTO \"Values0\" (\"RECORDNO\", \"FILE_NO\", \"KAPAN_NO\", \"lot_no\", "
                "\"SERIAL_NO\", \"COMPANY\", \"Weight\", \"DIAMETER_AVG\") WITH RECURSIVE n(i) AS "
                "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT i, 'STONES01', "
                "'K' || (i / 100), 'L1', CAST(i AS TEXT), 'ACME', '0.1830', '6.41' FROM n")
                .arg(rows);
        if (!q.exec(fill)) problem = q.lastError().text();
    }
    QSqlDatabase::removeDatabase("bench_fill");
    return problem;
}
