#include "records/values_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include "platform/platform_services.h"
#include "records/pgpass.h"
#include "records/station_boxes.h"
#include "records/values_errors.h"
#include "records/values_schema.h"

namespace {

// The file of the program folder that keeps the name a station made for its rows.
const QString StationNameFileName = "station_name.txt";

}  // namespace

ValuesDatabaseConfig ValuesDatabaseConfig::Load(const Station& st) {
    ValuesDatabaseConfig c;
    c.SqliteFile = boxes::EntryAnyCase(boxes::EntryAnyCase(st.ProgramFolder(), "DBases"), "Out.Mdb");
    const StationIni& ini = st.platform.Ini;
    // Checked as station.ini is read: 1 to 60, or its default.
    c.TimeoutSeconds = ini.Whole("database/timeout");
    // As it stands: blanks that station.ini keeps in quotes are part of the name. Blanks alone name none.
    c.StationName = ini.Value("database/station");
    if (c.StationName.trimmed().isEmpty()) {
        c.StationName.clear();
        // The name made once and kept in the program folder, when it is proven made here (this
        // computer and program folder); before there was one, the host and the program folder told
        // one station from every other. A name made at another place is that place's: this folder
        // is a copy of it (or one whose move cannot be proven), until the station makes its own.
        c.StationNameFile = st.FilePath(StationNameFileName);
        const records::StationPlace here =
            records::StationPlace::Of(st.ProgramFolder(), st.seams.MachineIdFiles);
        c.FormerStationName = here.FormerName();
        const records::KeptStationName kept = records::ReadKeptStationName(c.StationNameFile);
        c.StationNameProblem = kept.Problem;
        if (kept.MadeAt && here.TakesAsItsOwn(*kept.MadeAt)) {
            c.StationName = kept.Name;
            c.CopyOf = kept.CopyOf;
        } else if (kept.MadeAt || kept.Name.contains(QLatin1String(":/"))) {
            c.CopyOf = kept.Name;
        }
    }
    c.Host = ini.Value("database/host").trimmed();
    if (c.Host.isEmpty()) {
        // The station's own file: the notes a copied folder holds are its own to write.
        c.CopyOf.clear();
        return c;
    }
    c.Postgres = true;
    c.Database = ini.Value("database/database").trimmed();
    c.User = ini.Value("database/user").trimmed();
    // A port that is no port number stays as written: the database is not used until it is mended.
    const QString port = ini.Value("database/port").trimmed();
    bool ok = false;
    c.Port = port.toInt(&ok);
    c.PortText = ok ? QString::number(c.Port) : port;
    const QString file = ini.Value("database/password_file").trimmed();
    if (!file.isEmpty()) c.PasswordFile = QDir::isAbsolutePath(file) ? file : st.FilePath(file);
    // A port or password file whose last line cannot be read as written (a comment mark, a "\" at
    // its end) is neither the line above nor the default, which may reach another server or
    // password: the database is not used until it is mended.
    const QString unread = ini.Unread("database/port").isEmpty() ? ini.Unread("database/password_file")
                                                                   : ini.Unread("database/port");
    if (!unread.isEmpty())
        c.Problem = unread + ".";
    else if (!ok || c.Port < 1 || c.Port > 65535)
        c.Problem = "station.ini: [database] port \"" + port + "\" is not a port number.";
    else if (c.Database.isEmpty() || c.User.isEmpty())
        c.Problem = "station.ini: [database] names a host but no database or no user.";
    return c;
}

QString ValuesDatabaseConfig::Describe() const {
    if (!Postgres) return "\"" + QDir::toNativeSeparators(SqliteFile) + "\"";
    return QString("PostgreSQL database \"%1\" on %2:%3 (user \"%4\")").arg(Database, Host, PortText, User);
}

