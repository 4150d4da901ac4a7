// The parallel port's registers through ppdev ioctls, one ioctl per access.
#include "corvel/host/linux_parallel_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace corvel {

LinuxParallelPort::LinuxParallelPort(const std::string& devicePath) {
    descriptor = ::open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0) return;
    // Claiming gives this program the port's registers until it closes the device.
    if (::ioctl(descriptor, PPCLAIM) != 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

LinuxParallelPort::~LinuxParallelPort() {
    if (descriptor < 0) return;
    ::ioctl(descriptor, PPRELEASE);
    ::close(descriptor);
}

std::uint8_t LinuxParallelPort::Read(ParallelRegister reg) {
    if (descriptor < 0) return AbsentPortValue;
    unsigned char value = AbsentPortValue;
    switch (reg) {
    case ParallelRegister::Data: ::ioctl(descriptor, PPRDATA, &value); break;
    case ParallelRegister::Status: ::ioctl(descriptor, PPRSTATUS, &value); break;
    case ParallelRegister::Control: ::ioctl(descriptor, PPRCONTROL, &value); break;
    }
    return value;
}

void LinuxParallelPort::Write(ParallelRegister reg, std::uint8_t value) {
    if (descriptor < 0) return;
    unsigned char byte = value;
    switch (reg) {
    case ParallelRegister::Data: ::ioctl(descriptor, PPWDATA, &byte); break;
    case ParallelRegister::Control: ::ioctl(descriptor, PPWCONTROL, &byte); break;
    case ParallelRegister::Status: break; // read-only on the hardware
    }
}

} // namespace corvel
