// The settings password window: entries, changes and the file "pas.pas", which never holds the
// digits of the password.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/passw.h"
#include "core/window/settings_password.h"
#include "test_support.h"

namespace {

struct PasswordFixture : ::testing::Test {
    TestStation ts;
    passw* window = nullptr;

    void Open() {
        ShowPasswordWindow(*ts);
        window = ts->windows.Find<passw>();
        ASSERT_NE(window, nullptr);
    }
    // Types the texts into the boxes and presses a button as the operator does.
    void Enter(const QString& old, QPushButton*(passw::*button) = &passw::Command1, const QString& fresh = {},
               const QString& repeat = {}) {
        Open();
        for (QLineEdit* box : {window->Text1, window->Text2, window->Text3}) box->clear();
        QTest::keyClicks(window->Text1, old);
        QTest::keyClicks(window->Text2, fresh);
        QTest::keyClicks(window->Text3, repeat);
        QTest::mouseClick(window->*button, Qt::LeftButton);
    }
    QStringList Messages() {
        QStringList texts;
        for (const auto& a : ts.Prompts().History) texts << a.Text;
        return texts;
    }
};

}  // namespace

TEST_F(PasswordFixture, AnEntryOpensTheSettingsOnlyWhenItIsTheStoredNumber) {
    struct Case {
        QByteArray File;  // "pas.pas"; empty: no file (the configured default 973)
        QString Entry;
        bool Opens;
    };
    const Case cases[] = {
        {"", "973", true},           {" 973\r\n", "973", true},    {" 973\r\n", "973abc", true},
        {" 973\r\n", "  973", true}, {" 973\r\n", "973.4", false}, {" 973\r\n", "974", false},
        {" 973\r\n", "", false},     {" 0\r\n", "", false},        {" 0\r\n", "0", true},
        {"-12,x\r\n", "-12", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.File + " / " + c.Entry.toUtf8()).toStdString());
        QFile::remove(ts.Folder.filePath("pas.pas"));
        if (!c.File.isEmpty()) ts.WriteFile("pas.pas", c.File);
        ts->core.SettingsAccess = !c.Opens;  // every entry decides afresh
        ts.Prompts().History.clear();
        Enter(c.Entry);
        EXPECT_EQ(ts->core.SettingsAccess, c.Opens);
        EXPECT_EQ(ts->windows.Find<passw>() == nullptr, c.Opens) << "a right entry closes the window";
        EXPECT_EQ(Messages(), c.Opens ? QStringList() : QStringList{"Password Incorrect !!!"});
        if (ts->windows.Find<passw>()) window->close();
    }
}

TEST_F(PasswordFixture, ALegacyNumberIsRewrittenHashedAtTheFirstRightEntry) {
    ts.WriteFile("pas.pas", " 973\r\n");
    Enter("974");
    EXPECT_EQ(ts.ReadFile("pas.pas"), " 973\r\n") << "a wrong entry changes no file";
    window->close();
    Enter("973");
    const QByteArray stored = ts.ReadFile("pas.pas");
    EXPECT_TRUE(stored.startsWith("$pbkdf2-sha256$")) << stored.toStdString();
    EXPECT_EQ(stored.count('\n'), 1);
    // The hashed file opens with the same number next time, and with nothing else.
    ReadSettingsPassword(*ts);
    EXPECT_TRUE(SettingsPasswordMatches(*ts, 973));
    EXPECT_FALSE(SettingsPasswordMatches(*ts, 972));
}

TEST_F(PasswordFixture, ChangePasswordStoresTheRoundedNewNumberOrRefusesAndKeepsTheFile) {
    struct Case {
        QString Old, New, Repeat;
        QString Message;  // empty: stored
        int Stored;
    };
    const Case cases[] = {
        {"973", "1234.4", "1234.2", "", 1234},
        {"973", "12.5", "12", "", 12},  // halves to the even number
        {"973", "1234", "1235", "Password Not Matching !!!", 0},
        {"973", "abc", "abc", "Password Not correct !!!", 0},
        {"973", "", "", "Password Not correct !!!", 0},
        {"972", "5", "5", "Password Not correct !!!", 0},
        {"973", "40000", "40000", "The new password must be a whole number from -32768 to 32767.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.Old + " " + c.New + " " + c.Repeat).toStdString());
        ts.WriteFile("pas.pas", " 973\r\n");
        ts.Prompts().History.clear();
        Enter(c.Old, &passw::Command2, c.New, c.Repeat);
        if (c.Message.isEmpty()) {
            EXPECT_TRUE(Messages().isEmpty()) << Messages().join('|').toStdString();
            const QByteArray stored = ts.ReadFile("pas.pas");
            // Only the hash line: the digits are never stored (base64 may hold digits by chance).
            EXPECT_TRUE(stored.startsWith("$pbkdf2-sha256$")) << stored.toStdString();
            EXPECT_EQ(stored.count('\n'), 1);
            // Locked until the new password is entered.
            EXPECT_FALSE(ts->core.SettingsAccess);
            Enter(QString::number(c.Stored));
            EXPECT_TRUE(ts->core.SettingsAccess);
            Enter("973");
            EXPECT_FALSE(ts->core.SettingsAccess);
        } else {
            EXPECT_EQ(Messages(), QStringList{c.Message});
            EXPECT_EQ(ts.ReadFile("pas.pas"), " 973\r\n");
        }
        if (ts->windows.Find<passw>()) window->close();
    }
}

TEST_F(PasswordFixture, AFileThatIsNeitherHashNorNumberIsNamedLocksAndIsKept) {
    for (const QByteArray& bad : {QByteArray("abc\r\n"), QByteArray("$pbkdf2-sha256$x$y$z\r\n")}) {
        ts.WriteFile("pas.pas", bad);
        ts.Prompts().History.clear();
        Enter("973");
        EXPECT_FALSE(ts->core.SettingsAccess);
        ASSERT_FALSE(Messages().isEmpty());
        EXPECT_TRUE(Messages()[0].contains("\"pas.pas\"")) << Messages()[0].toStdString();
        EXPECT_EQ(ts.ReadFile("pas.pas"), bad);
        window->close();
    }
}

TEST(Pbkdf2, MatchesTheStandardTestVector) {
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, "passwd", "salt", 1 iteration (first 32 bytes).
    EXPECT_EQ(Pbkdf2Sha256("passwd", "salt", 1).toHex(),
              "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
}