// The indexes left to the table's administrator, in words.
QString ValuesDatabaseLink::IndexesLeftText(const records::IndexUpkeep& upkeep) const {
    QStringList names;
    for (const QString& name : upkeep.LeftToAdministrator) names << "\"" + name + "\"";
    const bool one = names.size() == 1;
    const QString lacks =
        QString("The table \"Values0\" of the results database %1 %2 the index%3 %4.")
            .arg(config_.Describe(),
                 upkeep.LeftFor == records::IndexUpkeep::Left::Large
                     ? QString("holds more than %1 rows and lacks").arg(records::IndexBuiltUpToRows)
                     : QStringLiteral("lacks"),
                 one ? QString() : QStringLiteral("es"), names.join(", "));
    const QString why =
        upkeep.LeftFor == records::IndexUpkeep::Left::Large
            ? QString(
                  " The station does not build %1 itself, since every station's saves would wait while %2 "
                  "built:")
                  .arg(one ? QStringLiteral("it") : QStringLiteral("them"),
                       one ? QStringLiteral("it is") : QStringLiteral("they are"))
        : config_.Postgres
            ? QString(" The station's user \"%1\" may not add %2 (only the table's owner may):")
                  .arg(config_.User, one ? QStringLiteral("it") : QStringLiteral("them"))
            : QString(" This user of the computer may not write the database file:");
    QString text =
        lacks + why +
        QString(
            " its administrator adds %1 as the table's owner, with the lines of \"%2\" (the README says "
            "how).")
            .arg(one ? QStringLiteral("it") : QStringLiteral("them"),
                 config_.Postgres ? QStringLiteral("share/station/DBases/Values0_indexes.postgresql.sql")
                                  : QStringLiteral("DBases/Values0_indexes.sqlite.sql"));
    switch (upkeep.Rule) {
    case records::KeyRule::Marks:
        if (upkeep.KeyReadsWholeTable)
            text += QStringLiteral(
                "\r\nUntil then every save reads the whole table to find the stone's row, which takes "
                "seconds on a large table.");
        break;
    case records::KeyRule::Start:
        text += QStringLiteral(
            "\r\nUntil then the row of a stone whose kapan, lot and serial all begin with a character "
            "beyond ASCII (\"é\") is looked for among every such row.");
        break;
    case records::KeyRule::EveryLetter:
        // The earlier version's index folds letters in SQL, which a database that reads bytes does
        // not do as the station does.
        if (bytewise_)
            text += QStringLiteral(
                "\r\nUntil then a field of a stone's kapan, lot and serial that holds a character beyond "
                "ASCII (\"é\") is looked for without that index: the save of such a stone may read every "
                "row of its file name.");
        break;
    case records::KeyRule::AsciiOnly:
        text += QStringLiteral(
            "\r\nUntil then a stone's row is found as before, by the case of its ASCII letters only: a "
            "kapan, lot or serial with another letter typed in the other case (\"é\" for \"É\") gets a "
            "row of its own.");
        break;
    }
    if (upkeep.FindReadsWholeTable)
        text += QStringLiteral(
            "\r\nUntil then a find of the records browser reads every row of the table, a part at a time, which "
            "takes seconds on a large table.");
    return text;
}

ValuesDatabaseLink::ValuesDatabaseLink(const Station& st)
    : config_(ValuesDatabaseConfig::Load(st)),
      name_("values0_" + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      stationName_(
          config_, records::StationPlace::Of(st.ProgramFolder(), st.seams.MachineIdFiles), name_,
          [this] { return StationColumn(); }, st.seams.UptimeFile) {
    stationName_.SettleHere();
}

bool ValuesDatabaseLink::Ensure() {
    if (open_) return true;
    if (notAnswering_ && holdOff_.isValid() && holdOff_.elapsed() < HoldOffMs) return false;
    Open();
    return open_;
}

void ValuesDatabaseLink::Note(const QSqlError& error) {
    refused_ = records::IsRefusal(error, config_.Postgres);
    timedOut_ = records::IsTimeOut(error, config_.Postgres);
    timeOutWords_ = records::TimeOutWords(error, config_.Postgres);
    lost_ = records::IsConnectionLost(error, config_.Postgres);
}

bool ValuesDatabaseLink::Reopen() {
    qCInfo(RecordsLog).noquote() << "results database" << config_.Describe()
                                 << ": the server closed the connection; it is opened again";
    Close();
    lost_ = false;
    writing_ = false;
    Open();
    return open_;
}

records::ColumnIs ValuesDatabaseLink::StationColumn() {
    if (!config_.Postgres || stationColumn_) return records::ColumnIs::Present;
    const records::ColumnIs found = records::LookUpStationColumn(Db());
    stationColumn_ = found == records::ColumnIs::Present;
    return found;
}

void ValuesDatabaseLink::Answered() {
    refusalTold_ = false;
    if (notAnswering_) notAnswering_ = told_ = false;
    if (!failed_) return;
    failed_ = false;
    qCInfo(RecordsLog).noquote() << "results database" << config_.Describe() << "answers again";
}

QSqlQuery* ValuesDatabaseLink::Prepared(const QString& sql, QString& error) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        auto q = std::make_unique<QSqlQuery>(Db());
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            error = records::QueryError(*q);
            prepareError_ = q->lastError();
            return nullptr;
        }
        it = statements_.emplace(sql, std::move(q)).first;
    }
    return it->second.get();
}

void ValuesDatabaseLink::Failed(const QString& error) {
    qCWarning(RecordsLog).noquote() << "results database" << config_.Describe() << ":" << error;
    failed_ = true;
    if (timedOut_ || records::TextSaysTimedOut(error))
        MarkNotAnswering(timedOut_ ? timeOutWords_ : records::TimeOutWords(error));
    timedOut_ = false;
    Close();
}

