#include "records/station_name_on_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>
#include <QtEndian>
#include <utility>

#include "platform/platform_services.h"

namespace records {

StationNameOnServer::StationNameOnServer(ValuesDatabaseConfig& config, StationPlace here, QString connection,
                                         std::function<ColumnIs()> stationColumn)
    : config_(config),
      here_(std::move(here)),
      connection_(std::move(connection)),
      stationColumn_(std::move(stationColumn)) {}

QString StationNameOnServer::TakeProblem() { return std::exchange(problem_, QString()); }

void StationNameOnServer::Settle() {
    if (!config_.Postgres) return;
    if (config_.StationNameFile.isEmpty()) {
        // station.ini names the station: the administrator's name, as it stands.
        if (ClaimName(config_.StationName) == Claim::HeldElsewhere)
            qCWarning(RecordsLog).noquote()
                << "results database: another station, at another place, runs with the name"
                << config_.StationName << "that station.ini gives this one";
        return;
    }
    if (config_.StationName.isEmpty()) DecideStationName();
    if (ClaimName(config_.StationName) == Claim::HeldElsewhere) {
        const QString held = config_.StationName;
        MakeOwnName(QString("Another station, in another program folder or on another computer, runs with "
                            "the name \"%1\" now: this program folder and its folder are copies of one "
                            "another.")
                        .arg(held),
                    held);
    }
}

// The name for this place, when the kept file holds none of this place's.
void StationNameOnServer::DecideStationName() {
    const QString former = config_.FormerStationName;
    if (!config_.StationNameProblem.isEmpty()) {
        config_.StationName = former;
        problem_ = "The name of this station in the results database: " + config_.StationNameProblem +
                   ".\r\nUntil it holds the station's name (or station.ini names the station), this "
                   "station's rows carry \"" +
                   former + "\"; rows written under another name are not overwritten.";
        qCWarning(RecordsLog).noquote()
            << "results database: the station's name:" << config_.StationNameProblem
            << "; this station's rows carry" << former << "until it holds one";
        return;
    }
    const KeptStationName kept = ReadKeptStationName(config_.StationNameFile);
    if (kept.Name.isEmpty()) return MakeFirstName();
    QString where;
    switch (JudgeKeptName(kept, here_, where)) {
    case KeptNameIs::Here: config_.StationName = kept.Name; return;
    case KeptNameIs::Moved:
        if (ClaimName(kept.Name) == Claim::HeldElsewhere) break;  // its first place runs still
        // A file that cannot be rewritten with this place is judged so again at the next start.
        KeepName(kept.Name, true);
        config_.StationName = kept.Name;
        qCInfo(RecordsLog).noquote() << "results database: the program folder was moved here from" << where
                                     << "; its rows keep the name" << kept.Name;
        return;
    case KeptNameIs::Unplaced:
        if (ClaimName(kept.Name) == Claim::HeldElsewhere) break;
        config_.StationName = kept.Name;
        KeepName(kept.Name, true);
        if (CarriesRows(kept.Name) != ColumnIs::Missing) {
            problem_ = QString(
                           "The name \"%1\" in station_name.txt does not say where it was made (an earlier "
                           "version of the station kept it), and the results database holds rows of "
                           "that name. This station takes the name as its own, from now on for this "
                           "host and program folder.\r\nIf this program folder is a copy of another "
                           "station's, give it a name of its own before it saves (\"station=NAME\" under "
                           "[database] in station.ini), so that it overwrites none of the other's rows.")
                           .arg(kept.Name);
            qCWarning(RecordsLog).noquote()
                << "results database: the name" << kept.Name
                << "in station_name.txt does not say where it was made; this station takes it as its own";
        }
        return;
    case KeptNameIs::Copied:
        return MakeOwnName(QString("This program folder is a copy of %1: the name \"%2\" in station_name.txt "
                                   "is that station's.")
                               .arg(where, kept.Name),
                           kept.Name);
    case KeptNameIs::Elsewhere:
        return MakeOwnName(
            QString("The name \"%1\" in station_name.txt was made for %2, and this station cannot tell "
                    "whether its program folder was moved here from there or copied.")
                .arg(kept.Name, where),
            kept.Name,
            QString("If the folder was moved here and no station runs there any more, \"station=%1\" under "
                    "[database] in station.ini takes that name and its rows back.")
                .arg(kept.Name));
    }
    // Its first place runs with the name now.
    MakeOwnName(QString("Another station, in another program folder or on another computer, runs with the "
                        "name \"%1\" in station_name.txt now: this program folder is a copy of its folder.")
                    .arg(kept.Name),
                kept.Name);
}

// No name kept yet: the name the stations gave before, where rows carry it or the table cannot
// tell, else a new one.
void StationNameOnServer::MakeFirstName() {
    const QString former = config_.FormerStationName;
    const QString made = CarriesRows(former) != ColumnIs::Missing ? former : NewName();
    QString why;
    const QString kept = KeepStationName(config_.StationNameFile, made, here_, false, why);
    if (kept.isEmpty()) {
        // A name that is not kept would change at every start: the former one stays.
        config_.StationName = former;
        qCWarning(RecordsLog).noquote() << "results database: the station's name could not be kept in"
                                        << QDir::toNativeSeparators(config_.StationNameFile) + ":" << why
                                        << "; this station's rows carry" << former;
        return;
    }
    config_.StationName = kept;
    if (kept == made)
        qCInfo(RecordsLog).noquote() << "results database: this station's rows carry the name \"" + made +
                                            "\", made now and kept in"
                                     << QDir::toNativeSeparators(config_.StationNameFile);
}

// A name of this station's own in place of one that belongs to another (`other`): made now,
// kept in place of the file, and told once with why (`because`) and what else to know.
void StationNameOnServer::MakeOwnName(const QString& because, const QString& other, const QString& also) {
    const QString made = NewName();
    const bool kept = KeepName(made, true);
    // A name that could not be kept would change at every start: the host and folder stand in.
    config_.StationName = kept ? made : config_.FormerStationName;
    ClaimName(config_.StationName);
    problem_ = because +
               QString(
                   "\r\nThis station's rows carry a name of its own, \"%1\"%2; it overwrites "
                   "none of the rows of \"%3\".")
                   .arg(config_.StationName,
                        kept ? QString(", made now and kept in station_name.txt") : QString(), other) +
               (also.isEmpty() ? QString() : "\r\n" + also);
    qCWarning(RecordsLog).noquote() << "results database:" << QString(because).replace("\r\n", " ")
                                    << "This station's rows carry" << config_.StationName;
}

QString StationNameOnServer::NewName() const {
    return QSysInfo::machineHostName() + ":" + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Keeps the name with this place in the program folder; false (logged) when it cannot.
bool StationNameOnServer::KeepName(const QString& name, bool replace) {
    QString why;
    if (!KeepStationName(config_.StationNameFile, name, here_, replace, why).isEmpty()) return true;
    qCWarning(RecordsLog).noquote() << "results database: the station's name could not be kept in"
                                    << QDir::toNativeSeparators(config_.StationNameFile) + ":" << why;
    return false;
}

// Whether rows of the name stand in the table: Present, Missing, or Unknown when the table
// cannot tell.
ColumnIs StationNameOnServer::CarriesRows(const QString& name) {
    const ColumnIs column = stationColumn_();
    if (column != ColumnIs::Present) return column;
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    ColumnIs found = ColumnIs::Unknown;
    if (q.prepare("SELECT 1 FROM " + TableName + " WHERE " + StationColumnName + " = ? LIMIT 1")) {
        q.addBindValue(name);
        if (q.exec()) found = q.next() ? ColumnIs::Present : ColumnIs::Missing;
    }
    q.finish();
    return found;
}

// A running station holds its name on the server for as long as its connection lasts (a
// session lock on a number drawn from the name). Ours: this connection holds it now, or a
// connection of this place does (an ended station's, not yet closed by the server);
// HeldElsewhere: a connection of another place holds it.
StationNameOnServer::Claim StationNameOnServer::ClaimName(const QString& name) {
    const QByteArray digest =
        QCryptographicHash::hash(("station name\n" + name).toUtf8(), QCryptographicHash::Sha256);
    const qint64 key = qFromBigEndian<qint64>(digest.constData());
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    if (!q.prepare("SELECT pg_try_advisory_lock(?)")) return Claim::Unknown;
    q.addBindValue(QVariant::fromValue<qlonglong>(key));
    if (!q.exec() || !q.next()) return Claim::Unknown;
    if (q.value(0).toBool()) return Claim::Ours;
    q.finish();
    QSqlQuery holders(Db());
    holders.setForwardOnly(true);
    if (!holders.prepare("SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                         "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 AND "
                         "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
                         "l.classid::bigint = ? AND l.objid::bigint = ?"))
        return Claim::Unknown;
    holders.addBindValue(
        QVariant::fromValue<qlonglong>(static_cast<qlonglong>(static_cast<quint64>(key) >> 32)));
    holders.addBindValue(
        QVariant::fromValue<qlonglong>(static_cast<qlonglong>(static_cast<quint64>(key) & 0xffffffffu)));
    if (!holders.exec()) return Claim::Unknown;
    Claim claim = Claim::Ours;  // a holder gone meanwhile holds nothing
    while (holders.next())
        if (holders.value(0).toString() != here_.Tag()) claim = Claim::HeldElsewhere;
    return claim;
}

}  // namespace records
