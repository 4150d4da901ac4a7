// The sound device on Qt Multimedia.
#include "qt_sound.h"

#include "corvel/devices/speaker_signal.h"
#include "corvel/shell/sound_output_feed.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QMediaDevices>
#include <algorithm>

namespace corvel {

std::unique_ptr<QtSoundOutput> QtSoundOutput::OpenDefault(std::string& whyNot) {
    // Qt Multimedia complains in its own words when there is no sound server; the caller says it
    // once, in ours.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    qInstallMessageHandler(previous);
    if (device.isNull()) {
        whyNot = "no sound device";
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(SpeakerSignal::SampleRate));
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
        whyNot = "the sound device " + device.description().toStdString() + " does not play 16-bit mono at " +
                 std::to_string(SpeakerSignal::SampleRate) + " Hz";
        return nullptr;
    }
    auto sink = std::make_unique<QAudioSink>(device, format);
    // As much as the feed ever keeps queued: the sound lags the machine by no more.
    sink->setBufferSize(static_cast<qsizetype>(2 * SoundOutputFeed::MaxQueuedSamples));
    QIODevice* stream = sink->start();
    if (!stream || sink->error() == QAudio::OpenError || sink->error() == QAudio::FatalError) {
        whyNot = "the sound device " + device.description().toStdString() + " cannot be opened";
        return nullptr;
    }
    return std::unique_ptr<QtSoundOutput>(new QtSoundOutput(std::move(sink), stream));
}

QtSoundOutput::~QtSoundOutput() {
    sink->stop();
}

bool QtSoundOutput::Playing() const {
    return sink->state() != QAudio::StoppedState && sink->error() != QAudio::FatalError &&
           sink->error() != QAudio::OpenError;
}

std::size_t QtSoundOutput::QueuedSamples() {
    if (!Playing()) return 0;
    const qsizetype queued = sink->bufferSize() - sink->bytesFree();
    return queued > 0 ? static_cast<std::size_t>(queued) / 2 : 0;
}

void QtSoundOutput::Write(std::span<const std::int16_t> samples) {
    if (!Playing()) return;
    // What does not fit is dropped rather than waited for.
    const qsizetype bytes = std::min(static_cast<qsizetype>(samples.size_bytes()), sink->bytesFree());
    if (bytes > 0) stream->write(reinterpret_cast<const char*>(samples.data()), bytes - bytes % 2);
}

} // namespace corvel
