#pragma once
// Byte access to the parallel I/O port of the stepper stage and the laser.
#include <QString>
#include <cstdint>

class PortIo {
public:
    virtual ~PortIo() = default;
    // True when a port is present (a simulated latch counts as present).
    virtual bool IsPresent() const = 0;
    virtual uint8_t ReadByte(uint16_t address) = 0;
    virtual void WriteByte(uint16_t address, uint8_t value) = 0;
    // Why a configured port is not present, for the operator: the device, the system's reason and
    // the usual cure. Empty when it is present.
    virtual QString Problem() const { return {}; }
};
