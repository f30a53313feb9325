#include "records/values_schema.h"

#include <QSqlQuery>

#include "platform/platform_services.h"
#include "records/values_errors.h"

namespace records {

bool AddMissingIndexes(QSqlDatabase db, bool postgres) {
    for (const auto& [name, definition] : ValuesIndexes()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        const QString exists = postgres
                                   ? "SELECT 1 FROM pg_indexes WHERE tablename = 'Values0' AND indexname = ?"
                                   : "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?";
        bool ran = q.prepare(exists);
        if (ran) {
            q.addBindValue(name);
            ran = q.exec();
        }
        if (!ran) {
            // SQLite reads its schema when it prepares: a file held by another program stops
            // the prepare itself.
            if (!IsTimeOut(q.lastError(), postgres)) continue;
            return false;
        }
        const bool found = q.next();
        q.finish();
        if (found) continue;
        const QString create = QString("CREATE INDEX \"%1\" ON %2 %3").arg(name, TableName, definition);
        if (q.exec(create))
            qCInfo(RecordsLog) << "results database: index" << name << "added";
        else
            qCWarning(RecordsLog).noquote()
                << "results database: index" << name << "could not be added:" << QueryError(q);
    }
    return true;
}

ColumnIs LookUpStationColumn(QSqlDatabase db) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec("SELECT 1 FROM pg_attribute WHERE attrelid = to_regclass('\"Values0\"') AND "
                "attname = 'station' AND NOT attisdropped"))
        return ColumnIs::Unknown;
    return q.next() ? ColumnIs::Present : ColumnIs::Missing;
}

bool AddStationColumn(QSqlDatabase db, const ValuesDatabaseConfig& config) {
    // Two owners connecting at once both add it: the second finds it there.
    QSqlQuery q(db);
    if (q.exec("ALTER TABLE " + TableName + " ADD COLUMN IF NOT EXISTS " + StationColumnName + " text")) {
        qCInfo(RecordsLog).noquote() << "results database" << config.Describe()
                                     << ": column \"station\" added to the table \"Values0\"";
        return true;
    }
    qCWarning(RecordsLog).noquote() << "results database" << config.Describe()
                                    << ": the table \"Values0\" has no column \"station\", and "
                                       "adding it failed (it is tried again "
                                       "at the next connection):"
                                    << QueryError(q);
    return false;
}

}  // namespace records
