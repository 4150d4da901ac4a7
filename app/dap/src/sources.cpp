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

json Session::ResolveSourceBreakpoints(const json& source, const json& given) {
    const SourceMap& map = Sim()->Engine().Sources();
    const std::string path = OptionalString(source, "path").value_or("");
    const std::string name = OptionalString(source, "name").value_or("");
    // The map's name of the file the client means: by its path, else by its name as a user types it.
    std::string file;
    for (std::uint32_t index = 0; index < map.FileCount() && file.empty(); ++index) {
        if (!path.empty() && SamePath(path, map.FilePath(index))) file = map.FileName(index);
    }
    if (file.empty()) file = path.empty() ? name : std::filesystem::path(path).filename().string();

    json answers = json::array();
    for (const json& breakpoint : given) {
        json answer = {{"id", nextBreakpointId++}, {"verified", false}};
        if (!breakpoint.is_object()) {
            answer["message"] = "a breakpoint must be an object";
            answers.push_back(std::move(answer));
            continue;
        }
        const std::int64_t asked = RequiredInteger(breakpoint, "line", lineBase, INT32_MAX);
        answer["line"] = asked;
        const auto line = static_cast<std::uint32_t>(asked - lineBase + 1);
        const std::optional<std::uint32_t> coded = map.LineWithCode(file, line);
        if (!coded) {
            answer["message"] = !map.LineWithCode(file, 1) ? "no debug information places code from " + file
                                                           : "no line of " + file + " from here on has code";
            answers.push_back(std::move(answer));
            continue;
        }
        const std::vector<AddressRange> addresses = map.LineAddresses(file, *coded);
        answer["line"] = ClientLine(*coded);
        answer["source"] = source;
        answer["instructionReference"] = AddressReference(addresses.front().start);
        answer["message"] = "line " + std::to_string(ClientLine(*coded)) + " is at " +
                            HexWord(addresses.front().start) + "; corvel does not stop at breakpoints yet";
        answers.push_back(std::move(answer));
    }
    return answers;
}

void Session::SetBreakpoints(const json& request, const json& arguments) {
    const json& source = OptionalObject(arguments, "source");
    const json& given = OptionalArray(arguments, "breakpoints");
    Simulator* simulator = Sim();
    if (!simulator || !simulator->PassActive()) {
        json answers = json::array();
        for (std::size_t k = 0; k < given.size(); ++k)
            answers.push_back(
                {{"id", nextBreakpointId++}, {"verified", false}, {"message", "no machine was launched"}});
        return Respond(request, {{"breakpoints", std::move(answers)}});
    }
    Respond(request, {{"breakpoints", ResolveSourceBreakpoints(source, given)}});
}

} // namespace corvel::dap
