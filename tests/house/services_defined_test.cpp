// The house's rules for calls, read from the sources of src/: a function declared in a room's
// services header (*_services.h) is defined in that room, and a class's members are defined in
// the room that declares the class, so that a room calling a service or a member calls down the
// floors as its includes do, never up into a room above it.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <set>
#include "house_sources.h"
#include "test_paths.h"

namespace {

using house::ReadSources;
using house::SourceRoot;
using house::Sources;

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

// The class and the member that a definition head outside the class names ("QString
// Station::FilePath(const QString& name) const", "Station::~Station()", "bool X::operator==(...)");
// empty for anything else. A name qualified by a namespace comes out as well: its "class" is the
// namespace, which no class declaration matches.
struct Member {
    QString Class, Name;
};
Member MemberName(QString head) {
    head = head.simplified();
    static const QRegularExpression notFunction(
        R"(^(typedef|using|class|struct|enum|union|friend|static_assert|extern\s+template)\b|^Q_)");
    if (head.isEmpty() || notFunction.match(head).hasMatch()) return {};
    static const QRegularExpression templateHead(R"(^template\s*<[^{;]*?>\s*(?=[A-Za-z_]))");
    head.remove(templateHead);
    // An operator's own parentheses ("operator()") come before its arguments.
    static const QRegularExpression operatorName(R"(::\s*(operator\b.*?)\s*\()");
    QString before, name;
    if (const auto op = operatorName.match(head); op.hasMatch()) {
        before = head.left(op.capturedStart());
        name = op.captured(1).remove(' ');
    } else {
        const qsizetype paren = head.indexOf('(');
        if (paren <= 0) return {};
        before = head.left(paren);
        if (before.contains('=') || before.contains("operator")) return {};
        static const QRegularExpression lastPart(R"(::\s*(~?[A-Za-z_]\w*)\s*$)");
        const auto m = lastPart.match(before);
        if (!m.hasMatch()) return {};
        name = m.captured(1);
        before = before.left(m.capturedStart());
    }
    // A class template's arguments ("X<W>::f") go.
    static const QRegularExpression templateArguments(R"(<[^<>]*>)");
    while (before.contains(templateArguments)) before.remove(templateArguments);
    static const QRegularExpression className(R"(([A-Za-z_]\w*)\s*$)");
    const auto c = className.match(before);
    return c.hasMatch() ? Member{c.captured(1), name} : Member{};
}

struct FreeFunctions {
    std::set<QString> Declared;          // declared with a semicolon
    std::set<QString> Defined;           // given a body (not in an unnamed namespace, not static)
    std::vector<Member> MembersDefined;  // class members given a body outside their class
    std::set<QString> Classes;           // classes and structs declared with a body, at any depth
};

// The classes and structs that a text (code only) declares with a body; not an enum class, not
// a template's parameter ("template <class W>").
std::set<QString> ClassesDeclared(const QString& code) {
    static const QRegularExpression classHead(
        R"((\benum\s+)?\b(?:class|struct)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?::[^;{}()]*)?\{)");
    std::set<QString> result;
    for (auto it = classHead.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1).isEmpty()) result.insert(m.captured(2));
    }
    return result;
}

