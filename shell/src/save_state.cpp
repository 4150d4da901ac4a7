// Save states: the payload written field by field, little-endian, and read back into a snapshot
// that is checked whole before the machine takes it.
#include "corvel/shell/save_state.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace corvel {

namespace {

constexpr std::string_view Magic = "CORVELST";

class Writer {
public:
    void Bytes(const void* data, std::size_t size) { text.append(static_cast<const char*>(data), size); }
    template <typename Number> void Put(Number value) {
        for (std::size_t i = 0; i < sizeof(Number); ++i)
            text.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF));
    }
    std::string text;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest(bytes) {}
    void Bytes(void* data, std::size_t size) {
        if (!Take(size)) return std::memset(data, 0, size), void();
        std::memcpy(data, taken.data(), size);
    }
    template <typename Number> Number Get() {
        if (!Take(sizeof(Number))) return Number{};
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(Number); ++i)
            value |= std::uint64_t{static_cast<std::uint8_t>(taken[i])} << (8 * i);
        return static_cast<Number>(value);
    }
    // True when every read found its bytes and nothing is left over.
    bool Whole() const { return !shortRead && rest.empty(); }

private:
    bool Take(std::size_t size) {
        if (shortRead || rest.size() < size) return shortRead = true, false;
        taken = rest.substr(0, size);
        rest.remove_prefix(size);
        return true;
    }
    std::string_view rest;
    std::string_view taken;
    bool shortRead = false;
};

// The interval clocks' counts, as the scheduler holds them.
struct ClockCounts {
    std::uint32_t IrqAccumulator = 0;
    std::uint32_t NmiAccumulator = 0;
    std::uint64_t irqPulls = 0;
    std::uint64_t nmiPulls = 0;
};

// Every field a state holds, in the file's order, as references into a machine: writing a state
// reads them, restoring one assigns them all at once.
template <typename ComputerType, typename Counts> auto Fields(ComputerType& computer, Counts& counts) {
    auto& r = computer.machine.state;
    auto& latch = computer.keyboard.latch;
    auto& terminal = computer.terminal;
    auto& serial = computer.serial;
    return std::tie(r.A, r.X, r.Y, r.P, r.PC, r.S, r.irqLine, r.nmiLine, r.waiting, r.stopped,
                    computer.machine.memory, latch.capsLock, latch.lastVirtualKey, latch.keyCode,
                    latch.keyWaiting, terminal.rows, terminal.cursorRow, terminal.cursorColumn,
                    terminal.wrapPending, terminal.reverseVideo, serial.line.baudRate, serial.line.dataBits,
                    serial.line.parity, serial.line.stopBits, serial.commandRegister, serial.controlRegister,
                    serial.rxBuffer, serial.rxCount, serial.idleCycles, computer.speaker.clickCount,
                    counts.IrqAccumulator, counts.NmiAccumulator, counts.irqPulls, counts.nmiPulls);
}

// The fields' values, as a state file holds them before any reaches the machine.
using StateValues = decltype([] {
    using Refs = decltype(Fields(std::declval<Computer&>(), std::declval<ClockCounts&>()));
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::tuple<std::remove_reference_t<std::tuple_element_t<I, Refs>>...>{};
    }
    (std::make_index_sequence<std::tuple_size_v<Refs>>{});
}());

// Writes (Writer) or reads (Reader) one field: a table of bytes as it stands, a number
// little-endian.
template <typename Stream, typename Field> void Transfer(Stream& stream, Field& field) {
    if constexpr (requires { field.size(); })
        stream.Bytes(&field, sizeof field);
    else if constexpr (std::is_same_v<Stream, Writer>)
        stream.template Put<std::remove_const_t<Field>>(field);
    else
        field = stream.template Get<Field>();
}

