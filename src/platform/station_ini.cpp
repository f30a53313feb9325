#include "platform/station_ini.h"

#include <QFileInfo>
#include <utility>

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
// may follow. False with why when the quotes are not closed or text follows them.
bool Unquoted(const QString& value, QString& text, QString& why) {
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

}  // namespace

StationIni StationIni::Read(const QString& programFolder) {
    StationIni ini;
    ini.read_ = true;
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
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Every value is its text as written, blanks around it aside: a comma, a blank or a backslash
    // inside it is part of it. A value in double quotes is the text between them. A line whose
    // value a reader could take another way (a ";" in it, which other readers take for the start
    // of a comment) is refused and named, with the way to quote it; its key keeps its default.
    // A line that ends in a backslash may be read as carried on into the next line (as some readers
    // do), or not: it is refused, and so is the next line, which may be its value's second half.
    QString section;
    bool sectionRead = true;  // false after a section line that cannot be read: its keys are not taken
    bool carriedOn = false;   // the line above ends in a backslash
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QString t = Trimmed(line);
        const bool afterBackslash = std::exchange(carriedOn, false);
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) continue;
        carriedOn = t.endsWith(QLatin1Char('\\'));
        const QString where = QString("\"station.ini\": line %1 \"%2\"").arg(n + 1).arg(t.left(120));
        const bool isSection = t.startsWith(QLatin1Char('['));
        if (afterBackslash) {
            ini.Problems << where +
                                (isSection ? " is not used, nor the keys below it" : QString(" is not used")) +
                                QString(": line %1 ends in \"\\\", which may carry its value on into this line")
                                    .arg(n);
            if (isSection) sectionRead = false;
            continue;
        }
        if (isSection) {
            // "[name]", and after it blanks or a comment.
            const qsizetype close = t.indexOf(QLatin1Char(']'));
            const QString rest = close < 0 ? QString() : Trimmed(t.mid(close + 1));
            if (close < 0 || !(rest.isEmpty() || rest.startsWith(QLatin1Char(';')) || rest.startsWith(QLatin1Char('#')))) {
                ini.Problems << where + " is not used, nor the keys below it: a section's name ends with \"]\", "
                                        "and only a comment (\";\" or \"#\") may follow it";
                sectionRead = false;
                continue;
            }
            section = Trimmed(t.mid(1, close - 1));
            sectionRead = true;
            continue;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : Trimmed(t.left(eq));
        if (name.isEmpty()) {
            ini.Problems << where + " is not used: it is no \"key=value\" line";
            continue;
        }
        if (!sectionRead) continue;
        const QString key =
            section.isEmpty() || section == QLatin1String("General") ? name : section + "/" + name;
        const QString value = Trimmed(t.mid(eq + 1));
        QString text = value;
        if (value.startsWith(QLatin1Char('"'))) {
            if (!Unquoted(value, text, why)) {
                ini.Problems << where + QString(" is not used: %1; its key keeps its default").arg(why);
                continue;
            }
        } else if (value.endsWith(QLatin1Char('\\'))) {
            ini.Problems << where + QString(
                                        " is not used: its value ends in \"\\\", which may be read as carrying it "
                                        "on into the next line; its key keeps its default. Write the value on one "
                                        "line, or in double quotes to keep the \"\\\" (%1=%2)")
                                        .arg(name, Quoted(value));
            continue;
        } else if (value.contains(QLatin1Char(';'))) {
            ini.Problems << where + QString(
                                        " is not used: its value holds \";\", which may be read as the start "
                                        "of a comment; its key keeps its default. Write the whole value in "
                                        "double quotes to keep it as it stands (%1=%2), or take the comment "
                                        "onto a line of its own")
                                        .arg(name, Quoted(value));
            continue;
        }
        ini.values_.insert(key, text);
    }
    return ini;
}

QString StationIni::Value(const QString& key, const QString& byDefault) const {
    const auto it = values_.constFind(key);
    return it == values_.constEnd() ? byDefault : *it;
}
