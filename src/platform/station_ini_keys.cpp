// The keys of "station.ini": the one table that the start-up check, the readers' defaults and
// the README's table are made from.
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

#include "platform/station_ini.h"

namespace stationini {

namespace {

// Shared by "level" and the rooms' own keys, so one spelling holds for all of them. Accepts
// compares a value with each piece between the bars, so a blank beside a bar would become part of
// the choice.
const char* const Levels = "debug|info|warning|critical|off";
const char* const LevelsDone = "what goes into `station.log`: `debug`, `info`, `warning`, `critical` or `off`";
// Given as IfBad for the port and the password file. Being non-null there is what keeps a bad
// value for its reader instead of falling back to the default.
const char* const SharedDatabaseLeft = "the shared database is not used until it is mended";

// The simulated camera's picture, in pixels.
constexpr double PictureWidth = 768, PictureHeight = 576;

// The entries are filled by position, in the order of Key's fields: a range needs a null for
// Values before it, and the password file passes 0, 0 only to reach IfBad. The keys of a section
// must stay together, since ReadmeTable compares neighbours to print section names and to join
// rows. A "|" in a default or a description would split the README's table cell.
std::vector<Key> MakeKeys() {
    std::vector<Key> k = {
        {"platform", "controller", Kind::Choice, "sim", nullptr,
         "the machine's controller: `sim` (simulated) or `serial`", "sim|serial"},
        {"platform", "serial_device_template", Kind::Text, "/dev/ttyS%1", nullptr,
         "the serial device of controller port n, `%1` standing for n - 1"},
        {"platform", "serial_device", Kind::Text, "", nullptr,
         "one device for every port (a USB adapter: `/dev/ttyUSB0`)"},
        {"platform", "serial_hidden_buffer", Kind::Whole, "64", nullptr,
         "characters, 0 to 4096, that the serial line may hold where the station cannot see them (a UART's "
         "FIFO: 16 on a 16550, 64 on a 16750; a USB adapter's packet: 64); after a lost line the feed's place "
         "is taken as near the wheel as those characters leave the machine",
         nullptr, 0, 4096},
        {"platform", "camera", Kind::Choice, "sim", nullptr,
         "`sim` (simulated), `files` (the pictures of `camera_folder`) or `usb`", "sim|files|usb"},
        {"platform", "camera_device", Kind::Text, "", "the first",
         "the USB camera: its device (such as `/dev/video0`) or its name"},
        {"platform", "camera_folder", Kind::Text, "", nullptr,
         "the folder of the pictures of `camera=files` (or one picture), which must be there"},
        {"platform", "port_io", Kind::Choice, "sim", nullptr,
         "the parallel port: `sim` (simulated) or `ppdev` (on `port_device`)", "sim|ppdev"},
        {"platform", "port_device", Kind::Text, "/dev/parport0", nullptr, "the parallel port's ppdev device"},
        {"platform", "prompts", Kind::Choice, "dialogs", nullptr,
         "messages as `dialogs`, or `scripted` (answered without showing; for tests)", "dialogs|scripted"},
        {"sim_camera", "diameter", Kind::Number, "0", "the camera's own",
         "the simulated stone's diameter, in pixels, 0 to 768", nullptr, 0, PictureWidth},
        {"sim_camera", "table_row", Kind::Number, "0", "the camera's own",
         "the row of the simulated stone's table plane, in pixels, 0 to 576", nullptr, 0, PictureHeight},
        {"programs", "calculator", Kind::Text, "", "the desktop's own", "the Help menu's calculator"},
        {"programs", "editor", Kind::Text, "", "`$EDITOR`, else the desktop's own", "the Help menu's text editor"},
        {"access", "default_password", Kind::Whole, "973", nullptr,
         "the settings password while the program folder has no \"pas.pas\", a whole number from -32768 to 32767",
         nullptr, -32768, 32767},
        {"database", "host", Kind::Text, "", "the SQLite file",
         "the shared PostgreSQL server (see [The results database](#the-results-database))"},
        {"database", "port", Kind::Whole, "5432", nullptr, "its port, 1 to 65535", nullptr, 1, 65535,
         SharedDatabaseLeft},
        {"database", "database", Kind::Text, "", nullptr, "the database and the user the station logs in as"},
        {"database", "user", Kind::Text, "", nullptr, "the database and the user the station logs in as"},
        {"database", "password_file", Kind::File, "", "the user's pgpass file",
         "a 0600 pgpass-format file with the user's password", nullptr, 0, 0, SharedDatabaseLeft},
        {"database", "timeout", Kind::Whole, "3", nullptr, "seconds, 1 to 60, that any wait for the database lasts",
         nullptr, 1, 60},
        {"database", "station", Kind::Text, "", "a name made once",
         "this station's name in the shared table (see [The station's name](#the-stations-name))"},
        {"records", "lan_folder", Kind::Text, "co", nullptr,
         "the data file's shared folder, where the general settings put the data file"},
        {"records", "backup_folder", Kind::Text, "zov", nullptr,
         "the backup folder (see [The backup folder](#the-backup-folder))"},
        {"bruting", "sensor_address", Kind::Ip, "192.168.1.10", nullptr,
         "the IP address of the distance sensor that the sensor link checker talks to over UDP"},
        {"bruting", "sensor_local_port", Kind::Whole, "0", "any", "the local port it sends from, 0 to 65535",
         nullptr, 0, 65535},
        {"bruting", "web_address", Kind::Web, "", "none",
         "the web page (http or https) that the camera panel's picture opens"},
        {"planning", "product_prefix", Kind::Nine, "PLANNER 1", nullptr,
         "the nine characters that \"VERSION_NUMBER\" starts with in \"test.txt\", the outside planning "
         "program's export that the station imports"},
        {"planning", "program_name", Kind::Name, "the outside planning program", nullptr, "its name in the messages"},
        {"planning", "short_name", Kind::Name, "the planning program", nullptr, "its short name in the messages"},
        {"log", "level", Kind::Choice, "info", nullptr, LevelsDone, Levels},
    };
    // The rooms with a level of their own (the logging categories "station.ROOM").
    for (const char* room : {"app", "platform", "core", "records", "bruting", "viewer3d"})
        k.push_back({"log", room, Kind::Choice, "", "`level`", "a room's own level", Levels});
    return k;
}

// "`text`" marks in the README; plain in a message.
QString Plain(const char* text) { return QString::fromUtf8(text).remove(QLatin1Char('`')); }

// Ten significant digits print the bounds plainly: 65535 gives "65535", with no decimals and no
// exponent.
QString NumberText(double x) { return QString::number(x, 'g', 10); }

}  // namespace

// Built at the first call and never changed afterwards, so the pointers that Find gives stay good
// while the program runs.
const std::vector<Key>& Keys() {
    static const std::vector<Key> keys = MakeKeys();
    return keys;
}

// Splits at the first "/" only: "log/app/x" looks for the name "app/x" and finds none. Text
// without a "/" leaves an empty name, which no key has. The first match wins, so a second entry of
// the same section and name would never be reached.
const Key* Find(const QString& sectionAndName) {
    const QString section = sectionAndName.section(QLatin1Char('/'), 0, 0);
    const QString name = sectionAndName.section(QLatin1Char('/'), 1);
    for (const Key& k : Keys())
        if (section == QLatin1String(k.Section) && name == QLatin1String(k.Name)) return &k;
    return nullptr;
}

// An empty result may also be a known key's own default, as for "database/host"; Find tells the
// two apart.
QString Default(const QString& sectionAndName) {
    const Key* k = Find(sectionAndName);
    return k ? QString::fromUtf8(k->Default) : QString();
}

// The note loses its backquotes here because this text is for messages: a room's log level reads
// "empty (level)".
QString DefaultText(const Key& key) {
    const QString value = QString::fromUtf8(key.Default);
    return (value.isEmpty() ? QStringLiteral("empty") : value) +
           (key.DefaultNote ? " (" + Plain(key.DefaultNote) + ")" : QString());
}

QString Takes(const Key& key) {
    switch (key.What) {
    case Kind::Text: return {};
    case Kind::Name: return QStringLiteral("a name that is not empty");
    case Kind::Choice: {
        // The last value is taken off to stand after "or": the log levels become "debug, info,
        // warning, critical or off". This needs at least two values in the table, as one alone
        // would leave nothing before the "or".
        QStringList values = QString::fromUtf8(key.Values).split(QLatin1Char('|'));
        const QString last = values.takeLast();
        return values.join(QStringLiteral(", ")) + " or " + last;
    }
    case Kind::Whole:
        return QString("a whole number from %1 to %2").arg(NumberText(key.Min), NumberText(key.Max));
    case Kind::Number: return QString("a number from %1 to %2").arg(NumberText(key.Min), NumberText(key.Max));
    case Kind::Ip: return QStringLiteral("an IP address (such as 192.168.1.10)");
    case Kind::Web: return QStringLiteral("a web address that starts with http:// or https://");
    case Kind::Nine: return QStringLiteral("nine characters");
    case Kind::File: return QStringLiteral("a file");
    }
    return {};
}

namespace {

// What a path names where it is no regular file.
QString NoFile(const QFileInfo& info) {
    // exists() follows a link to its target, so a link whose target is gone counts as not
    // existing. isSymLink() looks at the link itself and keeps that case for the next line.
    if (!info.exists() && !info.isSymLink()) return QStringLiteral("there is no such file");
    if (!info.exists()) return QStringLiteral("it is a link to nothing");
    if (info.isDir()) return QStringLiteral("it is a folder, not a file");
    if (!info.isFile()) return QStringLiteral("it is no regular file (a device or a pipe)");
    return {};
}

}  // namespace

// Only a choice changes the value; every other kind leaves it as written. The reason is set only
// for a refused file, and is otherwise left untouched, so the caller should pass it in empty.
bool Accepts(const Key& key, QString& value, const QString& folder, QString* why) {
    // An empty value is the default where the default is empty.
    if (value.isEmpty() && QString::fromUtf8(key.Default).isEmpty()) return true;
    // An empty value that gets this far belongs to a key with a default that is not empty. A text
    // key still takes it, but a number, an address or a nine-character key refuses it by its own
    // test.
    switch (key.What) {
    case Kind::Text: return true;
    case Kind::Name: return !value.trimmed().isEmpty();
    case Kind::Choice:
        for (const QString& v : QString::fromUtf8(key.Values).split(QLatin1Char('|')))
            if (value.compare(v, Qt::CaseInsensitive) == 0) {
                // Readers can then compare exactly: "SIM" in the file reaches them as "sim".
                value = v;
                return true;
            }
        return false;
    case Kind::Whole: {
        // Leading zeros are a number too: "00000000016" is 16.
        static const QRegularExpression whole(R"(^([+-]?)0*(\d{1,10})$)");
        // The zeros are skipped outside the captured digits, so the limit of ten counts from the
        // first digit that matters. For "000" the match gives one zero back to the digits and
        // captures "0". Blanks, a decimal point or an exponent do not match.
        const QRegularExpressionMatch m = whole.match(value);
        if (!m.hasMatch()) return false;
        // A double holds any ten-digit number exactly, so 9999999999 reaches the range test
        // unharmed, where a 32-bit int would overflow.
        const double n = (m.captured(1) + m.captured(2)).toDouble();
        return n >= key.Min && n <= key.Max;
    }
    case Kind::Number: {
        bool ok = false;
        const double n = value.toDouble(&ok);
        return ok && std::isfinite(n) && n >= key.Min && n <= key.Max;
    }
    // Parses the text without any name lookup, so a host name such as "localhost" is refused. IPv6
    // addresses pass too.
    case Kind::Ip: return !QHostAddress(value).isNull();
    case Kind::Web: {
        const QUrl url(value, QUrl::StrictMode);
        return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
               !url.host().isEmpty();
    }
    // Blanks count: "PLANNER 1" is seven letters, a blank and a digit.
    case Kind::Nine: return value.size() == 9;
    case Kind::File: {
        // The full path serves only this test and the message; the value itself stays relative.
        // The file is looked at but not opened.
        const QString path = QDir::isAbsolutePath(value) ? value : QDir(folder).filePath(value);
        const QString no = NoFile(QFileInfo(path));
        // Both texts go into one arg() call, so a "%2" within the path is not taken for a
        // placeholder.
        if (!no.isEmpty() && why) *why = QString("\"%1\": %2").arg(QDir::toNativeSeparators(path), no);
        return no.isEmpty();
    }
    }
    // Reached only by a kind that the switch does not list, which then takes no value.
    return false;
}

// Walks the table once, each pass writing one row for a run of one or more neighbouring keys.
QString ReadmeTable() {
    QString out = QStringLiteral("| Section | Key | Default | What it does |\n|---|---|---|---|\n");
    const auto& keys = Keys();
    // Unlike DefaultText this keeps the backquotes, as the result is Markdown. It also serves as
    // the measure of "same default", so two keys with equal values but different notes get
    // separate rows.
    auto defaultCell = [](const Key& k) {
        const QString value = QString::fromUtf8(k.Default);
        return (value.isEmpty() ? QStringLiteral("empty") : "`" + value + "`") +
               (k.DefaultNote ? ": " + QString::fromUtf8(k.DefaultNote) : QString());
    };
    for (size_t i = 0; i < keys.size();) {
        const Key& k = keys[i];
        // Keys of one section side by side with the same default and use share a row.
        QStringList names{"`" + QString::fromUtf8(k.Name) + "`"};
        size_t j = i + 1;
        // The texts are compared, not the pointers, since equal literals need not share an
        // address. "database" and "user" join into one row this way, and so do the six rooms of
        // "log".
        while (j < keys.size() && QLatin1String(keys[j].Section) == QLatin1String(k.Section) &&
               defaultCell(keys[j]) == defaultCell(k) && QLatin1String(keys[j].Does) == QLatin1String(k.Does))
            names << "`" + QString::fromUtf8(keys[j++].Name) + "`";
        // Only a section's first row names it; the section cell of its later rows stays blank.
        const bool first = i == 0 || QLatin1String(keys[i - 1].Section) != QLatin1String(k.Section);
        // The four texts must go in by a single arg() call: the default "/dev/ttyS%1" holds a "%1"
        // of its own, which chained calls would fill with the next text.
        out += QString("|%1| %2 | %3 | %4 |\n")
                   .arg(first ? " `[" + QString::fromUtf8(k.Section) + "]` " : QStringLiteral(" "), names.join(", "),
                        defaultCell(k), QString::fromUtf8(k.Does));
        // Steps past the whole run. j is at least i + 1, so the loop always moves on.
        i = j;
    }
    return out;
}

}  // namespace stationini
