#include "records/stone_key.h"

#include <functional>

#include "records/records_services.h"
#include "records/values_statements.h"

namespace records {

const QString FoldedFrom = QStringLiteral(u"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ");
const QString FoldedTo = QStringLiteral(u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ");

QString UpperCaseAsStored(const QString& text) {
    QString upper;
    upper.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            upper += QChar(c.unicode() - 'a' + 'A');
        } else if (c.unicode() < 0x80) {
            upper += c;
        } else if (c == QChar(0xDF)) {
            upper += QLatin1String("SS");
        } else {
            const qsizetype folded = FoldedFrom.indexOf(c);
            upper += folded >= 0 ? FoldedTo[folded] : c;
        }
    }
    return upper;
}

QString RowKeyText(const QString& text) {
    QString key = RecordKey(text);
    while (key.endsWith(QLatin1Char(' '))) key.chop(1);
    // An empty key is an empty text, never a missing value (which equals nothing).
    return key.isEmpty() ? QStringLiteral("") : key;
}

bool ReadAlike(QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; }

QStringList KeyStarts(const QString& key) {
    QStringList starts{key};
    const QChar s = QLatin1Char('S');
    for (qsizetype i = 0; i < key.size(); ++i) {
        // A sharp s is "SS" in the key, or its one "S" where the key's seventh character ends it.
        const bool sharpS = key[i] == s && (i + 1 < key.size() ? key[i + 1] == s : i == 6);
        if (ReadAlike(key[i]) && !sharpS) continue;
        QString start = key.left(i);
        while (start.endsWith(QLatin1Char(' '))) start.chop(1);
        if (!starts.contains(start)) starts << start;
        // The row holds another character here at the latest: its start ends here or before.
        if (!ReadAlike(key[i])) break;
    }
    return starts;
}

QStringList KeyMarks(const QString& key, bool bytewise) {
    const auto trimmed = [](QString text) {
        while (text.endsWith(QLatin1Char(' '))) text.chop(1);
        return text;
    };
    if (!bytewise) {
        QString marks = key;
        for (QChar& c : marks)
            if (!ReadAlike(c)) c = QLatin1Char('*');
        return {trimmed(marks)};
    }
    // Each spelling of the key's first characters that 7 bytes hold, as bytes read: a sharp s may
    // stand for two "S" of the key, or for the last one where the key's seventh character ends it.
    constexpr qsizetype Bytes = 7;
    QStringList all;
    const std::function<void(qsizetype, QString)> spell = [&](qsizetype at, QString read) {
        if (read.size() >= Bytes || at >= key.size()) {
            const QString outline = trimmed(read.left(Bytes));
            if (!all.contains(outline)) all << outline;
            return;
        }
        const QChar c = key[at];
        if (c == QLatin1Char('S')) {
            if (at + 1 < key.size() ? key[at + 1] == QLatin1Char('S') : at == 6) spell(at + 2, read + "**");
            spell(at + 1, read + c);
            return;
        }
        if (ReadAlike(c)) return spell(at + 1, read + c);
        spell(at + 1, read + QString(QString(c).toUtf8().size(), QLatin1Char('*')));
    };
    spell(0, {});
    return all;
}

}  // namespace records

QString RecordKey(const QString& text) {
    const QString t = records::UpperCaseAsStored(text);
    qsizetype i = 0;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    return t.mid(i, 7).leftJustified(8, QLatin1Char(' '));
}
