// The house's rule for the controller line, read from the sources of src/: only core/machine knows
// the command characters. Every other room calls the machine's verbs (machine_services.h), so no
// file outside core/machine calls SendMachineCommand, with a character or with anything else, and
// none outside core/machine and platform/ writes to the controller port itself.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

#include "house_sources.h"
#include "test_paths.h"

namespace {

using house::ReadSources;
using house::SourceRoot;
using house::Sources;

// The text with comments and the insides of string and character literals blanked; line ends stay,
// so that positions keep their line numbers.
QString WithoutCommentsAndLiterals(const QString& text) {
    QString out = text;
    enum { Code, Line, Block, String, Char } mode = Code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = text[i], next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == '\n') {
            if (mode == Line) mode = Code;
            continue;
        }
        switch (mode) {
        case Code:
            if (c == '/' && next == '/')
                mode = Line, out[i] = ' ';
            else if (c == '/' && next == '*')
                mode = Block, out[i] = ' ', out[++i] = ' ';
            else if (c == '"')
                mode = String;
            else if (c == '\'' && !(i > 0 && text[i - 1].isDigit()))
                mode = Char;  // not 1'000
            break;
        case Line: out[i] = ' '; break;
        case Block:
            out[i] = ' ';
            if (c == '*' && next == '/') mode = Code, out[++i] = ' ';
            break;
        case String:
        case Char:
            if (c == '\\' && i + 1 < text.size() && next != '\n') {
                out[i] = ' ', out[++i] = ' ';
            } else if ((mode == String && c == '"') || (mode == Char && c == '\'')) {
                mode = Code;
            } else {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

bool InRoom(const QString& path, const QString& room) { return path.startsWith(room + "/"); }

// Each place that sends to the controller around the machine's verbs, as "path:line: what".
QStringList SendsOutsideTheMachineRoom(const Sources& sources) {
    static const QRegularExpression send(R"(\bSendMachineCommand\s*\()");
    static const QRegularExpression portWrite(R"(\bController\s*(->|\.)\s*Write\s*\()");
    QStringList found;
    for (const auto& [path, text] : sources) {
        if (InRoom(path, "core/machine")) continue;
        const QString code = WithoutCommentsAndLiterals(text);
        std::map<qsizetype, QString> inFile;  // position -> what
        auto collect = [&](const QRegularExpression& re, const QString& what) {
            for (auto it = re.globalMatch(code); it.hasNext();) inFile[it.next().capturedStart()] = what;
        };
        collect(send, "SendMachineCommand");
        if (!InRoom(path, "platform")) collect(portWrite, "a write to the controller port");
        for (const auto& [at, what] : inFile)
            found << QString("%1:%2: %3").arg(path).arg(code.left(at).count('\n') + 1).arg(what);
    }
    return found;
}

TEST(MachineCommandsRule, OnlyTheMachineRoomSendsToTheController) {
    const Sources sources = ReadSources();
    ASSERT_GT(sources.size(), 100u) << SourceRoot.toStdString();
    const QStringList found = SendsOutsideTheMachineRoom(sources);
    EXPECT_TRUE(found.isEmpty()) << "call the machine's verbs (core/machine/machine_services.h) instead:\n"
                                 << found.join('\n').toStdString();
}

TEST(MachineCommandsRule, TheSourcesHoldTheSendsTheRuleReads) {
    // Guards the rule above against a reader that finds nothing: the machine room itself sends.
    Sources machineRoom;
    for (const auto& [path, text] : ReadSources())
        if (InRoom(path, "core/machine")) machineRoom["elsewhere/" + path] = text;
    const QString found = SendsOutsideTheMachineRoom(machineRoom).join('\n');
    EXPECT_TRUE(found.contains("elsewhere/core/machine/machine_verbs.cpp:")) << found.toStdString();
    EXPECT_TRUE(found.contains("elsewhere/core/machine/controller_link.cpp:")) << found.toStdString();
}

TEST(MachineCommandsRule, EverySendAroundTheVerbsIsNamedWithItsLine) {
    const Sources sources = {
        {"bruting/run.cpp",
         "#include \"core/machine/machine_services.h\"\n"
         "void Start(Station& st) {\n"
         "    StartMachineRun(st);  // not SendMachineCommand(st, '0')\n"
         "    SendMachineCommand(st, 'K');\n"
         "}\n"
         "/* SendMachineCommand(st, 'J'); */\n"
         "void Send(Station& st, char c) { if (ControllerLinkOpen(st)) SendMachineCommand (st, c); }\n"},
        {"core/window/menus.cpp",
         "const char* Help = \"SendMachineCommand(st, '9')\";\n"
         "void Exit(Station& st) { st.platform.Controller->Write(QByteArray(1, '9')); }\n"
         "void Tens(Station& st) { for (int i = 0; i < 1'000; ++i) SendMachineCommand(st, 'G'); }\n"},
        {"app/startup.cpp", "void End(Station& st) {\n    EndMachineWork(st);\n}\n"},
        {"core/machine/machine_verbs.cpp",
         "bool ResetEncoder(Station& st) { return SendMachineCommand(st, 'C'); }\n"},
        {"platform/sim/port.cpp", "void Pass(ControllerPort& Controller) { Controller.Write(\"C\"); }\n"},
    };
    EXPECT_EQ(SendsOutsideTheMachineRoom(sources).join('\n').toStdString(),
              "bruting/run.cpp:4: SendMachineCommand\n"
              "bruting/run.cpp:7: SendMachineCommand\n"
              "core/window/menus.cpp:2: a write to the controller port\n"
              "core/window/menus.cpp:3: SendMachineCommand");
}

}  // namespace
