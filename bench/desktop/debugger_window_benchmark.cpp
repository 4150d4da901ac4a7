// The debugger in the real window, on the display Qt finds (run it under Xvfb with
// bench/desktop/debugger_window.sh): the window's own main loop and event pump, with keys posted
// to the window as key events.
//   - a G run to a breakpoint 20 million instructions away: instructions per second;
//   - Esc during a G run: the time from the key event's posting until the debugger screen is back;
//   - the window sitting in the debugger with nothing typed: its share of a core;
//   - drawing the whole debugger screen: alone, and with the model composed by a key (Page Down).
//   debugger_window_benchmark [IDLE_SECONDS]
#include "corvel/host/hosted_simulator.h"
#include "corvel/shell/main_loop.h"
#include "corvel/shell/panel_drawing.h"
#include "desktop_window.h"
#include "qt_event_pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <numeric>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace corvel;
using Steady = std::chrono::steady_clock;

double Milliseconds(Steady::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double ProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class PrintedMessages final : public MessageBoxes {
public:
    void ShowMessage(MessageIcon, const std::string&, const std::string&) override {}
    bool AskYesNo(const std::string&, const std::string&) override { return false; }
};

class NoPictures final : public PictureSource {
public:
    std::optional<Picture> LoadPicture(std::string_view) const override { return std::nullopt; }
};

// The window's event pump, with a look at the simulator after every round of events: the
// benchmark's script runs there, between the turns of the main loop, as a user's keys would.
class WatchingPump final : public EventPump {
public:
    WatchingPump(corvel::Clock& clock, std::function<void()> look)
        : inner(clock), afterEvents(std::move(look)) {}
    void HandleEvents(const LoopWait& wait) override {
        inner.HandleEvents(wait);
        afterEvents();
    }

private:
    QtEventPump inner;
    std::function<void()> afterEvents;
};

void PostKey(QWidget& window, Qt::Key key, const QString& text = {}) {
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

// Types a command line and Enter.
void PostLine(QWidget& window, const char* line) {
    for (const char* c = line; *c; ++c) {
        const char upper = static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        const auto key = static_cast<Qt::Key>(upper == ' ' ? static_cast<int>(Qt::Key_Space) : upper);
        PostKey(window, key, QString(QChar(*c)));
    }
    PostKey(window, Qt::Key_Return, QStringLiteral("\r"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    QTemporaryDir folder;
    PrintedMessages messages;
    EventKeyState keys;
    NoBell bell;
    HostedSimulator hosted(messages, keys, bell, folder.path().toStdString());
    Simulator& simulator = hosted.simulator;
    simulator.StartupPass(); // no firmware: the fallback image, RAM free for the program below
    simulator.EndTitle();

    // 0x0200: three nested loops, 131843 instructions a round, $10 rounds, then the NOP at 0x020E.
    Machine& machine = simulator.Hardware().machine;
    const std::uint8_t program[] = {0xA0, 0x00, 0xA2, 0x00, 0xCA, 0xD0, 0xFD, 0x88,
                                    0xD0, 0xF8, 0xC6, 0x10, 0xD0, 0xF2, 0xEA};
    std::copy(std::begin(program), std::end(program), machine.memory.begin() + 0x0200);
    machine.memory[0x10] = 152; // 20.04 million instructions

    const NoPictures pictures;
    DesktopWindow window(simulator, keys, pictures, QUrl());
    window.show();
    simulator.Debug();

    // The script, one step per look.
    enum class Step { GoToBreakpoint, GoRunning, EscPosted, Idle, Done };
    Step step = Step::GoToBreakpoint;
    RunState last = simulator.State();
    Steady::time_point runStart{}, escPosted{}, idleStart{};
    double idleProcessor = 0;
    std::vector<double> escLatencies;
    double runMilliseconds = 0;
    std::uint64_t runInstructions = 0;
    PostLine(window, "PRO");
    PostLine(window, "R PC 200");
    PostLine(window, "B 20E");
    PostLine(window, "G");

    WatchingPump pump(hosted.clock, [&] {
        const RunState now = simulator.State();
        const auto time = Steady::now();
        switch (step) {
        case Step::GoToBreakpoint:
            if (last != RunState::Stepping && now == RunState::Stepping) runStart = time;
            if (last == RunState::Stepping && now == RunState::Debugging) {
                runMilliseconds = Milliseconds(time - runStart);
                const auto& counts = simulator.DebuggerState().Engine().ProfileCounts();
                runInstructions = std::accumulate(counts.begin(), counts.end(), std::uint64_t{0});
                PostLine(window, "BC *");
                PostLine(window, "G");
                runStart = {};
                step = Step::GoRunning;
            }
            break;
        case Step::GoRunning:
            if (now == RunState::Stepping) {
                if (runStart == Steady::time_point{}) runStart = time;
                if (time - runStart > std::chrono::milliseconds(100)) {
                    PostKey(window, Qt::Key_Escape, QStringLiteral("\x1b"));
                    escPosted = time;
                    step = Step::EscPosted;
                }
            }
            break;
        case Step::EscPosted:
            if (now == RunState::Debugging) {
                escLatencies.push_back(Milliseconds(time - escPosted));
                runStart = {};
                if (escLatencies.size() < 20) {
                    PostLine(window, "G");
                    step = Step::GoRunning;
                } else {
                    idleStart = time;
                    idleProcessor = ProcessorSeconds();
                    step = Step::Idle;
                }
            }
            break;
        case Step::Idle:
            if (time - idleStart >= std::chrono::duration<double>(idleSeconds)) {
                const double used = ProcessorSeconds() - idleProcessor;
                std::printf("window in the debugger, nothing typed: %.2f %% of a core over %.1f s\n",
                            100 * used / std::chrono::duration<double>(time - idleStart).count(),
                            idleSeconds);
                step = Step::Done;
                simulator.Quit();
            }
            break;
        case Step::Done: break;
        }
        last = now;
    });
    MainLoop(simulator, pump);

    std::printf("G run to a breakpoint: %llu instructions in %.1f ms: %.2f M instructions/s\n",
                static_cast<unsigned long long>(runInstructions), runMilliseconds,
                runMilliseconds > 0 ? static_cast<double>(runInstructions) / runMilliseconds / 1000 : 0.0);
    std::sort(escLatencies.begin(), escLatencies.end());
    if (!escLatencies.empty()) {
        std::printf("Esc during a G run, posted until the debugger is back (%zu runs): median %.2f ms, "
                    "slowest %.2f ms\n",
                    escLatencies.size(), escLatencies[escLatencies.size() / 2], escLatencies.back());
    }

    // Drawing, on a window of its own: the screen alone, then a key's whole path.
    simulator.StartupPass();
    simulator.EndTitle();
    std::copy(std::begin(program), std::end(program), machine.memory.begin() + 0x0200);
    DesktopWindow drawn(simulator, keys, pictures, QUrl());
    simulator.Debug();
    simulator.SubmitDebuggerLine("R PC 200");
    simulator.SubmitDebuggerLine("B 208 20E");
    simulator.SubmitDebuggerLine("W 10 11");
    simulator.SubmitDebuggerLine("D 200");
    OffsetSurface screen(drawn.BackingSurface(), ScreenDrawOriginX, ScreenDrawOriginY);
    constexpr int Draws = 500;
    auto start = Steady::now();
    for (int draw = 0; draw < Draws; ++draw) {
        DrawDebuggerScreen(screen, simulator.DebuggerView(), true);
        drawn.BackingImage(); // every drawing finished
    }
    const double alone = Milliseconds(Steady::now() - start) / Draws;
    start = Steady::now();
    for (int draw = 0; draw < Draws; ++draw) {
        simulator.KeyDown(draw % 2 ? vk::Next : vk::Prior, false, {});
        drawn.BackingImage();
    }
    const double withModel = Milliseconds(Steady::now() - start) / Draws;
    std::printf("whole debugger screen: drawn %.3f ms; composed and drawn for a key %.3f ms\n", alone,
                withModel);
    simulator.Quit();
    return 0;
}
