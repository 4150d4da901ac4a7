// The address-space rules: device page routing, write protection, words and the stack.
#include "corvel/core/machine.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

using corvel::Machine;

// One logged handler call. The offset comes from the device's own field, since the handler is not
// passed an address.
struct Access {
    std::uint8_t offset;
    std::uint8_t access;
    std::uint8_t value;
};

// The machine reaches a device through the raw pointer given to ClaimBoth, so both the device and
// its log must stay in place for as long as the machine may call the handler.
struct RecordingDevice {
    std::uint8_t offset = 0;
    std::uint8_t answer = 0x5A;
    std::vector<Access>* log = nullptr;
    static std::uint8_t Handle(void* self, std::uint8_t access, std::uint8_t value) {
        auto* device = static_cast<RecordingDevice*>(self);
        device->log->push_back({device->offset, access, value});
        return device->answer;
    }
};

TEST(Bus, WriteProtectionByRange) {
    auto machine = std::make_unique<Machine>();
    struct Case {
        std::uint16_t address;
        bool stored;
    };
    // The cases sit on both sides of each boundary: writing works up to 0x7FFF, stops at 0x8000,
    // and works again only from 0xA600 to 0xA67F.
    for (const Case c : {Case{0x0000, true}, Case{0x7FFF, true}, Case{0x8000, false}, Case{0xA5FF, false},
                         Case{0xA600, true}, Case{0xA67F, true}, Case{0xA680, false}, Case{0xFFFF, false}}) {
        // Seeding goes straight to the array, past the write protection, so a refused write is
        // seen as 0x11 surviving.
        machine->memory[c.address] = 0x11;
        machine->BusWrite(c.address, 0x55);
        EXPECT_EQ(machine->memory[c.address], c.stored ? 0x55 : 0x11) << std::hex << c.address;
    }
}

TEST(Bus, DevicePageGoesToHandlersNotMemory) {
    auto machine = std::make_unique<Machine>();
    std::vector<Access> log;
    RecordingDevice device{0x10, 0x5A, &log};
    machine->ClaimBoth(0x10, RecordingDevice::Handle, &device);
    // 0x77 differs from both the handler's 0x5A and the unclaimed 0x00, so a read that fell
    // through to memory would show.
    machine->memory[0xA010] = 0x77;
    machine->memory[0xA005] = 0x77;

    EXPECT_EQ(machine->BusRead(0xA010), 0x5A);
    machine->BusWrite(0xA010, 0x42);
    EXPECT_EQ(machine->BusRead(0xA005), 0x00); // unclaimed offset
    machine->BusWrite(0xA005, 0x55);

    // Four accesses but two entries: those to the unclaimed offset 0x05 reached no handler.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].access, 0);
    EXPECT_EQ(log[0].value, 0);
    EXPECT_EQ(log[1].access, 1);
    EXPECT_EQ(log[1].value, 0x42);
    EXPECT_EQ(machine->memory[0xA010], 0x77);
    EXPECT_EQ(machine->memory[0xA005], 0x77);
}

