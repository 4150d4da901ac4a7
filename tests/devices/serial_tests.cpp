// The serial interface's registers and port life against a scripted host port, driven through
// the computer's bus as the firmware drives them.
#include "corvel/devices/computer.h"
#include "corvel/test/fake_host.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using corvel::Computer;
using corvel::SerialDevice;
using corvel::SerialLineSettings;
using corvel::SerialParity;
using corvel::SerialStopBits;

// Bus reads and writes at four consecutive addresses drive the serial interface, and the checks
// compare the returned value, the device's own fields and the call counts of a fake host port.
// Choosing a port does not open it: a register access does, and opening hands the stored line
// settings to the host. Arriving bytes wait in the host's queue until an access moves them into
// the device's small buffer. Idle time is fed in by hand as cycle counts, so closing needs no real
// waiting. The parallel port is checked the same way through a log of host accesses.
constexpr std::uint16_t Data = 0xA030, Status = 0xA031, Command = 0xA032, Control = 0xA033;

class SerialTest : public ::testing::Test {
protected:
    // Declaration order matters here: the computer is built from this host's interfaces, and the
    // two references below point into objects made before them. Destruction runs in reverse, so
    // the computer goes before the host it uses.
    corvel::test::FakeHost host;
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(host.Interfaces());
    SerialDevice& serial = computer->serial;
    corvel::test::FakeSerialPort& port = host.serialPort;

    void SetUp() override { serial.SerialPort = 1; }
    // Appends to the host's queue, not to the device's buffer, so nothing shows in rxCount until a
    // register access fetches it.
    void Arrive(std::vector<std::uint8_t> bytes) {
        port.incoming.insert(port.incoming.end(), bytes.begin(), bytes.end());
    }
};

TEST_F(SerialTest, WithoutAPortRegistersReadFixedValuesAndDropWrites) {
    // Port 0 means none is chosen, while port 3 is chosen but absent from the emptied list. Both
    // must look alike to the firmware and differ in the number of open attempts.
    for (const bool portMissing : {false, true}) {
        SCOPED_TRACE(portMissing ? "named port cannot be opened" : "no port chosen");
        serial.SerialPort = portMissing ? 3 : 0;
        port.availablePorts.clear();
        const int attemptsBefore = port.openAttempts;

        computer->BusWrite(Control, 0x1E);
        computer->BusWrite(Command, 0x29);
        computer->BusWrite(Data, 0x41);
        EXPECT_EQ(computer->BusRead(Status), 0x70);
        EXPECT_EQ(computer->BusRead(Data), 0x00);
        EXPECT_EQ(computer->BusRead(Control), 0x00);
        EXPECT_EQ(computer->BusRead(Command), 0x00);
        EXPECT_EQ(serial.controlRegister, 0x1F) << "writes are not stored without a port";
        EXPECT_EQ(serial.commandRegister, 0x00);
        // Three writes and four reads make the seven attempts. A failed open is not remembered,
        // which is what lets a port that appears later be picked up. With port 0 there is nothing
        // to try.
        EXPECT_EQ(port.openAttempts - attemptsBefore, portMissing ? 7 : 0) << "every access tries to open it";
    }
    // SerialPort is still 3 from the second pass. The control register then reads 0x1F, not 0x1E,
    // so the writes dropped earlier are not replayed on opening.
    port.availablePorts = {3};
    EXPECT_EQ(computer->BusRead(Control), 0x1F) << "the port appeared: the next access opens it";
    EXPECT_EQ(port.CurrentLineSettings(), SerialLineSettings{}) << "opening applies 19200 8N1";
}

