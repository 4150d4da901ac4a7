// One debugging session: a client's requests from initialize to disconnect, answered on the
// simulator made at its launch. The session runs the shared main loop while the machine runs or
// stands in the debugger, reading the client's requests between the loop's turns and waiting, when
// the turn allows, for the client's bytes, the window's events or the wake time; it never spins.
//
// The requests only translate into the simulator's and the debugger engine's calls; what they did
// comes back as responses, and what the machine did by itself (a stop, a run, its terminal's
// output, the end of the pass) as events after each turn.
#pragma once

#include "corvel/dap/dap_window.h"
#include "corvel/dap/message_reader.h"
#include "corvel/dap/values.h"
#include "corvel/debugger/watch_list.h"
#include "corvel/host/hosted_simulator.h"
#include "corvel/shell/simulator.h"

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace corvel {
class Expression;
}

namespace corvel::dap {

using nlohmann::json;

// An expression's value as the adapter writes it: a byte ("$1F") when it reads a byte (a byte
// register, a flag, [addr]), else a word ("$001F") within 0-$FFFF, else decimal; with the decimal
// after a byte or word in parentheses when `withDecimal`.
std::string ValueText(const Expression& expression, std::int64_t value, bool withDecimal = false);
bool IsByteValued(const Expression& expression);

// The session's two ends of the client's byte stream.
struct Connection {
    int input = 0;
    int output = 1;
};

// What a launch request asks for.
struct LaunchArguments {
    std::optional<std::string> program; // FILE[@ADDR], as --load takes it
    std::optional<std::string> start;   // a hexadecimal address or a label
    std::optional<std::string> firmware;
    std::optional<std::string> folder;
    std::optional<std::string> labels;
    std::optional<std::string> debugInfo; // the program's debug information (ld65 --dbgfile)
    bool stopOnEntry = false;
    bool window = false;
    bool noDebug = false;
};

class Session {
public:
    // A session on `connection`; `showWindow` (--window) shows the window whatever the launch
    // says; `windows` opens it (empty: no window can be shown) into `windowHost`, which keeps it
    // for the sessions after this one (the toolkit is set up once a program) and must outlive it.
    Session(Connection connection, bool showWindow, const WindowFactory& windows,
            std::unique_ptr<Window>& windowHost);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Serves the client until it disconnects or goes away.
    void Run();

    // Between two turns of the main loop: what the machine did is told, the requests read are
    // answered, and, when `wait` allows and no request came, the session waits.
    void BetweenTurns(const LoopWait& wait);

private:
    struct Target; // the launched machine

    // ---- The client's bytes
    // Reads what the client sent, without waiting; false once it is gone.
    void ReadInput();
    // Waits for the client's bytes, the window's events, or `wait`'s time; with none, for the
    // client's bytes alone (or, with a window shown, at most its idle wake time).
    void Wait(const LoopWait* wait);
    // A restart, terminate or disconnect request, once the main loop has been left.
    void PerformEnding();
    // Answers every whole request read; true when there was one.
    bool HandleRequests();
    void Handle(const json& message);
    void Send(json message);
    void Respond(const json& request, json body = json::object());
    void Refuse(const json& request, const std::string& why);
    void SendEvent(const std::string& event, json body = json::object());
    void ClientGone(const std::string& why);

    // ---- The machine's news, after each turn
    void Report();
    void FlushOutput();
    // The pass ended while the loop ran (the window's Quit or close, or a restart from its
    // configuration dialog, or a request that ended it).
    void AfterLoop();

    // ---- Requests (session.cpp, requests.cpp)
    void Dispatch(const std::string& command, const json& request, const json& arguments);
    void Initialize(const json& request, const json& arguments);
    void Launch(const json& request, const json& arguments);
    void ConfigurationDone(const json& request);
    void Disconnect(const json& request);
    void Terminate(const json& request);
    void Restart(const json& request, const json& arguments);
    void Threads(const json& request);
    void Continue(const json& request);
    void Pause(const json& request);
    void Step(const json& request, const json& arguments, const std::string& command);
    void StackTrace(const json& request, const json& arguments);
    void Scopes(const json& request, const json& arguments);
    void Variables(const json& request, const json& arguments);
    void SetVariable(const json& request, const json& arguments);
    void Evaluate(const json& request, const json& arguments);
    void ReadMemory(const json& request, const json& arguments);
    void WriteMemory(const json& request, const json& arguments);
    void Disassemble(const json& request, const json& arguments);
    void SetBreakpoints(const json& request, const json& arguments);
    void SetFunctionBreakpoints(const json& request, const json& arguments);
    void SetInstructionBreakpoints(const json& request, const json& arguments);
    void DataBreakpointInfo(const json& request, const json& arguments);
    void SetDataBreakpoints(const json& request, const json& arguments);
    void SetExceptionBreakpoints(const json& request, const json& arguments);
    void LoadedSources(const json& request);

