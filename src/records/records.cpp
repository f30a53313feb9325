/*
 * Tells whether kapan and lot both hold more than blanks.
 */
#include "records/records_services.h"

bool StoneIdentityEntered(const Station& st) {
    const auto& boxes = st.records.Entry.TxtEntries;
    QString lot = boxes[5];
    lot.remove(QLatin1Char(' '));
    return !boxes[4].trimmed().isEmpty() && !lot.isEmpty();
}
