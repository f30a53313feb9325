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

// The sum folds eight bytes at a time: over every length and start in a seeded buffer it lands
// where the polynomial's own bit-by-bit division lands.
TEST(Checksum, Crc32OfEveryLengthAndStartIsTheBitwiseDivisions) {
    auto bitwise = [](const uint8_t* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    QByteArray bytes(300, '\0');
    uint32_t seed = 20261217u;
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<char>(seed >> 24);
    }
    const auto* raw = reinterpret_cast<const uint8_t*>(bytes.constData());
    for (int start = 0; start < 9; ++start)
        for (int length = 0; start + length <= bytes.size(); ++length)
            ASSERT_EQ(checksum::Crc32(0, bytes.constData() + start, size_t(length)), bitwise(raw + start, size_t(length)))
                << "start " << start << " length " << length;
}
