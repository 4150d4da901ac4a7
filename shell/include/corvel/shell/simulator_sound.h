// The simulator's sound: after each turn that ran the machine, the speaker's signal of those
// instructions is rendered on the machine's clock, recorded to a WAV file while one is open, and
// played on the host's sound device while the machine is heard (Running, paced, at an audible
// speed).
#pragma once

#include "corvel/devices/computer.h"
#include "corvel/shell/host_services.h"
#include "corvel/shell/run_state.h"
#include "corvel/shell/scheduler.h"
#include "corvel/shell/sound_output_feed.h"
#include "corvel/shell/wav_recorder.h"

#include <cstdint>
#include <string>

namespace corvel {

class SimulatorSound {
public:
    // The highest speed the sound device plays the speaker at (10 MHz); above it, and unpaced,
    // the machine outruns what the ear can follow and the device is muted.
    static constexpr std::uint32_t MaxAudibleSpeed = 100;

    // The sound of `heard` paced by `pacing`; `state` is the simulator's RunState, read here and
    // never assigned. Messages go to `boxes`. All must outlive this.
    SimulatorSound(Computer& heard, const RunScheduler& pacing, const RunState& state, MessageBoxes& boxes)
        : computer(heard), scheduler(pacing), runState(state), messages(boxes) {}
    SimulatorSound(const SimulatorSound&) = delete;
    SimulatorSound& operator=(const SimulatorSound&) = delete;

    // The speaker and the bell play on `output` from now on; null: no sound device, and the bell
    // rings the host's beep. `output` must outlive the simulator or be replaced first.
    void PlayOn(HostSoundOutput* output);
    // True while the sound device plays what the machine does: Running, paced, at most
    // MaxAudibleSpeed. Paused, held by a dialog, in the debugger or muted, it hears nothing.
    bool Audible() const;
    // Records the speaker and the bell from now on, restarts included, to the WAV file at `path`
    // (a path of its own), on the machine's clock: also while the device is muted. False, after
    // the message, when the file cannot be written.
    bool Record(const std::string& path);
    // Ends the recording and closes its file. False, after the message, when a write failed.
    bool StopRecording();

    // The sound of the instructions a turn ran: rendered, recorded and played.
    void AfterTurn();

private:
    void ShowError(const std::string& text);

    Computer& computer;
    const RunScheduler& scheduler;
    const RunState& runState;
    MessageBoxes& messages;
    HostSoundOutput* soundOutput = nullptr;
    SoundOutputFeed soundFeed;
    WavRecorder wav;
    std::string wavPath;
};

} // namespace corvel
