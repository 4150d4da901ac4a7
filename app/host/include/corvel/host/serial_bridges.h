// Serial ports without serial hardware. A port whose setting is "pty" is a pseudo-terminal the
// program makes; a terminal program (screen, minicom) opens its path as the far end. A port whose
// setting is "tcp:PORT" listens on the loopback address (127.0.0.1 and ::1, never another
// interface) for one client at a time. Plain POSIX, polled from the one thread without waiting.
//
// To the machine a bridge is a serial port like any other, with a null-modem cable to whatever
// program is at the far end: carrier detect and data set ready are on while a program has the
// pseudo-terminal open or a client is connected, and off otherwise. Bytes written while nobody is
// there are dropped, as on a line with nothing at the other end. Line settings change nothing:
// bytes pass whole, eight bits each. What the machine writes in quick succession is gathered and
// handed on in one system call (serial_pacing::SendBatchBytes), within a few milliseconds.
//
// The machine closes its port when idle and on a reset, and opens it again at its next access; the
// bridge's host side (the pseudo-terminal, the listener and its client) stays across those closes,
// so the path a user attached to and a connected client remain while the setting names them.
#pragma once

#include "corvel/devices/host_interfaces.h"
#include "corvel/host/serial_pacing.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

// Told by a bridge when its far end comes or goes: a line for the user, or empty when only its
// Description changed.
using SerialBridgeNotice = std::function<void(const std::string& line)>;

// Notices that come in storms (connections turned away, clients coming and going by the hundred)
// told without flooding the user: the first of a kind is told at once; those of the same kind in
// the MergeInterval after a told one are counted, and told as one line once it has passed.
class MergedNotices {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds MergeInterval{1000};
    enum Kind : std::size_t { TurnedAway, Arrival, Departure, KindCount };

    // A notice of `kind` at `now`: true when it is to be told now, false when it was counted.
    bool TellNow(Kind kind, Clock::time_point now);
    // How many of `kind` were counted since the last one told, now that the interval after it has
    // passed at `now` (0 while it has not); the count starts again.
    std::size_t Due(Kind kind, Clock::time_point now);
    // Counted notices of any kind, due or not.
    bool AnyCounted() const;

private:
    struct Tally {
        bool told = false;
        Clock::time_point lastTold;
        std::size_t counted = 0;
    };
    std::array<Tally, KindCount> tallies{};
};

class SerialBridge : public HostSerialPort {
public:
    ~SerialBridge() override;
    SerialBridge(const SerialBridge&) = delete;
    SerialBridge& operator=(const SerialBridge&) = delete;

    // The machine's side opens (the number was already chosen by the setting) and closes; the
    // host side stays for the next open.
    bool Open(unsigned portNumber) override;
    bool IsOpen() const override { return machineOpen; }
    void Close() override;
    void ApplyLineSettings(const SerialLineSettings&) override {}
    std::size_t ReadAvailable(std::uint8_t* buffer, std::size_t capacity) override;
    void Write(std::uint8_t byte) override;
    void FlushWrites() override { Flush(); }
    SerialModemLines ReadModemLines() override;

    // What the user is shown of the bridge: its path or listener and its far end.
    virtual std::string Description() const = 0;
    // Received bytes held for the machine, at most serial_pacing::ReadBufferLimit.
    std::size_t BufferedInput() const { return inputEnd - inputStart; }

protected:
    SerialBridge(std::string portName, SerialBridgeNotice notice);

    // Looks at the host side without waiting: who is at the far end (setting farEnd), and
    // whether bytes wait (setting readable).
    virtual void Look() = 0;
    // Reads waiting bytes into `buffer`; 0 when none. A far end found gone is let go here.
    virtual std::size_t Receive(std::uint8_t* buffer, std::size_t capacity) = 0;
    // Hands bytes to the far end; how many it took now (0 when it takes none or has gone).
    virtual std::size_t Send(const std::uint8_t* bytes, std::size_t count) = 0;
    // The descriptor bytes go out on, for a bounded wait until it takes more; -1 for none.
    virtual int OutputDescriptor() const = 0;

    // The far end went away: what was queued for it is dropped. `line` is told to the user.
    void FarEndGone(const std::string& line);
    // Tells the user `line` (empty: only the description changed).
    void Tell(const std::string& line) const;

    const std::string portName; // "COM1" to "COM4", for the user's messages
    bool farEnd = false;
    bool readable = false;

private:
    // Hands queued bytes on without waiting.
    void Flush();
    // Fills the empty input buffer from the host, unless a look that found nothing was just made.
    void Fill();
    // Looks at the far end when the last look at it is ModemLinePollInterval old.
    void LookAtLines(std::chrono::steady_clock::time_point now);

