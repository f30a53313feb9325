#include "platform/station_ini.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "base/text_files.h"

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString Trimmed(const QString& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// A value in double quotes: the text between them, \" standing for a quote and \\ for a
// backslash (any other backslash is itself). After the closing quote only blanks or a comment
// may follow. False with why when the quotes are not closed or text follows them; close is where
// the closing quote stands.
bool Unquoted(const QString& value, QString& text, QString& why, qsizetype& close) {
    text.clear();
    qsizetype i = 1;
    for (; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size() &&
            (value[i + 1] == QLatin1Char('"') || value[i + 1] == QLatin1Char('\\'))) {
            text += value[++i];
        } else if (c == QLatin1Char('"')) {
            break;
        } else {
            text += c;
        }
    }
    if (i >= value.size()) {
        why = QStringLiteral("its quotes are not closed");
        return false;
    }
    close = i;
    const QString rest = Trimmed(value.mid(i + 1));
    if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(';')) && !rest.startsWith(QLatin1Char('#'))) {
        why = QStringLiteral("text follows its closing quote");
        return false;
    }
    return true;
}

// The value as it would be written in double quotes.
QString Quoted(const QString& text) {
    QString q = text;
    q.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    q.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// The line that keeps the value in double quotes, " (key=\"value\")"; none for a value longer
// than a line of the box, whose text would bury every other line.
QString Example(const QString& name, const QString& value) {
    if (value.size() > 120) return {};
    return QString(" (%1=%2)").arg(name, Quoted(value));
}

bool IsComment(const QString& rest) {
    return rest.isEmpty() || rest.startsWith(QLatin1Char(';')) || rest.startsWith(QLatin1Char('#'));
}

// Where a plain value may hold the start of a comment, as other readers take it: a ";" anywhere,
// a "#" at its start or after a blank. Empty when it holds none.
QString CommentMark(const QString& value) {
    if (value.contains(QLatin1Char(';'))) return QStringLiteral("\";\"");
    if (value.startsWith(QLatin1Char('#'))) return QStringLiteral("\"#\" at its start");
    for (qsizetype i = 1; i < value.size(); ++i)
        if (value[i] == QLatin1Char('#') && IsBlank(value[i - 1])) return QStringLiteral("\" #\"");
    return {};
}

// How far apart two names are: the letters to add, drop, change or swap, whatever their case.
int Distance(const QString& a, const QString& b) {
    const QString x = a.toLower(), y = b.toLower();
    const qsizetype n = x.size(), m = y.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (qsizetype i = 0; i <= n; ++i) d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j) d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = x[i - 1] == y[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && x[i - 1] == y[j - 2] && x[i - 2] == y[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

// The known name nearest to a name written, where it is near enough to be what was meant.
QString Nearest(const QString& name, const QStringList& known) {
    if (name.size() > 40) return {};  // no name of the table is near
    const int allowed = name.size() <= 4 ? 1 : name.size() <= 8 ? 2 : 3;
    QString best;
    int bestDistance = allowed + 1;
    for (const QString& k : known) {
        const int d = Distance(name, k);
        if (d < bestDistance) best = k, bestDistance = d;
    }
    return best;
}

QStringList SectionNames() {
    QStringList names;
    for (const stationini::Key& k : stationini::Keys())
        if (!names.contains(QLatin1String(k.Section))) names << QString::fromUtf8(k.Section);
    return names;
}

QStringList KeyNames(const QString& section) {
    QStringList names;
    for (const stationini::Key& k : stationini::Keys())
        if (section == QLatin1String(k.Section)) names << QString::fromUtf8(k.Name);
    return names;
}

// The section that has a key of this name; empty for none.
QString SectionOf(const QString& name) {
    for (const stationini::Key& k : stationini::Keys())
        if (name == QLatin1String(k.Name)) return QString::fromUtf8(k.Section);
    return {};
}

// The lines of the file that set each key and were taken, in the file's order: the last one is
// the value in force.
struct Taken {
    qsizetype Line;
    QString Value, Where;
    // For a key whose reader refuses a value it may not take (the shared database's port and
    // password file), what is wrong with this line's value; empty when it is good.
    QString Bad = {};
    // For such a key, a line not used for its form (a comment mark, a "\" at its end or the line
    // after one, a byte that is not UTF-8, quotes not closed): what is said of it before and after
    // what stands for the key. It stays the key's line: on the last one the reader uses no value.
    QString Unread = {}, UnreadAfter = {};
};
using TakenLines = QHash<QString, QList<Taken>>;

// What stands for a key in place of a line that is not used: the value of the line in force
// ("[database] host stays localhost (line 6)" for a line above, "is" for one below), or its
// default where no line sets it. subject names the key ("its key", "it", "[records] lan_folder").
QString InForce(const TakenLines& taken, const QString& key, qsizetype refused, const QString& subject) {
    const stationini::Key* k = stationini::Find(key);
    if (!k) return {};
    const auto it = taken.constFind(key);
    if (it == taken.constEnd() || it->isEmpty())
        return subject + " keeps its default, " + stationini::DefaultText(*k);
    const Taken& t = it->last();
    // The reader refuses the key's last line: no value stands for it.
    if (!t.Bad.isEmpty() || !t.Unread.isEmpty())
        return QString("%1 is not taken from line %2, which sets it last: %3")
            .arg(subject)
            .arg(t.Line)
            .arg(QString::fromUtf8(k->IfBad));
    // A value longer than a line of the box is named by its start, as the lines are.
    constexpr qsizetype Shown = 120;
    const QString value = t.Value.size() > Shown
                              ? t.Value.left(Shown) + QString("... (%1 characters)").arg(t.Value.size())
                              : t.Value;
    return QString("%1 %2 %3 (line %4)")
        .arg(subject, t.Line < refused ? QStringLiteral("stays") : QStringLiteral("is"),
             value.isEmpty() ? QStringLiteral("empty") : value)
        .arg(t.Line);
}

QString KeyInForce(const TakenLines& taken, const QString& section, const QString& name, qsizetype refused) {
    return InForce(taken, section + "/" + name, refused, QString("[%1] %2").arg(section, name));
}

// "line 6", "lines 6, 7 and 9".
QString LinesText(const QList<qsizetype>& lines) {
    QStringList n;
    for (qsizetype l : lines) n << QString::number(l);
    if (n.size() == 1) return "line " + n[0];
    const QString last = n.takeLast();
    return "lines " + n.join(QStringLiteral(", ")) + " and " + last;
}

// A problem's text is made once every line has been read, so that it names the value in force
// whichever line sets it.
struct Problem {
    qsizetype Line;
    std::function<QString()> Text;
};

// A section line that a comment holds ("; [database]"), above keys that may be meant for it.
struct CommentedSection {
    qsizetype Line = 0;
    QString Text, Section;
};

// What is said of a key that its section does not have, or that stands before any section.
QString UnknownKey(const TakenLines& taken, qsizetype line, const QString& section, const QString& name,
                   const std::optional<CommentedSection>& commented) {
    QString text = section.isEmpty() ? QStringLiteral("it stands before any section")
                                     : QString("[%1] has no key %2").arg(section, name);
    QString meant, meantSection;
    // A section line made a comment above it, when the key meant is that section's.
    auto commentedAbove = [&] {
        return commented && commented->Section == meantSection
                   ? QString(", whose section line %1 \"%2\" is a comment").arg(commented->Line).arg(commented->Text)
                   : QString();
    };
    const QString other = SectionOf(name);
    if (!other.isEmpty()) {
        meant = name, meantSection = other;
        text += QString("; %1 is a key of [%2]").arg(name, other) + commentedAbove();
    } else {
        meant = section.isEmpty() ? QString() : Nearest(name, KeyNames(section));
        meantSection = section;
        if (meant.isEmpty()) {
            // A key of another section, misspelt.
            QStringList all;
            for (const stationini::Key& k : stationini::Keys()) all << QString::fromUtf8(k.Name);
            meant = Nearest(name, all);
            meantSection = SectionOf(meant);
        }
        if (!meant.isEmpty())
            text += meantSection == section
                        ? QString(" (did you mean %1?)").arg(meant)
                        : QString(" (did you mean %1 of [%2]%3?)").arg(meant, meantSection, commentedAbove());
        else if (!section.isEmpty())
            text += QString("; its keys are %1").arg(KeyNames(section).join(QStringLiteral(", ")));
        else
            text += QStringLiteral("; a key stands under its section (the README's table gives them)");
    }
    if (!meant.isEmpty()) text += "; " + KeyInForce(taken, meantSection, meant, line);
    return text;
}

// The known section a section line names, whether or not the line can be read ("[database] new",
// "[database"); empty for none.
QString SectionNamed(const QString& line) {
    const qsizetype close = line.indexOf(QLatin1Char(']'));
    const QString name = Trimmed(close < 0 ? line.mid(1) : line.mid(1, close - 1));
    return SectionNames().contains(name) ? name : QString();
}

// A section the table does not have, with the key lines below it (none of them is used).
struct UnknownSection {
    qsizetype Line = 0;
    QString Where, Name, Nearest;
    QList<qsizetype> KeyLines;
    QStringList NearestKeys;  // keys written below it that the nearest section has
    QString Byte;             // a byte in its name that is not UTF-8, as ByteAt names it

    QString Text(const TakenLines& taken) const {
        // No section's name holds such a byte: that byte is named, not a misspelt section.
        QString text = Where + " is not used, nor the keys below it" +
                       (KeyLines.isEmpty() ? QString() : " (" + LinesText(KeyLines) + ")") +
                       (Byte.isEmpty() ? QString(": station.ini has no section [%1]").arg(Name)
                                       : ": its section's name holds " + Byte);
        const QString save = Byte.isEmpty() ? QString() : QStringLiteral(". Save station.ini as UTF-8");
        if (Nearest.isEmpty()) {
            QStringList sections;
            for (const QString& s : SectionNames()) sections << "[" + s + "]";
            return text + "; its sections are " + sections.join(QStringLiteral(", ")) + save;
        }
        text += QString(" (did you mean [%1]?)").arg(Nearest);
        QStringList kept;
        for (const QString& name : NearestKeys) kept << KeyInForce(taken, Nearest, name, Line);
        return text + (kept.isEmpty() ? QString() : "; " + kept.join(QStringLiteral("; "))) + save;
    }
};

// "the byte E4 (hex) after "st", which is no UTF-8 text": the byte of a line at bad and where it
// stands, by the text before it as it reads.
QString ByteAt(const QByteArray& line, qsizetype bad) {
    const QString before = Trimmed(QString::fromUtf8(line.left(bad)));
    return QString("the byte %1 (hex)%2, which is no UTF-8 text")
        .arg(QString::number(uchar(line[bad]), 16).toUpper(),
             before.isEmpty() ? QString() : QString(" after \"%1\"").arg(before.right(40)));
}

// A file saved as UTF-16 without its byte order mark: the letters a station.ini is written in
// (ASCII) leave a NUL in one of each two bytes, the second (little-endian) or the first.
bool Utf16WithoutMark(const QByteArray& bytes) {
    const qsizetype n = std::min<qsizetype>(bytes.size(), 1024) & ~qsizetype(1);
    int nulFirst = 0, nulSecond = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        nulFirst += bytes[i] == '\0';
        nulSecond += bytes[i + 1] == '\0';
    }
    const int pairs = int(n / 2);
    auto mostly = [pairs](int nul, int other) { return pairs >= 2 && nul * 2 >= pairs && other * 4 < nul; };
    return mostly(nulSecond, nulFirst) || mostly(nulFirst, nulSecond);
}

// A text for the log and the box: each control character (a NUL of a damaged file, a lone CR)
// shown as its code, \x00, never written as it stands.
QString ControlsShown(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
            out += "\\x" + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

}  // namespace

StationIni StationIni::Read(const QString& programFolder) {
    StationIni ini;
    ini.read_ = true;
    ini.folder_ = programFolder;
    const QString path = programFolder + "/station.ini";
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return ini;
    // The bytes are read once, the file's type checked before it is opened (a named pipe in its
    // place is refused, not waited on).
    QByteArray bytes;
    QString why;
    if (!textfile::ReadRegularFile(path, bytes, textfile::MaxTextFileBytes, &why)) {
        ini.Problems << QString(
                            "\"station.ini\": %1; its defaults are in use (the simulated machine and camera)")
                            .arg(why);
        return ini;
    }
    // A file saved as UTF-16 (the "Unicode" of some editors), with its byte order mark or without,
    // holds no line that can be read.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || Utf16WithoutMark(bytes)) {
        ini.Problems << QStringLiteral(
            "\"station.ini\": it is written in UTF-16, not UTF-8, and none of its lines can be read; its "
            "defaults are in use (the simulated machine and camera). Save station.ini as UTF-8");
        return ini;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Every value is its text as written, blanks around it aside: a comma, a blank or a backslash
    // inside it is part of it. A value in double quotes is the text between them. A line whose
    // value a reader could take another way (a ";" or a " #" in it, which other readers take for
    // the start of a comment) is refused and named, with the way to quote it. A line that ends in
    // a backslash may be read as carried on into the next line (as some readers do), or not: it is
    // refused, and so is the next line, which may be its value's second half. A backslash that
    // ends a comment after a section's "]" or a closing quote carries nothing on. A key line with
    // a byte that is not UTF-8 in its key or value is refused too: its text cannot be told (a
    // comment after a closing quote may hold any, as a comment line may); so is a section line with
    // one in its name, and its keys, the byte named.
    //
    // Of the lines that set one key, the last one taken counts: a line that is not used leaves the
    // key as the other lines set it, and what it says names that value and its line, or the
    // default where no line sets the key.
    std::vector<Problem> problems;
    TakenLines taken;
    QString section;           // the known section the lines below belong to; empty before any
    bool sectionRead = true;   // false after a section line that cannot be read: its keys are not taken
    // A section line that cannot be read but names a known section ("[database] new", "[database" or
    // one after a line that ends in "\"): its line, its name. The shared database's port or password
    // file below it is that key's line all the same, not used for its section line's form.
    std::optional<std::pair<qsizetype, QString>> unreadSection;
    bool carriedOn = false;    // the line above ends in a backslash
    std::optional<UnknownSection> unknown;       // the section line above, one the table does not have
    std::optional<CommentedSection> commented;   // a section line made a comment since the last section
    static const QRegularExpression commentedHeader(R"(^[;#]\s*\[\s*([^\]]*?)\s*\])");
    auto flushUnknown = [&] {
        if (unknown) problems.push_back({unknown->Line, [u = *unknown, &taken] { return u.Text(taken); }});
        unknown.reset();
    };
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = QString::fromUtf8(lines[n]);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString t = Trimmed(line);
        const bool afterBackslash = std::exchange(carriedOn, false);
        if (t.isEmpty()) continue;
        if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) {
            const QRegularExpressionMatch m = commentedHeader.match(t);
            if (m.hasMatch())
                for (const QString& s : SectionNames())
                    if (m.captured(1).compare(s, Qt::CaseInsensitive) == 0) commented = {n + 1, t.left(60), s};
            continue;
        }
        carriedOn = t.endsWith(QLatin1Char('\\'));
        const QString where = QString("\"station.ini\": line %1 \"%2\"").arg(n + 1).arg(t.left(120));
        const bool isSection = t.startsWith(QLatin1Char('['));
        auto refuse = [&](QString text) { problems.push_back({n + 1, [text] { return text; }}); };
        // A refusal that names what stands for a key once every line has been read.
        auto refuseKey = [&](QString before, QString key, QString subject, QString after) {
            problems.push_back(
                {n + 1, [=, &taken] { return before + InForce(taken, key, n + 1, subject) + after; }});
        };
        // A line of a key not used for its form. The shared database's port and password file keep
        // it as their line (said below, once every line is read): on the key's last line the
        // database is not used until it is mended, never reached on the line above or the default.
        auto refuseForm = [&](QString before, QString key, QString value, QString after) {
            const stationini::Key* k = stationini::Find(key);
            if (k && k->IfBad) {
                taken[key] << Taken{n + 1, value, where, {}, before, after};
                return;
            }
            refuseKey(before, key, QStringLiteral("its key"), after);
        };
        // The port or password file of the shared database below a section line that cannot be read:
        // kept as that key's line, so that on its last line the database stays off (said below).
        auto keptUnderUnreadSection = [&](const QString& name, const QString& value, const QString& why) {
            if (sectionRead || !unreadSection) return false;
            const QString key = unreadSection->second + "/" + name;
            const stationini::Key* k = stationini::Find(key);
            if (!k || !k->IfBad) return false;
            taken[key] << Taken{n + 1, value, where, {}, where + " is not used" + why + "; ", {}};
            return true;
        };
        const QString underUnreadSection =
            unreadSection ? QString(": its section line %1 is not used").arg(unreadSection->first) : QString();
        if (afterBackslash) {
            const QString carried =
                QString(": line %1 ends in \"\\\", which may carry its value on into this line").arg(n);
            // A key of the section above keeps what its other lines set.
            if (const qsizetype eq = t.indexOf(QLatin1Char('=')); !isSection && eq > 0 && sectionRead && !unknown &&
                                                                   !section.isEmpty()) {
                const QString key = section + "/" + Trimmed(t.left(eq));
                if (stationini::Find(key)) {
                    refuseForm(where + " is not used" + carried + "; ", key, Trimmed(t.mid(eq + 1)), QString());
                    continue;
                }
            }
            if (const qsizetype eq = t.indexOf(QLatin1Char('=')); !isSection && eq > 0 &&
                                                                   keptUnderUnreadSection(Trimmed(t.left(eq)),
                                                                                          Trimmed(t.mid(eq + 1)),
                                                                                          carried))
                continue;
            refuse(where + (isSection ? " is not used, nor the keys below it" : QString(" is not used")) + carried);
            if (isSection) {
                flushUnknown();
                unreadSection.reset();
                if (const QString named = SectionNamed(t); !named.isEmpty()) unreadSection = {{n + 1, named}};
                sectionRead = false;
            }
            continue;
        }
        if (isSection) {
            flushUnknown();
            commented.reset();
            // "[name]", and after it blanks or a comment (whose "\" at its end carries nothing on).
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            const QString rest = close < 0 ? QString() : Trimmed(t.mid(close + 1));
            if (close < 0 || !IsComment(rest)) {
                refuse(where + " is not used, nor the keys below it: a section's name ends with \"]\", "
                               "and only a comment (\";\" or \"#\") may follow it");
                sectionRead = false;
                unreadSection.reset();
                if (const QString named = SectionNamed(t); !named.isEmpty()) unreadSection = {{n + 1, named}};
                continue;
            }
            carriedOn = false;
            sectionRead = true;
            unreadSection.reset();
            section = Trimmed(t.mid(1, close - 1));
            if (!SectionNames().contains(section)) {
                unknown = UnknownSection{n + 1, where, section, Nearest(section, SectionNames()), {}, {}, {}};
                // A byte that is not UTF-8 in the name (before its "]"; a comment after it may hold any).
                if (const qsizetype bad = textfile::FirstNonUtf8Byte(lines[n]);
                    bad >= 0 && bad < lines[n].indexOf(']'))
                    unknown->Byte = ByteAt(lines[n], bad);
                section.clear();
            }
            continue;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : Trimmed(t.left(eq));
        if (name.isEmpty()) {
            refuse(where + " is not used: it is no \"key=value\" line");
            continue;
        }
        if (!sectionRead) {
            keptUnderUnreadSection(name, Trimmed(t.mid(eq + 1)), underUnreadSection);
            continue;
        }
        if (unknown) {
            unknown->KeyLines << n + 1;
            if (!unknown->Nearest.isEmpty() && KeyNames(unknown->Nearest).contains(name) &&
                !unknown->NearestKeys.contains(name))
                unknown->NearestKeys << name;
            continue;
        }
        const QString value = Trimmed(t.mid(eq + 1));
        const stationini::Key* known = section.isEmpty() ? nullptr : stationini::Find(section + "/" + name);
        const QString key = section + "/" + name;
        // What stands in the place of a line that is not used: for a key the section does not
        // have, that is what is named, beside what its value holds.
        auto refuseWith = [&](const QString& before, const QString& after) {
            if (known) {
                refuseForm(before, key, value, after);
            } else {
                const qsizetype at = n + 1;
                problems.push_back({at, [=, &taken] {
                                        return before + UnknownKey(taken, at, section, name, commented) +
                                               after;
                                    }});
            }
        };
        QString text = value;
        qsizetype close = -1;
        const bool quoted = value.startsWith(QLatin1Char('"'));
        const bool closed = quoted && Unquoted(value, text, why, close);
        // A byte that is not UTF-8 in the key or its value; a comment after the closing quote
        // may hold any, as a comment line may.
        qsizetype bad = textfile::FirstNonUtf8Byte(lines[n]);
        if (bad >= 0 && closed) {
            qsizetype lead = 0;
            while (lead < line.size() && IsBlank(line[lead])) ++lead;
            const qsizetype quoteEnds = lead + t.size() - value.size() + close;
            if (QString::fromUtf8(lines[n].left(bad)).size() > quoteEnds) bad = -1;
        }
        const QString byteAt = bad >= 0 ? ByteAt(lines[n], bad) : QString();
        // In the key's name (no key's name holds such a byte): the key meant, where one is near.
        if (bad >= 0 && bad < lines[n].indexOf('=')) {
            const QString meant = section.isEmpty() ? QString() : Nearest(name, KeyNames(section));
            const QString said = where + " is not used: its key's name holds " + byteAt;
            if (meant.isEmpty())
                refuse(said + ". Save station.ini as UTF-8");
            else
                refuseKey(said + QString(" (did you mean %1?); ").arg(meant), section + "/" + meant,
                          QString("[%1] %2").arg(section, meant), QStringLiteral(". Save station.ini as UTF-8"));
            continue;
        }
        if (known && bad >= 0) {
            refuseWith(where + " is not used: it holds " + byteAt + "; ", QStringLiteral(". Save station.ini as UTF-8"));
            continue;
        }
        if (quoted) {
            if (!closed) {
                refuseWith(where + QString(" is not used: %1; ").arg(why), QString());
                continue;
            }
            carriedOn = false;
        } else if (value.endsWith(QLatin1Char('\\'))) {
            refuseWith(
                where +
                    " is not used: its value ends in \"\\\", which may be read as carrying it on into "
                    "the next line; ",
                ". Write the value on one line, or in double quotes to keep the \"\\\"" + Example(name, value));
            continue;
        } else if (const QString mark = CommentMark(value); !mark.isEmpty()) {
            refuseWith(
                where + QString(" is not used: its value holds %1, which may be read as the start of a "
                                "comment; ")
                            .arg(mark),
                ". Write the whole value in double quotes to keep it as it stands" + Example(name, value) +
                    ", or take the comment onto a line of its own");
            continue;
        }
        if (!known) {
            refuseWith(where + " is not used: ", QString());
            continue;
        }
        // A value the key may not take is not used; where its reader refuses it as written (the
        // shared database's port and password file), it stays for the reader.
        QString what;
        if (!stationini::Accepts(*known, text, programFolder, &what)) {
            const QString says = QString("[%1] %2 ").arg(known->Section, known->Name) +
                                 (what.isEmpty() ? "takes " + stationini::Takes(*known) : "names " + what);
            if (!known->IfBad) {
                refuseKey(where + " is not used: " + says + "; ", key, QStringLiteral("it"), QString());
                continue;
            }
            taken[key] << Taken{n + 1, text, where, says};
            continue;
        }
        taken[key] << Taken{n + 1, text, where};
    }
    flushUnknown();

    // The pictures of camera=files must be there: without them the live view would stay black.
    auto lastOf = [&](const QString& key) {
        return taken.value(key).isEmpty() ? nullptr : &taken[key].last();
    };
    if (const Taken* camera = lastOf("platform/camera"); camera && camera->Value == QLatin1String("files")) {
        const Taken* folderLine = lastOf("platform/camera_folder");
        const QString folder =
            ini.PathOf(folderLine ? folderLine->Value : stationini::Default("platform/camera_folder"));
        const QFileInfo info(folder);
        if (folder.isEmpty() || !(info.isDir() || info.isFile())) {
            const QString named =
                folder.isEmpty()
                    ? QStringLiteral("camera_folder names no folder")
                    : QString("camera_folder (line %1) names \"%2\", which is no folder or picture")
                          .arg(folderLine ? folderLine->Line : 0)
                          .arg(QDir::toNativeSeparators(folder));
            // Every line that asks for those pictures.
            QList<Taken>& lines = taken["platform/camera"];
            for (qsizetype i = lines.size() - 1; i >= 0; --i) {
                if (lines[i].Value != QLatin1String("files")) continue;
                const Taken t = lines.takeAt(i);
                problems.push_back({t.Line, [=, &taken] {
                                        return t.Where + " is not used: " + named + "; " +
                                               KeyInForce(taken, "platform", "camera", t.Line);
                                    }});
            }
        }
    }
    // Of a key set on several lines, the last one taken counts. A bad value its reader refuses
    // keeps that reader's part off only where it is the last; above another line it is not used.
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        const QString name = it.key().section(QLatin1Char('/'), 1),
                      sectionOf = it.key().section(QLatin1Char('/'), 0, 0);
        for (qsizetype i = 0; i < it->size(); ++i) {
            const Taken& t = (*it)[i];
            QString text;
            const bool last = i + 1 == it->size();
            if (!t.Unread.isEmpty()) {
                text = t.Unread + (last ? QString::fromUtf8(stationini::Find(it.key())->IfBad)
                                        : InForce(taken, it.key(), t.Line, "its key")) +
                       t.UnreadAfter;
                if (last) ini.unread_.insert(it.key(), text);
            } else if (last) {
                if (t.Bad.isEmpty()) continue;
                text = t.Where + ": " + t.Bad + "; " + stationini::Find(it.key())->IfBad;
            } else if (!t.Bad.isEmpty()) {
                text = t.Where + " is not used: " + t.Bad + "; " + InForce(taken, it.key(), t.Line, "it");
            } else {
                text = t.Where + QString(" is not used: line %1 sets [%2] %3 again, and the last line counts")
                                     .arg((*it)[i + 1].Line)
                                     .arg(sectionOf, name);
            }
            problems.push_back({t.Line, [text] { return text; }});
        }
        if (!it->isEmpty()) ini.values_.insert(it.key(), it->last().Value);
    }
    // The shared database is reached only through a host; without one the keys that name it
    // would be left in silence while the results go into the program folder's own file.
    if (ini.Value("database/host").trimmed().isEmpty()) {
        std::vector<std::pair<qsizetype, QString>> set;  // in the file's order
        for (const char* name : {"port", "database", "user", "password_file"})
            if (const Taken* t = lastOf(QString("database/") + name); t && !t->Value.trimmed().isEmpty())
                set.push_back({t->Line, QString::fromUtf8(name)});
        std::sort(set.begin(), set.end());
        QList<qsizetype> setLines;
        QStringList names;
        for (const auto& [line, name] : set) setLines << line, names << name;
        if (!set.empty()) {
            const QString text = QString("\"station.ini\": [database] %1 (%2) %3 not used: [database] names no host, "
                                         "and without one the station saves into the program folder's own "
                                         "\"DBases/Out.Mdb\"; write host= with the server's name under [database] to "
                                         "use the shared database")
                                     .arg(names.join(QStringLiteral(", ")), LinesText(setLines),
                                          set.size() == 1 ? "is" : "are");
            problems.push_back({set.front().first, [text] { return text; }});
        }
    } else if (ini.Value("database/database").trimmed().isEmpty() || ini.Value("database/user").trimmed().isEmpty()) {
        const Taken* host = lastOf("database/host");
        const QString text = host->Where +
                             ": [database] names a host but no database or no user; the shared "
                             "database is not used until both are set";
        problems.push_back({host->Line, [text] { return text; }});
    }
    std::stable_sort(problems.begin(), problems.end(),
                     [](const Problem& a, const Problem& b) { return a.Line < b.Line; });
    for (const Problem& p : problems) ini.Problems << ControlsShown(p.Text());
    return ini;
}

QString StationIni::Value(const QString& key) const {
    const auto it = values_.constFind(key);
    return it == values_.constEnd() ? stationini::Default(key) : *it;
}

QString StationIni::Unread(const QString& key) const { return unread_.value(key); }

QString StationIni::Value(const QString& key, const QString& byDefault) const {
    const auto it = values_.constFind(key);
    return it == values_.constEnd() ? byDefault : *it;
}

int StationIni::Whole(const QString& key) const { return Value(key).toInt(); }

double StationIni::Number(const QString& key) const { return Value(key).toDouble(); }

QString StationIni::Path(const QString& key) const { return PathOf(Value(key)); }

QString StationIni::PathOf(const QString& value) const {
    if (value.isEmpty() || QDir::isAbsolutePath(value) || folder_.isEmpty()) return value;
    return QDir(folder_).filePath(value);
}