// The free functions of one file, read at the file's own level and in named namespaces.
FreeFunctions ReadFreeFunctions(const QString& text) {
    FreeFunctions result;
    const QString code = CodeOnly(text);
    QString head;
    qsizetype i = 0;
    // The namespaces open here; the file's level is any depth of named ones.
    std::vector<bool> unnamed;
    auto local = [&] { return std::find(unnamed.begin(), unnamed.end(), true) != unnamed.end(); };
    result.Classes = ClassesDeclared(code);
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
            if (const Member m = MemberName(head); !m.Class.isEmpty()) result.MembersDefined.push_back(m);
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

// Every class member defined in a room other than the one that declares its class, as
// "Class::member (declared in header) is defined in file". A class of the same name declared in
// the defining room is that room's own; a class that no file declares (a namespace) is not told.
QStringList MembersOutsideTheirRoom(const Sources& sources) {
    std::map<QString, FreeFunctions> files;
    for (const auto& [path, text] : sources) files[path] = ReadFreeFunctions(text);
    std::map<QString, QStringList> declaredIn;  // class -> the files that declare it
    for (const auto& [path, f] : files)
        for (const QString& c : f.Classes) declaredIn[c] << path;
    QStringList faults;
    for (const auto& [path, f] : files) {
        const QString room = Room(path);
        for (const Member& m : f.MembersDefined) {
            const auto it = declaredIn.find(m.Class);
            if (it == declaredIn.end()) continue;
            const bool own = std::any_of(it->second.begin(), it->second.end(),
                                         [&room](const QString& h) { return Room(h) == room; });
            if (!own)
                faults << m.Class + "::" + m.Name + " (declared in " + it->second.join(", ") +
                              ") is defined in " + path;
        }
    }
    faults.removeDuplicates();
    return faults;
}

QString Describe(const std::vector<Fault>& faults) {
    QStringList lines;
    for (const Fault& f : faults)
        lines << f.Function + " (declared in " + f.Header + ") is defined in " + f.DefinedIn;
    return lines.join('\n');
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

TEST(MembersRule, EveryMemberIsDefinedInTheRoomThatDeclaresItsClass) {
    const Sources sources = ReadSources();
    ASSERT_GT(sources.size(), 100u) << SourceRoot.toStdString();
    const QStringList faults = MembersOutsideTheirRoom(sources);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
}

TEST(MembersRule, TheSourcesHoldTheClassesAndMembersTheRuleReads) {
    // Guards the rule above against a reader that finds nothing: known classes and members.
    const Sources sources = ReadSources();
    for (const char* file : {"core/station.h", "core/window_registry.h", "core/station.cpp"})
        ASSERT_TRUE(sources.count(file)) << file;
    EXPECT_TRUE(ReadFreeFunctions(sources.at("core/station.h")).Classes.count("Station"));
    EXPECT_TRUE(ReadFreeFunctions(sources.at("core/window_registry.h")).Classes.count("WindowRegistry"));
    QStringList members;
    for (const Member& m : ReadFreeFunctions(sources.at("core/station.cpp")).MembersDefined)
        members << m.Class + "::" + m.Name;
    EXPECT_TRUE(members.contains("Station::Station")) << members.join(' ').toStdString();
    EXPECT_TRUE(members.contains("Station::~Station")) << members.join(' ').toStdString();
    EXPECT_TRUE(members.contains("Station::FilePath")) << members.join(' ').toStdString();
}

TEST(MembersRule, AMemberDefinedOutsideTheRoomOfItsClassIsNamedWithItsHeaderAndFile) {
    const Sources sources = {
        {"core/station.h",
         "#pragma once\n#include <QString>\nclass main1;\n"
         "class Station {\npublic:\n    Station(QString folder);\n    ~Station();\n"
         "    QString FilePath(const QString& name) const;\n    bool operator==(const Station&) const;\n"
         "    int Count() const { return 1; }\n    struct Part {\n        void Clear();\n    };\n"
         "    enum class Mode { A, B };\n"
         "    template <class W>\n    W* Find() const { return nullptr; }\n};\n"},
        // The station's own room defines its constructor and an operator.
        {"core/station.cpp",
         "#include \"core/station.h\"\nStation::Station(QString folder)\n    : folder_{folder}, n_(0) {}\n"
         "bool Station::operator==(const Station&) const { return true; }\n"},
        // A room above defines what the station's room declares, as a sub-room of core does.
        {"app/station.cpp",
         "#include \"core/station.h\"\nStation::~Station() { windows.DeleteAll<main1>(); }\n"
         "QString Station::FilePath(const QString& name) const {\n    return name + \"}\";\n}\n"},
        {"core/window/main1.h", "#pragma once\nclass main1 final : public QWidget {\n    void Show();\n};\n"},
        {"core/window/main1.cpp",
         "#include \"core/window/main1.h\"\nvoid main1::Show() {}\nvoid Station::Part::Clear() {}\n"
         "namespace {\nstruct Local {\n    void Go();\n};\nvoid Local::Go() {}\n}  // namespace\n"
         "void diagnostic_log::Start(int level) {}\nconst auto Shown = [] { return 1; };\n"},
        // Another room declares and defines a class of the same name: its own.
        {"records/records.cpp",
         "namespace {\nstruct Part {\n    void Clear();\n};\n}\nvoid Part::Clear() {}\n"
         "template <class T>\nstruct Box {\n    void Put();\n};\n"
         "template <class T>\nvoid Box<T>::Put() {}\n"},
    };
    EXPECT_EQ(
        MembersOutsideTheirRoom(sources).join('\n').toStdString(),
        "Station::~Station (declared in core/station.h) is defined in app/station.cpp\n"
        "Station::FilePath (declared in core/station.h) is defined in app/station.cpp\n"
        "Part::Clear (declared in core/station.h, records/records.cpp) is defined in core/window/main1.cpp");
}

}  // namespace
