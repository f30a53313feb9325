#pragma once
// The small price set of tests/data/pricing in a station's program folder: colours D to I,
// clarities IF to VS1, the entry "Round" with a price list of three blocks and a discount file,
// and "Round no discount" with the same list and no discount file.
#include <QDir>
#include <QFile>

#include "definitions/pricing_services.h"
#include "test_paths.h"
#include "test_support.h"

inline void CopyPriceSet(TestStation& ts) {
    const QDir from(QStringLiteral(STATION_TEST_DATA "/pricing/Price"));
    for (const QString& name : from.entryList(QDir::Files)) {
        QFile f(from.filePath(name));
        f.open(QIODevice::ReadOnly);
        ts.WriteFile("Price/" + name, f.readAll());
    }
}

// A list's entry chosen by its text, as a click on it does.
inline int IndexOf(const PriceChoice& list, const QString& text) { return list.Entries.indexOf(text); }

// Prices a stone on the loaded calculator: weight, colour, clarity and cut class as an operator
// chooses them.
inline void PriceStone(Station& st, const QString& weight, const QString& colour, const QString& clarity,
                       const QString& cut = QString()) {
    auto& P = st.definitions.Price;
    PriceWeightEdited(st, weight);
    PriceColourChosen(st, IndexOf(P.Colours, colour));
    PriceClarityChosen(st, IndexOf(P.Clarities, clarity));
    if (!cut.isEmpty()) PriceCutClassChosen(st, IndexOf(P.CutClasses, cut));
}
