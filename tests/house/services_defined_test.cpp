// The house's rule for calls, read from the sources of src/: a function declared in a room's
// services header (*_services.h) is defined in that room, so that a room calling a service calls
// down the floors as its includes do, never up into a room above it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include "test_paths.h"

namespace {

const QString SourceRoot = QStringLiteral(STATION_TEST_DATA "/../../src");

using Sources = std::map<QString, QString>;  // path under src/ -> text

// The room of a path: core's sub-rooms stand alone, every other folder is one room.
QString Room(const QString& path) {
    const QStringList parts = path.split('/');
    if (parts.size() > 2 && parts[0] == "core") return parts[0] + "/" + parts[1];
    return parts[0];
}

// The text with its comments, character and string literals and preprocessor lines blanked, so
// that only code is left to read.
QString CodeOnly(const QString& text) {
    QString out;
    out.reserve(text.size());
    enum { Code, Line, Block, String, Char } mode = Code;
    bool lineStart = true, directive = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i], next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == '\n') {
            // A directive continued by a backslash goes on to the next line.
            const bool continued = directive && i > 0 && text[i - 1] == '\\';
            if (mode == Line || (mode == Code && !continued)) mode = Code, directive = continued;
            out += c;
            lineStart = true;
            continue;
        }
        if (mode == Code && lineStart && c == '#') directive = true;
        if (!c.isSpace()) lineStart = false;
        if (directive && mode == Code) {
            if (c == '/' && next == '*') mode = Block;
            out += ' ';
            continue;
        }
        switch (mode) {
        case Code:
            if (c == '/' && next == '/')
                mode = Line;
            else if (c == '/' && next == '*')
                mode = Block, ++i, out += ' ';
            else if (c == '"')
                mode = String;
            else if (c == '\'')
                mode = Char;
            out += (mode == Code) ? c : QChar(' ');
            break;
        case Line: out += ' '; break;
        case Block:
            if (c == '*' && next == '/') mode = Code, ++i, out += ' ';
            out += ' ';
            break;
        case String:
        case Char:
            if (c == '\\')
                ++i, out += ' ';
            else if ((mode == String && c == '"') || (mode == Char && c == '\''))
                mode = Code;
            out += ' ';
            break;
        }
    }
    return out;
}

// The name a declaration or a definition head gives a free function: the identifier before its
// first parenthesis; empty for anything else (a class member, an operator, a variable, a type).
QString FunctionName(QString head) {
    head = head.simplified();
    static const QRegularExpression notFunction(
        R"(^(typedef|using|class|struct|enum|union|friend|static_assert|extern\s+template)\b|^Q_)");
    if (head.isEmpty() || notFunction.match(head).hasMatch()) return {};
    // A template's parameter list goes first.
    static const QRegularExpression templateHead(R"(^template\s*<[^{;]*?>\s*(?=[A-Za-z_]))");
    head.remove(templateHead);
    const qsizetype paren = head.indexOf('(');
    if (paren <= 0) return {};
    const QString before = head.left(paren);
    if (before.contains('=') || before.contains("operator")) return {};
    static const QRegularExpression lastName(R"(([A-Za-z_~][\w]*(?:\s*::\s*~?[A-Za-z_]\w*)*)\s*$)");
    const auto m = lastName.match(before);
    if (!m.hasMatch() || m.captured(1).contains("::")) return {};
    const QString name = m.captured(1);
    // A head that is only a name and its arguments is a call or a macro, not a function.
    if (before.trimmed() == name) return {};
    return name;
}

struct FreeFunctions {
    std::set<QString> Declared;  // declared with a semicolon
    std::set<QString> Defined;   // given a body (not in an unnamed namespace, not static)
};

// The free functions of one file, read at the file's own level and in named namespaces.
FreeFunctions ReadFreeFunctions(const QString& text) {
    FreeFunctions result;
    const QString code = CodeOnly(text);
    QString head;
    qsizetype i = 0;
    // The namespaces open here; the file's level is any depth of named ones.
    std::vector<bool> unnamed;
    auto local = [&] { return std::find(unnamed.begin(), unnamed.end(), true) != unnamed.end(); };
    while (i < code.size()) {
        const QChar c = code[i];
        if (c == ';') {
            if (const QString name = FunctionName(head); !name.isEmpty() && !local())
                result.Declared.insert(name);
            head.clear();
        } else if (c == '}') {
            if (!unnamed.empty()) unnamed.pop_back();
            head.clear();
        } else if (c == '{') {
            static const QRegularExpression namespaceHead(R"(^\s*(inline\s+)?namespace\b\s*([\w:]*)\s*$)");
            if (const auto m = namespaceHead.match(head); m.hasMatch()) {
                unnamed.push_back(m.captured(2).isEmpty());
                head.clear();
                ++i;
                continue;
            }
            const QString name = FunctionName(head);
            const bool isStatic = head.simplified().startsWith("static ");
            if (!name.isEmpty() && !local() && !isStatic) result.Defined.insert(name);
            // Skips the body to its closing brace.
            int depth = 0;
            for (; i < code.size(); ++i) {
                if (code[i] == '{') ++depth;
                if (code[i] == '}' && --depth == 0) break;
            }
            head.clear();
        } else {
            head += c;
        }
        ++i;
    }
    return result;
}

struct Fault {
    QString Function, Header, DefinedIn;
};

