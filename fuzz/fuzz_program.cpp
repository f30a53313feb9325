// Bruting program files (".STS"): the whole-file check that comes before anything is applied.
#include "core/register/program_check.h"
#include "core/register/register_file.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QStringList values;
    for (const QString& l : reg::BytesToLines(Bytes(data, size))) {
        QString key, value;
        reg::SplitLine(l, key, value);
        values << value;
    }
    const QString problem = program::CheckProgramValues(values, program::Limits{});
    // A refusal quotes an excerpt, never a whole damaged line.
    FUZZ_CHECK(problem.size() < 300);
    if (problem.isEmpty()) {
        double delay = -1;
        FUZZ_CHECK(reg::WholeNumber(values[RegisterLine::M4Speed], delay));
        FUZZ_CHECK(delay >= 0 && delay <= program::MaxFeedDelay);
    }
    return 0;
}
