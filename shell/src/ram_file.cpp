// RAM image files, read and written straight against the memory image.
#include "corvel/shell/ram_file.h"

#include "corvel/core/file_handle.h"
#include "corvel/shell/files.h"

#include <cstdio>

namespace corvel {

namespace {

// The length that keeps [address, address + length) below the device page (sum taken unwrapped).
std::uint16_t CutAtDevicePage(std::uint16_t address, std::uint16_t length) {
    if (std::uint32_t{address} + length > IoPageBase) return static_cast<std::uint16_t>(IoPageBase - address);
    return length;
}

} // namespace

std::optional<RamFileHeader> ReadRamFileHeader(const std::string& path) {
    const FileHandle file = OpenRegularFile(path);
    if (!file) return std::nullopt;
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    const std::size_t count = std::fread(bytes, 1, sizeof bytes, file.get());
    (void)count; // a short header keeps zeros where it ends
    return RamFileHeader{static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8),
                         static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8)};
}

RamFileResult LoadRamFile(Machine& machine, const std::string& path, std::optional<std::uint16_t> address,
                          std::uint16_t length) {
    // A folder, FIFO or device is no RAM image: it takes the path of a file that will not open.
    const FileHandle file = OpenRegularFile(path);
    RamFileResult result;
    if (!file) {
        result.outcome = RamFileOutcome::OpenFailed;
        return result;
    }
    std::uint8_t header[4];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        result.outcome = RamFileOutcome::TooShort;
        return result;
    }
    result.address = address.value_or(static_cast<std::uint16_t>(header[0] | header[1] << 8));
    result.length = length != 0 ? length : static_cast<std::uint16_t>(header[2] | header[3] << 8);
    if (result.address >= IoPageBase) return result;
    result.length = CutAtDevicePage(result.address, result.length);
    result.bytesMoved = std::fread(machine.memory.data() + result.address, 1, result.length, file.get());
    result.outcome = RamFileOutcome::Done;
    return result;
}

RamFileResult SaveRamFile(const Machine& machine, const std::string& path, std::uint16_t address,
                          std::uint16_t length) {
    RamFileResult result;
    result.address = address;
    if (length == 0 || address >= IoPageBase) return result;
    result.length = CutAtDevicePage(address, length);
    std::string bytes;
    bytes.reserve(4u + result.length);
    bytes.push_back(static_cast<char>(address & 0xFF));
    bytes.push_back(static_cast<char>(address >> 8));
    bytes.push_back(static_cast<char>(result.length & 0xFF));
    bytes.push_back(static_cast<char>(result.length >> 8));
    bytes.append(reinterpret_cast<const char*>(machine.memory.data() + address), result.length);
    if (!WriteFileWhole(path, bytes)) {
        result.outcome = RamFileOutcome::OpenFailed;
        return result;
    }
    result.outcome = RamFileOutcome::Done;
    result.bytesMoved = result.length;
    return result;
}

} // namespace corvel
