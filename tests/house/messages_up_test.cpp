// The house's rule for messages up, read from the sources of src/: no key code is sent up as a
// message. A lower room asks the key dispatchers for a command by its name (KeyCommand); only the
// operator's own keys, read from a key event, go up as keys, through the two events made for them.
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include "house_sources.h"
#include "test_paths.h"

namespace {

using house::SourceRoot;

// The two events that carry the operator's keys.
const QStringList KeyEvents = {"KeyPressed", "ShortcutPressed"};

// The faults of one source text: a Tell( with a character literal among its arguments, or one of
// the key events handed a literal (a character or a number) instead of a key read from an event.
QStringList KeyCodesSentUp(const QString& text) {
    static const QRegularExpression tellWithCharacter(R"(\bTell\s*\([^;]*'(\\.|[^'\\])')");
    static const QRegularExpression keyEventWithLiteral(
        R"(\b(KeyPressed|ShortcutPressed)\s*[,(]\s*(static_cast\s*<[^>]*>\s*\(\s*)?('|\d))");
    QStringList faults;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].section("//", 0, 0);
        if (tellWithCharacter.match(line).hasMatch() || keyEventWithLiteral.match(line).hasMatch())
            faults << QString("%1: %2").arg(i + 1).arg(lines[i].trimmed());
    }
    return faults;
}

// The members of an events header that take a key (a parameter named key, code or character),
// other than the two key events.
QStringList KeyMembers(const QString& header) {
    static const QRegularExpression member(R"(std::function<[^(]*\(([^)]*)\)>\s*(\w+)\s*;)");
    static const QRegularExpression keyParameter(R"(\b(key|code|character)\b)");
    QStringList faults;
    for (auto it = member.globalMatch(header); it.hasNext();) {
        const auto m = it.next();
        if (keyParameter.match(m.captured(1)).hasMatch() && !KeyEvents.contains(m.captured(2)))
            faults << m.captured(2);
    }
    return faults;
}

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(MessagesUp, NoKeyCodeIsSentUpAsAMessage) {
    QStringList faults;
    int files = 0;
    for (const auto& [path, text] : house::ReadSources()) {
        // The dispatchers themselves run keys by their codes.
        if (path.startsWith("core/commands/")) continue;
        ++files;
        for (const QString& f : KeyCodesSentUp(text)) faults << path + ":" + f;
    }
    EXPECT_GT(files, 100) << SourceRoot.toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(MessagesUp, NoEventTakesAKeyButTheOperatorsKeys) {
    const QString header = ReadText(SourceRoot + "/core/station_events.h");
    ASSERT_TRUE(header.contains("KeyPressed"));
    EXPECT_EQ(KeyMembers(header), QStringList{});
}

TEST(MessagesUp, TheRulesFindTheFaultsTheyAreFor) {
    const struct {
        const char* Text;
        bool Fault;
    } cases[] = {
        {"Tell(st.hooks.RunHooks.CommandKey, 'E');", true},
        {"    Tell(h.ShortcutKey, 'C', AltBit);", true},
        {"Tell(st.events.Commands.KeyPressed, 27);", true},
        {"st.events.Commands.KeyPressed(static_cast<int16_t>('8'));", true},
        {"Tell(st.events.Commands.CommandWanted, KeyCommand::ViewToggle);", false},
        {"Tell(st_.events.Commands.KeyPressed, static_cast<int16_t>(text[0].unicode()));", false},
        {"Tell(st.events.FeedSizeShown, text); // not 'E'", false},
    };
    for (const auto& c : cases) EXPECT_EQ(!KeyCodesSentUp(c.Text).isEmpty(), c.Fault) << c.Text;
    EXPECT_EQ(KeyMembers("std::function<void(int code)> CommandKey;\n"
                         "std::function<void(int16_t& key, int16_t& shift)> ShortcutKey;\n"
                         "std::function<void(int16_t character)> KeyPressed;\n"
                         "std::function<void(int mesh, bool visible)> PlanVisibilityChanged;\n"),
              (QStringList{"CommandKey", "ShortcutKey"}));
}
