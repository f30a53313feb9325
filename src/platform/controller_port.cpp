#include "platform/controller_port.h"

ControllerPort::ControllerPort() {
    writer_.OnNews = [this] { WriterNews(); };
}

ControllerPort::~ControllerPort() { writer_.Detach(); }

void ControllerPort::WriterAttach(std::chrono::nanoseconds characterTime) {
    ++attachments_;
    writer_.Attach(this, characterTime);
}

void ControllerPort::WriterNews() {
    // What the writer did is counted first; a line it found failed is then closed and told, once.
    if (OnLineNews) OnLineNews();
    const LineFault fault = writer_.Fault();
    if (fault.What == LineFailure::None || fault.What == LineFailure::Closed || lossSeen_ == attachments_) return;
    lossSeen_ = attachments_;
    WriterLost(fault);
}
