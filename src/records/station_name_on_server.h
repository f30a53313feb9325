#pragma once
// The name this station's rows carry on a shared results table, settled each time the connection
// opens, and held on the server for as long as the connection lasts, so that two stations running
// at once never carry one made name. Where the name is kept, and whose place it is, is the
// program folder's (station_name.h).
#include <QSqlDatabase>
#include <QString>
#include <functional>

#include "records/database_services.h"
#include "records/station_name.h"
#include "records/values_statements.h"

namespace records {

class StationNameOnServer {
public:
    // `config` is the connection's: its StationName (and CopyOf) is what this settles. `connection`
    // names the connection (QSqlDatabase) the statements run on; `stationColumn` says whether the
    // table holds the column "station". `uptimeFile` stands in for /proc/uptime (tests; "boot_id"
    // beside it for this boot's id).
    StationNameOnServer(ValuesDatabaseConfig& config, StationPlace here, QString connection,
                        std::function<ColumnIs()> stationColumn, QString uptimeFile = {});

    // What the kept name is to this place, settled before any connection where the folder alone
    // can tell (on a shared table, when station.ini names no station): a name proven made here
    // (StationPlace::SameAs) is used, and kept anew with this place after a move or a host's
    // rename; a name kept where all of the place but the machine's id is as it was (an id missing
    // or new at each boot) is used too, and what that cannot tell is said once; a name not proven
    // this place's (a copy, two copies of one folder, a folder from another computer, one copied
    // and its first place removed) is left to that place, and this station makes a name of its
    // own now, before any row or note of it carries one, and says so once with the
    // "station=NAME" line that takes the old one back.
    void SettleHere();

    // On each connection opened: the name where only the table can tell (none kept yet, or a file
    // of an earlier version, which does not say where its name was made), then held on the server
    // for as long as the connection lasts (an advisory lock; the connection's application_name
    // names this place). With no kept name one is made, the host name with a random part; rows of
    // the name the stations gave before (host and folder) are told of, never taken. A made name that a
    // running station of another place holds makes this station its own. A name that station.ini gives is
    // used as it stands; another running place holding it is told once, and this station's rows wait
    // (RowsWait) until it is settled. A name that a connection of this computer's last start may hold
    // still (ClaimName cannot tell) is kept, told once, and the rows wait until that connection ends.
    void Settle();

    // This station's rows are not written (they wait in its notes): the name station.ini gives is
    // held by a running station of another place, or a connection that may be this computer's
    // from its last start (left open when it went down) holds the name. Asked again of the server
    // at each call, so the rows go once the other station has ended or taken another name, or that
    // connection has ended.
    bool RowsWait();

    // At each use of the connection: the name taken on the server where this connection does not
    // hold it yet (a connection of this place that a failure closed held it a moment longer).
    void KeepHeld();

    // What the operator is told of the name, once (empty when nothing, or when it was taken).
    QString TakeProblem();

    // Where this station runs, as far as the kept name tells it (StationPlace::MachineUnsure).
    const StationPlace& Here() const { return here_; }

    // What this station's connection calls itself (its application_name): the place (StationPlace::Tag),
    // then the computer as it runs now (its machine id and this boot's id), so that two computers
    // installed from one image, whose places (and even machine ids) read alike, never take each
    // other's connection for their own.
    QString ConnectionTag() const;

private:
    enum class Claim { Ours, HeldElsewhere, Unsure, Unknown };
    // Takes the name's lock for this connection (heldName_ then names it). Ours also where only a
    // connection of this station holds it (one of this computer as it runs now, or one it left
    // open when it went down); HeldElsewhere where one of another place, or of another computer
    // with this place's host name, path and inode, does (heldByTwin_ then says the latter); Unsure
    // where a connection of this place may be this computer's from its last start, and the station
    // cannot tell (lastStartWhy_ says why).
    Claim ClaimName(const QString& name);
    void HoldGivenName();
    void HoldMadeName();
    void WaitForLastStart(bool mayHold);
    void DecideStationName();
    void KeepNameOfUnsureMachine(const KeptStationName& kept);
    void MakeFirstName();
    void MakeOwnName(const QString& because, const QString& other);
    QString NewName() const;
    bool KeepName(const QString& name, bool replace, const QString& copyOf = {});
    ColumnIs CarriesRows(const QString& name);
    QSqlDatabase Db() const { return QSqlDatabase::database(connection_, false); }

    ValuesDatabaseConfig& config_;
    StationPlace here_;
    QString connection_;
    std::function<ColumnIs()> stationColumn_;
    QString uptimeFile_;
    QString problem_;
    bool heldByTwin_ = false;     // the last holder ClaimName found elsewhere reads as this place
    QString heldName_;            // the name this connection holds on the server (empty: none)
    bool heldElsewhere_ = false;  // station.ini's name, held by a station of another place
    bool heldElsewhereTold_ = false;
    bool lastStartMayHold_ = false;  // a connection of this computer's last start may hold the name
    bool lastStartTold_ = false;
    QString lastStartWhy_;           // why the station cannot tell that connection from another's
};

}  // namespace records
