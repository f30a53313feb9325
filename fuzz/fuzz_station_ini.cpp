// "station.ini": the platform configuration, which falls back to the simulated machine.
#include <algorithm>

#include "fuzz_support.h"
#include "platform/platform_services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFuzzFile("station.ini", Bytes(data, size));
    const PlatformConfig c = PlatformConfig::Load(FuzzFolder().path());
    // The file itself, or a line each, and each of the three device kinds and the password.
    const auto lines = std::count(data, data + size, uint8_t('\n')) + 1;
    FUZZ_CHECK(c.Problems.size() <= qsizetype(lines) + 4);
    return 0;
}