    // ---- Breakpoints (breakpoints.cpp): the client's, each made of the engine's entries
    struct ClientBreakpoint {
        enum class Kind : std::uint8_t { Source, Function, Instruction, Data };
        Kind kind = Kind::Source;
        std::int64_t id = 0;
        json source;     // a source breakpoint's source, as the client gave it
        std::string key; // a source breakpoint's file in the source map
        json given;      // the breakpoint as the client gave it
        std::optional<HitCondition> hitCondition;
        std::optional<std::vector<MessagePiece>> log; // a logpoint's message
        std::vector<int> entries;                     // the engine's entries it made
        std::uint64_t hits = 0;                       // times reached with its condition holding
    };
    // Makes the engine's entries of `breakpoint` from what the client gave; its answer.
    json MakeEntries(ClientBreakpoint& breakpoint);
    // Sets the breakpoints of one kind (of one source file) to `given`, answered in order.
    json ReplaceBreakpoints(ClientBreakpoint::Kind kind, const json& source, const json& given);
    // The start-up pass emptied the engine's entries: the breakpoints are made again, and the
    // client told of any that changed.
    void RemakeBreakpoints();
    // After the machine stopped: whether an entry stopped it, and what the client is to be told.
    // A logpoint's message is sent and an unmet hit condition passed, and the machine run on.
    struct EntryStop {
        bool resumed = false;
        std::string reason;
        std::string description;
        json hitIds = json::array();
    };
    std::optional<EntryStop> TakeEntryStop(bool freeRun);
    std::string LogText(const std::vector<MessagePiece>& pieces) const;

    // ---- Source positions (sources.cpp)
    // The protocol's Source of file `file` of the engine's source map, with the path an editor
    // opens; and the position of `address` as a frame or an instruction gives it (none without).
    json SourceOf(std::uint32_t file) const;
    void AddPosition(json& located, std::uint16_t address, const char* sourceKey) const;
    // Whether the client can open file `file` (the compiler's own assembler output, removed once
    // built, cannot be): a position in a file it cannot open is left out, and the client shows
    // the listing instead.
    bool Openable(std::uint32_t file) const;
    // The line of the client's numbering for a line counted from 1, and back.
    std::int64_t ClientLine(std::uint32_t line) const {
        return static_cast<std::int64_t>(line) - 1 + lineBase;
    }
    // The source map's name of the file the client's `source` means.
    std::string MapFileName(const json& source) const;
    // Where a breakpoint on line `clientLine` of `file` goes: the line itself, or the next with code.
    struct LinePlace {
        std::uint32_t line = 0; // counted from 1; 0 when there is none
        std::vector<AddressRange> addresses;
        std::string problem;
    };
    LinePlace PlaceLine(const std::string& file, std::int64_t clientLine) const;

    // Makes the machine `launch` asks for; the reason when it cannot.
    std::optional<std::string> OpenTarget(const LaunchArguments& launch);
    // The machine runs from its start, or stops there (stopOnEntry).
    void StartTarget();
    // The machine goes, as if the user quit; its window closes.
    void CloseTarget();
    Simulator* Sim() const;
    // True from configurationDone on, while the launched machine is there.
    bool Started() const;
    // The simulator while it stands in the debugger; none after a refusal sent for `request`.
    Simulator* Halted(const json& request);
    // The JSRs whose calls have not returned, innermost first, found on the stack page above
    // `stackPointer`.
    std::vector<std::uint16_t> CallSites(std::uint16_t stackPointer) const;
    // A frame's name for the code at `address`.
    std::string FrameName(std::uint16_t address) const;
    // Variables and values (requests.cpp).
    std::vector<const Symbol*> SymbolVariables() const;
    json VariablesOf(std::int64_t reference) const;
    std::optional<std::string> SetValue(std::int64_t reference, const std::string& name,
                                        const std::string& value, json& body);
    // The address and length of the memory variable `name` of `reference` (a byte, a row, a
    // symbol's byte); none for a register or a flag.
    std::optional<std::pair<std::uint16_t, std::uint32_t>> WatchableVariable(std::int64_t reference,
                                                                             const std::string& name) const;

    Connection connection;
    bool windowAlways;
    const WindowFactory& windowFactory;
    std::unique_ptr<Window>& windowHost;
    MessageReader reader;
    bool gone = false; // the client went away, or disconnected
    std::int64_t nextSeq = 1;

    bool initialized = false;
    bool clientSupportsInvalidated = false;
    bool clientSupportsMemoryEvent = false;
    std::int64_t lineBase = 1;   // the client counts lines from 1, or from 0
    std::int64_t columnBase = 1; // and columns
    std::int64_t nextBreakpointId = 1;
    std::vector<ClientBreakpoint> clientBreakpoints;
    std::map<int, std::uint64_t> entryHitsSeen; // the engine's hits of each entry, last looked at
    OpcodeStops exceptionStops;                 // the exception filters the client turned on
    std::uint64_t opcodeStopsSeen = 0;
    std::unique_ptr<Target> target;
    std::optional<LaunchArguments> launched; // the launch that made the target, for a restart

    // Where the machine was last told to be.
    std::optional<RunState> toldState;
    std::uint64_t toldCycles = 0;
    std::optional<std::string> nextStopReason; // the reason of the stop a request asked for
    std::string pendingOutput;

    // A request that ends the main loop first, handled once it has; or SIGINT or SIGTERM.
    enum class Ending : std::uint8_t { None, Restart, Terminate, Disconnect, Signal };
    Ending ending = Ending::None;
    json endingRequest;
    LaunchArguments restartLaunch;
    bool inLoop = false;
};

} // namespace corvel::dap
