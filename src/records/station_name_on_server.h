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
    // `config` is the connection's: its StationName is what this settles. `connection` names the
    // connection (QSqlDatabase) the statements run on; `stationColumn` says whether the table holds
    // the column "station".
    StationNameOnServer(ValuesDatabaseConfig& config, StationPlace here, QString connection,
                        std::function<ColumnIs()> stationColumn);

    // The name this station's rows carry on a shared table. A name that station.ini gives is
    // used as it stands. Otherwise the kept name belongs to the place it was made (host and
    // program folder): a station there uses it, a folder moved here from elsewhere on this machine
    // takes it over, and a copy, or a folder from a place this station cannot look at, makes a
    // name of its own and says so once (before its first write). A file of an earlier version,
    // which does not say where its name was made, is taken and from then on kept with this place;
    // where the table holds rows of that name, that it could not tell is said once. With no kept
    // name, one is made: the name the stations gave before (host and folder) where rows already
    // carry it or the table cannot tell, else the host name with a random part. Whatever the
    // name, two stations running at once never carry one made name: a station that finds its
    // name held by a running station of another place makes its own.
    void Settle();

    // Why the kept name could not be used, once (empty when it could, or when it was taken).
    QString TakeProblem();

private:
    enum class Claim { Ours, HeldElsewhere, Unknown };
    Claim ClaimName(const QString& name);
    void DecideStationName();
    void MakeFirstName();
    void MakeOwnName(const QString& because, const QString& other, const QString& also = {});
    QString NewName() const;
    bool KeepName(const QString& name, bool replace);
    ColumnIs CarriesRows(const QString& name);
    QSqlDatabase Db() const { return QSqlDatabase::database(connection_, false); }

    ValuesDatabaseConfig& config_;
    StationPlace here_;
    QString connection_;
    std::function<ColumnIs()> stationColumn_;
    QString problem_;
};

}  // namespace records
