// The settings register "\System\Regis.OVK": lines, the count test, the older-file test and the
// keys of lines without "~", as start-up reads it.
#include "core/register/register_file.h"
#include "base/text_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QStringList tmpl = reg::BaseTemplateLines();
    const QByteArray bytes = Bytes(data, size);
    bool endsWithLineEnd = false;
    const QStringList lines = reg::BytesToLines(bytes, &endsWithLineEnd);
    const int counted = reg::CountedLines(lines);
    FUZZ_CHECK(counted >= 0 && counted <= lines.size());
    reg::OlderRegister(lines, counted, endsWithLineEnd, tmpl);
    QStringList keys, values;
    for (const QString& l : lines) {
        QString key, value;
        reg::SplitLine(l, key, value);
        // Writing a line back is its key part and its value: the line as it was.
        FUZZ_CHECK(key + value == l);
        keys << key;
        values << value;
    }
    for (int i : reg::GiveMissingKeys(keys, tmpl)) FUZZ_CHECK(i < reg::LineCount && keys[i].endsWith('~'));
    // What a save writes reads back as the same lines.
    FUZZ_CHECK(reg::BytesToLines(reg::LinesToBytes(lines)) == lines);
    return 0;
}
