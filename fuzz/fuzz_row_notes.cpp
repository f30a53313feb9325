// "pending_rows.txt": one line of the notes of rows the results database may lack. Whatever the
// line, the reader takes no more memory than the line's size (the sanitizer's allocation limit and
// the run's memory limit stop it otherwise), and a line it takes holds a whole note.
#include "fuzz_support.h"
#include "records/row_notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray line = Bytes(data, size);
    // A row of the results database, and rows of other lengths.
    for (const qsizetype columns : {qsizetype(1), qsizetype(5), qsizetype(78)}) {
        const std::optional<records::RowNote> n = records::ReadRowNote(line, columns);
        if (!n) continue;
        FUZZ_CHECK(n->Row.size() == columns);
        FUZZ_CHECK(n->Line == line);
        if (n->OfRecord) FUZZ_CHECK(n->Number >= 1 && n->Hash.size() == 32 && !n->DataFile.isEmpty());
        // A station's name and the record's key fields come only with a stone's note, the key
        // fields whole.
        if (!n->Station.isEmpty() || !n->KeyFields.isEmpty()) FUZZ_CHECK(n->OfRecord && n->KeyFields.size() == 24);
    }
    return 0;
}