    SerialBridgeNotice notice;
    bool machineOpen = false;
    std::array<std::uint8_t, serial_pacing::ReadBufferLimit> input{};
    std::size_t inputStart = 0;
    std::size_t inputEnd = 0;
    std::vector<std::uint8_t> pending;                  // queued for the far end, oldest first
    std::chrono::steady_clock::time_point pendingSince; // when the oldest queued byte was written
    std::chrono::steady_clock::time_point lastWrite;
    serial_pacing::WriteStall stall;
    bool lastLookEmpty = false;
    std::chrono::steady_clock::time_point lastInputLook;
    std::chrono::steady_clock::time_point lastLineLook;
};

// "pty": a pseudo-terminal in raw mode. Its far end is present while any program has the
// terminal open; when the last one closes it, what it had not read is discarded.
class PseudoTerminalBridge final : public SerialBridge {
public:
    // A new pseudo-terminal, or none with `problem` saying why.
    static std::unique_ptr<PseudoTerminalBridge> Make(const std::string& portName, SerialBridgeNotice notice,
                                                      std::string& problem);
    ~PseudoTerminalBridge() override;

    // The path a terminal program opens, such as /dev/pts/3.
    const std::string& Path() const { return path; }
    std::string Description() const override;

protected:
    void Look() override;
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity) override;
    std::size_t Send(const std::uint8_t* bytes, std::size_t count) override;
    int OutputDescriptor() const override { return master; }

private:
    PseudoTerminalBridge(const std::string& portName, SerialBridgeNotice notice, int masterDescriptor,
                         std::string slavePath);
    int master;
    std::string path;
};

// "tcp:PORT": a listener on 127.0.0.1 and ::1. One client at a time; a second is told so and
// closed. A client that goes away is a far end gone: carrier off until the next one connects.
//
// A client that ends its input (shuts its sending side, as `nc -N` and socat do at the end of
// theirs) may still be reading: it keeps the line, and the machine's output, until it closes its
// socket. Whether it did is not to be seen on the connection before a send fails, so the bridge
// looks at the client's own socket, which is on this computer: closed by its program, it is left
// to the system (the kernel's table of TCP sockets gives it no inode). What a client sent before
// it closed is all read first; a new client that connects meanwhile waits for that, for up to
// HandOverWait, before it is turned away. Where the table cannot be read, a client that ends its
// input is taken to have gone.
class TcpBridge final : public SerialBridge {
public:
    // How long a new client waits for the one before it, which closed, to be read to its end.
    static constexpr std::chrono::milliseconds HandOverWait{500};
    // How often a listening client's socket is looked at for its close.
    static constexpr std::chrono::milliseconds ClosedLookInterval{250};

    // Listens on `port` of the loopback addresses, or none with `problem` saying why (the port in
    // use by another program, for one).
    static std::unique_ptr<TcpBridge> Make(const std::string& portName, std::uint16_t port,
                                           SerialBridgeNotice notice, std::string& problem);
    ~TcpBridge() override;

    // Where it listens: "TCP port 2323 of 127.0.0.1 and ::1".
    std::string Listening() const;
    std::string Description() const override;

protected:
    void Look() override;
    std::size_t Receive(std::uint8_t* buffer, std::size_t capacity) override;
    std::size_t Send(const std::uint8_t* bytes, std::size_t count) override;
    int OutputDescriptor() const override { return client; }

private:
    TcpBridge(const std::string& portName, std::uint16_t port, SerialBridgeNotice notice,
              std::vector<int> listeners);
    // The client has shut its sending side (`drained`: and all it sent has been read here): it has
    // gone, or it only listens now.
    void ClientHungUp(std::chrono::steady_clock::time_point now, bool drained);
    // Takes a waiting connection: the client if there is none, else turned away.
    void Accept(int listener, std::chrono::steady_clock::time_point now);
    void LetClientGo(const std::string& line);
    // Tells the notices merged since, once they are due.
    void TellMerged(std::chrono::steady_clock::time_point now);

    // How a connected client stands.
    enum class ClientState : std::uint8_t {
        Talking,   // both ways
        Draining,  // it shut its sending side, its program still has the socket; bytes to read
        Listening, // its input ended, its program still has the socket: it reads what we send
        Leaving,   // its program closed the socket with bytes of it still to be read here
    };

    std::uint16_t port;
    std::vector<int> listeners; // 127.0.0.1, and ::1 where the host has it
    int client = -1;
    std::string clientAddress;
    ClientState clientState = ClientState::Talking;
    std::chrono::steady_clock::time_point clientStateSince;
    std::chrono::steady_clock::time_point lastClosedLook; // a listening client, looked at last
    MergedNotices merged;
};

} // namespace corvel
