#include "platform/sim/sim_port_latch.h"

uint8_t SimulatedPortLatch::SensorByte() const {
    return static_cast<uint8_t>((OtherInputs & 0xEE) | (HeightHome ? 0 : 0x01) | (FocusHome ? 0 : 0x10));
}

uint8_t SimulatedPortLatch::EncodeNibble(uint8_t nibble) {
    uint8_t s = 0;
    if (nibble & 8) s |= 0x40;
    if (!(nibble & 4)) s |= 0x80;
    if (nibble & 2) s |= 0x20;
    if (nibble & 1) s |= 0x10;
    return s;
}

uint8_t SimulatedPortLatch::ReadByte(uint16_t address) {
    Reads.push_back(address);
    if ((address & 3) != 1) {
        const auto it = Latch.find(address);
        return it == Latch.end() ? 0xFF : it->second;
    }
    if (StatusByte) return *StatusByte;
    // Status register. The control register beside it selects which half of the sensor byte
    // the status lines carry: 6 the low nibble, 0 the high nibble; otherwise the byte itself.
    const auto control = Latch.find(static_cast<uint16_t>(address + 1));
    if (control != Latch.end() && control->second == 6) return EncodeNibble(SensorByte() & 0x0F);
    if (control != Latch.end() && control->second == 0) return EncodeNibble(SensorByte() >> 4);
    return SensorByte();
}

void SimulatedPortLatch::WriteByte(uint16_t address, uint8_t value) {
    Writes.push_back({address, value});
    Latch[address] = value;
}
