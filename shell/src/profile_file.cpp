// The private-profile text format. A line is a section header when its first non-blank character
// is '['; a key line when it holds '='; anything else (comments, blank lines) is kept untouched.
#include "corvel/shell/profile_file.h"

#include "corvel/core/text.h"

#include <algorithm>

namespace corvel {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// True when `value` starts and ends with the same quote character: reading takes that pair away.
bool IsQuoted(std::string_view value) {
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
           value.back() == value.front();
}

// A key line's value as the program sees it: trimmed, without one pair of enclosing quotes.
std::string_view Unquoted(std::string_view rawValue) {
    return IsQuoted(rawValue) ? rawValue.substr(1, rawValue.size() - 2) : rawValue;
}

// How `value` is written so that reading gives it back unchanged: in quotes when reading would
// otherwise trim its blanks or take away its own enclosing quotes.
std::string Quoted(std::string_view value) {
    if (value.empty() || !(IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value)))
        return std::string(value);
    std::string quoted(1, '"');
    quoted.append(value).push_back('"');
    return quoted;
}

// The section name of a header line, or nullopt when the line is not a header.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    line.remove_prefix(1);
    const auto close = line.find(']');
    return Trim(line.substr(0, close));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// The key and raw value of a key line, or nullopt for any other line.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    if (SectionName(line)) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto key = Trim(line.substr(0, equals));
    if (key.empty() || key.front() == ';') return std::nullopt;
    return KeyLine{key, Trim(line.substr(equals + 1))};
}

// Where a section's lines are: its header's index and one past its last line.
struct SectionSpan {
    std::size_t header;
    std::size_t end;
};

std::optional<SectionSpan> FindSection(const std::vector<std::string>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i]);
        if (!name || !EqualsIgnoringCase(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !SectionName(lines[end]))
            ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

} // namespace

ProfileText::ProfileText(std::string_view text) {
    endsWithLineBreak = text.empty() || text.back() == '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::optional<std::string> ProfileText::GetString(std::string_view section, std::string_view key) const {
    const auto span = FindSection(lines, section);
    if (!span) return std::nullopt;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto entry = ParseKeyLine(lines[i]);
        if (!entry || !EqualsIgnoringCase(entry->key, key)) continue;
        const auto value = Unquoted(entry->value);
        if (value.empty()) return std::nullopt;
        return std::string(value);
    }
    return std::nullopt;
}

void ProfileText::SetString(std::string_view section, std::string_view key, std::string_view value) {
    // A line feed would end the line; a carriage return on its own is an ordinary character.
    value = value.substr(0, value.find('\n'));
    // A file that uses CR LF line ends gets its new lines in the same style.
    const bool carriageReturns = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r';
    const std::string lineEnd = carriageReturns ? "\r" : "";
    std::string newLine = std::string(key) + "=" + Quoted(value) + lineEnd;

    const auto span = FindSection(lines, section);
    if (!span) {
        std::string header(1, '[');
        header.append(section).append("]").append(lineEnd);
        lines.push_back(std::move(header));
        lines.push_back(std::move(newLine));
        endsWithLineBreak = true;
        return;
    }
    std::size_t lastEntry = span->header;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
        const auto entry = ParseKeyLine(lines[i]);
        if (entry && EqualsIgnoringCase(entry->key, key)) {
            // A value that stays the same keeps its line exactly as the user wrote it.
            if (Unquoted(entry->value) != value) lines[i] = std::move(newLine);
            return;
        }
        if (!Trim(lines[i]).empty()) lastEntry = i;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), std::move(newLine));
    if (lastEntry + 2 == lines.size()) endsWithLineBreak = true;
}

std::string ProfileText::Text() const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || endsWithLineBreak) text += '\n';
    }
    return text;
}

std::uint32_t ProfileNumber(std::string_view text) {
    const LeadingNumber number = ReadLeadingNumber(text.substr(0, 31), 10);
    return number.saturated ? 0xFFFFFFFFu : number.Bits();
}

std::string ProfileNumberText(std::uint32_t value) {
    return std::to_string(static_cast<std::int32_t>(value));
}

} // namespace corvel
