#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "base/record_file.h"
#include "base/text_files.h"

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(TextFiles, Windows1252Codes) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x85, 0x2026}, {0x92, 0x2019}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xB5, 0x00B5}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const QByteArray b(1, static_cast<char>(c.byte));
        EXPECT_EQ(textfile::DecodeCp1252(b), QString(QChar(c.unicode))) << int(c.byte);
        EXPECT_EQ(textfile::EncodeCp1252(QString(QChar(c.unicode))), b) << int(c.byte);
    }
    // No code: one "?" a character, also for a character outside the basic plane.
    EXPECT_EQ(textfile::EncodeCp1252(QString::fromUtf8("a\u4e2db\U0001F600c")), "a?b?c");
}

TEST(TextFiles, EveryByteSurvivesDecodeAndEncode) {
    // The five codes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) too: a file
    // read and written back keeps its bytes.
    QByteArray all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(textfile::EncodeCp1252(textfile::DecodeCp1252(all)), all);
}

TEST(TextFiles, ReadLinesKeepsEmptyLinesAndTakesEveryLineEnd) {
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\nb\rc", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"", {}},
        {"last", {"last"}},
        {"x\r\r\ny", {"x", "", "y"}},
        {"\x80 5\r\n", {QString(QChar(0x20AC)) + " 5"}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        QStringList lines{"old"};
        ASSERT_TRUE(textfile::ReadLines(path, lines));
        EXPECT_EQ(lines, c.lines) << c.bytes.toStdString();
    }
    QString error;
    QStringList lines;
    EXPECT_FALSE(textfile::ReadLines(dir.filePath("missing.txt"), lines, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextFiles, WriteLinesIsCrLfWindows1252AndRoundTrips) {
    QTemporaryDir dir;
    const QString path = dir.filePath("w.txt");
    const QStringList lines{"[ 0  ] MOne~50", "", QString(QChar(0x20AC)) + "12,5", "caf\u00e9", ""};
    ASSERT_TRUE(textfile::WriteLines(path, lines));
    EXPECT_EQ(ReadBytes(path), QByteArray("[ 0  ] MOne~50\r\n\r\n\x80"
                                          "12,5\r\ncaf\xe9\r\n\r\n"));
    QStringList back;
    ASSERT_TRUE(textfile::ReadLines(path, back));
    EXPECT_EQ(back, lines);
}

TEST(TextFiles, RewriteReplacesTheFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.txt");
    WriteBytes(path, "a much longer old content\r\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
    const auto perms = QFile::permissions(path);
    ASSERT_TRUE(textfile::WriteLines(path, {"new"}));
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(QFile::permissions(path), perms);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"r.txt"});

    // A write that cannot happen says why and creates nothing.
    QString error;
    EXPECT_FALSE(textfile::WriteLines(dir.filePath("no/such/folder/x.txt"), {"x"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(textfile::WriteBytesAtomic(dir.path(), "x", &error));  // a folder
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

TEST(TextFiles, SplitItems) {
    struct Case {
        QString line;
        QStringList items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {" a , b ", {"a", "b"}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"\"q\" , 5", {"q", "5"}},
        {"\"  padded  \"", {"  padded  "}},
        {"a b,c", {"a b", "c"}},
        {"1,\"\",3", {"1", "", "3"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {",,x", {"", "", "x"}},
        {"\"unterminated, still", {"unterminated, still"}},
        {"378", {"378"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(textfile::SplitItems(c.line), c.items) << c.line.toStdString();
}

TEST(TextFiles, ReadItemsAcrossLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("i.txt");
    WriteBytes(path, "1, 2\r\n\r\n\"PR-F\",\"a,b\"\r\n 4");
    QStringList items;
    ASSERT_TRUE(textfile::ReadItems(path, items));
    EXPECT_EQ(items, (QStringList{"1", "2", "PR-F", "a,b", "4"}));
}

TEST(TextFiles, ANewFileTakesTheRightsTheUmaskLeaves) {
    // The files a station makes by appending (a day's log) and its record files (a new data
    // file): the usual umask keeps them the owner's to write; 002, as the accounts sharing a
    // group's program folder run the station, makes them the group's too.
    const struct {
        mode_t umask;
        mode_t mode;
    } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        QTemporaryDir dir;
        const mode_t was = ::umask(c.umask);
        const QString log = dir.filePath("20261215.txt"), records = dir.filePath("STONES.dpf");
        const bool appended = textfile::AppendRegularFile(log, "head\r\n", "line\r\n");
        RecordFile file;
        const bool opened = file.Open(records, 8, RecordFile::Mode::ReadWrite);
        file.Close();
        ::umask(was);
        ASSERT_TRUE(appended);
        ASSERT_TRUE(opened);
        for (const QString& path : {log, records}) {
            struct stat sb {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &sb), 0);
            EXPECT_EQ(sb.st_mode & 0777, c.mode) << path.toStdString();
        }
    }
}
