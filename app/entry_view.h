// What the door's screens show of an entry beyond its nine fields, with the
// internet setting on: its addresses, web site, first year online and what
// the verifier last found. The tail's texts are UTF-8 from anywhere (an
// import, another system); each comes out as code page 437 with nothing in
// it that a caller's terminal would take as a control.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/bbs_list.h"
#include "app/entry_tail.h"

namespace vantrell {
inline namespace app {

// A tail's UTF-8 text for a screen: code page 437 ('?' for a character it
// lacks), every control character and DEL as '?', at most width bytes.
std::string ScreenText(std::string_view utf8, std::size_t width);

// A service's address as callers type it: `host` or `host:port`, the port
// left out when it is the protocol's own (code page 437, made safe).
std::string ServiceText(const ServiceAddress& service, std::size_t width);

// The board's internet address in one text: its first telnet address, else
// its first other internet service with the protocol before it ("ssh
// host"); empty when it has none.
std::string InternetText(const BbsEntry& entry, std::size_t width);
// How to reach the board: InternetText, else its number and speed
// ("555-201-7734 (14400)").
std::string ReachText(const BbsEntry& entry, std::size_t width);

// Every internet address of the entry as ServiceText gives it, for search.
std::vector<std::string> InternetAddressTexts(const BbsEntry& entry);

// The year of first_online ("1994"); empty when it does not begin with one.
std::string SinceYear(const EntryObject& object);

// What the verifier found of one service (its `check`): "Last seen
// 2026-12-20", "Not answering since 2026-12-01" (the first failure after
// the last success, `failing_since`), or empty when it has found nothing
// it can date.
std::string VerifierFinding(const EntryObject& service);

// One service of an entry as the detail screen shows it.
struct ServiceLine {
  std::string protocol;  // lower case, as ServicesOf gives it (code page 437, made safe)
  std::string address;   // ServiceText; a modem's number with its speed, "555-201-7734 (28800)"
  std::string finding;   // VerifierFinding
};
// Every service of the entry that has an address, in order.
std::vector<ServiceLine> ServiceLines(const EntryObject& object, std::size_t width);

// The tail a board entered through the door's form gets: the telnet
// address first among its services (when there is one), and entry.created
// {on, by, at}: now, the caller's name (code page 437) and the system's
// network address when VANTRELL.INI sets one. The nine fields stay.
void RecordNewBoard(BbsEntry& entry, std::string_view host, int port, std::string_view caller,
                    std::string_view system_address);

}  // namespace app
}  // namespace vantrell