// The interpreter's own data path, through instructions, at every address: STA abs stores and
// LDA abs loads by the rules of the address's page class, through each way of running the CPU.
TEST(Bus, InstructionsFollowTheRulesAtEveryAddress) {
    enum class Page { Ram, RamBlock, Device, ReadOnly };
    // The expected map is written out here apart from the machine's own, so InDevicePage can be
    // checked against it. What no range catches, such as 0xA100, is read-only.
    const auto classOf = [](unsigned address) {
        if (address < 0x8000) return Page::Ram;
        if (address >= 0xA000 && address <= 0xA0FF) return Page::Device;
        if (address >= 0xA600 && address <= 0xA67F) return Page::RamBlock;
        return Page::ReadOnly;
    };
    using Step = void (*)(Machine&);
    // Each way must execute exactly one instruction per call, because the loop below steps once
    // for STA and once for LDA.
    const std::pair<const char*, Step> ways[] = {
        {"ExecuteInstruction", [](Machine& m) { m.ExecuteInstruction(); }},
        {"Run", [](Machine& m) { m.Run(UINT64_MAX, 1); }},
        {"RunUntilTrap", [](Machine& m) { m.RunUntilTrap(1); }},
    };
    for (const auto& [way, step] : ways) {
        auto machine = std::make_unique<Machine>();
        std::vector<Access> log;
        // Sized in full before any claim, because growing the vector later would move the devices
        // and leave the machine with dangling pointers.
        std::vector<RecordingDevice> devices(256);
        for (int offset = 0; offset < 256; ++offset) {
            devices[offset] = RecordingDevice{static_cast<std::uint8_t>(offset), 0x5A, &log};
            machine->ClaimBoth(static_cast<std::uint8_t>(offset), RecordingDevice::Handle, &devices[offset]);
        }
        int wrong = 0;
        // The counter is wider than 16 bits because a 16-bit one would wrap from 0xFFFF to 0 and
        // never end the loop. Five failures end the sweep for this way, so one broken rule does
        // not report thousands of addresses.
        for (unsigned address = 0; address <= 0xFFFF && wrong < 5; ++address) {
            // STA address; LDA address, placed in RAM away from the address.
            const std::uint16_t program = address < 0x4000 ? 0x6000 : 0x1000;
            const auto low = static_cast<std::uint8_t>(address),
                       high = static_cast<std::uint8_t>(address >> 8);
            // Operands are low byte first: 0xA67F gives 8D 7F A6 AD 7F A6. For address 0x1003 the
            // code sits at 0x6000; at 0x1000 the STA would overwrite the LDA that follows it.
            const std::uint8_t code[] = {0x8D, low, high, 0xAD, low, high};
            std::copy(std::begin(code), std::end(code), machine->memory.begin() + program);
            machine->memory[address] = 0x11;
            machine->state.PC = program;
            machine->state.A = 0x55;
            log.clear();
            step(*machine);
            step(*machine);

            const Page page = classOf(address);
            if (corvel::InDevicePage(static_cast<std::uint16_t>(address)) != (page == Page::Device)) {
                ++wrong;
                ADD_FAILURE() << "InDevicePage(0x" << std::hex << address << ") is wrong";
            }
            const bool stores = page == Page::Ram || page == Page::RamBlock;
            const std::uint8_t read = page == Page::Device ? 0x5A : stores ? 0x55 : 0x11;
            // A device must see exactly one write and then one read, so an extra bus access by
            // either instruction fails too.
            const std::vector<Access> expected = page == Page::Device
                                                     ? std::vector<Access>{{low, 1, 0x55}, {low, 0, 0}}
                                                     : std::vector<Access>{};
            // The sizes are compared before std::equal, which would otherwise run past the end of
            // a shorter expected list. A device address must still hold 0x11 underneath.
            const bool right = machine->memory[address] == (stores ? 0x55 : 0x11) &&
                               machine->state.A == read && log.size() == expected.size() &&
                               std::equal(log.begin(), log.end(), expected.begin(), [](Access a, Access b) {
                                   return a.offset == b.offset && a.access == b.access && a.value == b.value;
                               });
            if (!right) {
                ++wrong;
                ADD_FAILURE() << way << ": 0x" << std::hex << address << " holds 0x"
                              << +machine->memory[address] << ", LDA read 0x" << +machine->state.A << ", "
                              << std::dec << log.size() << " device accesses";
            }
        }
    }
}

TEST(Bus, WordsAndStackWrap) {
    auto machine = std::make_unique<Machine>();
    machine->memory[0x00FF] = 0x34;
    machine->memory[0x0100] = 0x12;
    machine->memory[0x0000] = 0x56;
    machine->memory[0xFFFF] = 0x78;
    // The high byte comes from 0x0100, across the page; wrapping within page zero would give
    // 0x5634. At 0xFFFF the high byte does wrap, to 0x0000.
    EXPECT_EQ(machine->ReadWord(0x00FF), 0x1234);
    EXPECT_EQ(machine->ReadWord(0xFFFF), 0x5678);

    // S holds a full address in page one. The push stores at 0x0100 and then wraps to 0x01FF, not
    // 0x00FF; the pull undoes that.
    machine->state.S = 0x0100;
    machine->PushByte(0x99);
    EXPECT_EQ(machine->memory[0x0100], 0x99);
    EXPECT_EQ(machine->state.S, 0x01FF);
    EXPECT_EQ(machine->PullByte(), 0x99);
    EXPECT_EQ(machine->state.S, 0x0100);
}

TEST(Bus, ResetMachine) {
    auto machine = std::make_unique<Machine>();
    machine->memory[0xFFFC] = 0x00;
    machine->memory[0xFFFD] = 0x03;
    // The values are positional, so they depend on the field order of the state. The registers
    // start away from their expected results, so one that reset left alone would fail.
    machine->state = {0x11, 0x22, 0x33, 0xFF, 0x1234, 0x0150, 0, 0, 1, 1};
    machine->ResetMachine();
    const auto& s = machine->state;
    EXPECT_EQ(s.PC, 0x0300);
    EXPECT_EQ(s.S, 0x01FF);
    // The exact value also requires the interrupt-disable bit, 0x04, to be clear after reset.
    EXPECT_EQ(s.P, 0x20);
    EXPECT_EQ(s.A | s.X | s.Y, 0);
    EXPECT_EQ(s.irqLine, 1);
    EXPECT_EQ(s.nmiLine, 1);
    EXPECT_EQ(s.waiting | s.stopped, 0);
}

} // namespace
