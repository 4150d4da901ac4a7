// A private-profile ("INI") text file: "[Section]" header lines, each followed by "Key=Value"
// lines. Reading matches section and key names without regard to letter case; writing replaces the
// one line it changes and keeps every other line (comments, blank lines, foreign keys) as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

class ProfileText {
public:
    // An empty profile.
    ProfileText() = default;
    // The profile held by `text` (the whole file's contents).
    explicit ProfileText(std::string_view text);

    // The value of `key` in `section`, trimmed of blanks and of one pair of enclosing quotes;
    // nullopt when the section or key is missing or the value is empty.
    std::optional<std::string> GetString(std::string_view section, std::string_view key) const;
    // Sets `key` in `section` to `value` (cut at its first line feed), so that GetString gives it
    // back unchanged: quoted when it has blanks at either end or enclosing quotes of its own. The
    // key's line is replaced in place (and kept as it is when the value does not change), a new key
    // goes after the last entry of its section, a new section goes at the end of the text.
    void SetString(std::string_view section, std::string_view key, std::string_view value);
    // The whole text as it would be written to the file.
    std::string Text() const;

private:
    std::vector<std::string> lines;
    // Whether the text ended with a line break (kept so an untouched file is written back as read).
    bool endsWithLineBreak = true;
};

// The profile number rule: the value's first 31 characters converted as an unsigned decimal number
// with leading blanks skipped, an optional sign (a minus negates modulo 2^32), digits up to the
// first other character (none gives 0), and 4294967295 for anything larger.
std::uint32_t ProfileNumber(std::string_view text);

// How a 32-bit setting is written: as signed decimal, so 2^31 and more appear negative and read
// back to the same bits through ProfileNumber.
std::string ProfileNumberText(std::uint32_t value);

} // namespace corvel
