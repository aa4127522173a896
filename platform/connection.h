// The caller's connection, what the FOSSIL driver was on DOS: a serial device
// or pty, standard input and output, an inherited socket, or a TCP connection
// the door opens. Output goes through a 4 KiB transmit buffer of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace platform {

class Connection {
 public:
  virtual ~Connection() = default;
  // Takes what fits in the transmit buffer; returns the count taken.
  virtual std::size_t SendBlock(const char* data, std::size_t size) = 0;
  // True when the character was taken.
  virtual bool SendChar(char c) = 0;
  virtual bool CharAvail() = 0;
  // The next received byte; waits for one. -1 when the connection is gone.
  virtual int ReadChar() = 0;
  virtual bool Carrier() = 0;
  // The transmit buffer and the kernel's send queue are empty.
  virtual bool OutputEmpty() = 0;
  // Writes the transmit buffer out; false when no progress was made for
  // timeout_ms (the CTS timeout) or the connection broke.
  virtual bool Flush(unsigned timeout_ms) = 0;
  // CTS/RTS handshake where the line has one.
  virtual void SetFlowControl() = 0;
  // Readable when received data may be waiting; -1 when there is none.
  virtual int WaitDescriptor() const = 0;
  // A hang-up by itself makes WaitDescriptor readable (a socket, a pipe, a
  // pty), so a wait needs no clock step to notice it; not so a serial line,
  // whose carrier is only read from its modem lines.
  virtual bool HangUpWakesWait() const { return false; }
  // Writes out what is buffered (bounded), puts a tty's settings back and
  // takes no more output; the connection itself stays open for the BBS.
  virtual void Release() = 0;
};

// Where the caller's side of an MX_COMM value lies, so that the sysop's
// screen is kept off it: the descriptor the door writes to for "stdio" and
// "tty:N", the device of "serial:PATH"; -1 and empty for the other forms.
struct CallerDevice {
  int fd = -1;
  std::string path;
};
CallerDevice CallerDeviceOf(std::string_view setting);

// The value is one of the forms OpenConnection takes: stdio, serial:PATH,
// tty:N, socket:N, tcp:HOST:PORT (whether it opens is another matter).
bool IsConnectionSetting(std::string_view setting);

// The descriptor leads to the caller: it is a socket, or the same open file
// as the line the setting names. Standard error is never written there.
bool LeadsToCaller(int fd, std::string_view setting);

// The descriptor is open in this process (a drop file's comm handle).
bool IsOpenDescriptor(int fd);

// Opens the connection an MX_COMM value names; an empty value is the serial
// device /dev/ttyS<comm_port>. Null with *error set when it cannot be opened.
std::unique_ptr<Connection> OpenConnection(std::string_view setting, int comm_port,
                                           bool telnet, std::string* error);

}  // namespace platform
}  // namespace vantrell
