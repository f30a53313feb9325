// The settings record files ("CLRS", "PLN", "PLN2", the shape tables, "comp.cfg"): record 1 read
// from a file, shown in boxes, and the bytes a window writes back when nothing was edited.
#include "base/record_file.h"
#include "definitions/record_editor.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RecordSpec specs[] = {recspec::Settings(), recspec::Calibration1(),  recspec::Calibration2(),
                                       recspec::CutClass(), recspec::Symmetry(),      recspec::Standards(),
                                       recspec::AutoPlan(), recspec::FileDefinition()};
    const QByteArray bytes = Bytes(data, size);
    const QString path = WriteFuzzFile("record", bytes);
    for (const RecordSpec& spec : specs) {
        RecordFile f;
        if (!f.Open(path, spec.DataLength, RecordFile::Mode::ReadOnly)) continue;
        FUZZ_CHECK(f.Count() == bytes.size() / spec.DataLength);
        QByteArray record;
        if (!f.Read(1, record)) {
            FUZZ_CHECK(bytes.size() < spec.DataLength);
            continue;
        }
        FUZZ_CHECK(record == bytes.left(spec.DataLength));
        EditorRecord rec(spec);
        rec.SetStored(record);
        for (int slot = 0; slot < 100; ++slot) {
            rec.Value(slot);
            if (spec.Kind == RecordKind::Text8 && slot < spec.Boxes) rec.TextValue(slot);
        }
        // Opening and closing an editor never changes the file.
        FUZZ_CHECK(rec.FileBytes() == record);
    }
    return 0;
}
