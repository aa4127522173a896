// The spy viewer's own side: the terminal it runs on (raw while attached,
// given back as it was however the viewer ends), its size, and the one wait
// for keys, the node's bytes, a resize or a request to end.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// What woke the viewer's wait; several may be set at once.
struct ViewerWake {
  bool keys = false;      // the terminal has bytes
  bool screen = false;    // the node's socket has bytes, or closed
  bool resized = false;   // the terminal changed its size
  bool ending = false;    // SIGHUP, SIGTERM or SIGINT
};

class ViewerTerminal {
 public:
  // Standard input and output, when both are terminals; null (and why) otherwise.
  static std::unique_ptr<ViewerTerminal> OpenStandard(std::string* error);
  ~ViewerTerminal();
  ViewerTerminal(const ViewerTerminal&) = delete;
  ViewerTerminal& operator=(const ViewerTerminal&) = delete;

  TerminalSize Size() const;
  // Raw mode (no echo, no line editing, no signals from keys); false when the
  // terminal refused it.
  bool EnterRaw();
  // The settings it had before EnterRaw.
  void Restore();
  // All of bytes to the terminal.
  void Write(std::string_view bytes);
  // What the keyboard has sent, without waiting: 0 none, -1 gone.
  long ReadKeys(char* buffer, std::size_t size);
  // Blocks until keys, bytes on socket_fd, a resize or an ending signal.
  ViewerWake Wait(int socket_fd);

 private:
  ViewerTerminal() = default;
  bool raw_ = false;
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// The node's socket as the viewer reads and writes it. Read waits for bytes
// already announced by Wait: -1 at the end (the door closed it).
long ReadFromNode(int fd, char* buffer, std::size_t size);
bool WriteToNode(int fd, std::string_view bytes);
void CloseNode(int fd);

}  // namespace platform
}  // namespace vantrell
