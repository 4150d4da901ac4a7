// Source positions: the engine's source map (the debug information of the firmware and the
// programs) as the protocol gives it: a frame's and an instruction's source and line, the sources
// loaded, and breakpoints set on source lines.
#include "arguments.h"
#include "corvel/dap/values.h"
#include "session.h"

#include <filesystem>
#include <set>

namespace corvel::dap {

namespace {

// The path as an editor opens it: absolute, without "." and ".." parts.
std::string EditorPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    return absolute.lexically_normal().string();
}

// The same file, whether or not both names exist.
bool SamePath(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    return EditorPath(a) == EditorPath(b);
}

} // namespace

json Session::SourceOf(std::uint32_t file) const {
    const SourceMap& sources = Sim()->Engine().Sources();
    const std::string path = EditorPath(sources.FilePath(file));
    return {{"name", std::filesystem::path(path).filename().string()}, {"path", path}};
}

bool Session::Openable(std::uint32_t file) const {
    std::error_code error;
    return std::filesystem::is_regular_file(Sim()->Engine().Sources().FilePath(file), error);
}

void Session::AddPosition(json& located, std::uint16_t address, const char* sourceKey) const {
    const std::optional<SourceLine> line = Sim()->Engine().Sources().LineAt(address);
    if (!line || !Openable(line->file)) return;
    located[sourceKey] = SourceOf(line->file);
    located["line"] = ClientLine(line->line);
    located["column"] = columnBase;
}

void Session::LoadedSources(const json& request) {
    Simulator* simulator = Sim();
    json sources = json::array();
    if (simulator && simulator->PassActive()) {
        const SourceMap& map = simulator->Engine().Sources();
        std::set<std::string> told;
        for (std::uint32_t file = 0; file < map.FileCount(); ++file) {
            json source = SourceOf(file);
            if (told.insert(source["path"].get<std::string>()).second) sources.push_back(std::move(source));
        }
    }
    Respond(request, {{"sources", std::move(sources)}});
}

std::string Session::MapFileName(const json& source) const {
    const SourceMap& map = Sim()->Engine().Sources();
    const std::string path = OptionalString(source, "path").value_or("");
    const std::string name = OptionalString(source, "name").value_or("");
    // By its path, else by its name as a user types it.
    for (std::uint32_t index = 0; index < map.FileCount(); ++index) {
        if (!path.empty() && SamePath(path, map.FilePath(index))) return map.FileName(index);
    }
    return path.empty() ? name : std::filesystem::path(path).filename().string();
}

Session::LinePlace Session::PlaceLine(const std::string& file, std::int64_t clientLine) const {
    const SourceMap& map = Sim()->Engine().Sources();
    LinePlace place;
    const auto line = static_cast<std::uint32_t>(std::max<std::int64_t>(clientLine - lineBase + 1, 1));
    const std::optional<std::uint32_t> coded = map.LineWithCode(file, line);
    if (!coded) {
        place.problem = !map.LineWithCode(file, 1) ? "no debug information places code from " + file
                                                   : "no line of " + file + " from here on has code";
        return place;
    }
    place.line = *coded;
    place.addresses = map.LineAddresses(file, *coded);
    return place;
}

} // namespace corvel::dap
