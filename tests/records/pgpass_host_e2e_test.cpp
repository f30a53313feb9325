// The password file station.ini names is matched as the PostgreSQL client matches a pgpass line's
// host: "localhost" stands for the client's default socket folder (and a TCP "localhost"), not for
// any other socket folder, which only its own path matches.
#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "records/database_services.h"
#include "records/records_services.h"
#include "test_support.h"

TEST(PgpassHost, ALocalhostLineServesOnlyTheDefaultSocketFolder) {
    if (!QSqlDatabase::isDriverAvailable("QPSQL")) GTEST_SKIP() << "Qt's PostgreSQL driver is not installed";
    QTemporaryDir sockets;  // a socket folder of another server (a cluster of its own)
    struct Case {
        const char* What;
        QString Host;  // station.ini's host
        QString Line;  // the pgpass line's host
        bool Used;     // the line gives the password (the connection is then tried)
        QString Said;  // the line the message says is looked for (when not used)
    } cases[] = {
        {"another socket folder, a localhost line", sockets.path(), "localhost", false, sockets.path()},
        {"another socket folder, its own line", sockets.path(), sockets.path(), true, {}},
        {"the default socket folder, a localhost line", "/var/run/postgresql", "localhost", true, {}},
        {"the default socket folder, a line of its path", "/var/run/postgresql", "/var/run/postgresql", false,
         "localhost"},
        {"localhost over TCP, a localhost line", "localhost", "localhost", true, {}},
        {"another socket folder, a line for any host", sockets.path(), "*", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TestStation ts;
        Station& st = *ts;
        ts.WriteFile("values.pgpass", (c.Line + ":*:stations:station:Sekr3t-Pw\n").toUtf8());
        QFile::setPermissions(st.FilePath("values.pgpass"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Port 1: no server listens there, on any socket folder or address.
        ts.WriteFile("station.ini", QString("[database]\nhost=%1\nport=1\ndatabase=stations\nuser=station\n"
                                            "password_file=values.pgpass\n")
                                        .arg(c.Host)
                                        .toUtf8());
        ValuesWindow w;
        EXPECT_FALSE(WriteValuesRecord(st, w));
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        const QString told = ts.Prompts().History[0].Text;
        EXPECT_EQ(told.contains("is not used"), !c.Used) << told.toStdString();
        if (!c.Used)
            EXPECT_TRUE(told.contains("a line \"" + c.Said + ":1:stations:station:PASSWORD\"")) << told.toStdString();
        EXPECT_FALSE(told.contains("Sekr3t")) << told.toStdString();
    }
}