TEST_F(SerialTest, ControlRegisterSetsSpeedWordAndStopBits) {
    struct Case {
        std::uint8_t command; // written first, to set the parity
        std::uint8_t control;
        std::uint32_t baudRate;
        std::uint8_t dataBits;
        SerialStopBits stopBits;
    };
    // The low four bits choose the speed, and several codes share one: 0x09 and 0x0A both give
    // 2400. Bits 5 and 6 shorten the word from 8 bits: 0x3E has 01 there for 7, 0xDE has 10 for 6,
    // 0xFE has 11 for 5. Bit 7 asks for longer stop bits, and the result also depends on parity:
    // 0xFE gives one and a half with command 0x00 but two with 0x20.
    const Case cases[] = {
        {0x00, 0x1E, 9600, 8, SerialStopBits::One},        {0x00, 0x9E, 9600, 8, SerialStopBits::One},
        {0x00, 0xFE, 9600, 5, SerialStopBits::OneAndHalf}, {0x00, 0xBE, 9600, 7, SerialStopBits::Two},
        {0x00, 0xDE, 9600, 6, SerialStopBits::Two},        {0x20, 0x9E, 9600, 8, SerialStopBits::Two},
        {0x20, 0xFE, 9600, 5, SerialStopBits::Two},        {0x00, 0x09, 2400, 8, SerialStopBits::One},
        {0x00, 0x0A, 2400, 8, SerialStopBits::One},        {0x00, 0x0B, 4800, 8, SerialStopBits::One},
        {0x00, 0x0D, 9600, 8, SerialStopBits::One},        {0x00, 0x0F, 19200, 8, SerialStopBits::One},
        {0x00, 0x00, 110, 8, SerialStopBits::One},         {0x00, 0x05, 110, 8, SerialStopBits::One},
        {0x00, 0x06, 300, 8, SerialStopBits::One},         {0x00, 0x07, 600, 8, SerialStopBits::One},
        {0x00, 0x08, 1200, 8, SerialStopBits::One},        {0x00, 0x3E, 9600, 7, SerialStopBits::One},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "command 0x" << std::hex << int{c.command} << " control 0x" << int{c.control});
        // Reset closes the port and restores the defaults, so no parity or speed leaks in from the
        // case before. The command write that follows opens it again.
        serial.SerialReset();
        computer->BusWrite(Command, c.command);
        computer->BusWrite(Control, c.control);
        const SerialLineSettings applied = port.CurrentLineSettings();
        EXPECT_EQ(applied.baudRate, c.baudRate);
        EXPECT_EQ(applied.dataBits, c.dataBits);
        EXPECT_EQ(applied.stopBits, c.stopBits);
        // The host's settings and the device's own copy must agree, since the copy is what a later
        // reopening applies.
        EXPECT_EQ(applied, serial.line);
        EXPECT_EQ(computer->BusRead(Control), c.control);
    }
}

TEST_F(SerialTest, CommandRegisterSetsParity) {
    struct Step {
        std::uint8_t command;
        SerialParity parity;
        bool applies; // a new value reaches the host port; the stored one changes nothing
    };
    // Bit 5 turns parity on and the top two bits pick the kind: 0x29 has 00 for odd, 0x69 has 01
    // for even, 0xA9 has 10 for mark, 0xE9 has 11 for space. 0xC9 also has 11 on top, but bit 5 is
    // clear, so there is no parity.
    const Step steps[] = {
        {0x29, SerialParity::Odd, true},   {0x69, SerialParity::Even, true},
        {0x69, SerialParity::Even, false}, {0xA9, SerialParity::Mark, true},
        {0xE9, SerialParity::Space, true}, {0xC9, SerialParity::None, true},
        {0x0B, SerialParity::None, true}, // low bits are stored though they do nothing
    };
    // Opening applies line settings by itself, so doing it inside the loop would add to the first
    // step's count.
    computer->BusRead(Status); // open the port
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << int{step.command});
        const std::size_t appliedBefore = port.lineSettingsApplied.size();
        computer->BusWrite(Command, step.command);
        EXPECT_EQ(serial.line.parity, step.parity);
        EXPECT_EQ(port.lineSettingsApplied.size() - appliedBefore, step.applies ? 1u : 0u);
        EXPECT_EQ(port.CurrentLineSettings().parity, step.parity);
        EXPECT_EQ(computer->BusRead(Command), step.command);
    }

    computer->BusWrite(Control, 0xBE); // 7 bits, no parity: two stop bits
    computer->BusWrite(Command, 0x29);
    EXPECT_EQ(serial.line.stopBits, SerialStopBits::Two) << "a parity change leaves the stop bits";
}

TEST_F(SerialTest, StatusReportsDataAndInvertedModemLines) {
    struct Case {
        bool carrier, dataSetReady, byteWaiting;
        std::uint8_t status;
    };
    // Bit 0x10 is set in every row. A missing carrier adds 0x20, a missing data-set-ready adds
    // 0x40 and a waiting byte adds 0x08. With both lines present and a byte waiting that makes
    // 0x10 + 0x08 = 0x18.
    const Case cases[] = {
        {false, false, false, 0x70}, {true, false, false, 0x50}, {false, true, false, 0x30},
        {true, true, false, 0x10},   {true, true, true, 0x18},   {false, false, true, 0x78},
    };
    for (const Case& c : cases) {
        port.modemLines = {c.carrier, c.dataSetReady};
        if (c.byteWaiting) Arrive({0x55});
        EXPECT_EQ(computer->BusRead(Status), c.status);
        computer->BusWrite(Status, 0x00); // a write works the status out too and changes nothing
        EXPECT_EQ(computer->BusRead(Status), c.status);
        // Reading Data takes the byte away, which the status accesses above did not. Left in
        // place, it would keep 0x08 set in the next case.
        if (c.byteWaiting) {
            EXPECT_EQ(computer->BusRead(Data), 0x55);
        }
    }
}

