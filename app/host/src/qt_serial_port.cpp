// The serial port over QSerialPort, polled without an event loop.
#include "corvel/host/qt_serial_port.h"

#include <QSerialPort>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

namespace corvel {

namespace {

using namespace serial_pacing;
constexpr auto PendingBytes = static_cast<long long>(PendingWriteLimit);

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
    std::string path = devicePaths.DevicePath(portNumber);
    if (retry.Waits(portNumber, path, now)) return false;
    // A missing device fails here in microseconds, before QSerialPort's costlier attempt.
    struct stat device {};
    bool opened = !path.empty() && ::stat(path.c_str(), &device) == 0 && S_ISCHR(device.st_mode);
    if (opened) {
        auto candidate = std::make_unique<QSerialPort>();
        candidate->setPortName(QString::fromStdString(path)); // an absolute path is taken as it is
        candidate->setReadBufferSize(ReadBufferLimit);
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
        retry.Fail(portNumber, std::move(path), now);
        return false;
    }
    retry.Clear();
    stall.Clear();
    modemLinesSupported = true;
    lastInputPollEmpty = false;
    lastModemLinePollTime = {};
    return true;
}

bool QtHostSerialPort::IsOpen() const {
    return port && port->isOpen();
}

std::size_t QtHostSerialPort::BufferedInput() const {
    return IsOpen() ? static_cast<std::size_t>(port->bytesAvailable()) : 0;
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
    if (!IsOpen()) return 0;
    std::size_t count = 0;
    // Where an event loop runs, Qt may already have fetched bytes; they are older than those
    // still waiting in the driver, so they go first.
    if (port->bytesAvailable() > 0) {
        const qint64 fetched = port->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity));
        if (fetched > 0) count = static_cast<std::size_t>(fetched);
    }
    if (count == capacity) return count;
    const auto now = std::chrono::steady_clock::now();
    if (lastInputPollEmpty && now - lastInputPollTime < InputPollInterval) return count;

    // The rest straight from the descriptor: an empty look is one system call, where
    // QSerialPort's zero-time wait costs several and formats an error text each time.
    const std::size_t fetchedByQt = count;
    pollfd descriptor{static_cast<int>(port->handle()), POLLIN, 0};
    const bool signalled = ::poll(&descriptor, 1, 0) > 0;
    const ssize_t got = signalled && (descriptor.revents & POLLIN)
                            ? ::read(descriptor.fd, buffer + count, capacity - count)
                            : 0;
    if (got > 0) {
        count += static_cast<std::size_t>(got);
    } else if (signalled && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        // The device went away (a pseudo-terminal's far end closed, a USB adapter pulled).
        port->close();
        port.reset();
    }
    lastInputPollEmpty = count == fetchedByQt;
    lastInputPollTime = now;
    return count;
}

void QtHostSerialPort::Write(std::uint8_t byte) {
    if (!IsOpen()) return;
    const auto now = std::chrono::steady_clock::now();
    // A stalled line is looked at again only every StalledLineRetryInterval; bytes written
    // meanwhile are dropped at once rather than each costing system calls.
    if (stall.DropsAt(now)) return;
    FlushPending();
    if (!IsOpen()) return;
    if (port->bytesToWrite() >= PendingBytes) {
        if (!stall.Stalled()) port->waitForBytesWritten(WriteStallMilliseconds);
        CloseIfGone();
        if (!IsOpen()) return;
        if (port->bytesToWrite() >= PendingBytes) { // the line takes nothing: drop the byte
            stall.Stall(now);
            return;
        }
    }
    stall.Clear();
    const char data = static_cast<char>(byte);
    port->write(&data, 1);
    FlushPending();
}

SerialModemLines QtHostSerialPort::ReadModemLines() {
    if (!IsOpen() || !modemLinesSupported) return {};
    const auto now = std::chrono::steady_clock::now();
    if (now - lastModemLinePollTime < ModemLinePollInterval) return lastModemLines;
    lastModemLinePollTime = now;
    // Straight from the descriptor, for the same reason as the reads.
    int lines = 0;
    if (::ioctl(static_cast<int>(port->handle()), TIOCMGET, &lines) != 0) {
        // A device without modem lines (a pseudo-terminal) reports neither line, and never will.
        if (errno == ENOTTY || errno == EINVAL) modemLinesSupported = false;
        if (DeviceHasGone(*port)) {
            port->close();
            port.reset();
        }
        return {};
    }
    lastModemLines = {(lines & TIOCM_CAR) != 0, (lines & TIOCM_DSR) != 0};
    return lastModemLines;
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
