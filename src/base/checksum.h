#pragma once
// The CRC-32 of ISO-HDLC (the one zip and PNG use: reflected, polynomial 0xEDB88320, all bits
// inverted before and after), carried on over bytes that follow: Crc32(Crc32(0, a), b) is the
// CRC-32 of a then b. A backup knows its copy by it, and an append carries it on from what the
// copy held.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace checksum {

uint32_t Crc32(uint32_t crc, const char* data, size_t size);
inline uint32_t Crc32(uint32_t crc, const QByteArray& bytes) {
    return Crc32(crc, bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace checksum