TEST_F(SerialTest, ReceivesThroughTheEightByteBuffer) {
    // An empty buffer reads as zero, the same as a received zero byte, so the firmware has to look
    // at status bit 0x08 to tell them apart.
    EXPECT_EQ(computer->BusRead(Data), 0x00) << "nothing arrived";
    Arrive({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    const int readsBefore = port.readCalls;
    // This status read does the fetching: eight of the ten bytes move into the buffer and two stay
    // with the host. The eight Data reads below are then served without asking the host again.
    EXPECT_EQ(computer->BusRead(Status) & 0x08, 0x08);
    EXPECT_EQ(serial.rxCount, 8);
    for (std::uint8_t expected = 1; expected <= 8; ++expected)
        EXPECT_EQ(computer->BusRead(Data), expected);
    EXPECT_EQ(port.readCalls - readsBefore, 1) << "one host read fetches a burst of eight";
    // The buffer is empty now, so the bit can be set again only by fetching 9 and 10 from the
    // host.
    EXPECT_EQ(computer->BusRead(Status) & 0x08, 0x08);
    EXPECT_EQ(computer->BusRead(Data), 9);
    EXPECT_EQ(computer->BusRead(Data), 10);
    EXPECT_EQ(computer->BusRead(Status) & 0x08, 0x00);
    EXPECT_EQ(computer->BusRead(Data), 0x00);
}

TEST_F(SerialTest, TransmitsEachByteAtOnce) {
    for (const std::uint8_t byte :
         {std::uint8_t{'h'}, std::uint8_t{'i'}, std::uint8_t{0x00}, std::uint8_t{0xFF}})
        computer->BusWrite(Data, byte);
    // No flush or further access comes before this check, and 0x00 and 0xFF pass through like any
    // other byte.
    EXPECT_EQ(port.written, (std::vector<std::uint8_t>{'h', 'i', 0x00, 0xFF}));
}

TEST_F(SerialTest, IdlePortClosesAndReopensWithItsSettings) {
    computer->BusWrite(Control, 0x16); // 300 baud
    computer->BusWrite(Command, 0x69); // even parity
    Arrive({0x41, 0x42});
    // The bytes must leave the host's queue before the port closes, or the survival check further
    // down would prove nothing about the device's buffer.
    computer->BusRead(Status); // both bytes now wait in the buffer
    const SerialLineSettings settings = serial.line;

    // The single modem line read comes from the status access above. Idle cycles add up over calls
    // and both limits are strict: exactly 1,000,000 does not poll, exactly 2,000,000 does not
    // close, and one cycle more does.
    serial.SerialIdleCheck(1'000'000);
    EXPECT_EQ(port.modemLineReads, 1) << "up to 1,000,000 idle cycles the carrier is not polled";
    serial.SerialIdleCheck(1'000'000);
    EXPECT_TRUE(serial.IsOpen()) << "2,000,000 idle cycles are still allowed";
    serial.SerialIdleCheck(1);
    EXPECT_FALSE(serial.IsOpen());
    // The count starts afresh on closing, so a reopened port gets its full idle allowance.
    EXPECT_EQ(serial.idleCycles, 0u);
    serial.SerialIdleCheck(5'000'000);
    EXPECT_EQ(port.closeCount, 1) << "a closed port has nothing to check";

    EXPECT_EQ(computer->BusRead(Data), 0x41) << "the next access reopens; buffered bytes survive";
    EXPECT_EQ(port.openCount, 2);
    EXPECT_EQ(port.CurrentLineSettings(), settings);
    EXPECT_EQ(computer->BusRead(Control), 0x16);
    EXPECT_EQ(computer->BusRead(Data), 0x42);
}

TEST_F(SerialTest, UseOrCarrierKeepsThePortOpen) {
    computer->BusRead(Status);
    for (int slice = 0; slice < 10; ++slice) {
        // A slice is long enough to poll the carrier but too short to close the port. Ten of them
        // make 15,000,000 cycles, so the port stays open only if the status read restarts the
        // count.
        serial.SerialIdleCheck(1'500'000);
        computer->BusRead(Status); // the firmware polls once per slice
    }
    EXPECT_TRUE(serial.IsOpen());

    port.modemLines.carrierDetect = true;
    for (int slice = 0; slice < 10; ++slice)
        serial.SerialIdleCheck(1'500'000);
    EXPECT_TRUE(serial.IsOpen()) << "carrier present: the far end is still there";
    port.modemLines.carrierDetect = false;
    // One slice stays under the closing limit; the second brings the idle time to 3,000,000
    // cycles, past it.
    serial.SerialIdleCheck(1'500'000);
    serial.SerialIdleCheck(1'500'000);
    EXPECT_FALSE(serial.IsOpen());
}

TEST_F(SerialTest, VanishedPortIsOpenedAgainOnTheNextAccess) {
    computer->BusRead(Status);
    port.Vanish();
    EXPECT_FALSE(serial.IsOpen());
    port.availablePorts.clear(); // gone for good
    EXPECT_EQ(computer->BusRead(Status), 0x70);
    port.availablePorts = {1}; // back again
    // An open port with no lines raised reads the same 0x70 as a missing one, so the two checks
    // below are needed to show that it really opened. The failed attempt in between does not add
    // to openCount.
    EXPECT_EQ(computer->BusRead(Status), 0x70) << "open, with neither carrier nor data-set-ready";
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_EQ(port.openCount, 2);
}

TEST_F(SerialTest, ShutdownLeavesThePortAt19200EightNoneOne) {
    computer->BusWrite(Control, 0x36); // 300 baud, 7 bits
    computer->BusWrite(Command, 0x69); // even parity
    // One call with 3,000,000 cycles passes the limit at once, so shutdown starts from a closed
    // port whose last settings were 300 baud, 7 bits, even parity.
    serial.SerialIdleCheck(3'000'000);
    ASSERT_FALSE(serial.IsOpen());

    serial.SerialShutdown();
    EXPECT_EQ(port.CurrentLineSettings(), SerialLineSettings{}) << "reopened to set 19200 8N1";
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(serial.controlRegister, 0x1F);
    EXPECT_EQ(serial.commandRegister, 0x00);

    // The first shutdown also reset the device's own settings, and these are what the second finds
    // at their defaults.
    const int opensBefore = port.openCount;
    serial.SerialShutdown();
    EXPECT_EQ(port.openCount, opensBefore) << "already at the defaults: no need to open it";
}

TEST_F(SerialTest, ResetRestoresTheStartValues) {
    computer->BusWrite(Control, 0x36);
    computer->BusWrite(Command, 0x69);
    Arrive({1, 2});
    // Fills the buffer, so that the zero rxCount after the reset shows it was emptied.
    computer->BusRead(Status);
    serial.SerialReset();
    // The open state is checked before the register reads below, because those open the port
    // again.
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_EQ(serial.line, SerialLineSettings{});
    EXPECT_EQ(serial.rxCount, 0);
    EXPECT_EQ(computer->BusRead(Control), 0x1F);
    EXPECT_EQ(computer->BusRead(Command), 0x00);
}

TEST_F(SerialTest, PortCanBeChangedOnlyWhileClosed) {
    // Nothing has touched a register yet, so the port is still closed although SetUp chose one.
    EXPECT_TRUE(serial.SerialSelectPort(2));
    EXPECT_EQ(serial.SerialPort, 2u);
    computer->BusRead(Status);
    ASSERT_EQ(port.openPort, 2u);
    EXPECT_FALSE(serial.SerialSelectPort(3)) << "in use: the caller shows the warning";
    EXPECT_EQ(serial.SerialPort, 2u);
    EXPECT_TRUE(serial.SerialSelectPort(2)) << "the same port is no change";
    // Closing lifts the refusal, and choosing 0 then leaves the interface without a port, so the
    // status read opens nothing.
    serial.SerialClose();
    EXPECT_TRUE(serial.SerialSelectPort(0));
    EXPECT_EQ(computer->BusRead(Status), 0x70);
}

TEST(ParallelPort, PassesEachAccessToTheHostRegister) {
    using corvel::ParallelRegister;
    using Access = corvel::test::FakeParallelPort::Access;
    corvel::test::FakeHost host;
    auto computer = std::make_unique<Computer>(host.Interfaces());
    computer->BusWrite(0xA040, 0x55);
    EXPECT_EQ(computer->BusRead(0xA040), 0x55);
    computer->BusWrite(0xA041, 0x12); // the status register takes no output
    EXPECT_EQ(computer->BusRead(0xA041), 0x7F);
    // A second read in a row must reach the host too, since the status lines can change without
    // the computer writing anything.
    EXPECT_EQ(computer->BusRead(0xA041), 0x7F);
    computer->BusWrite(0xA042, 0x04);
    EXPECT_EQ(computer->BusRead(0xA042), 0x04);
    // Seven bus accesses leave six entries, as the write to the status register never reaches the
    // host. The first member is true for a write, and comparing whole vectors checks the order as
    // well.
    const std::vector<Access> expected = {
        {true, ParallelRegister::Data, 0x55},    {false, ParallelRegister::Data, 0x55},
        {false, ParallelRegister::Status, 0x7F}, {false, ParallelRegister::Status, 0x7F},
        {true, ParallelRegister::Control, 0x04}, {false, ParallelRegister::Control, 0x04},
    };
    EXPECT_EQ(host.parallelPort.log, expected);
}

} // namespace
