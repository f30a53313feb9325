#include "records/stone_key.h"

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

}  // namespace records

QString RecordKey(const QString& text) {
    const QString t = records::UpperCaseAsStored(text);
    qsizetype i = 0;
    while (i < t.size() && t[i] == QLatin1Char(' ')) ++i;
    return t.mid(i, 7).leftJustified(8, QLatin1Char(' '));
}
