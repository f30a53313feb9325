#include <gtest/gtest.h>

#include <algorithm>

#include "base/checksum.h"

// The check values of CRC-32/ISO-HDLC, and the same sums carried on over every split: a backup's
// append carries its copy's sum on, and must land where a whole read of the copy lands.
TEST(Checksum, Crc32KnownValuesAndCarriedOnOverASplit) {
    const struct {
        QByteArray Bytes;
        uint32_t Crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checksum::Crc32(0, c.Bytes), c.Crc) << c.Bytes.constData();
        for (qsizetype cut = 0; cut <= c.Bytes.size(); ++cut)
            EXPECT_EQ(checksum::Crc32(checksum::Crc32(0, c.Bytes.left(cut)), c.Bytes.mid(cut)), c.Crc)
                << c.Bytes.constData() << " split at " << cut;
    }
}
