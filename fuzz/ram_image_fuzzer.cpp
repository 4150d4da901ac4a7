// RAM image files ("*.RAM") as the Load RAM dialog and --load read them: any file, with any address
// and length in the dialog's fields, moves exactly the bytes it should and no other byte of memory,
// never at or above the device page.
#include "corvel/shell/ram_file.h"
#include "fuzz_support.h"

#include <algorithm>
#include <array>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvel;
    static fuzz::MemoryFile file;
    static const auto machine = std::make_unique<Machine>();
    // The first five bytes fill the dialog's fields: whether the address field is filled, the
    // address, the length (0: the file's own); the rest is the file.
    if (size < 5) return 0;
    const bool addressGiven = (data[0] & 1) != 0;
    const auto fieldAddress = static_cast<std::uint16_t>(data[1] | data[2] << 8);
    const auto fieldLength = static_cast<std::uint16_t>(data[3] | data[4] << 8);
    const std::string_view bytes = fuzz::AsText(data + 5, size - 5);
    const std::string& path = file.Hold(bytes);

    static const auto before = [] {
        std::array<std::uint8_t, 0x10000> pattern{};
        for (std::uint32_t address = 0; address < 0x10000; ++address)
            pattern[address] = static_cast<std::uint8_t>(address * 7 + 3);
        return pattern;
    }();
    machine->memory = before;
    const std::optional<std::uint16_t> address = addressGiven ? std::optional(fieldAddress) : std::nullopt;
    const RamFileResult result = LoadRamFile(*machine, path, address, fieldLength);

    const auto header = ReadRamFileHeader(path);
    fuzz::Check(header.has_value(), "a regular file's header reads");
    std::uint8_t headerBytes[4] = {0, 0, 0, 0};
    std::copy_n(bytes.begin(), std::min<std::size_t>(4, bytes.size()), headerBytes);
    fuzz::Check(header->address == (headerBytes[0] | headerBytes[1] << 8) &&
                    header->length == (headerBytes[2] | headerBytes[3] << 8),
                "the header shown is the file's, missing bytes 0");

    if (bytes.size() < 4) {
        fuzz::Check(result.outcome == RamFileOutcome::TooShort, "a file shorter than its header is told");
        fuzz::Check(machine->memory == before, "and loads nothing");
        return 0;
    }
    const std::uint16_t start = address.value_or(header->address);
    fuzz::Check(result.address == start, "the address is the field's, else the header's");
    if (start >= IoPageBase) {
        fuzz::Check(result.outcome == RamFileOutcome::Nothing, "no block at or above the device page");
        fuzz::Check(machine->memory == before, "and nothing loaded");
        return 0;
    }
    const std::uint32_t asked = fieldLength != 0 ? fieldLength : header->length;
    const std::uint32_t length = std::min<std::uint32_t>(asked, IoPageBase - start);
    fuzz::Check(result.outcome == RamFileOutcome::Done && result.length == length,
                "the block is cut at 0xA000");
    const std::size_t moved = std::min<std::size_t>(length, bytes.size() - 4);
    fuzz::Check(result.bytesMoved == moved, "as many bytes as the file has, at most the block");
    const auto* memory = machine->memory.data();
    fuzz::Check(std::equal(memory, memory + start, before.data()) &&
                    std::equal(memory + start, memory + start + moved,
                               reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4) &&
                    std::equal(memory + start + moved, memory + 0x10000, before.data() + start + moved),
                "exactly the block's bytes change");
    return 0;
}
