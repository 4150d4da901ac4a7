// The serial port over QSerialPort, polled without an event loop.
#include "corvel/host/qt_serial_port.h"

#include <QSerialPort>
#include <poll.h>
#include <sys/stat.h>

namespace corvel {

namespace {

// How long closing waits for queued bytes to reach the line.
constexpr int CloseDrainMilliseconds = 200;

// True when the port's device has gone: its descriptor reports a hang-up or an error. Qt
// reports a full output queue (EAGAIN) as a resource error too, so the error alone cannot tell.
bool DeviceHasGone(const QSerialPort& port) {
    if (!port.isOpen()) return true;
    pollfd descriptor{static_cast<int>(port.handle()), POLLIN | POLLOUT, 0};
    return ::poll(&descriptor, 1, 0) > 0 && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool IsDeviceError(QSerialPort::SerialPortError error) {
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

} // namespace

QtHostSerialPort::QtHostSerialPort(const SerialPortPaths& paths) : devicePaths(paths) {}

QtHostSerialPort::~QtHostSerialPort() {
    Close();
}

bool QtHostSerialPort::Open(unsigned portNumber) {
    Close();
    const auto now = std::chrono::steady_clock::now();
    if (portNumber == failedPortNumber && now - failedOpenTime < OpenRetryInterval) return false;
    const std::string path = devicePaths.DevicePath(portNumber);
    // A missing device fails here in microseconds, before QSerialPort's costlier attempt.
    struct stat device {};
    bool opened = !path.empty() && ::stat(path.c_str(), &device) == 0 && S_ISCHR(device.st_mode);
    if (opened) {
        auto candidate = std::make_unique<QSerialPort>();
        candidate->setPortName(QString::fromStdString(path)); // an absolute path is taken as it is
        // QSerialPort opens exclusively (a lock file and TIOCEXCL) and non-blocking.
        opened = candidate->open(QIODevice::ReadWrite);
        if (opened) {
            // Where an event loop runs (the window), Qt reads the port in the background; a device
            // that went away then reports its error here, and closing stops the loop from spinning
            // on the dead descriptor until the machine next touches the interface.
            QSerialPort* watched = candidate.get();
            QObject::connect(watched, &QSerialPort::errorOccurred, watched,
                             [watched](QSerialPort::SerialPortError error) {
                                 if (IsDeviceError(error) && DeviceHasGone(*watched)) watched->close();
                             });
            port = std::move(candidate);
        }
    }
    if (!opened) {
        failedPortNumber = portNumber;
        failedOpenTime = now;
        return false;
    }
    failedPortNumber = 0;
    writeStalled = false;
    return true;
}

bool QtHostSerialPort::IsOpen() const {
    return port && port->isOpen();
}

void QtHostSerialPort::Close() {
    if (!port) return;
    if (port->isOpen() && port->bytesToWrite() > 0) port->waitForBytesWritten(CloseDrainMilliseconds);
    port->close();
    port.reset();
}

void QtHostSerialPort::ApplyLineSettings(const SerialLineSettings& settings) {
    if (!IsOpen()) return;
    port->setBaudRate(static_cast<qint32>(settings.baudRate));
    port->setDataBits(static_cast<QSerialPort::DataBits>(settings.dataBits));
    switch (settings.parity) {
    case SerialParity::None: port->setParity(QSerialPort::NoParity); break;
    case SerialParity::Odd: port->setParity(QSerialPort::OddParity); break;
    case SerialParity::Even: port->setParity(QSerialPort::EvenParity); break;
    case SerialParity::Mark: port->setParity(QSerialPort::MarkParity); break;
    case SerialParity::Space: port->setParity(QSerialPort::SpaceParity); break;
    }
    // Linux has no setting for one and a half stop bits; the two-stop-bit setting gives one and
    // a half on a PC UART when the word is 5 bits, the only word that asks for it.
    port->setStopBits(settings.stopBits == SerialStopBits::One ? QSerialPort::OneStop : QSerialPort::TwoStop);
    CloseIfGone();
}

std::size_t QtHostSerialPort::ReadAvailable(std::uint8_t* buffer, std::size_t capacity) {
    if (!IsOpen() || capacity == 0) return 0;
    FlushPending();
    // Without an event loop nothing moves bytes from the device into QSerialPort's buffer; a
    // zero-time wait does it once and returns at once.
    if (IsOpen() && port->bytesAvailable() == 0) port->waitForReadyRead(0);
    CloseIfGone();
    if (!IsOpen()) return 0;
    const qint64 count = port->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity));
    CloseIfGone();
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void QtHostSerialPort::Write(std::uint8_t byte) {
    if (!IsOpen()) return;
    FlushPending();
    if (IsOpen() && port->bytesToWrite() >= PendingWriteLimit) {
        if (!writeStalled) port->waitForBytesWritten(WriteStallMilliseconds);
        CloseIfGone();
        if (!IsOpen()) return;
        writeStalled = port->bytesToWrite() >= PendingWriteLimit;
        if (writeStalled) return; // the line takes nothing: this byte is dropped
    }
    const char data = static_cast<char>(byte);
    port->write(&data, 1);
    FlushPending();
}

SerialModemLines QtHostSerialPort::ReadModemLines() {
    if (!IsOpen()) return {};
    FlushPending();
    if (!IsOpen()) return {};
    // A device without modem lines (a pseudo-terminal) reports neither line.
    const QSerialPort::PinoutSignals signalLines = port->pinoutSignals();
    CloseIfGone();
    return {signalLines.testFlag(QSerialPort::DataCarrierDetectSignal),
            signalLines.testFlag(QSerialPort::DataSetReadySignal)};
}

void QtHostSerialPort::FlushPending() {
    if (port->bytesToWrite() > 0) port->flush();
    CloseIfGone();
}

void QtHostSerialPort::CloseIfGone() {
    if (!port) return;
    const QSerialPort::SerialPortError error = port->error();
    if (error == QSerialPort::NoError) return;
    if (!port->isOpen() || (IsDeviceError(error) && DeviceHasGone(*port))) {
        // The device went away (a pseudo-terminal's far end closed, a USB adapter pulled):
        // closing lets the interface try again at its next access instead of spinning.
        port->close();
        port.reset();
        return;
    }
    // Time-outs, a full output queue and unsupported settings are not the machine's concern.
    port->clearError();
}

} // namespace corvel
