// The requests: each read from its arguments and translated into the simulator's and the debugger
// engine's calls, answered with what they did.
#include "arguments.h"
#include "corvel/core/opcodes.h"
#include "corvel/dap/values.h"
#include "corvel/debugger/expression.h"
#include "corvel/debugger/listing.h"
#include "session.h"

#include <algorithm>
#include <array>
#include <map>

namespace corvel::dap {

namespace {

constexpr std::uint8_t JsrOpcode = 0x20;
// Frames a stack trace gives at most.
constexpr std::size_t StackFrameLimit = 128;
// Characters typed ahead that the machine has not taken yet, at most.
constexpr std::size_t TypingLimit = 1 << 16;
// Instructions one disassemble request may ask for.
constexpr std::int64_t DisassembleLimit = 0x10000;

// The variables' references: the four scopes, then the 16 rows of page zero and of the stack page.
enum Reference : std::int64_t {
    // Numbering starts at 1 because the protocol reads a variablesReference of 0 as a value that
    // cannot be opened.
    Registers = 1,
    Flags = 2,
    ZeroPage = 3,
    StackPage = 4,
    Symbols = 5,
    // A row's reference is this base plus its number, so 19 is the zero page row at $0030. The
    // ranges must not overlap each other or the scopes above.
    ZeroPageRows = 16, // 16 to 31
    StackRows = 32,    // 32 to 47
};
constexpr std::int64_t RowCount = 16;

// The flags by name, with their bits, in the order of the status register.
constexpr std::array<std::pair<const char*, std::uint8_t>, 7> FlagBits = {{
    {"N", flag::N},
    {"V", flag::V},
    {"B", flag::B},
    {"D", flag::D},
    {"I", flag::I},
    {"Z", flag::Z},
    {"C", flag::C},
}};

// The limit does two jobs: it is the highest value SetValue accepts, and 0xFF marks a register
// shown as a byte, anything else one shown as a word.
struct RegisterName {
    const char* name;
    DebugEngine::Register which;
    std::uint16_t limit;
};
// SP is held as a full address in the stack page, hence its limit of 0x01FF. Scopes repeats the
// number of entries here as a literal 6, and that of FlagBits as 7; change them together.
constexpr std::array<RegisterName, 6> RegisterNames = {{
    {"A", DebugEngine::Register::A, 0xFF},
    {"X", DebugEngine::Register::X, 0xFF},
    {"Y", DebugEngine::Register::Y, 0xFF},
    {"SP", DebugEngine::Register::S, 0x01FF},
    {"PC", DebugEngine::Register::PC, 0xFFFF},
    {"P", DebugEngine::Register::P, 0xFF},
}};

std::uint16_t RegisterValue(const MachineState& state, DebugEngine::Register which) {
    switch (which) {
    case DebugEngine::Register::A: return state.A;
    case DebugEngine::Register::X: return state.X;
    case DebugEngine::Register::Y: return state.Y;
    case DebugEngine::Register::S: return state.S;
    case DebugEngine::Register::P: return state.P;
    case DebugEngine::Register::PC: return state.PC;
    }
    return 0;
}

std::string RegisterText(const RegisterName& reg, std::uint16_t value) {
    return reg.limit == 0xFF ? HexByte(static_cast<std::uint8_t>(value)) : HexWord(value);
}

// Text of blanks alone gives an empty string; past that test the second search must find a
// character. Blanks inside the text stay, which a row of bytes needs.
std::string Trim(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// The first address of a row of page zero or of the stack page, by its reference.
std::optional<std::uint16_t> RowAddress(std::int64_t reference) {
    // Reference 18 gives (18 - 16) * 16 = $0020, and 33 gives $0100 + 16 = $0110. The scopes' own
    // references and unknown ones give nothing, which callers use as their last test.
    if (reference >= ZeroPageRows && reference < ZeroPageRows + RowCount)
        return static_cast<std::uint16_t>((reference - ZeroPageRows) * 16);
    if (reference >= StackRows && reference < StackRows + RowCount)
        return static_cast<std::uint16_t>(0x0100 + (reference - StackRows) * 16);
    return std::nullopt;
}

// These names come back from the client in SetValue and WatchableVariable, which read them with
// ReadNumber, so their form must stay one it can read.
std::string ByteName(std::uint16_t address) {
    return address < 0x100 ? HexByte(static_cast<std::uint8_t>(address)) : HexWord(address);
}

// Each byte loses its prefix character and is parted by one blank, as in "A9 00 8D", a form
// SetValue accepts when the row is edited. The caller passes the first address of a row; nothing
// here wraps.
std::string RowText(const Machine& machine, std::uint16_t first) {
    std::string text;
    for (int k = 0; k < 16; ++k) {
        if (k) text += ' ';
        text += HexByte(machine.memory[first + k]).substr(1);
    }
    return text;
}

// Serves both launch and restart, so the same arguments mean the same in each. Flags that are left
// out count as false.
LaunchArguments ReadLaunch(const json& arguments) {
    LaunchArguments launch;
    launch.program = OptionalString(arguments, "program");
    launch.start = OptionalString(arguments, "start");
    launch.firmware = OptionalString(arguments, "firmware");
    launch.folder = OptionalString(arguments, "folder");
    launch.labels = OptionalString(arguments, "labels");
    launch.debugInfo = OptionalString(arguments, "debugInfo");
    launch.stopOnEntry = OptionalBool(arguments, "stopOnEntry", false);
    launch.window = OptionalBool(arguments, "window", false);
    launch.noDebug = OptionalBool(arguments, "noDebug", false);
    return launch;
}

} // namespace

void Session::Dispatch(const std::string& command, const json& request, const json& arguments) {
    using Handler = void (*)(Session&, const json&, const json&);
    // Built once, at the first request, and shared from then on: the lambdas capture nothing and
    // get the session as an argument, which also lets them convert to plain function pointers.
    static const std::map<std::string, Handler, std::less<>> handlers = {
        {"initialize", [](Session& s, const json& r, const json& a) { s.Initialize(r, a); }},
        {"launch", [](Session& s, const json& r, const json& a) { s.Launch(r, a); }},
        {"attach", [](Session& s, const json& r,
                      const json&) { s.Refuse(r, "attach: corvel starts the machine itself; use launch"); }},
        {"configurationDone", [](Session& s, const json& r, const json&) { s.ConfigurationDone(r); }},
        {"disconnect", [](Session& s, const json& r, const json&) { s.Disconnect(r); }},
        {"terminate", [](Session& s, const json& r, const json&) { s.Terminate(r); }},
        {"restart", [](Session& s, const json& r, const json& a) { s.Restart(r, a); }},
        {"threads", [](Session& s, const json& r, const json&) { s.Threads(r); }},
        {"continue", [](Session& s, const json& r, const json&) { s.Continue(r); }},
        {"pause", [](Session& s, const json& r, const json&) { s.Pause(r); }},
        {"next", [](Session& s, const json& r, const json& a) { s.Step(r, a, "next"); }},
        {"stepIn", [](Session& s, const json& r, const json& a) { s.Step(r, a, "stepIn"); }},
        {"stepOut", [](Session& s, const json& r, const json& a) { s.Step(r, a, "stepOut"); }},
        {"stackTrace", [](Session& s, const json& r, const json& a) { s.StackTrace(r, a); }},
        {"scopes", [](Session& s, const json& r, const json& a) { s.Scopes(r, a); }},
        {"variables", [](Session& s, const json& r, const json& a) { s.Variables(r, a); }},
        {"setVariable", [](Session& s, const json& r, const json& a) { s.SetVariable(r, a); }},
        {"evaluate", [](Session& s, const json& r, const json& a) { s.Evaluate(r, a); }},
        {"readMemory", [](Session& s, const json& r, const json& a) { s.ReadMemory(r, a); }},
        {"writeMemory", [](Session& s, const json& r, const json& a) { s.WriteMemory(r, a); }},
        {"disassemble", [](Session& s, const json& r, const json& a) { s.Disassemble(r, a); }},
        {"setBreakpoints", [](Session& s, const json& r, const json& a) { s.SetBreakpoints(r, a); }},
        {"setFunctionBreakpoints",
         [](Session& s, const json& r, const json& a) { s.SetFunctionBreakpoints(r, a); }},
        {"setInstructionBreakpoints",
         [](Session& s, const json& r, const json& a) { s.SetInstructionBreakpoints(r, a); }},
        {"dataBreakpointInfo", [](Session& s, const json& r, const json& a) { s.DataBreakpointInfo(r, a); }},
        {"setDataBreakpoints", [](Session& s, const json& r, const json& a) { s.SetDataBreakpoints(r, a); }},
        {"setExceptionBreakpoints",
         [](Session& s, const json& r, const json& a) { s.SetExceptionBreakpoints(r, a); }},
        {"loadedSources", [](Session& s, const json& r, const json&) { s.LoadedSources(r); }},
    };
    const auto handler = handlers.find(command);
    // An unknown command is still answered, so the client does not wait for a response that would
    // not come.
    if (handler == handlers.end()) return Refuse(request, command + ": corvel does not know this request");
    handler->second(*this, request, arguments);
}

// ---- The session's life -----------------------------------------------------------------------

void Session::Initialize(const json& request, const json& arguments) {
    // A second initialize could change the line and column bases under positions the client
    // already holds.
    if (initialized) return Refuse(request, "initialize: the session is already initialized");
    clientSupportsInvalidated = OptionalBool(arguments, "supportsInvalidatedEvent", false);
    clientSupportsMemoryEvent = OptionalBool(arguments, "supportsMemoryEvent", false);
    // The base is the number the client gives its first line or column. One that says nothing
    // counts from 1, as the protocol has it.
    lineBase = OptionalBool(arguments, "linesStartAt1", true) ? 1 : 0;
    columnBase = OptionalBool(arguments, "columnsStartAt1", true) ? 1 : 0;
    initialized = true;
    // What this adapter does, and nothing it does not.
    Respond(request, {
                         {"supportsConfigurationDoneRequest", true},
                         {"supportsSetVariable", true},
                         {"supportsEvaluateForHovers", true},
                         {"supportsRestartRequest", true},
                         {"supportsTerminateRequest", true},
                         {"supportsReadMemoryRequest", true},
                         {"supportsWriteMemoryRequest", true},
                         {"supportsDisassembleRequest", true},
                         {"supportsFunctionBreakpoints", true},
                         {"supportsConditionalBreakpoints", true},
                         {"supportsHitConditionalBreakpoints", true},
                         {"supportsLogPoints", true},
                         {"supportsInstructionBreakpoints", true},
                         {"supportsDataBreakpoints", true},
                         {"supportsDataBreakpointBytes", true},
                         {"supportsSteppingGranularity", true},
                         {"supportsLoadedSourcesRequest", true},
                         {"supportsStepBack", false},
                         {"exceptionBreakpointFilters",
                          json::array({{{"filter", "brk"},
                                        {"label", "BRK"},
                                        {"description", "Stop before a BRK runs"},
                                        {"default", false}},
                                       {{"filter", "undefined"},
                                        {"label", "Undefined opcodes"},
                                        {"description", "Stop before an opcode the 65C02 leaves undefined "
                                                        "(every NOP but $EA) runs"},
                                        {"default", false}}})},
                     });
}

// Opens the machine but does not run it. The client sends its breakpoints after the "initialized"
// event, and ConfigurationDone starts the machine.
void Session::Launch(const json& request, const json& arguments) {
    if (target) return Refuse(request, "launch: the machine is already launched");
    const LaunchArguments launch = ReadLaunch(arguments);
    if (const auto why = OpenTarget(launch)) {
        // A target left behind by a failed opening would make the test above refuse the client's
        // next try.
        CloseTarget();
        return Refuse(request, "launch: " + *why);
    }
    // Kept for a restart that brings no arguments of its own.
    launched = launch;
    // Breakpoints and the stops already seen belong to the machine before this one; the client
    // sends its own again once it gets the event below.
    clientBreakpoints.clear();
    entryHitsSeen.clear();
    exceptionStops = OpcodeStops{};
    opcodeStopsSeen = 0;
    Respond(request);
    // Ready for the breakpoints and the configuration's end.
    SendEvent("initialized");
}

// Needs a launched machine that has not started, so a repeated configurationDone cannot start it
// twice.
void Session::ConfigurationDone(const json& request) {
    if (!target) return Refuse(request, "configurationDone: no machine was launched");
    if (Started()) return Refuse(request, "configurationDone: the machine has started already");
    // Answered before the start, so that whatever the running machine reports comes after the
    // response.
    Respond(request);
    StartTarget();
}

// Sends no response here: the request is kept in endingRequest, and the simulator is told to leave
// its loop. Works without a machine too, where there is no loop to leave.
void Session::Disconnect(const json& request) {
    ending = Ending::Disconnect;
    endingRequest = request;
    if (Simulator* simulator = Sim()) simulator->LeaveLoop();
}

// Goes the same way as Disconnect; the value of ending is what tells the two apart afterwards.
void Session::Terminate(const json& request) {
    ending = Ending::Terminate;
    endingRequest = request;
    if (Simulator* simulator = Sim()) simulator->LeaveLoop();
}

void Session::Restart(const json& request, const json& arguments) {
    if (!launched) return Refuse(request, "restart: no machine was launched");
    // The launch arguments for a restart lie one level down, in an "arguments" object inside the
    // request's own arguments.
    const json& given = OptionalObject(arguments, "arguments");
    // An empty object means the launch as it was. Anything in it replaces that launch whole: a
    // field left out is not filled in from the earlier one.
    restartLaunch = given.empty() ? *launched : ReadLaunch(given);
    ending = Ending::Restart;
    endingRequest = request;
    if (Simulator* simulator = Sim()) simulator->LeaveLoop();
}

// ---- Running and stopping ---------------------------------------------------------------------

void Session::Threads(const json& request) {
    // The machine has one processor, told as one thread with the id 1. The answer needs no
    // machine, so it may be asked for at any time.
    Respond(request, {{"threads", json::array({{{"id", 1}, {"name", "65C02"}}})}});
}

// The gate for requests that need the machine standing still. On null the request has already been
// refused, so the caller must return without answering it again.
Simulator* Session::Halted(const json& request) {
    Simulator* simulator = Sim();
    // The order matters: Sim() may be null, and the run state is looked at only once a pass is
    // known to be active.
    if (!simulator || !Started() || !simulator->PassActive()) {
        Refuse(request, request.value("command", "") + ": the machine has not started");
        return nullptr;
    }
    if (simulator->State() != RunState::Debugging) {
        Refuse(request, request.value("command", "") + ": the machine is running; pause it first");
        return nullptr;
    }
    return simulator;
}

void Session::Continue(const json& request) {
    Simulator* simulator = Sim();
    // Does not go through Halted, because a machine that is running already is no error here: the
    // request is then answered as done.
    if (!simulator || !Started() || !simulator->PassActive())
        return Refuse(request, "continue: the machine has not started");
    if (simulator->State() == RunState::Debugging) {
        simulator->Run();
        // Brought up to the new state, since the response below already tells the client that the
        // machine runs.
        toldState = simulator->State();
    }
    Respond(request, {{"allThreadsContinued", true}});
}

void Session::Pause(const json& request) {
    Simulator* simulator = Sim();
    if (!simulator || !Started() || !simulator->PassActive())
        return Refuse(request, "pause: the machine has not started");
    if (simulator->State() != RunState::Debugging) {
        // Set before the debugger is entered, so the reason is in place when the stop is told. A
        // machine that already stands leaves it alone; otherwise a later stop would be called a
        // pause.
        nextStopReason = "pause";
        // Running: the debugger is entered; a run of steps ends at its next turn.
        simulator->Debug();
    }
    Respond(request);
}

// Serves next, stepIn and stepOut. It chooses a kind of run in the engine, sets the simulator
// going and answers at once; the response does not wait for the step to finish.
void Session::Step(const json& request, const json& arguments, const std::string& command) {
    Simulator* simulator = Halted(request);
    if (!simulator) return;
    // "line" and "statement" are treated alike; only "instruction" keeps the step from going by
    // source lines. stepOut ignores the choice, but a wrong word is refused for it too.
    const std::string granularity = OptionalString(arguments, "granularity").value_or("line");
    if (granularity != "line" && granularity != "statement" && granularity != "instruction")
        return Refuse(request, command + ": 'granularity' must be line, statement or instruction");
    DebugEngine& engine = simulator->Engine();
    const MachineState& state = simulator->Registers();
    if (command == "stepOut")
        // Until the RTS or RTI that leaves the frame (U).
        engine.StartOut();
    // By source lines where PC's code has one (TL and NL), else by instructions.
    else if (granularity != "instruction" && engine.Sources().LineAt(state.PC))
        engine.StartLineStep(command == "next" ? DebugEngine::LineStep::Over : DebugEngine::LineStep::Into);
    // One instruction; over a call, a BRK or an interrupt taken after it, the whole of it (N).
    else if (command == "next")
        engine.StartOver(1);
    else
        engine.StartSteps(1);
    // Comes after the engine's Start call, which settles what kind of run this is to be.
    simulator->StartEngineRun();
    toldState = simulator->State();
    // A reason left from an earlier pause would otherwise be given for the stop that ends this
    // step.
    nextStopReason.reset();
    Respond(request);
}

// ---- The machine's state ----------------------------------------------------------------------

std::string Session::FrameName(std::uint16_t address) const {
    // The routine the debug information names (a C function, a .proc), else the nearest label.
    const DebugEngine& engine = Sim()->Engine();
    // Falls back in three steps, so a frame has a name in each case: the scope, the nearest label,
    // and the bare address when there is no label.
    if (const auto scope = engine.Sources().ScopeAt(address)) return std::string(*scope);
    const std::string label = NearestLabel(engine.Symbols(), address);
    return label.empty() ? HexWord(address) : label;
}

std::vector<std::uint16_t> Session::CallSites(std::uint16_t stackPointer) const {
    // Read from the stack page: each pair of bytes above S that a JSR could have pushed (the
    // address of its own last byte, with a JSR opcode two bytes below) is taken as a call, the
    // innermost first. Bytes pushed otherwise can look like one; an interrupt's frame is not told.
    const Machine& machine = Sim()->Hardware().machine;
    std::vector<std::uint16_t> sites;
    // S points at the next free byte, so the search starts one above it. With S at $01FF it starts
    // at $0200 and finds nothing; the test on at + 1 keeps both bytes of a pair inside the stack
    // page.
    for (unsigned at = stackPointer + 1u; at + 1 <= 0x1FF && sites.size() < StackFrameLimit;) {
        // The low byte lies at the lower address. A JSR at $0810 pushes $0812, found here as 12
        // 08; taking 2 off gives $0810 again, where the opcode $20 must stand.
        const auto pushed = static_cast<std::uint16_t>(machine.memory[at] | machine.memory[at + 1] << 8);
        const auto call = static_cast<std::uint16_t>(pushed - 2);
        if (machine.memory[call] == JsrOpcode) {
            sites.push_back(call);
            // Both bytes of the return address are used up, so neither can be read as part of
            // another call.
            at += 2;
        } else {
            // Moves by a single byte, because values pushed one at a time can leave the next
            // return address at an odd or an even place.
            ++at;
        }
    }
    return sites;
}

void Session::StackTrace(const json& request, const json& arguments) {
    Simulator* simulator = Halted(request);
    if (!simulator) return;
    const std::int64_t startFrame = OptionalInteger(arguments, "startFrame", 0, 0, INT32_MAX);
    const std::int64_t levels = OptionalInteger(arguments, "levels", 0, 0, INT32_MAX);
    // PC's frame, then the calls that led to it, each where it was made: those the engine's steps
    // followed, and those from before them found on the stack page.
    std::vector<std::uint16_t> addresses{simulator->Registers().PC};
    const std::vector<CallFrame>& followed = simulator->Engine().CallFrames();
    // Ends up as the stack pointer of the oldest call the engine followed, or stays S when there
    // is none. The search of the stack page starts above it, so a followed call is not listed a
    // second time.
    std::uint16_t above = simulator->Registers().S;
    // Walked from the back, since the innermost call is the last in the list and the client wants
    // it first.
    for (auto frame = followed.rbegin(); frame != followed.rend(); ++frame) {
        addresses.push_back(frame->caller);
        above = frame->stackPointer;
    }
    for (const std::uint16_t site : CallSites(above))
        addresses.push_back(site);
    json frames = json::array();
    // Levels of 0 asks for all frames. With startFrame 2 and levels 3 the loop gives indexes 2, 3
    // and 4; a startFrame past the end gives an empty list.
    for (std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(startFrame, INT32_MAX));
         k < addresses.size() && (levels == 0 || static_cast<std::int64_t>(frames.size()) < levels); ++k) {
        const std::uint16_t at = addresses[k];
        // The id comes from the place in the whole list, not in the part asked for, so a frame
        // keeps its id however the client pages. Line and column are required by the protocol even
        // where no source is known, hence the zeros.
        json frame = {{"id", static_cast<std::int64_t>(k) + 1},
                      {"name", FrameName(at)},
                      {"line", 0},
                      {"column", 0},
                      {"instructionPointerReference", AddressReference(at)}};
        AddPosition(frame, at, "source");
        frames.push_back(std::move(frame));
    }
    // totalFrames counts the whole list, which lets the client ask for the rest later.
    Respond(request, {{"stackFrames", frames}, {"totalFrames", addresses.size()}});
}

void Session::Scopes(const json& request, const json& arguments) {
    if (!Halted(request)) return;
    // Every frame shows the machine as it stands: its registers are the ones there are.
    RequiredInteger(arguments, "frameId", 1, INT32_MAX);
    // Makes one scope entry; a null hint leaves the key out. The counts passed below must agree
    // with what VariablesOf returns for the same reference.
    const auto scope = [](const char* name, std::int64_t reference, std::size_t count, const char* hint,
                          bool expensive = false) {
        json entry = {{"name", name},
                      {"variablesReference", reference},
                      {"namedVariables", count},
                      {"expensive", expensive}};
        if (hint) entry["presentationHint"] = hint;
        return entry;
    };
    // The symbols are many (the firmware's too): the client opens them when asked.
    Respond(
        request,
        {{"scopes",
          json::array({scope("Registers", Registers, 6, "registers"), scope("Flags", Flags, 7, nullptr),
                       scope("Zero page", ZeroPage, 16, nullptr), scope("Stack page", StackPage, 16, nullptr),
                       scope("Symbols", Symbols, SymbolVariables().size(), nullptr, true)})}});
}

// The list is built anew at each call, and its pointers lead into the table's entries, so use it
// before the symbols change.
std::vector<const Symbol*> Session::SymbolVariables() const {
    // Each name once, at the address a search by name finds.
    const SymbolTable& symbols = Sim()->Engine().Symbols();
    std::vector<const Symbol*> shown;
    for (const Symbol& symbol : symbols.Entries()) {
        // A name that stands at several addresses is kept only where the lookup by name leads, so
        // the byte shown and the byte SetValue writes are the same.
        if (symbols.FindSymbolValue(symbol.name) == symbol.address) shown.push_back(&symbol);
    }
    std::sort(shown.begin(), shown.end(), [](const Symbol* a, const Symbol* b) { return a->name < b->name; });
    // Entries with the same name and the same address pass the test above together. The sort has
    // made them neighbours, which std::unique needs in order to drop them.
    shown.erase(std::unique(shown.begin(), shown.end(),
                            [](const Symbol* a, const Symbol* b) { return a->name == b->name; }),
                shown.end());
    return shown;
}

// Returns null for a reference that names nothing, which Variables turns into a refusal; an empty
// array would read as a scope without contents. Sim() is not tested here, so the caller must have
// done it.
json Session::VariablesOf(std::int64_t reference) const {
    const Simulator& simulator = *Sim();
    const Machine& machine = simulator.Hardware().machine;
    const MachineState& state = machine.state;
    json variables = json::array();
    // The reference 0 marks a value that cannot be opened; the rows of the two pages overwrite it
    // with their own.
    const auto plain = [](const std::string& name, const std::string& value) {
        return json{{"name", name}, {"value", value}, {"variablesReference", 0}};
    };
    if (reference == Registers) {
        for (const RegisterName& reg : RegisterNames) {
            const std::uint16_t value = RegisterValue(state, reg.which);
            json variable = plain(reg.name, RegisterText(reg, value));
            variable["evaluateName"] = reg.name;
            // SP and PC hold addresses, so the client can open memory there; the byte registers
            // hold plain values.
            if (reg.limit != 0xFF) variable["memoryReference"] = AddressReference(value);
            variables.push_back(variable);
        }
    } else if (reference == Flags) {
        for (const auto& [name, bit] : FlagBits) {
            // The & binds before the ?:, so a set bit gives "1" whatever its place in the
            // register.
            json variable = plain(name, state.P & bit ? "1" : "0");
            variable["evaluateName"] = name;
            variables.push_back(variable);
        }
    } else if (reference == Symbols) {
        // Each label with the byte at its address.
        for (const Symbol* symbol : SymbolVariables()) {
            json variable = plain(symbol->name, HexByte(machine.memory[symbol->address]));
            // The value is a single byte, whatever the label stands for in the program, and the
            // type says where it was read.
            variable["type"] = "byte at " + HexWord(symbol->address);
            variable["memoryReference"] = AddressReference(symbol->address);
            variables.push_back(variable);
        }
    } else if (reference == ZeroPage || reference == StackPage) {
        for (std::int64_t row = 0; row < RowCount; ++row) {
            const std::int64_t rowReference = (reference == ZeroPage ? ZeroPageRows : StackRows) + row;
            // The reference was made just above with a row below 16, so RowAddress has an answer
            // and can be read without a test.
            const std::uint16_t first = *RowAddress(rowReference);
            json variable = plain(ByteName(first), RowText(machine, first));
            variable["variablesReference"] = rowReference;
            variable["namedVariables"] = 16;
            variable["memoryReference"] = AddressReference(first);
            variables.push_back(variable);
        }
    } else if (const auto first = RowAddress(reference)) {
        // A row that was opened gives its bytes one by one. The highest row starts at $01F0, so
        // the last address is $01FF.
        for (int k = 0; k < 16; ++k) {
            const auto address = static_cast<std::uint16_t>(*first + k);
            json variable = plain(ByteName(address), HexByte(machine.memory[address]));
            variable["memoryReference"] = AddressReference(address);
            variables.push_back(variable);
        }
    } else {
        return nullptr;
    }
    return variables;
}

void Session::Variables(const json& request, const json& arguments) {
    if (!Halted(request)) return;
    const std::int64_t reference = RequiredInteger(arguments, "variablesReference", 1, INT32_MAX);
    json variables = VariablesOf(reference);
    if (variables.is_null())
        return Refuse(request, "variables: no variables have the reference " + std::to_string(reference));
    Respond(request, {{"variables", std::move(variables)}});
}

// Returns why the value was refused, or nothing once it is written and body holds the text to
// show. The machine must be halted, which SetVariable checks first; Sim() is used here without a
// test.
std::optional<std::string> Session::SetValue(std::int64_t reference, const std::string& name,
                                             const std::string& text, json& body) {
    Simulator& simulator = *Sim();
    DebugEngine& engine = simulator.Engine();
    const MachineState& state = simulator.Registers();
    const std::string value = Trim(text);
    if (reference == Registers) {
        for (const RegisterName& reg : RegisterNames) {
            if (name != reg.name) continue;
            auto number = ReadNumber(value, reg.limit);
            // The message takes its limit from the hexadecimal word: $00FF cut at 3 gives FF, and
            // $01FF cut at 1 gives 01FF.
            if (!number)
                return std::string(reg.name) + " takes a hexadecimal value from 0 to " +
                       HexWord(reg.limit).substr(reg.limit == 0xFF ? 3 : 1);
            engine.SetRegister(reg.which, *number);
            // Taken from the state after the write, not from the typed text, and in the same form
            // as VariablesOf gives.
            body["value"] = RegisterText(reg, RegisterValue(state, reg.which));
            return std::nullopt;
        }
        return "there is no register " + name;
    }
    if (reference == Flags) {
        for (const auto& [flagName, bit] : FlagBits) {
            if (name != flagName) continue;
            if (value != "0" && value != "1") return "a flag takes 0 or 1";
            // A flag is written through the whole of P, the other bits kept. The cast is needed
            // because ~ works on an int: clearing $02 in $33 is $33 & $FD = $31.
            engine.SetRegister(DebugEngine::Register::P,
                               value == "1" ? state.P | bit : state.P & static_cast<std::uint8_t>(~bit));
            body["value"] = value;
            return std::nullopt;
        }
        return "there is no flag " + name;
    }
    if (reference == Symbols) {
        const std::vector<const Symbol*> shown = SymbolVariables();
        const auto symbol =
            std::find_if(shown.begin(), shown.end(), [&](const Symbol* s) { return s->name == name; });
        // Only names the Symbols scope shows can be set, so the write goes to the address the
        // client was shown.
        if (symbol == shown.end()) return "there is no symbol " + name;
        const std::uint16_t address = (*symbol)->address;
        const auto byte = ReadNumber(value, 0xFF);
        if (!byte) return "a byte takes a hexadecimal value from 0 to FF";
        // Narrowed into a variable of its own because the span below needs a byte in memory to
        // point at.
        const auto stored = static_cast<std::uint8_t>(*byte);
        engine.WriteMemory(address, std::span(&stored, 1));
        body["value"] = HexByte(stored);
        return std::nullopt;
    }
    if (reference == ZeroPage || reference == StackPage) {
        const auto first = ReadNumber(name);
        const std::uint16_t page = reference == ZeroPage ? 0x0000 : 0x0100;
        // The mask keeps the page and the last digit: $0130 gives $0100 and is a row of the stack
        // page, while $0135 gives $0105 and is refused.
        if (!first || (*first & 0xFF0F) != page) return "there is no row " + name;
        // Fewer than 16 values change only the start of the row. The answer is therefore read
        // again from memory, to show the bytes left as they were too.
        const auto bytes = ReadBytes(value, 16);
        if (!bytes) return "a row takes up to 16 byte values, hexadecimal, separated by blanks";
        engine.WriteMemory(*first, *bytes);
        body["value"] = RowText(simulator.Hardware().machine, *first);
        return std::nullopt;
    }
    if (const auto first = RowAddress(reference)) {
        const auto address = ReadNumber(name);
        // The name must lie inside the row that was opened: for reference 18 that is $0020 to
        // $002F.
        if (!address || *address < *first || *address >= *first + 16) return "there is no byte " + name;
        const auto byte = ReadNumber(value, 0xFF);
        if (!byte) return "a byte takes a hexadecimal value from 0 to FF";
        const std::uint8_t stored = static_cast<std::uint8_t>(*byte);
        engine.WriteMemory(*address, std::span(&stored, 1));
        body["value"] = HexByte(stored);
        return std::nullopt;
    }
    return "no variables have the reference " + std::to_string(reference);
}

void Session::SetVariable(const json& request, const json& arguments) {
    Simulator* simulator = Halted(request);
    if (!simulator) return;
    const std::int64_t reference = RequiredInteger(arguments, "variablesReference", 1, INT32_MAX);
    const std::string name = RequiredString(arguments, "name");
    const std::string value = RequiredString(arguments, "value");
    json body = json::object();
    // A refusal leaves here, before the changes are shown or the client is told that anything is
    // out of date.
    if (const auto why = SetValue(reference, name, value, body))
        return Refuse(request, "setVariable: " + *why);
    simulator->ShowDebuggerChanges();
    Respond(request, std::move(body));
    // Sent after the response, and only to a client that said it knows the event. The stacks are
    // named as well, since a new PC, SP or byte of the stack page can change the frames StackTrace
    // finds.
    if (clientSupportsInvalidated)
        SendEvent("invalidated", {{"areas", json::array({"variables", "stacks"})}});
}

// Turns a variable as the client sees it into an address and a length in bytes: 1 for a symbol or
// a single byte, 16 for a row.
std::optional<std::pair<std::uint16_t, std::uint32_t>>
Session::WatchableVariable(std::int64_t reference, const std::string& name) const {
    if (reference == Symbols) {
        for (const Symbol* symbol : SymbolVariables())
            if (symbol->name == name) return std::pair{symbol->address, 1u};
        return std::nullopt;
    }
    // Register and flag names may read as hexadecimal numbers, A for one, but their references are
    // neither a page nor a row, so they end in the last return.
    const auto address = ReadNumber(name);
    if (!address) return std::nullopt;
    if (reference == ZeroPage || reference == StackPage) {
        // A row of 16 bytes.
        const std::uint16_t page = reference == ZeroPage ? 0x0000 : 0x0100;
        if ((*address & 0xFF0F) != page) return std::nullopt;
        return std::pair{*address, 16u};
    }
    // For reference 18 and the name $25 the test is $20 <= $25 < $30, which gives one byte at $25.
    if (const auto first = RowAddress(reference); first && *address >= *first && *address < *first + 16)
        return std::pair{*address, 1u};
    return std::nullopt;
}

// Does not ask for a halted machine, so values can be read while it runs. What it gives is then
// the state at the moment of the request.
void Session::Evaluate(const json& request, const json& arguments) {
    const std::string expression = Trim(RequiredString(arguments, "expression"));
    const std::string context = OptionalString(arguments, "context").value_or("");
    Simulator* simulator = Sim();
    if (!simulator || !simulator->PassActive()) return Refuse(request, "evaluate: no machine was launched");
    // The > counts only in the console; a hover or a watch that starts with it goes to the
    // expression compiler instead. The test for empty text must come before the first character is
    // read.
    if (context == "repl" && !expression.empty() && expression[0] == '>') {
        // Typed on the machine's keyboard, with Return after it.
        if (simulator->TypingPending() >= TypingLimit)
            return Refuse(request, "evaluate: the machine has not taken what was typed before yet");
        // The > itself is not typed. Nothing is evaluated, so the result is empty.
        simulator->Type(expression.substr(1) + "\n");
        return Respond(request, {{"result", ""}, {"variablesReference", 0}});
    }
    // In the debugger's expression language.
    auto compiled = Expression::Compile(expression, simulator->Engine().Symbols());
    // Compile gives either an error or an expression; past this test the expression is there to be
    // taken.
    if (const auto* error = std::get_if<ExpressionError>(&compiled))
        return Refuse(request, "evaluate: " + expression + ": " + error->Text());
    const Expression& compiledExpression = std::get<Expression>(compiled);
    const std::int64_t value = compiledExpression.Evaluate(simulator->Hardware().machine);
    json body = {{"result", ValueText(compiledExpression, value, true)}, {"variablesReference", 0}};
    // A result that may be an address gets a reference to open memory at. PC gets one; A, a flag
    // or a byte of memory does not, nor does a value outside 0 to $FFFF.
    if (value >= 0 && value <= 0xFFFF && !IsByteValued(compiledExpression))
        body["memoryReference"] = AddressReference(static_cast<std::uint16_t>(value));
    Respond(request, std::move(body));
}

// A plain A ends in the step that loads it and counts as a byte; A+1 ends in another step and
// counts as a word, even where its value is small.
bool IsByteValued(const Expression& expression) {
    // A register of a byte, a flag, a byte of memory: what the expression gives last.
    if (expression.Steps().empty()) return false;
    using Op = Expression::Op;
    const Op last = expression.Steps().back().op;
    return last == Op::A || last == Op::X || last == Op::Y || last == Op::P || last == Op::Flag ||
           last == Op::Byte;
}

// With A at $41, the expression A gives $41 (65) and A+1 gives $0042 (66). Values below 0 or above
// $FFFF are given in decimal alone, whatever withDecimal says.
std::string ValueText(const Expression& expression, std::int64_t value, bool withDecimal) {
    std::string text;
    if (value >= 0 && value <= 0xFF && IsByteValued(expression))
        text = HexByte(static_cast<std::uint8_t>(value));
    else if (value >= 0 && value <= 0xFFFF)
        text = HexWord(static_cast<std::uint16_t>(value));
    else
        return std::to_string(value);
    return withDecimal ? text + " (" + std::to_string(value) + ")" : text;
}

// ---- Memory and the listing -------------------------------------------------------------------

namespace {

// Throws instead of refusing, so a caller can use the result straight in a sum, as WriteMemory
// does.
std::uint16_t ReferenceArgument(const json& arguments, const char* key) {
    const std::string text = RequiredString(arguments, key);
    const auto address = ReadReference(text);
    if (!address)
        throw RequestError(std::string("'") + key + "' must be 0x and four hexadecimal digits, not " + text);
    return *address;
}

} // namespace

// Works while the machine runs, unlike WriteMemory, which needs it halted.
void Session::ReadMemory(const json& request, const json& arguments) {
    Simulator* simulator = Sim();
    if (!simulator || !simulator->PassActive()) return Refuse(request, "readMemory: no machine was launched");
    const std::string reference = RequiredString(arguments, "memoryReference");
    const std::int64_t base = ReferenceArgument(arguments, "memoryReference");
    // Summed in 64 bits, so an offset that leads below 0 or above $FFFF shows as such and does not
    // wrap to another address.
    const std::int64_t start = base + OptionalInteger(arguments, "offset", 0, -0x10000, 0x10000);
    const std::int64_t count = RequiredInteger(arguments, "count", 0, INT32_MAX);
    // An address outside memory is no failure: the whole count is told as unreadable. The client's
    // own reference is sent back, as the sum has no four-digit form.
    if (start < 0 || start > 0xFFFF)
        return Respond(request, {{"address", reference}, {"unreadableBytes", count}});
    // From $FFF0 a count of 32 gives 0x10000 - 0xFFF0 = 16 bytes of data and 16 unreadable ones.
    const std::int64_t readable = std::min<std::int64_t>(count, 0x10000 - start);
    const auto& memory = simulator->Hardware().machine.memory;
    json body = {{"address", AddressReference(static_cast<std::uint16_t>(start))},
                 {"data", Base64Encode(std::span(memory).subspan(static_cast<std::size_t>(start),
                                                                 static_cast<std::size_t>(readable)))}};
    if (readable < count) body["unreadableBytes"] = count - readable;
    Respond(request, std::move(body));
}

void Session::WriteMemory(const json& request, const json& arguments) {
    Simulator* simulator = Halted(request);
    if (!simulator) return;
    // Kept in 64 bits until the range test below; only then may it be narrowed to an address.
    const std::int64_t start = ReferenceArgument(arguments, "memoryReference") +
                               OptionalInteger(arguments, "offset", 0, -0x10000, 0x10000);
    const bool partial = OptionalBool(arguments, "allowPartial", false);
    const auto bytes = Base64Decode(RequiredString(arguments, "data"));
    if (!bytes) return Refuse(request, "writeMemory: 'data' is not base64");
    // allowPartial does not help here: with the start outside memory the write is refused whole.
    if (start < 0 || start > 0xFFFF)
        return Refuse(request, "writeMemory: the address lies outside $0000-$FFFF");
    // The end may equal 0x10000: two bytes at $FFFE fit, three do not. Refusing before the write
    // means that no byte is changed.
    if (!partial && start + static_cast<std::int64_t>(bytes->size()) > 0x10000)
        return Refuse(request, "writeMemory: the bytes would go past $FFFF");
    // The engine's own count is passed on, since a partial write may store fewer bytes than were
    // sent.
    const std::size_t written = simulator->Engine().WriteMemory(static_cast<std::uint16_t>(start), *bytes);
    simulator->ShowDebuggerChanges();
    Respond(request, {{"bytesWritten", written}});
    if (clientSupportsInvalidated) SendEvent("invalidated", {{"areas", json::array({"variables"})}});
}

// Finds the first address from the reference, the byte offset and the instruction offset, then
// gives exactly instructionCount entries, as the protocol demands, with fillers for places outside
// memory.
void Session::Disassemble(const json& request, const json& arguments) {
    Simulator* simulator = Sim();
    if (!simulator || !simulator->PassActive())
        return Refuse(request, "disassemble: no machine was launched");
    const std::int64_t base = ReferenceArgument(arguments, "memoryReference");
    const std::int64_t offset = OptionalInteger(arguments, "offset", 0, -0x10000, 0x10000);
    std::int64_t instructionOffset =
        OptionalInteger(arguments, "instructionOffset", 0, -DisassembleLimit, DisassembleLimit);
    const std::int64_t count = RequiredInteger(arguments, "instructionCount", 0, DisassembleLimit);
    const bool named = OptionalBool(arguments, "resolveSymbols", false);
    const Machine& machine = simulator->Hardware().machine;
    const SymbolTable& symbols = simulator->DebuggerState().Symbols();
    // Stands in for the symbols when the client wants bare addresses in the operands; the separate
    // "symbol" field below is filled either way.
    static const SymbolTable noSymbols;

    // Where the listing starts: instructions outside the address space are fillers.
    std::int64_t address = std::clamp<std::int64_t>(base + offset, 0, 0x10000);
    // Counts the steps that would lead below $0000. Going back 3 from $0000 gives three fillers
    // and leaves the address at 0, where the real instructions begin.
    std::int64_t fillersBefore = 0;
    for (; instructionOffset < 0; ++instructionOffset) {
        const std::uint16_t back =
            address > 0 && address <= 0xFFFF ? ListingBack(machine, static_cast<std::uint16_t>(address)) : 0;
        // The address just past memory does not fit 16 bits, so ListingBack cannot be asked; the
        // first step back goes to $FFFF.
        if (address == 0x10000)
            --address;
        else if (address == 0 || back >= address)
            ++fillersBefore;
        else
            address = back;
    }
    // Runs only for an offset that was positive from the start, since the loop above ends at 0.
    // Stepping past $FFFF stops it, and the listing is then fillers alone.
    for (; instructionOffset > 0 && address <= 0xFFFF; --instructionOffset)
        address += LengthAt(machine, static_cast<std::uint16_t>(address));

    json instructions = json::array();
    const auto filler = [](std::uint16_t at) {
        return json{
            {"address", AddressReference(at)}, {"instruction", "??"}, {"presentationHint", "invalid"}};
    };
    for (std::int64_t k = 0; k < count; ++k) {
        // The fillers count toward instructionCount: 3 of them with a count of 2 fill the whole
        // answer.
        if (k < fillersBefore) {
            instructions.push_back(filler(0));
            continue;
        }
        if (address > 0xFFFF) {
            instructions.push_back(filler(0xFFFF));
            continue;
        }
        const auto at = static_cast<std::uint16_t>(address);
        std::string text;
        // The length comes from the same call as the text, so the bytes listed and the step to the
        // next address agree with the instruction shown.
        const std::uint8_t length =
            AppendInstructionText(text, machine, named ? symbols : noSymbols, at, nullptr);
        // The listing pads the mnemonic to four columns; here one blank parts it from the operand.
        if (const std::size_t pad = text.find("  "); pad != std::string::npos && pad < 4) text.erase(pad, 1);
        // An instruction without an operand can end in padding. For text of blanks alone the
        // search gives npos, and npos + 1 is 0, so everything is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        std::string bytes;
        for (int b = 0; b < length; ++b) {
            if (b) bytes += ' ';
            // The cast wraps at the top of memory: the second byte of an instruction at $FFFF is
            // read from $0000.
            bytes += HexByte(machine.memory[static_cast<std::uint16_t>(at + b)]).substr(1);
        }
        json instruction = {
            {"address", AddressReference(at)}, {"instructionBytes", bytes}, {"instruction", text}};
        if (const Symbol* symbol = symbols.At(at)) instruction["symbol"] = symbol->name;
        AddPosition(instruction, at, "location");
        instructions.push_back(std::move(instruction));
        // Not wrapped, unlike the bytes above: an instruction that reaches past $FFFF ends the
        // real entries, and the rest are fillers.
        address += length;
    }
    Respond(request, {{"instructions", std::move(instructions)}});
}

} // namespace corvel::dap
