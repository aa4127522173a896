// The caller's terminal kind: a BBS terminal gets code page 437 as it is; an
// ordinary terminal gets the same screens as UTF-8 glyphs with a clear that
// it understands. Chosen by MX_TERMINAL (bbs, utf8, auto); auto asks the
// terminal itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vantrell {
inline namespace console {

// The caller's terminal from MX_TERMINAL (or the setting given), asking the
// terminal when it is auto. Nothing happens without a caller.
void ChooseCallerTerminal();
void ChooseCallerTerminal(std::string_view setting);

// Asks the caller's terminal what it is: one two-byte UTF-8 character and a
// cursor-position request; one column moved is a UTF-8 terminal, more or no
// answer within a second a BBS terminal. What it drew is erased, and keys
// typed meanwhile are kept.
void DetectCallerTerminal();

// The same probe on any terminal: sent through send, its answer read
// through receive (a byte within the milliseconds given, -1 for none) for at
// most a second, what it drew erased through send. True for a UTF-8
// terminal; *typed gets what else arrived meanwhile, *column the answer's
// column (0: none came).
bool ProbeTerminal(const std::function<void(std::string_view)>& send, const std::function<int(unsigned)>& receive,
                   std::string* typed, int* column);

// Output for a UTF-8 terminal: bytes 80h-FFh, 7Fh and the control codes that
// screens use as characters become their glyphs; the controls a terminal acts
// on stay. A form feed becomes a clear and home when escapes are allowed (a
// UTF-8 terminal does not clear on a form feed). Escape sequences pass as
// they are, being ASCII.
std::string ForUtf8Terminal(std::string_view text, bool escapes_allowed);

// What came back while the probe waited: the column of the terminal's
// cursor-position answer (0 when none came whole) and every other byte, which
// the caller typed. An answer, whole or cut at the end, is never typed.
struct ProbeAnswer {
  int column = 0;
  std::string typed;
};
ProbeAnswer ReadProbeAnswer(std::string_view received);

}  // namespace console
}  // namespace vantrell