// Why a machine cannot be the one a state describes, if it cannot: values no running machine can
// hold.
std::optional<std::string> Unsound(const Computer& computer) {
    const MachineState& r = computer.machine.state;
    if (r.S < 0x0100 || r.S > 0x01FF) return "holds a stack pointer outside page 1";
    if (r.irqLine > 1 || r.nmiLine > 1 || r.waiting > 1 || r.stopped > 1)
        return "holds a line or a CPU state that is neither on nor off";
    const KeyboardLatch& latch = computer.keyboard.latch;
    if (latch.capsLock > 1 || latch.keyWaiting > 1)
        return "holds a keyboard latch flag that is neither on nor off";
    const Terminal& terminal = computer.terminal;
    for (const auto& row : terminal.rows) {
        if (std::memchr(row.data(), '\0', row.size()) == nullptr)
            return "holds a terminal row without its end";
    }
    if (terminal.cursorRow < Terminal::BottomRow - 1 || terminal.cursorRow > Terminal::BottomRow ||
        terminal.cursorColumn < 0 || terminal.cursorColumn >= Terminal::Columns || terminal.wrapPending > 1 ||
        terminal.reverseVideo > 1)
        return "holds a terminal cursor off the screen";
    const SerialDevice& serial = computer.serial;
    const SerialLineSettings& line = serial.line;
    if (line.dataBits < 5 || line.dataBits > 8 || static_cast<unsigned>(line.parity) > 4 ||
        static_cast<unsigned>(line.stopBits) > 2 || line.baudRate == 0 ||
        serial.rxCount > serial.rxBuffer.size())
        return "holds serial settings the interface cannot have";
    return std::nullopt;
}

// A machine with no host behind it, where a state is tried before the real machine takes it.
struct TrialMachine {
    NoKeyState keys;
    NoBell bell;
    NoSerialPort serialPort;
    NoParallelPort parallelPort;
    Computer computer{HostInterfaces{keys, bell, serialPort, parallelPort}};
    ClockCounts counts;
};

} // namespace

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string EncodeState(const Computer& computer, const RunScheduler& scheduler) {
    Writer payload;
    std::apply([&payload](auto&... field) { (Transfer(payload, field), ...); }, Fields(computer, scheduler));
    Writer file;
    file.Bytes(Magic.data(), Magic.size());
    file.Put<std::uint16_t>(StateFormatVersion);
    file.Put<std::uint32_t>(static_cast<std::uint32_t>(payload.text.size()));
    file.Bytes(payload.text.data(), payload.text.size());
    file.Put<std::uint32_t>(Crc32(payload.text));
    return file.text;
}

std::optional<std::string> RestoreState(std::string_view bytes, Computer& computer, RunScheduler& scheduler) {
    if (bytes.substr(0, Magic.size()) != Magic) return "is not a Corvel state file";
    Reader header(bytes.substr(Magic.size(), 6));
    const auto version = header.Get<std::uint16_t>();
    const auto length = header.Get<std::uint32_t>();
    if (version != StateFormatVersion) {
        return "was saved in state format " + std::to_string(version) +
               "; this version of Corvel reads format " + std::to_string(StateFormatVersion);
    }
    const std::string_view rest = bytes.substr(std::min(bytes.size(), Magic.size() + 6));
    if (rest.size() != std::size_t{length} + 4) return "is cut short or has bytes after its end";
    const std::string_view payload = rest.substr(0, length);
    if (Reader(rest.substr(length)).Get<std::uint32_t>() != Crc32(payload))
        return "is damaged: its checksum fails";
    auto values = std::make_unique<StateValues>();
    Reader reader(payload);
    std::apply([&reader](auto&... field) { (Transfer(reader, field), ...); }, *values);
    if (!reader.Whole()) return "does not hold the fields of its format";
    // Tried on a machine of its own first: the real one changes only when the whole state is sound.
    auto trial = std::make_unique<TrialMachine>();
    Fields(trial->computer, trial->counts) = *values;
    if (auto unsound = Unsound(trial->computer)) return "is damaged: it " + *unsound;
    // The host port is not the machine's: it opens again, with these settings, at the next access.
    computer.serial.SerialClose();
    Fields(computer, scheduler) = *values;
    computer.terminal.dirtyRows = Terminal::AllRows;
    computer.terminal.screenDirty = 1;
    return std::nullopt;
}

} // namespace corvel
