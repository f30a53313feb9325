#include "records/values_schema.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <utility>

#include "base/text_files.h"
#include "platform/platform_services.h"
#include "records/values_errors.h"

namespace records {

namespace {

enum class Found { Yes, No, TimedOut, Unknown };

// Whether the index of that name stands; what the database said of a time-out in `said`.
Found IndexStands(QSqlDatabase db, bool postgres, const QString& name, QString* said = nullptr) {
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
    if (!ran && said) *said = TimeOutWords(q.lastError(), postgres);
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
        // A table still without the column "station" gets its index once it has the column.
        if (index.Name == StationIndex && LookUpStationColumn(db) != ColumnIs::Present) continue;
        const Found found = IndexStands(db, config.Postgres, index.Name, &upkeep.TimeOutWords);
        if (found == Found::TimedOut) {
            upkeep.TimedOut = true;
            return upkeep;
        }
        if (found == Found::No) missing.push_back(index);
    }
    if (missing.empty()) return upkeep;
    // The index an administrator adds, logged with its statement.
    const auto leave = [&](const ValuesIndex& index, const QString& why) {
        upkeep.LeftToAdministrator << index.Name;
        qCWarning(RecordsLog).noquote()
            << "results database" << config.Describe() << ": the table \"Values0\"" << why
            << "and lacks the index" << index.Name
            << "; the station does not build it. Its owner adds it:" << CreateIndexStatement(index) + ";";
    };
    const std::optional<bool> large = MoreRowsThan(db, IndexBuiltUpToRows);
    for (const ValuesIndex& index : missing) {
        if (large.value_or(true)) {
            leave(index,
                  large ? QString("holds more than %1 rows (every station's saves would wait while it is "
                                  "built)")
                              .arg(IndexBuiltUpToRows)
                        : QStringLiteral("cannot be counted"));
            continue;
        }
        QElapsedTimer took;
        took.start();
        if (busy) busy(QString("Adding the index \"%1\" to the results database...").arg(index.Name));
        QSqlQuery q(db);
        if (q.exec(CreateIndexStatement(index))) {
            qCInfo(RecordsLog).noquote()
                << "results database: index" << index.Name << "added in" << took.elapsed() << "ms";
        } else if (IsRefusal(q.lastError(), config.Postgres)) {
            // Only the table's owner may add an index (the README's roles give the stations none).
            upkeep.LeftFor = IndexUpkeep::Left::NotOwner;
            leave(index, "may not be changed by the user \"" + config.User + "\" (" + QueryError(q) + ")");
        } else {
            qCWarning(RecordsLog).noquote()
                << "results database: index" << index.Name << "could not be added:" << QueryError(q);
        }
        if (busy) busy(QString());
    }
    // A find's index that is missing still: the finds read the whole table, a part at a time.
    for (const ValuesIndex& index : missing)
        if (std::find(std::begin(FindIndexes), std::end(FindIndexes), index.Name) != std::end(FindIndexes) &&
            IndexStands(db, config.Postgres, index.Name) != Found::Yes)
            upkeep.FindReadsWholeTable = true;
    // The newest key index that stands, where the station's own is missing.
    const bool keyMarksMissing = std::any_of(
        missing.begin(), missing.end(), [](const ValuesIndex& index) { return index.Name == KeyMarksIndex; });
    if (keyMarksMissing && IndexStands(db, config.Postgres, KeyMarksIndex) != Found::Yes) {
        upkeep.KeyReadsWholeTable = true;
        for (const auto& [rule, name] :
             {std::pair{KeyRule::Start, KeyStartIndex}, std::pair{KeyRule::EveryLetter, EveryLetterIndex},
              std::pair{KeyRule::AsciiOnly, AsciiKeyIndex}}) {
            if (IndexStands(db, config.Postgres, name) != Found::Yes) continue;
            upkeep.Rule = rule;
            upkeep.KeyReadsWholeTable = false;
            break;
        }
    }
    return upkeep;
}

bool ReadsBytes(QSqlDatabase db) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    return q.exec("SELECT current_setting('server_encoding')") && q.next() &&
           q.value(0).toString() == QLatin1String("SQL_ASCII");
}

QString EncodingProblem(QSqlDatabase db, const ValuesDatabaseConfig& config) {
    // Every character of Windows-1252, the controls aside, sent and read back.
    QByteArray codes;
    for (int code = 0x20; code <= 0xFF; ++code)
        if (code != 0x7F) codes += char(code);
    QString characters;
    for (const QChar c : textfile::DecodeCp1252(codes))
        if (textfile::FirstWithoutCp1252Code(QString(c)).isEmpty()) characters += c;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString encoding, lacked;
    if (q.prepare("SELECT current_setting('server_encoding'), CAST(? AS text)")) {
        q.addBindValue(characters);
        if (q.exec() && q.next()) {
            if (q.value(1).toString() == characters) return {};
            encoding = q.value(0).toString();
        }
    }
    if (encoding.isEmpty()) {
        if (!IsUntranslatable(q.lastError())) return {};
        // The server names the first character it has no code for by its bytes in UTF-8.
        static const QRegularExpression sequence("byte sequence ((?:0x[0-9a-f]{2} ?)+)");
        QByteArray bytes;
        for (const QString& b :
             sequence.match(q.lastError().databaseText()).captured(1).split(' ', Qt::SkipEmptyParts))
            bytes += char(b.mid(2).toInt(nullptr, 16));
        lacked = QString::fromUtf8(bytes);
        QSqlQuery named(db);
        encoding = named.exec("SELECT current_setting('server_encoding')") && named.next()
                       ? named.value(0).toString()
                       : QStringLiteral("?");
    }
    return QString(
               "its server encoding %1 cannot hold every character a stone's record holds%2. The station "
               "writes no row into it: each stone saved is kept in the data file, and its row is written "
               "once the table stands in a database that holds them.\r\n"
               "Its administrator, with every station stopped, makes the database anew in UTF8 and moves the "
               "table into it (the README's \"Shared PostgreSQL database\", step 5):\r\n"
               "ALTER DATABASE %3 RENAME TO %3_old;\r\n"
               "createdb -O OWNER -E UTF8 -T template0 --locale=C %3\r\n"
               "pg_dump -t '\"Values0\"' %3_old | psql -d %3")
        .arg(encoding, lacked.isEmpty() ? QString() : QString(" (\"%1\", for one)").arg(lacked),
             config.Database);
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
