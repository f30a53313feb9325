// A register line has one store, the held values: only the register itself (src/core/register/)
// reads the register file's image of a line (RegisterValue, RegisterNumber); every other reader
// goes through the held values.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include "test_paths.h"

namespace {

const QString SourceRoot = QStringLiteral(STATION_TEST_DATA "/../../src");

// "file:line" of each read of the register's image outside src/core/register/. A comment line is
// not a read.
QStringList ImageReadsOutsideTheRegister() {
    static const QRegularExpression read(R"(\bRegister(Value|Number)\s*\()");
    QStringList found;
    const QDir root(SourceRoot);
    QDirIterator it(SourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString path = root.relativeFilePath(file);
        if (path.startsWith("core/register/")) continue;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        int lineNo = 0;
        while (!f.atEnd()) {
            ++lineNo;
            const QString line = QString::fromUtf8(f.readLine());
            if (line.trimmed().startsWith("//")) continue;
            if (read.match(line).hasMatch()) found << QString("%1:%2").arg(path).arg(lineNo);
        }
    }
    return found;
}

}  // namespace

TEST(RegisterReaders, NoReadOfTheRegisterImageOutsideTheRegister) {
    ASSERT_TRUE(QFile::exists(SourceRoot + "/core/register/register_services.h"));
    const QStringList reads = ImageReadsOutsideTheRegister();
    EXPECT_TRUE(reads.isEmpty()) << "read the held value (HeldRegisterText, HeldRegisterNumber) instead: "
                                 << reads.join(", ").toStdString();
}