// Every function declared in a room's services header that is defined outside that room, with
// the file that defines it; and every one that its room does not define, with the files that
// define a function of its name ("no file" for none).
std::vector<Fault> DefinitionsOutsideTheirRoom(const Sources& sources) {
    std::map<QString, FreeFunctions> files;
    for (const auto& [path, text] : sources) files[path] = ReadFreeFunctions(text);
    std::vector<Fault> faults;
    for (const auto& [header, functions] : files) {
        if (!header.endsWith("_services.h")) continue;
        const QString room = Room(header);
        for (const QString& name : functions.Declared) {
            QStringList inRoom, elsewhere;
            for (const auto& [path, other] : files)
                if (other.Defined.count(name)) (Room(path) == room ? inRoom : elsewhere) << path;
            // A room may define its own function of the same name: it is another function.
            QStringList foreign;
            for (const QString& path : elsewhere) {
                bool ownDeclaration = false;
                for (const auto& [h, f] : files)
                    if (Room(h) == Room(path) && f.Declared.count(name)) ownDeclaration = true;
                if (!ownDeclaration) foreign << path;
            }
            for (const QString& path : foreign) faults.push_back({name, header, path});
            if (inRoom.isEmpty() && foreign.isEmpty())
                faults.push_back({name, header, elsewhere.isEmpty() ? "no file" : elsewhere.join(", ")});
        }
    }
    return faults;
}

QString Describe(const std::vector<Fault>& faults) {
    QStringList lines;
    for (const Fault& f : faults)
        lines << f.Function + " (declared in " + f.Header + ") is defined in " + f.DefinedIn;
    return lines.join('\n');
}

Sources ReadSources() {
    Sources result;
    QDirIterator it(SourceRoot, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    const QDir root(SourceRoot);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            result[root.relativeFilePath(f.fileName())] = QString::fromUtf8(f.readAll());
    }
    return result;
}

TEST(ServicesRule, EveryServiceIsDefinedInTheRoomThatDeclaresIt) {
    const Sources sources = ReadSources();
    ASSERT_GT(sources.size(), 100u) << SourceRoot.toStdString();
    const auto faults = DefinitionsOutsideTheirRoom(sources);
    EXPECT_TRUE(faults.empty()) << Describe(faults).toStdString();
}

TEST(ServicesRule, TheSourcesHoldTheServicesTheRuleReads) {
    // Guards the rule above against a reader that finds nothing: known services and their files.
    const Sources sources = ReadSources();
    const struct {
        const char* File;
        const char* Function;
        bool Declared;
    } cases[] = {
        {"core/core_services.h", "ReportFileProblem", true},
        {"core/core_services.h", "SetViewFrozen", true},
        {"display/display_services.h", "RedrawPlanOutlines", true},
        {"bruting/bruting_services.h", "drawcir", true},
        {"core/information_box.cpp", "ShowInformation", false},
        {"display/plan_overlay.cpp", "RedrawPlanOutlines", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sources.count(c.File)) << c.File;
        const FreeFunctions f = ReadFreeFunctions(sources.at(c.File));
        EXPECT_TRUE((c.Declared ? f.Declared : f.Defined).count(c.Function)) << c.File << " " << c.Function;
    }
}

TEST(ServicesRule, ADefinitionOutsideItsRoomIsNamedWithItsHeaderAndFile) {
    const Sources sources = {
        {"core/core_services.h",
         "#pragma once\n#include <QString>\nclass Station;\n"
         "// Repaint(st) is the window's.\nvoid Repaint(Station& st);\n"
         "QString Caption(const Station& st,\n                const QString& title);\n"
         "inline int Twice(int x) { return 2 * x; }\nextern const char* const Title;\n"},
        {"core/services_small.cpp",
         "#include \"core/core_services.h\"\nconst char* const Title = \"T\";\n"
         "QString Caption(const Station& st, const QString& title) { return title; }\n"},
        // The window's own room defines a service that core declares.
        {"core/window/main_window.cpp",
         "#include \"core/core_services.h\"\nnamespace {\nvoid Caption(int) {}\n}\n"
         "void Repaint(Station& st) {\n    if (true) { Update(); }\n}\n"
         "void main1::Repaint() {}\nstatic void Helper() {}\n"},
        // Another room declares and defines a function of the same name: its own.
        {"display/display_services.h", "#pragma once\nclass Station;\nvoid Caption(Station& st);\n"},
        {"display/overlay.cpp",
         "#include \"display/display_services.h\"\nvoid Caption(Station& st) { const char* s = \"{\"; }\n"},
    };
    const auto faults = DefinitionsOutsideTheirRoom(sources);
    ASSERT_EQ(faults.size(), 1u) << Describe(faults).toStdString();
    EXPECT_EQ(Describe(faults).toStdString(),
              "Repaint (declared in core/core_services.h) is defined in core/window/main_window.cpp");

    // A service that its room does not define is told too, with the namesakes of other rooms.
    Sources undefined = sources;
    undefined.erase("core/services_small.cpp");
    undefined["records/records_services.h"] = "#pragma once\nclass Station;\nvoid Lost(Station& st);\n";
    EXPECT_EQ(Describe(DefinitionsOutsideTheirRoom(undefined)).toStdString(),
              "Caption (declared in core/core_services.h) is defined in display/overlay.cpp\n"
              "Repaint (declared in core/core_services.h) is defined in core/window/main_window.cpp\n"
              "Lost (declared in records/records_services.h) is defined in no file");
}

}  // namespace
