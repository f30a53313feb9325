#include "records/station_name_on_server.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>
#include <QVariant>
#include <QtEndian>
#include <optional>
#include <utility>

#include "base/text_files.h"
#include "platform/platform_services.h"

namespace records {

StationNameOnServer::StationNameOnServer(ValuesDatabaseConfig& config, StationPlace here, QString connection,
                                         std::function<ColumnIs()> stationColumn, QString uptimeFile)
    : config_(config),
      here_(std::move(here)),
      connection_(std::move(connection)),
      stationColumn_(std::move(stationColumn)),
      uptimeFile_(std::move(uptimeFile)) {}

QString StationNameOnServer::TakeProblem() { return std::exchange(problem_, QString()); }

namespace {

// The id of this run of the computer: new at each boot, never carried by a copy of its disk, even
// one that kept the machine id of the disk it was copied from. Where a file stands in for
// /proc/uptime, "boot_id" beside it stands in for this one, when it is there.
QString BootId(const QString& uptimeFile) {
    QByteArray bytes;
    const QString standIn = QFileInfo(uptimeFile).dir().filePath(QStringLiteral("boot_id"));
    if (!uptimeFile.isEmpty() && textfile::ReadRegularFile(standIn, bytes, 4096))
        return QString::fromLatin1(bytes).trimmed();
    if (!textfile::ReadRegularFile(QStringLiteral("/proc/sys/kernel/random/boot_id"), bytes, 4096)) return {};
    return QString::fromLatin1(bytes).trimmed();
}

// How long the computer has run, in seconds (the first number of /proc/uptime, or of the file that
// stands in for it); none when it cannot be read.
std::optional<double> SecondsSinceStart(const QString& file) {
    QByteArray bytes;
    if (!textfile::ReadRegularFile(file.isEmpty() ? QStringLiteral("/proc/uptime") : file, bytes, 4096))
        return {};
    bool ok = false;
    const double seconds = QString::fromLatin1(bytes).section(' ', 0, 0).trimmed().toDouble(&ok);
    if (!ok || seconds < 0) return {};
    return seconds;
}

// The part of a connection's tag after its place: the computer as it runs now, its machine id and
// this boot's id.
QString RunningPart(const StationPlace& here, const QString& uptimeFile) {
    const QString running = "machine\n" + here.Machine + "\nboot\n" + BootId(uptimeFile);
    return QString::fromLatin1(
        QCryptographicHash::hash(running.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

// The line of station.ini that takes a name back, and when it may.
QString TakeBackLine(const QString& name) {
    return QString(
               "If this program folder was moved here and no station runs with \"%1\" any more, "
               "\"station=%1\" under [database] in station.ini takes that name and its rows back.")
        .arg(name);
}

}  // namespace

QString StationNameOnServer::ConnectionTag() const {
    return here_.Tag() + "-" + RunningPart(here_, uptimeFile_);
}

void StationNameOnServer::SettleHere() {
    if (!config_.Postgres || config_.StationNameFile.isEmpty() || !config_.StationNameProblem.isEmpty())
        return;
    const KeptStationName kept = ReadKeptStationName(config_.StationNameFile);
    // No name yet, or one that does not say where it was made: the table tells (Settle).
    if (kept.Name.isEmpty()) return;
    QString where;
    const KeptNameIs verdict = JudgeKeptName(kept, here_, where);
    // A place whose machine id was found unsure once stays so (its connections are told apart
    // without it).
    if (verdict == KeptNameIs::Here || verdict == KeptNameIs::Moved)
        here_.MachineUnsure = kept.MadeAt && kept.MadeAt->MachineUnsure;
    switch (verdict) {
    case KeptNameIs::Unplaced: return;
    case KeptNameIs::Here:
        config_.StationName = kept.Name;
        config_.CopyOf = kept.CopyOf;
        return;
    case KeptNameIs::Moved:
        // A file that cannot be rewritten with this place is judged so again at the next start.
        KeepName(kept.Name, true, kept.CopyOf);
        config_.StationName = kept.Name;
        config_.CopyOf = kept.CopyOf;
        qCInfo(RecordsLog).noquote() << "results database: the program folder was moved here from" << where
                                     << "(the same computer and folder); its rows keep the name" << kept.Name;
        return;
    case KeptNameIs::MachineIdDiffers: return KeepNameOfUnsureMachine(kept);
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
            kept.Name);
    }
}

// The host name, the program folder, its device and inode are as the name was kept with, and only
// the machine's id is missing or changed: a computer whose id is new at each boot (an image with an
// emptied /etc/machine-id, some containers), or this computer's disk copied whole to another
// computer. A copy of the folder would stand on another inode; nothing else tells these two apart.
// The station keeps its name (a new one at each boot would leave its rows and notes behind), and
// says once what it cannot tell; a running station of another place that holds the name still
// makes this one take its own (HoldMadeName).
void StationNameOnServer::KeepNameOfUnsureMachine(const KeptStationName& kept) {
    config_.StationName = kept.Name;
    config_.CopyOf = kept.CopyOf;
    here_.MachineUnsure = true;
    const auto idText = [](const QString& id) {
        return id.isEmpty() ? QStringLiteral("none") : "\"" + id + "\"";
    };
    const QString logged =
        QString(
            "results database: this computer's machine id is not the one kept (the name was made with "
            "machine id %1, this computer's is %2); the program folder is as kept, and its rows keep the "
            "name %3")
            .arg(idText(kept.MadeAt->Machine), idText(here_.Machine), kept.Name);
    if (kept.MadeAt->MachineUnsure) {
        qCInfo(RecordsLog).noquote() << logged;
        return;
    }
    // Said once: the file keeps that it was said.
    KeepName(kept.Name, true, kept.CopyOf);
    problem_ =
        QString(
            "This computer's machine id (/etc/machine-id) is not the one the station's name \"%1\" was made "
            "with (%2, now %3), while its host name, program folder and the folder's device and inode are as "
            "they were. This station keeps the name: its id may be made anew at each start. It cannot tell "
            "this computer from another one whose disk is a copy of this one's (a cloned image), which would "
            "write its rows under the same name.\r\nGive each computer a machine id of its own that stays. "
            "If this computer is such a copy, give its station a name of its own before it saves: "
            "\"station=NAME\" under [database] in station.ini, with a name no other station uses.")
            .arg(kept.Name, idText(kept.MadeAt->Machine), idText(here_.Machine));
    qCWarning(RecordsLog).noquote() << logged << "(told once)";
}

void StationNameOnServer::Settle() {
    // A new connection holds nothing yet.
    heldName_.clear();
    if (!config_.Postgres) return;
    if (config_.StationNameFile.isEmpty()) return HoldGivenName();
    if (config_.StationName.isEmpty()) DecideStationName();
    HoldMadeName();
}

void StationNameOnServer::KeepHeld() {
    if (!config_.Postgres || config_.StationName.isEmpty() || heldName_ == config_.StationName) return;
    if (config_.StationNameFile.isEmpty())
        HoldGivenName();
    else
        HoldMadeName();
}

// station.ini names the station: the administrator's name, as it stands. While another place runs
// with it, or a connection of this computer's last start may hold it still, this station's rows
// wait, and the operator is told once.
void StationNameOnServer::HoldGivenName() {
    const bool before = heldElsewhere_;
    const Claim claim = ClaimName(config_.StationName);
    heldElsewhere_ = claim == Claim::HeldElsewhere;
    WaitForLastStart(claim == Claim::Unsure);
    if (before && claim == Claim::Ours)
        qCInfo(RecordsLog).noquote() << "results database: no other station runs with the name"
                                     << config_.StationName << "now; this station's rows are written";
    if (!heldElsewhere_ || before) return;
    qCWarning(RecordsLog).noquote()
        << "results database: another station, at another place, runs with the name" << config_.StationName
        << "that station.ini gives this one; this station's rows wait in its notes until it alone has it";
    if (!std::exchange(heldElsewhereTold_, true))
        problem_ =
            QString(
                "station.ini gives this station the name \"%1\" (station=%1 under [database]), and another "
                "station runs with that name now, in another program folder or on another computer. This "
                "station's rows would overwrite that station's rows of the same stones, so none is written "
                "while it runs: each stone saved here is kept in the data file, and its row is written once "
                "no "
                "other station runs with the name.\r\nGive one of the two stations a name of its own: "
                "\"station=NAME\" under [database] in its station.ini, with a name no other station uses.")
                .arg(config_.StationName);
}

// A made name that a running station of another place holds now: this station makes its own. One
// that a connection of this computer's last start may hold still is kept, and the rows wait.
void StationNameOnServer::HoldMadeName() {
    const Claim claim = ClaimName(config_.StationName);
    WaitForLastStart(claim == Claim::Unsure);
    if (claim == Claim::HeldElsewhere) {
        const QString held = config_.StationName;
        MakeOwnName(
            heldByTwin_
                ? QString("Another computer with this host name and a program folder of this path, "
                          "device and inode (a copy of this computer's disk, such as one installed from "
                          "the same image) runs with the name \"%1\" now.")
                      .arg(held)
                : QString("Another station, in another program folder or on another computer, runs with "
                          "the name \"%1\" now: this program folder and its folder are copies of one "
                          "another.")
                      .arg(held),
            held);
        ClaimName(config_.StationName);
    }
}

bool StationNameOnServer::RowsWait() {
    if (heldElsewhere_ || lastStartMayHold_) {
        if (config_.StationNameFile.isEmpty())
            HoldGivenName();
        else
            HoldMadeName();
    }
    return heldElsewhere_ || lastStartMayHold_;
}

// A connection that holds the name may be one this computer left open when it last went down
// (ClaimName cannot tell: lastStartWhy_ says why). A new name kept now would part this station from
// its rows for good; another station's rows under this name must not be overwritten either. So the
// name is kept and this station's rows wait in its notes until that connection has ended (the
// server ends a dead one once TCP's keepalive finds it gone). Said once a run.
void StationNameOnServer::WaitForLastStart(bool mayHold) {
    const bool before = std::exchange(lastStartMayHold_, mayHold);
    if (before && !mayHold)
        qCInfo(RecordsLog).noquote() << "results database: no connection of this computer's last start holds the name"
                                     << config_.StationName << "now; this station's rows are written";
    if (!mayHold || before) return;
    qCWarning(RecordsLog).noquote()
        << "results database: a connection that holds the name" << config_.StationName
        << "may be one this computer left open when it last went down (" + lastStartWhy_ +
               "); this station keeps the name and its rows wait in its notes until that connection has ended";
    if (std::exchange(lastStartTold_, true)) return;
    problem_ =
        QString(
            "A connection that holds the name \"%1\" on the results database's server may be one that this "
            "computer left open when it last went down (the server keeps such a connection until it finds "
            "it gone, two hours by default), and this station cannot tell: %2.\r\nThis station keeps its "
            "name, and writes no row while that connection lasts: each stone saved here is kept in the data "
            "file, and its row is written once the connection has ended (the database's administrator may "
            "end it sooner).\r\nIf another computer runs with this name (a copy of this computer's disk), "
            "give one of the two a name of its own: \"station=NAME\" under [database] in its station.ini, "
            "with a name no other station uses.")
            .arg(config_.StationName, lastStartWhy_);
}

// The name where the folder alone cannot tell: none kept yet, a kept file of no use, or a name an
// earlier version kept without its place.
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
    if (JudgeKeptName(kept, here_, where) != KeptNameIs::Unplaced) {
        // The folder can tell (a file put there since the connection was made).
        SettleHere();
        return;
    }
    if (ClaimName(kept.Name) == Claim::HeldElsewhere) {
        // Its first place runs with the name now.
        return MakeOwnName(
            QString("Another station, in another program folder or on another computer, runs with the "
                    "name \"%1\" in station_name.txt now: this program folder is a copy of its folder.")
                .arg(kept.Name),
            kept.Name);
    }
    config_.StationName = kept.Name;
    KeepName(kept.Name, true);
    if (CarriesRows(kept.Name) != ColumnIs::Missing) {
        problem_ = QString(
                       "The name \"%1\" in station_name.txt does not say where it was made (an earlier "
                       "version of the station kept it), and the results database holds rows of "
                       "that name. This station takes the name as its own, from now on for this "
                       "computer and program folder.\r\nIf this program folder is a copy of another "
                       "station's, give it a name of its own before it saves (\"station=NAME\" under "
                       "[database] in station.ini), so that it overwrites none of the other's rows.")
                       .arg(kept.Name);
        qCWarning(RecordsLog).noquote()
            << "results database: the name" << kept.Name
            << "in station_name.txt does not say where it was made; this station takes it as its own";
    }
}

// No name kept yet: a new one. Rows of the name stations gave before (the host and the program
// folder) prove nothing of whose they are (another computer of that host name and path gives it
// too): where they stand, the station says so once, with the line that takes that name back.
void StationNameOnServer::MakeFirstName() {
    const QString former = config_.FormerStationName;
    const QString made = NewName();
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
    if (kept != made) return;
    qCInfo(RecordsLog).noquote() << "results database: this station's rows carry the name \"" + made +
                                        "\", made now and kept in"
                                 << QDir::toNativeSeparators(config_.StationNameFile);
    if (CarriesRows(former) != ColumnIs::Present) return;
    problem_ = QString(
                   "The results database holds rows of \"%1\", the name stations gave before to a program "
                   "folder of this host name and path. That name does not tell whose they are (another "
                   "computer of the same host name and path gives it too).\r\nThis station's rows carry a "
                   "name of its own, \"%2\", made now and kept in station_name.txt; it overwrites none of "
                   "the rows of \"%1\".\r\nIf those rows are this station's own and no other station runs "
                   "with \"%1\", \"station=%1\" under [database] in station.ini takes that name and its rows "
                   "back.")
                   .arg(former, made);
    qCWarning(RecordsLog).noquote() << "results database: rows of" << former
                                    << "stand in the table; this station makes a name of its own," << made;
}

// A name of this station's own in place of one that belongs to another (`other`): made now,
// kept in place of the file (with the name it was copied with), and told once with why
// (`because`) and the line that takes the other name back. Held on the server by Settle.
void StationNameOnServer::MakeOwnName(const QString& because, const QString& other) {
    const QString made = NewName();
    const bool kept = KeepName(made, true, other);
    // A name that could not be kept would change at every start: the host and folder stand in.
    config_.StationName = kept ? made : config_.FormerStationName;
    config_.CopyOf = other;
    problem_ = because +
               QString(
                   "\r\nThis station's rows carry a name of its own, \"%1\"%2; it overwrites "
                   "none of the rows of \"%3\".")
                   .arg(config_.StationName,
                        kept ? QString(", made now and kept in station_name.txt") : QString(), other) +
               "\r\n" + TakeBackLine(other);
    qCWarning(RecordsLog).noquote() << "results database:" << QString(because).replace("\r\n", " ")
                                    << "This station's rows carry" << config_.StationName;
}

QString StationNameOnServer::NewName() const {
    return QSysInfo::machineHostName() + ":" + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Keeps the name with this place in the program folder; false (logged) when it cannot.
bool StationNameOnServer::KeepName(const QString& name, bool replace, const QString& copyOf) {
    QString why;
    if (!KeepStationName(config_.StationNameFile, name, here_, replace, why, copyOf).isEmpty()) return true;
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
// connection of this station does: one of this computer as it runs now, this boot (a connection a
// failure closed, its server process not ended yet), or one this computer left open when it went
// down, which the server keeps until it finds it gone (two hours by TCP's keepalive by default).
// The latter is told by what the server shows of it: this place's tag with this computer's machine
// id (the tag holds it) and another boot, and nothing done since this computer started, whatever
// address it comes from (a computer that starts again may get a new one). A clone of this disk
// with a machine id of its own never matches; one that kept the image's id and has done nothing
// since this computer started cannot be told from this computer's last start (the README says
// so). Where this place's tag holds no machine id (an id missing or new at each boot), only such a
// connection from this connection's own address is ours. Where the station cannot tell (that one
// from another address, or a connection whose times the server does not show this user, or this
// computer's uptime unknown), Unsure: it may be this computer's own. A connection of the same place
// that has done something since this computer started is another computer's (a copy of its disk:
// the same host name, path and inode), as is every connection of another place.
StationNameOnServer::Claim StationNameOnServer::ClaimName(const QString& name) {
    heldByTwin_ = false;
    const QByteArray digest =
        QCryptographicHash::hash(("station name\n" + name).toUtf8(), QCryptographicHash::Sha256);
    const qint64 key = qFromBigEndian<qint64>(digest.constData());
    QSqlQuery q(Db());
    q.setForwardOnly(true);
    if (!q.prepare("SELECT pg_try_advisory_lock(?)")) return Claim::Unknown;
    q.addBindValue(QVariant::fromValue<qlonglong>(key));
    if (!q.exec() || !q.next()) return Claim::Unknown;
    if (q.value(0).toBool()) {
        heldName_ = name;
        return Claim::Ours;
    }
    q.finish();
    QSqlQuery holders(Db());
    holders.setForwardOnly(true);
    // Of a connection of another role the server shows no address and no times (NULL): whether it
    // has been idle since this computer started cannot be told.
    if (!holders.prepare(
            "SELECT a.application_name, coalesce(a.client_addr = inet_client_addr(), false), "
            "a.state_change < now() - make_interval(secs => CAST(? AS double precision)) "
            "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1 AND "
            "l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) AND "
            "l.classid::bigint = ? AND l.objid::bigint = ?"))
        return Claim::Unknown;
    const std::optional<double> up = SecondsSinceStart(uptimeFile_);
    holders.addBindValue(up ? QVariant(*up) : QVariant(QMetaType(QMetaType::Double)));
    holders.addBindValue(
        QVariant::fromValue<qlonglong>(static_cast<qlonglong>(static_cast<quint64>(key) >> 32)));
    holders.addBindValue(
        QVariant::fromValue<qlonglong>(static_cast<qlonglong>(static_cast<quint64>(key) & 0xffffffffu)));
    if (!holders.exec()) return Claim::Unknown;
    // A holder gone meanwhile: the name is this station's, and taken at its next use (KeepHeld).
    const QString place = here_.Tag() + "-", running = ConnectionTag();
    // This place's tag holds this computer's machine id, unless it has none that stays.
    const bool tagHoldsMachine = !here_.MachineUnsure && !here_.Machine.isEmpty();
    Claim claim = Claim::Ours;
    while (holders.next()) {
        const QString tag = holders.value(0).toString();
        if (tag == running) continue;
        // A tag of this place without this computer's running part: another computer of the same
        // host name, path and inode, or this one before it started (an earlier version's
        // connection names no running part).
        const bool thisPlace = tag.startsWith(place) || tag == here_.Tag();
        const bool sameAddress = holders.value(1).toBool();
        const QVariant idle = holders.value(2);
        if (thisPlace && (idle.isNull() || idle.toBool())) {
            // Idle since this computer started, or its times unknown.
            if (!idle.isNull() && (tagHoldsMachine || sameAddress)) continue;
            if (claim == Claim::Ours) claim = Claim::Unsure;
            lastStartWhy_ =
                !up ? QStringLiteral("how long this computer has run (/proc/uptime) cannot be read")
                : idle.isNull()
                    ? QStringLiteral("the server does not show this station's user when that connection last did "
                                     "something (it is another user's)")
                    : QStringLiteral("it comes from another address than this computer has now, and this "
                                     "computer has no machine id of its own that stays (/etc/machine-id) to tell "
                                     "it by");
            continue;
        }
        claim = Claim::HeldElsewhere;
        heldByTwin_ = heldByTwin_ || thisPlace;
    }
    return claim;
}

}  // namespace records
