// The simulator's sound after each turn, its device and its recording.
#include "corvel/shell/simulator_sound.h"

namespace corvel {

void SimulatorSound::PlayOn(HostSoundOutput* output) {
    soundOutput = output;
    // An open recording keeps the sound listened to even when `output` is null, so losing the
    // device does not end it.
    computer.sound.Listen(soundOutput || wav.IsOpen());
}

bool SimulatorSound::Audible() const {
    return soundOutput && runState == RunState::Running && !scheduler.unpaced &&
           scheduler.EmulationSpeed <= MaxAudibleSpeed;
}

bool SimulatorSound::Record(const std::string& path) {
    // wav.Open would close a running recording too, but drop the result; ended here, a file not
    // written in full is still reported, under its old path, since wavPath changes only after a
    // successful open.
    StopRecording();
    std::string why;
    if (!wav.Open(path, &why)) {
        ShowError("The sound file " + path + " cannot be written" + (why.empty() ? "" : ": " + why) + ".");
        return false;
    }
    wavPath = path;
    computer.sound.Listen(true);
    return true;
}

bool SimulatorSound::StopRecording() {
    if (!wav.IsOpen()) return true;
    const bool written = wav.Close();
    computer.sound.Listen(soundOutput != nullptr);
    if (!written) ShowError("The sound file " + wavPath + " could not be written in full.");
    return written;
}

void SimulatorSound::AfterTurn() {
    // Rendered whether or not the turn is audible: the recording takes the same samples with no
    // device or at a speed too high to play.
    const auto samples = computer.sound.Render(computer.machine.cycleCount,
                                               scheduler.EmulationSpeed *
                                                   RunScheduler::CyclesPerMillisecondPerSpeedUnit * 1000);
    wav.Append(samples);
    if (Audible()) soundFeed.Feed(*soundOutput, samples);
}

void SimulatorSound::ShowError(const std::string& text) {
    messages.ShowMessage(MessageIcon::Error, SimulatorCaption, text);
}

} // namespace corvel
