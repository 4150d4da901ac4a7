// The Linux parallel port without a claimable device: the machine keeps running, reads see the
// empty-bus value and writes go nowhere.
#include "corvel/devices/computer.h"
#include "corvel/host/linux_parallel_port.h"
#include "corvel/test/fake_host.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(LinuxParallelPort, MissingDeviceReadsAllOnesAndDropsWrites) {
    corvel::LinuxParallelPort port("/dev/corvel-no-such-parport");
    ASSERT_FALSE(port.IsAvailable());
    corvel::test::FakeHost host;
    auto computer = std::make_unique<corvel::Computer>(
        corvel::HostInterfaces{host.keys, host.bell, host.serialPort, port});
    for (const int address : {0xA040, 0xA041, 0xA042}) {
        computer->BusWrite(static_cast<std::uint16_t>(address), 0x55);
        EXPECT_EQ(computer->BusRead(static_cast<std::uint16_t>(address)), 0xFF) << std::hex << address;
    }
}

} // namespace
