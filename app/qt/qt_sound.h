// The sound device on Qt Multimedia: the default audio output through a QAudioSink in push mode,
// written to from the main loop's turns and never waited for.
#pragma once

#include "corvel/shell/host_services.h"

#include <QAudioSink>
#include <QIODevice>
#include <memory>
#include <string>

namespace corvel {

class QtSoundOutput final : public HostSoundOutput {
public:
    // The default audio output, started and ready for samples; none when the host has no sound
    // device or it will not play our format, with the reason in `whyNot`.
    static std::unique_ptr<QtSoundOutput> OpenDefault(std::string& whyNot);
    ~QtSoundOutput() override;

    std::size_t QueuedSamples() override;
    void Write(std::span<const std::int16_t> samples) override;

private:
    explicit QtSoundOutput(std::unique_ptr<QAudioSink> audioSink, QIODevice* device)
        : sink(std::move(audioSink)), stream(device) {}
    // False once the device has failed (unplugged, its server gone): nothing more is written.
    bool Playing() const;

    std::unique_ptr<QAudioSink> sink;
    QIODevice* stream; // the sink's, valid while it is started
};

} // namespace corvel
