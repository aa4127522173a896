// The caller's port and the sysop's keyboard as the rest of the console sees
// them. Every port operation is neutral in local mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace platform {
class Connection;
class LocalTerminal;
}  // namespace platform
}  // namespace vantrell

namespace vantrell {
inline namespace console {

// Opens the connection MX_COMM names; false when it cannot ("Fossil not
// installed"), with *why set to the reason when given.
bool ComOpen(std::string* why = nullptr);
// The line's CTS/RTS handshake on, where it has one.
void ComSetFlowControl();
// A key from the caller is waiting.
bool ComCharAvail();
// The next key from the caller, waiting for one; NUL when the line is gone or
// there is no port. The caller's terminal's key sequences are taken whole and
// never arrive, and a UTF-8 terminal's characters arrive as code page 437.
char ComReadChar();
// One byte as the line delivers it, past the key decoding, waiting at most
// timeout_ms; -1 when none came (the terminal probe reads its answer so).
int ComReceiveByte(unsigned timeout_ms);
// Bytes the caller typed while the probe read the line, taken as keys
// before anything that arrives later.
void ComTypedAhead(std::string_view bytes);
// The caller is still there (always true without a port).
bool ComCarrier();
// Everything sent has left the door and the kernel.
bool ComOutputEmpty();
// One character, waiting for room; unbuffered output writes the queue out first.
void ComSendChar(char c);
// Offers a block to the transmit buffer; returns how much it took.
std::uint16_t ComSendBlock(std::string_view text);
// Writes the transmit buffer out (before blocking waits and at exit).
void ComFlush();

// A key from the sysop's keyboard is waiting.
bool LocalKeyPressed();
// Ordinary keys as their character; an extended key as #0, then its scan code.
char LocalReadKey();

// Readable when the caller's or the sysop's side may have a key; -1 when
// there is none (for the key wait's poll).
int ConnectionDescriptor();
int KeyboardDescriptor();
// Puts the connection's line settings back; it stays open for the BBS.
void ReleaseConnection();

// The connection and terminal in use (tests install fakes).
void UseConnection(std::unique_ptr<Connection> connection);
Connection* CurrentConnection();
void UseLocalTerminal(std::unique_ptr<LocalTerminal> terminal);
LocalTerminal* CurrentLocalTerminal();

}  // namespace console
}  // namespace vantrell
