// Item files read whole ("\diam_.txt", "\video_.txt", "\deb"): the bounded regular-file read and
// the item reader.
#include "base/numeric.h"
#include "base/text_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = WriteFuzzFile("diam_.txt", Bytes(data, size));
    QStringList items;
    QString why;
    if (!textfile::ReadItems(path, items, &why)) {
        FUZZ_CHECK(!why.isEmpty());
        return 0;
    }
    for (const QString& item : items) {
        bool ok = false;
        num::ToInt16(num::ReadNumber(item), &ok);
    }
    QStringList lines;
    FUZZ_CHECK(textfile::ReadLines(path, lines));
    return 0;
}
