// The sysop's terminal: where the local screen is drawn and the local
// keyboard is read, in raw mode while the door runs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace platform {

class LocalTerminal {
 public:
  virtual ~LocalTerminal() = default;
  // Bytes already rendered for the terminal.
  virtual void Write(std::string_view bytes) = 0;
  virtual bool ByteAvail() = 0;
  // The next byte, or -1 when none is waiting.
  virtual int ReadByte() = 0;
  virtual int InputDescriptor() const = 0;
  // Code page 437 is drawn as UTF-8 glyphs: the locale says UTF-8, or the
  // terminal itself answered so (SetUtf8).
  virtual bool Utf8() const = 0;
  // The locale names a character set; when it does not (unset, C, POSIX)
  // the console asks the terminal itself.
  virtual bool CharsetKnown() const { return true; }
  virtual void SetUtf8(bool utf8) { (void)utf8; }
  // Old settings back, cursor shown, colours reset.
  virtual void Restore() = 0;
};

// The terminal MX_SCREEN names: empty means standard output when it is a
// terminal and not the caller's connection (the descriptor caller_fd, or the
// device caller_path that the connection opens), "none" or a failure gives
// null (the door then draws nothing). A terminal on standard output that
// cannot be opened by its name (another user's, as after su -) is used
// through the descriptors the door was given; when even that fails, *error
// says why and the result is null.
std::unique_ptr<LocalTerminal> OpenLocalTerminal(std::string_view screen_setting, int caller_fd,
                                                 std::string_view caller_path = {}, std::string* error = nullptr);

// The descriptor (0 standard input, 1 output, 2 error) is a terminal, where a
// person reads and answers.
bool IsTerminal(int descriptor);

}  // namespace platform
}  // namespace vantrell
