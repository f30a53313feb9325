// A register line has one store, the held values: only the register itself (src/core/register/)
// reads the register file's image of a line (RegisterValue, RegisterNumber); every other reader
// goes through the held values.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

#include "house_sources.h"
#include "test_paths.h"

namespace {

using house::SourceRoot;

// "file:line" of each read of the register's image outside src/core/register/. A comment line is
// not a read.
QStringList ImageReadsOutsideTheRegister() {
    static const QRegularExpression read(R"(\bRegister(Value|Number)\s*\()");
    QStringList found;
    for (const auto& [path, text] : house::ReadSources()) {
        if (path.startsWith("core/register/")) continue;
        const QStringList lines = text.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().startsWith("//")) continue;
            if (read.match(lines[i]).hasMatch()) found << QString("%1:%2").arg(path).arg(i + 1);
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
