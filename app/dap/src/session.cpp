// The session's life: the client's bytes read and answered between the main loop's turns, the
// machine's news told after each, and the launch, start and end of the machine.
#include "session.h"

#include "arguments.h"
#include "corvel/debugger/symbols.h"
#include "corvel/shell/main_loop.h"
#include "end_signals.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <unistd.h>

namespace corvel::dap {

namespace {

// Bytes read from the client in one look before the machine gets its next turn.
constexpr std::size_t ReadPiece = 1 << 16;
// One look takes at most 16 pieces of 65,536 bytes, which is 1 MiB. What is left stays in the
// descriptor for the next look, so a client that sends without pause cannot hold up the machine.
constexpr int ReadPiecesPerLook = 16;
// Terminal output goes to the client in events of at most this many bytes.
constexpr std::size_t OutputEventLimit = 1 << 16;

// The simulator's boxes during a session: shown in the window when there is one, and told to the
// client as output either way; the last error is kept for the launch's answer.
class ClientMessages final : public MessageBoxes {
public:
    explicit ClientMessages(std::function<void(const std::string&)> tell) : toClient(std::move(tell)) {}
    void ShowMessage(MessageIcon icon, const std::string& caption, const std::string& text) override {
        // Only errors are kept, and a later one replaces an earlier one. Warnings reach the client
        // but never become the answer to a failed launch.
        if (icon == MessageIcon::Error) lastError = text;
        toClient(caption + ": " + text + "\n");
        if (window) window->ShowMessage(icon, caption, text);
    }
    // Without a window there is nobody to ask, so the answer is no at once, and the question is
    // not passed on to the client.
    bool AskYesNo(const std::string& caption, const std::string& text) override {
        return window && window->AskYesNo(caption, text);
    }
    MessageBoxes* window = nullptr;
    std::string lastError;

private:
    std::function<void(const std::string&)> toClient;
};

// True when `debugInfo` is the program's PROG.dbg, which loading the program reads anyway.
bool BesideProgram(const std::string& debugInfo, const std::string& program, const ProgramFolder& folder) {
    if (program.empty()) return false;
    std::filesystem::path beside = folder.ResolveCommandLine(program);
    // replace_extension changes `beside` in place, so the second turn swaps .dbg for .DBG:
    // game.prg is tried as game.dbg, then as game.DBG. The files themselves are compared, not
    // their spelling, and a missing file only sets `error` and counts as no match.
    for (const char* extension : {".dbg", ".DBG"}) {
        std::error_code error;
        if (std::filesystem::equivalent(debugInfo, beside.replace_extension(extension), error)) return true;
    }
    return false;
}

} // namespace

// What belongs to one machine and is dropped with it. Members are destroyed in reverse order, so
// `hosted` goes before the messages, keys and bell it was built with; keep it declared after them.
struct Session::Target {
    explicit Target(std::function<void(const std::string&)> tell) : messages(std::move(tell)) {}
    // The session's window host when this machine is shown; it outlives the simulator.
    Window* window = nullptr;
    ClientMessages messages;
    NoKeyState noKeys;
    NoBell noBell;
    std::unique_ptr<HostedSimulator> hosted;
    // False between loading and StartTarget. In that time Run stays out of the main loop and
    // Report tells no state, so requests can be handled while the machine waits.
    bool started = false;
    bool stopOnEntry = false;
};

// The main loop's events: the session between turns.
class SessionEvents final : public EventPump {
public:
    explicit SessionEvents(Session& serving) : session(serving) {}
    void HandleEvents(const LoopWait& wait) override { session.BetweenTurns(wait); }

private:
    Session& session;
};

// `host` is the caller's own pointer, held by reference. OpenTarget fills it when a window is
// first needed, and CloseTarget closes the window but keeps the host, so the next machine uses it
// again.
Session::Session(Connection ends, bool showWindow, const WindowFactory& windows,
                 std::unique_ptr<Window>& host)
    : connection(ends), windowAlways(showWindow), windowFactory(windows), windowHost(host) {}

Session::~Session() {
    CloseTarget();
}

// Null without a target, and also while OpenTarget has made the target but not yet its simulator.
// The pointer dies in CloseTarget, so it is fetched again after any call that may close the
// machine.
Simulator* Session::Sim() const {
    return target && target->hosted ? &target->hosted->simulator : nullptr;
}

bool Session::Started() const {
    return target && target->started;
}

// ---- The session's loop -------------------------------------------------------------------------

void Session::Run() {
    SessionEvents events(*this);
    while (!gone) {
        // An ending is carried out here and not where it was asked for, because it destroys the
        // simulator, and the request may have been handled from inside MainLoop.
        if (ending != Ending::None) {
            PerformEnding();
            continue;
        }
        Simulator* simulator = Sim();
        // A machine that is loaded but not started, or whose pass is over, falls through to the
        // waiting below.
        if (simulator && target->started && simulator->PassActive() && !simulator->LoopLeft()) {
            inLoop = true;
            MainLoop(*simulator, events);
            inLoop = false;
            AfterLoop();
            continue;
        }
        // No machine runs: only the client (and a window, if one is shown) can say something.
        Wait(nullptr);
        ReadInput();
        HandleRequests();
        Report();
    }
    // `gone` may have been set with the machine still open, as ClientGone does. Send drops
    // everything by then, so this closing is silent towards the client.
    CloseTarget();
}

void Session::BetweenTurns(const LoopWait& wait) {
    // News comes first, so that the client hears of a stop before it gets answers that already
    // depend on it.
    Report();
    // Requests already in the reader are handled before the wait. No new bytes need arrive for
    // them, so the wait could otherwise sleep on top of a complete request.
    const bool answered = HandleRequests();
    Simulator* simulator = Sim();
    const bool leaving = gone || !simulator || simulator->LoopLeft();
    const LoopWait now = LoopWait::Now();
    // `wait` was worked out before the requests were handled. An answered request may have changed
    // what the machine does next, so the old wait no longer counts and the turn goes on at once.
    Wait(answered || leaving ? &now : &wait);
    ReadInput();
    HandleRequests();
    Report();
}

void Session::AfterLoop() {
    FlushOutput();
    Simulator* simulator = Sim();
    // A pending ending is left to PerformEnding, which closes the machine and sends the answer
    // that belongs to it.
    if (gone || ending != Ending::None || !simulator) return;
    if (simulator->RestartRequested()) {
        // The configuration dialog asked for a restart: a new pass in a new window, the machine
        // started afresh as the window's front end does it.
        simulator->StartupPass();
        if (target->window) target->window->Show(*simulator);
        // Forgetting the told state makes the next Report treat the machine as new. `started`
        // stays true, so Run goes back into the main loop without StartTarget.
        toldState.reset();
        RemakeBreakpoints();
        return;
    }
    if (simulator->LimitReached() == RunLimit::Stopped) {
        // STP ends the program, as the cc65 kit's exit does, with A as its status.
        const int status = simulator->Registers().A;
        // The status was copied before this, since closing destroys the simulator and its
        // registers.
        CloseTarget();
        SendEvent("exited", {{"exitCode", status}});
        SendEvent("terminated");
        return;
    }
    // If the pass is still active, the loop was left for some other reason and nothing is told;
    // Run decides afresh what to do.
    if (!simulator->PassActive()) {
        // The user quit, or closed the window.
        CloseTarget();
        SendEvent("exited", {{"exitCode", 0}});
        SendEvent("terminated");
    }
}

void Session::PerformEnding() {
    // The ending and its request are taken out of the members first, so that Run does not carry
    // them out twice and requests are handled again afterwards.
    const Ending what = ending;
    ending = Ending::None;
    const json request = std::move(endingRequest);
    endingRequest = json();
    switch (what) {
    case Ending::None: return;
    case Ending::Terminate:
        // Closing comes before the answer, so output still pending reaches the client ahead of it.
        // The session itself goes on after this ending.
        CloseTarget();
        Respond(request);
        SendEvent("terminated");
        return;
    case Ending::Disconnect:
        CloseTarget();
        Respond(request);
        // Set only after the answer, because Send drops everything once `gone` is true.
        gone = true;
        return;
    case Ending::Signal:
        // As if the user quit; the client learns that the session is over.
        CloseTarget();
        SendEvent("terminated");
        gone = true;
        return;
    case Ending::Restart:
        CloseTarget();
        // A failed OpenTarget can leave a half-built target behind, hence the second CloseTarget.
        // `launched` takes the new arguments only when the launch succeeds.
        if (const auto why = OpenTarget(restartLaunch)) {
            CloseTarget();
            Refuse(request, *why);
            SendEvent("terminated");
            return;
        }
        launched = restartLaunch;
        Respond(request);
        // Breakpoints are put back before the start, so that the machine cannot run past them.
        RemakeBreakpoints();
        StartTarget();
        return;
    }
}

// ---- The client's bytes -------------------------------------------------------------------------

void Session::Wait(const LoopWait* wait) {
    if (gone) return;
    // The window host does the waiting here and is given the client's descriptor too, so that
    // input from either side can end the wait.
    if (target && target->window) {
        MonotonicClock& clock = target->hosted->clock;
        const LoopWait idle = LoopWait::Until(clock.NowMilliseconds() + Simulator::IdleWakeMilliseconds);
        target->window->HandleEvents(wait ? *wait : idle, clock, connection.input);
        return;
    }
    // The signal descriptor is watched beside the client's, so that an end signal wakes a sleep
    // that has no deadline. It is left out of the count when it is negative.
    pollfd ready[2] = {{connection.input, POLLIN, 0}, {EndSignals::Descriptor(), POLLIN, 0}};
    const nfds_t count = ready[1].fd >= 0 ? 2 : 1;
    if (!wait) {
        ::poll(ready, count, -1);
        return;
    }
    // Without a target there is no clock to measure a deadline against, so the call returns at
    // once.
    if (!wait->wait || !target) return;
    const std::int64_t nanoseconds = target->hosted->clock.NanosecondsUntil(wait->untilMilliseconds);
    // A deadline already past must not reach ppoll, which rejects a negative time.
    if (nanoseconds <= 0) return;
    // For example, 1,500,000,000 ns becomes 1 s and 500,000,000 ns. ppoll takes nanoseconds, where
    // poll would round the deadline to whole milliseconds.
    const timespec until{static_cast<time_t>(nanoseconds / 1000000000),
                         static_cast<long>(nanoseconds % 1000000000)};
    ::ppoll(ready, count, &until, nullptr);
}

// Takes in what the client has sent without ever sleeping: each read follows a poll with a timeout
// of zero. It only feeds the reader; HandleRequests does the answering.
void Session::ReadInput() {
    // The signal is only noted here, and an ending already chosen is kept. LeaveLoop brings
    // control back to Run, which performs the ending.
    if (EndSignals::Came() && ending == Ending::None && !gone) {
        ending = Ending::Signal;
        if (Simulator* simulator = Sim()) simulator->LeaveLoop();
    }
    for (int piece = 0; piece < ReadPiecesPerLook && !gone && !reader.Broken(); ++piece) {
        pollfd ready{connection.input, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) return;
        // A hang-up is not tested for here: read still delivers the bytes that are left and then
        // returns 0, which is handled below.
        if (ready.revents & POLLNVAL) return ClientGone("its input is closed");
        char bytes[ReadPiece];
        const ssize_t count = ::read(connection.input, bytes, sizeof bytes);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (count < 0) return ClientGone(std::string("its input could not be read: ") + std::strerror(errno));
        // A short last piece returns from the function before the end of input is met, so its
        // requests are handled before a later look sets `gone`.
        if (count == 0) return ClientGone("it closed the connection");
        reader.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
        // A whole request waits: it is answered before more is read.
        if (static_cast<std::size_t>(count) < sizeof bytes) return;
    }
}

// Handles the whole messages waiting in the reader and returns true if there was at least one,
// even an unreadable one. BetweenTurns uses that to skip its sleep.
bool Session::HandleRequests() {
    bool any = false;
    // Once an ending is set, later requests stay in the reader until PerformEnding is done. A
    // request sent right after a restart therefore meets the new machine.
    while (!gone && ending == Ending::None) {
        std::optional<ReadMessage> read = reader.Next();
        if (!read) break;
        any = true;
        if (read->message)
            Handle(*read->message);
        else
            SendEvent("output", {{"category", "stderr"},
                                 {"output", "corvel: " + read->error + "; it was left unanswered\n"}});
    }
    if (reader.Broken() && !gone) {
        SendEvent("output", {{"category", "stderr"},
                             {"output", "corvel: " + reader.BrokenReason() + "; the session ends\n"}});
        // This comes after the output event, since nothing can be sent once the client counts as
        // gone.
        ClientGone(reader.BrokenReason());
    }
    return any;
}

// Only the first reason is written, and to standard error, as the client can no longer be told.
// The machine is not closed here because MainLoop may still be running on it; Run closes it.
void Session::ClientGone(const std::string& why) {
    if (gone) return;
    gone = true;
    const std::string line = "corvel: the debugger client is gone (" + why + "); the machine stops\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    if (Simulator* simulator = Sim()) simulator->LeaveLoop();
}

void Session::Send(json message) {
    if (gone) return;
    // Numbers are given here alone, so they follow the order of sending for responses and events
    // alike.
    message["seq"] = nextSeq++;
    const std::string frame = Frame(message);
    std::size_t sent = 0;
    // One write may take only part of the frame: if 60 of 100 bytes go out, the next write starts
    // at offset 60.
    while (sent < frame.size()) {
        const ssize_t count = ::write(connection.output, frame.data() + sent, frame.size() - sent);
        if (count < 0 && errno == EINTR) continue;
        // A count of 0 is treated as a failure too, or the loop could turn forever without
        // progress.
        if (count <= 0)
            return ClientGone(std::string("its output could not be written: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(count);
    }
}

namespace {

// Must cope with malformed requests, since Handle refuses those through it as well: a seq that is
// missing or is text gives request_seq 0, and a command that is no string gives an empty one.
json ResponseTo(const json& request, bool success) {
    json response = {{"type", "response"}, {"success", success}};
    const auto seq = request.find("seq");
    response["request_seq"] = seq != request.end() && seq->is_number_integer() ? *seq : json(0);
    const auto command = request.find("command");
    response["command"] = command != request.end() && command->is_string() ? *command : json("");
    return response;
}

} // namespace

void Session::Respond(const json& request, json body) {
    json response = ResponseTo(request, true);
    response["body"] = std::move(body);
    Send(std::move(response));
}

void Session::Refuse(const json& request, const std::string& why) {
    json response = ResponseTo(request, false);
    response["message"] = why;
    Send(std::move(response));
}

void Session::SendEvent(const std::string& event, json body) {
    Send({{"type", "event"}, {"event", event}, {"body", std::move(body)}});
}

void Session::Handle(const json& message) {
    const auto type = message.find("type");
    if (type == message.end() || !type->is_string() || *type != "request") {
        // The client's answers and events need nothing: the session asks it nothing.
        if (type != message.end() && type->is_string() && (*type == "response" || *type == "event")) return;
        SendEvent("output", {{"category", "stderr"},
                             {"output", "corvel: a message that is no request was left unanswered\n"}});
        return;
    }
    const auto seq = message.find("seq");
    const auto command = message.find("command");
    if (seq == message.end() || !seq->is_number_integer())
        return Refuse(message, "a request needs a whole number as its seq");
    if (command == message.end() || !command->is_string())
        return Refuse(message, "a request needs a command");
    const std::string name = command->get<std::string>();
    const auto arguments = message.find("arguments");
    static const json none = json::object();
    if (arguments != message.end() && !arguments->is_object() && !arguments->is_null())
        return Refuse(message, name + ": its arguments must be an object");
    if (!initialized && name != "initialize")
        return Refuse(message, name + ": the first request must be initialize");
    // json::exception derives from std::exception, so its handler has to stand before the general
    // one. Either way the request gets an answer and the session goes on.
    try {
        // Missing and null arguments both become an empty object, so the handlers always get an
        // object.
        Dispatch(name, message, arguments != message.end() && arguments->is_object() ? *arguments : none);
    } catch (const RequestError& error) {
        Refuse(message, name + ": " + error.what());
    } catch (const json::exception&) {
        Refuse(message, name + ": its arguments are not what the request takes");
    } catch (const std::exception& error) {
        // A host failure (memory, a file system's error) fails the request, not the session.
        Refuse(message, name + ": " + error.what());
    }
}

// ---- The machine's news -------------------------------------------------------------------------

void Session::FlushOutput() {
    while (!pendingOutput.empty()) {
        // 150,000 waiting bytes go out as events of 65,536, 65,536 and 18,928 bytes.
        const std::size_t size = std::min(pendingOutput.size(), OutputEventLimit);
        SendEvent("output", {{"category", "stdout"}, {"output", pendingOutput.substr(0, size)}});
        // The bytes are removed even if Send dropped them, so the loop ends when the client is
        // gone.
        pendingOutput.erase(0, size);
    }
}

// Compares the machine's state and cycle count with those last told and sends an event for the
// difference. Calling it again without a change sends nothing but waiting output, so callers may
// call it freely.
void Session::Report() {
    FlushOutput();
    Simulator* simulator = Sim();
    if (!simulator || !target->started || !simulator->PassActive() || gone) return;
    const RunState state = simulator->State();
    const std::uint64_t cycles = simulator->CyclesRun();
    if (state == RunState::Debugging) {
        std::optional<json> stopped;
        if (toldState != RunState::Debugging) {
            // A reason set beforehand, such as "entry" from StartTarget, wins over whatever the
            // engine gives as its cause.
            const bool asked = nextStopReason.has_value();
            // The entries reached are looked at on every stop, so that their hits are counted.
            const std::optional<EntryStop> entry = TakeEntryStop(!asked && toldState == RunState::Running);
            if (entry && entry->resumed) {
                // The stop was taken back and is not told. State and cycles are read again because
                // the values above date from before the machine was resumed.
                toldState = simulator->State();
                toldCycles = simulator->CyclesRun();
                return;
            }
            stopped = json{{"reason", nextStopReason.value_or("pause")}};
            const std::optional<StopReason> why = simulator->Engine().LastStop();
            if (!asked && entry) {
                (*stopped)["reason"] = entry->reason;
                if (!entry->description.empty()) (*stopped)["description"] = entry->description;
                if (!entry->hitIds.empty()) (*stopped)["hitBreakpointIds"] = entry->hitIds;
            } else if (!asked && toldState == RunState::Stepping && why) {
                switch (*why) {
                case StopReason::Steps:
                case StopReason::StopAddress:
                case StopReason::SourceLine: (*stopped)["reason"] = "step"; break;
                case StopReason::Breakpoint:
                case StopReason::Entry: (*stopped)["reason"] = "breakpoint"; break;
                case StopReason::Pause: (*stopped)["reason"] = "pause"; break;
                }
            }
        } else if (cycles != toldCycles) {
            // A step made in the window's debugger.
            stopped = json{{"reason", "step"}};
        }
        if (stopped) {
            // Used up only when a stop is really told, so a reason set early waits for the stop it
            // belongs to.
            nextStopReason.reset();
            (*stopped)["threadId"] = 1;
            (*stopped)["allThreadsStopped"] = true;
            SendEvent("stopped", std::move(*stopped));
        }
    } else if ((state == RunState::Running || state == RunState::Stepping) &&
               toldState == RunState::Debugging) {
        // Left in the window (Esc, Run, a go command).
        SendEvent("continued", {{"threadId", 1}, {"allThreadsContinued", true}});
    }
    // Also kept when no event was sent: a change from Running to Stepping is silent, but the next
    // stop is then judged as the end of a step.
    toldState = state;
    toldCycles = cycles;
}

// ---- The machine ------------------------------------------------------------------------------

std::optional<std::string> Session::OpenTarget(const LaunchArguments& launch) {
    // Builds and loads a machine but does not start it. Returns nothing on success, otherwise the
    // reason; the target may then be half built, and the caller has to call CloseTarget.
    target = std::make_unique<Target>([this](const std::string& text) {
        SendEvent("output", {{"category", "stderr"}, {"output", text}});
    });
    if (launch.window || windowAlways) {
        if (!windowFactory) return "this build of corvel has no window";
        if (!windowHost) {
            std::string why;
            windowHost = windowFactory(why);
            if (!windowHost) return why;
        }
        target->window = windowHost.get();
        target->messages.window = &target->window->Messages();
    }
    ClientMessages& messages = target->messages;
    // Prefers the last error the simulator showed, which is more exact, and falls back on the
    // general words given.
    const auto lastError = [&](const std::string& otherwise) {
        return messages.lastError.empty() ? otherwise : messages.lastError;
    };
    std::optional<std::filesystem::path> chosen;
    if (launch.folder) {
        if (const auto problem = ChosenFolderProblem(*launch.folder)) return *problem;
        chosen = *launch.folder;
    }
    const auto folder = ChooseFolder(messages, chosen);
    if (!folder) return lastError("no program folder can be used");
    KeyState& keys = target->window ? target->window->Keys() : target->noKeys;
    Bell& bell = target->window ? target->window->Beep() : target->noBell;
    target->hosted = std::make_unique<HostedSimulator>(messages, keys, bell, *folder);
    Simulator& simulator = target->hosted->simulator;
    SimulatorFiles& files = simulator.Files();

    if (launch.firmware) {
        const std::string firmware = files.Folder().ResolveCommandLine(*launch.firmware);
        std::error_code error;
        if (!std::filesystem::is_regular_file(firmware, error))
            return "The firmware file " + *launch.firmware + " cannot be opened.";
        // Has to be set before StartupPass, whose result reports whether the firmware was opened.
        files.SetFirmwareOverride(firmware);
    }
    StartOptions start;
    if (launch.program) {
        const ProgramName program = ParseProgramName(*launch.program);
        if (program.path.empty()) return "'program' needs a file name";
        if (!program.error.empty()) return "'program': " + program.error;
        start.loadFile = program.path;
        start.loadAddress = program.address;
    }
    if (launch.start) {
        std::string error;
        // Only the form of the address is checked here. A name in it is looked up by ApplyStart,
        // after the labels are loaded.
        start.runAt = AddressArgument::Read("'start'", *launch.start, error);
        if (!start.runAt) return error;
    }
    std::string labelsPath;
    if (launch.labels) {
        labelsPath = files.Folder().ResolveCommandLine(*launch.labels);
        std::error_code error;
        if (!std::filesystem::is_regular_file(labelsPath, error))
            return "The label file " + *launch.labels + " cannot be opened.";
    }

    std::string debugInfoPath;
    if (launch.debugInfo) {
        debugInfoPath = files.Folder().ResolveCommandLine(*launch.debugInfo);
        std::error_code error;
        if (!std::filesystem::is_regular_file(debugInfoPath, error))
            return "The debug information file " + *launch.debugInfo + " cannot be opened.";
    }

    // STP ends the program (AfterLoop).
    RunLimits limits;
    limits.exitOnStp = true;
    simulator.SetLimits(limits);
    // Clears errors left from choosing the folder, so that they are not given as the reason for a
    // later failure.
    messages.lastError.clear();
    const StartupPassResult pass = simulator.StartupPass();
    // A missing firmware refuses the launch only when no program is given either.
    if (!pass.firmware.firmwareOpened && !launch.program) return lastError("The firmware cannot be loaded.");
    // The labels are read before the start's names are looked up.
    if (launch.labels) {
        SymbolFileResult labels = LoadSymbolFile(labelsPath);
        if (labels.message)
            messages.ShowMessage(MessageIcon::Warning, SimulatorCaption,
                                 *launch.labels + ": " + *labels.message);
        // A problem in the label file is only a warning; the labels that were read are still
        // added.
        simulator.Engine().AddSymbols(labels.table);
    }
    // So are the debug information's source lines, and its labels when no label file was given;
    // the program's own PROG.dbg beside it is read as the program loads.
    if (launch.debugInfo && !BesideProgram(debugInfoPath, start.loadFile.value_or(""), files.Folder())) {
        if (const auto refused = simulator.Engine().LoadDebugInfo(debugInfoPath, !launch.labels))
            return *refused;
    }
    switch (files.ApplyStart(start)) {
    case SimulatorFiles::StartResult::Started: break;
    case SimulatorFiles::StartResult::FileUnusable: return lastError("The program cannot be loaded.");
    case SimulatorFiles::StartResult::UnknownAddress: return UnknownAddressMessage("'start'", *start.runAt);
    }
    // A launch without debugging never stops on entry, even if both were asked for.
    target->stopOnEntry = launch.stopOnEntry && !launch.noDebug;
    // Without a window, terminal bytes are gathered in pendingOutput for FlushOutput, with the top
    // bit cut off: 0xC1 becomes 0x41, "A". What is sent is thus plain ASCII, which can be split at
    // any byte.
    if (target->window)
        target->window->Show(simulator);
    else
        simulator.SetTerminalOutput(
            [this](std::uint8_t byte) { pendingOutput.push_back(static_cast<char>(byte & 0x7F)); });
    return std::nullopt;
}

void Session::StartTarget() {
    Simulator* simulator = Sim();
    if (!simulator || target->started) return;
    target->started = true;
    simulator->EndTitle();
    // Recorded before Debug is called, so that the Report below sees the change to Debugging and
    // tells the stop with the reason "entry".
    toldState = simulator->State();
    toldCycles = simulator->CyclesRun();
    if (target->stopOnEntry) {
        nextStopReason = "entry";
        simulator->Debug();
    }
    Report();
}

// Does nothing without a target, so it may be called twice. The order matters: quit while the
// simulator lives, detach the output, send what is left, close the window, and only then destroy
// the target.
void Session::CloseTarget() {
    if (!target) return;
    if (Simulator* simulator = Sim()) {
        // As if the user quit: a capture file is closed, the pass ends.
        if (simulator->PassActive()) simulator->Quit();
        simulator->SetTerminalOutput(nullptr);
    }
    FlushOutput();
    if (target->window) target->window->Close();
    target.reset();
    // The next machine must not be compared with this one. toldCycles needs no reset, as
    // StartTarget sets it again.
    toldState.reset();
    nextStopReason.reset();
}

} // namespace corvel::dap