void ValuesDatabaseLink::MarkNotAnswering(const QString& said) {
    if (!notAnswering_) told_ = false;
    notAnswering_ = true;
    notAnsweringSaid_ = said;
    holdOff_.start();
}

QString ValuesDatabaseLink::NotAnsweringWords() const {
    if (notAnsweringSaid_.isEmpty())
        return QString("does not answer (waited %1 s)").arg(config_.TimeoutSeconds);
    return QString("did not finish within %1 s (%2 said \"%3\")")
        .arg(config_.TimeoutSeconds)
        .arg(config_.Postgres ? QStringLiteral("the server") : QStringLiteral("SQLite"), notAnsweringSaid_);
}

void ValuesDatabaseLink::Close() {
    statements_.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
    open_ = false;
}

void ValuesDatabaseLink::Open() {
    const QString before = error_;
    error_.clear();
    QElapsedTimer waited;
    waited.start();
    OpenConnection();
    // A server encoding that cannot hold every character a record holds is refused: no row is
    // written into it (one would fail, or be found by no key), and its rows wait.
    if (open_ && config_.Postgres) {
        error_ = records::EncodingProblem(Db(), config_);
        open_ = error_.isEmpty();
        bytewise_ = open_ && records::ReadsBytes(Db());
    }
    bool outOfTime = false;
    if (open_) {
        // The file opens (SQLite) or the server takes the connection; whether the database
        // answers again shows at the first statement that runs (Answered).
        if (!notAnswering_) told_ = false;
        // A database whose first statement waits out its time (a file another program holds
        // locked) does not answer: the connection ends, and is not tried again for a while.
        // The finds' indexes are looked at once a run (at the next connection when the database
        // held them past its time).
        if (!indexesChecked_) {
            const records::IndexUpkeep upkeep = records::AddMissingIndexes(Db(), config_, busy_);
            indexesChecked_ = !upkeep.TimedOut;
            indexesTimeOutWords_ = upkeep.TimeOutWords;
            keyRule_ = upkeep.Rule;
            findReadsWholeTable_ = upkeep.FindReadsWholeTable;
            if (!upkeep.LeftToAdministrator.isEmpty()) indexProblem_ = IndexesLeftText(upkeep);
        }
        if (indexesChecked_) {
            // A column that could not be added is tried again on every new connection.
            stationColumnTried_ = false;
            AddStationColumn();
            stationName_.Settle();
            if (config_.Postgres)
                qCInfo(RecordsLog).noquote()
                    << "results database" << config_.Describe()
                    << "opened; this station's rows carry the name \"" + config_.StationName + "\"";
            return;
        }
        open_ = false;
        outOfTime = true;
    }
    failed_ = true;
    Close();
    if (outOfTime || waited.elapsed() >= config_.TimeoutSeconds * 1000 - 100 ||
        records::TextSaysTimedOut(error_)) {
        MarkNotAnswering(outOfTime ? indexesTimeOutWords_ : records::TimeOutWords(error_));
        error_ = "it " + NotAnsweringWords() + ".";
    }
    // A new kind of failure is told again.
    if (error_ != before) told_ = false;
    qCWarning(RecordsLog).noquote() << "results database" << config_.Describe()
                                    << "could not be opened:" << error_;
}

void ValuesDatabaseLink::OpenConnection() {
    if (!config_.Problem.isEmpty()) {
        error_ = config_.Problem;
        return;
    }
    const int timeoutMs = config_.TimeoutSeconds * 1000;
    if (!config_.Postgres) {
        // Opening a missing file would make an empty one without the table.
        if (!QFileInfo(config_.SqliteFile).isFile()) {
            error_ = "The database file is missing.";
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
        db.setDatabaseName(config_.SqliteFile);
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(timeoutMs));
        open_ = db.open();
        if (!open_) error_ = db.lastError().text();
        return;
    }
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
        error_ = "The PostgreSQL driver of Qt is not installed (package libqt6sql6-psql).";
        return;
    }
    QString password;
    if (!config_.PasswordFile.isEmpty()) {
        password = records::PasswordFromFile(config_, error_);
        if (!error_.isEmpty()) return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
    db.setHostName(config_.Host);
    db.setPort(config_.Port);
    db.setDatabaseName(config_.Database);
    db.setUserName(config_.User);
    if (!password.isEmpty()) db.setPassword(password);
    // libpq waits at least 2 s for a connection; the server ends a statement or a lock wait
    // that takes longer than the timeout.
    // The connection names its place (a digest), so that stations can tell whose it is.
    db.setConnectOptions(
        QString("connect_timeout=%1;options='-c statement_timeout=%2 -c lock_timeout=%2';application_name=%3")
            .arg(std::max(2, config_.TimeoutSeconds))
            .arg(timeoutMs)
            .arg(stationName_.ConnectionTag()));
    open_ = db.open();
    if (open_) return;
    error_ = db.lastError().text().trimmed();
    // No password where the server asks for one: the pgpass file that was to give it is said
    // (the driver's text goes to the log).
    if (config_.PasswordFile.isEmpty() && error_.contains("no password supplied")) {
        const QString problem = records::DefaultPgpassProblem(config_);
        if (!problem.isEmpty()) {
            qCWarning(RecordsLog).noquote() << "results database" << config_.Describe() << ":" << error_;
            error_ = problem;
        }
    }
}

