#pragma once
// The parallel port through the Linux ppdev driver ("/dev/parportN"; the user needs to be in the
// group of the device, usually "lp"). The register of an address is its offset from the
// four-aligned base: +0 data, +1 status, +2 control. No raw I/O-port access is ever made.
#include <QString>

#include "platform/port_io.h"

class PpdevPortIo : public PortIo {
public:
    explicit PpdevPortIo(const QString& device);
    ~PpdevPortIo() override;
    PpdevPortIo(const PpdevPortIo&) = delete;
    PpdevPortIo& operator=(const PpdevPortIo&) = delete;

    // False when the device could not be opened or claimed.
    bool IsPresent() const override { return fd_ >= 0; }
    // Reads give 0xFF when the port is not present.
    uint8_t ReadByte(uint16_t address) override;
    // Writes to the status register, or when the port is not present, are dropped.
    void WriteByte(uint16_t address, uint8_t value) override;
    QString Problem() const override { return problem_; }

private:
    int fd_ = -1;
    QString problem_;
};
