#include "records/values_schema.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QVariant>
#include <optional>

#include "platform/platform_services.h"
#include "records/values_errors.h"

namespace records {

namespace {

enum class Found { Yes, No, TimedOut, Unknown };

// Whether the index of that name stands.
Found IndexStands(QSqlDatabase db, bool postgres, const QString& name) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString exists = postgres ? "SELECT 1 FROM pg_indexes WHERE tablename = 'Values0' AND indexname = ?"
                                    : "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?";
    bool ran = q.prepare(exists);
    if (ran) {
        q.addBindValue(name);
        ran = q.exec();
    }
    // SQLite reads its schema when it prepares: a file held by another program stops the prepare
    // itself.
    if (!ran) return IsTimeOut(q.lastError(), postgres) ? Found::TimedOut : Found::Unknown;
    return q.next() ? Found::Yes : Found::No;
}

// Whether the table holds more than `rows` rows (read no further than that); none when it cannot
// be read.
std::optional<bool> MoreRowsThan(QSqlDatabase db, qint64 rows) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare("SELECT count(*) FROM (SELECT 1 FROM " + TableName + " LIMIT ?) AS first_rows")) return {};
    q.addBindValue(QVariant::fromValue<qlonglong>(rows + 1));
    if (!q.exec() || !q.next()) return {};
    return q.value(0).toLongLong() > rows;
}

}  // namespace

IndexUpkeep AddMissingIndexes(QSqlDatabase db, const ValuesDatabaseConfig& config,
                              const std::function<void(const QString&)>& busy) {
    IndexUpkeep upkeep;
    std::vector<ValuesIndex> missing;
    for (const ValuesIndex& index : ValuesIndexes(config.Postgres)) {
        const Found found = IndexStands(db, config.Postgres, index.Name);
        if (found == Found::TimedOut) {
            upkeep.TimedOut = true;
            return upkeep;
        }
        if (found == Found::No) missing.push_back(index);
    }
    if (missing.empty()) return upkeep;
    const std::optional<bool> large = MoreRowsThan(db, IndexBuiltUpToRows);
    if (large.value_or(true)) {
        for (const ValuesIndex& index : missing) {
            upkeep.LeftToAdministrator << index.Name;
            qCWarning(RecordsLog).noquote()
                << "results database" << config.Describe() << ": the table \"Values0\""
                << (large ? QString("holds more than %1 rows").arg(IndexBuiltUpToRows)
                          : QStringLiteral("cannot be counted"))
                << "and lacks the index" << index.Name
                << "; the station does not build it (every station's saves would wait while it is built). "
                   "Its "
                   "owner adds it:"
                << CreateIndexStatement(index) + ";";
            if (index.Name == RowKeyIndex &&
                IndexStands(db, config.Postgres, FormerRowKeyIndex) == Found::Yes)
                upkeep.Rule = KeyRule::AsciiOnly;
        }
        return upkeep;
    }
    for (const ValuesIndex& index : missing) {
        QElapsedTimer took;
        took.start();
        if (busy) busy(QString("Adding the index \"%1\" to the results database...").arg(index.Name));
        QSqlQuery q(db);
        if (q.exec(CreateIndexStatement(index)))
            qCInfo(RecordsLog).noquote()
                << "results database: index" << index.Name << "added in" << took.elapsed() << "ms";
        else
            qCWarning(RecordsLog).noquote()
                << "results database: index" << index.Name << "could not be added:" << QueryError(q);
        if (busy) busy(QString());
    }
    return upkeep;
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