// A shared table made before the column "station" gets it from the first station whose user may
// change the table (its owner); other stations keep their rows waiting until it is there.
void ValuesDatabaseLink::AddStationColumn() {
    if (stationColumnTried_ || StationColumn() != records::ColumnIs::Missing) return;
    stationColumnTried_ = true;
    if (records::AddStationColumn(Db(), config_)) stationColumn_ = true;
}

namespace {

// What the station's name gives to tell (a name of its own made, a name station.ini gives held
// elsewhere, a kept file of no use), once.
void TellStationName(Station& st, ValuesDatabaseLink& link) {
    if (const QString problem = link.TakeStationNameProblem(); !problem.isEmpty())
        st.Ask().Message(problem, "Results database", PromptIcon::Warning);
    if (const QString problem = link.TakeIndexProblem(); !problem.isEmpty())
        st.Ask().Message(problem, "Results database", PromptIcon::Warning);
}

}  // namespace

const ValuesDatabaseConfig& ValuesLinkConfig(Station& st) {
    auto& link = st.records.ValuesLink;
    if (!link) {
        link = std::make_shared<ValuesDatabaseLink>(st);
        // An index the connection builds is said while it is built.
        link->SetBusy([&st](const QString& status) { st.View().ShowBusy(status); });
        // A name of its own made where the folder tells it is a copy: said before anything else.
        TellStationName(st, *link);
    }
    return link->Config();
}

const records::StationPlace& ValuesLinkPlace(Station& st) {
    ValuesLinkConfig(st);
    return st.records.ValuesLink->Place();
}

ValuesConnection::ValuesConnection(Station& st) {
    ValuesLinkConfig(st);
    link_ = st.records.ValuesLink.get();
    link_->Ensure();
    link_->KeepNameHeld();
    TellStationName(st, *link_);
}

namespace records {

QSqlQuery* Run(const ValuesConnection& c, const QString& statement, const QVariantList& values,
               QString& error) {
    for (bool again = false, reopened = false;;) {
        QSqlQuery* q = c.Link().Prepared(statement, error);
        QSqlError failure;
        if (q) {
            for (qsizetype i = 0; i < values.size(); ++i) q->bindValue(int(i), values[i]);
            if (q->exec()) {
                c.Link().Answered();
                return q;
            }
            failure = q->lastError();
            q->finish();
            if (!again && PlanOutdated(failure, c.Config().Postgres)) {
                qCInfo(RecordsLog).noquote()
                    << "results database" << c.Config().Describe()
                    << ": the table changed since a statement was prepared; it is prepared again";
                c.Link().Forget(statement);
                again = true;
                continue;
            }
            error = ErrorText(failure);
        } else {
            failure = c.Link().PrepareError();
        }
        c.Link().Note(failure);
        if (reopened || !c.Link().Lost() || c.Link().IsWriting()) return nullptr;
        reopened = true;
        if (!c.Link().Reopen()) {
            error = c.Link().Error();
            return nullptr;
        }
    }
}

bool RunOnly(const ValuesConnection& c, const QString& statement, const QVariantList& values,
             QString& error) {
    QSqlQuery* q = Run(c, statement, values, error);
    if (q) q->finish();
    return q != nullptr;
}

bool BeginWrite(const ValuesConnection& c, QString& error) {
    QSqlDatabase db = c.Db();
    if (!c.Config().Postgres) {
        if (!RunOnly(c, "BEGIN IMMEDIATE", {}, error)) return false;
        c.Link().Writing(true);
        return true;
    }
    if (!db.transaction()) {
        error = db.lastError().text();
        c.Link().Note(db.lastError());
        return false;
    }
    c.Link().Writing(true);
    // A LOCK cannot be prepared on the server: it runs as it stands.
    QSqlQuery lock(db);
    if (!lock.exec(LockStatement())) {
        error = QueryError(lock);
        c.Link().Note(lock.lastError());
        lock.finish();
        db.rollback();
        c.Link().Writing(false);
        return false;
    }
    c.Link().Answered();
    return true;
}

bool EndWrite(const ValuesConnection& c, bool ok, QString& error) {
    c.Link().Writing(false);
    if (ok && !c.Db().commit()) {
        ok = false;
        error = c.Db().lastError().text();
        c.Link().Note(c.Db().lastError());
    }
    if (!ok) c.Db().rollback();
    return ok;
}

}  // namespace records
