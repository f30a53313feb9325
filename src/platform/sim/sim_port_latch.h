#pragma once
// A simulated parallel port: a byte latch per address, the two home switches of the marking
// table on the status register, and a log of every write.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/port_io.h"

class SimulatedPortLatch : public PortIo {
public:
    struct Write {
        uint16_t Address;
        uint8_t Value;
        bool operator==(const Write&) const = default;
    };

    // Home switches, active low in the sensor byte: bit 0 height, bit 4 focus.
    bool HeightHome = false;
    bool FocusHome = false;
    // The other sensor lines (bits other than 0 and 4), high when nothing drives them.
    uint8_t OtherInputs = 0xEE;
    // When set, every status-register read returns this byte as it stands.
    std::optional<uint8_t> StatusByte;

    std::vector<Write> Writes;
    std::vector<uint16_t> Reads;
    std::map<uint16_t, uint8_t> Latch;

    bool IsPresent() const override { return true; }
    uint8_t ReadByte(uint16_t address) override;
    void WriteByte(uint16_t address, uint8_t value) override;

    // The sensor byte the switches and inputs make.
    uint8_t SensorByte() const;
    // The status-register byte that carries a nibble as the nibble read decodes it.
    static uint8_t EncodeNibble(uint8_t nibble);
};
