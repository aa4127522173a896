// STUB: the port and keyboard arrive with the connection work; local mode only.
#include "console/comm_port.h"

#include "platform/connection.h"
#include "platform/terminal.h"
#include "session/door_session.h"

namespace {
std::unique_ptr<Connection> connection;
std::unique_ptr<LocalTerminal> terminal;
}  // namespace

bool ComOpen() { return true; }
void ComSetFlowControl() {}
bool ComCharAvail() { return false; }
char ComReadChar() { return '\0'; }
bool ComCarrier() { return true; }
bool ComOutputEmpty() { return true; }
// Until the port lands, an installed connection (a test's fake) gets the bytes.
void ComSendChar(char c) {
  if (connection && !Session.LocalMode) connection->SendChar(c);
}
std::uint16_t ComSendBlock(std::string_view text) {
  if (connection && !Session.LocalMode)
    return static_cast<std::uint16_t>(connection->SendBlock(text.data(), text.size()));
  return static_cast<std::uint16_t>(text.size());
}
void ComFlush() {}
bool LocalKeyPressed() { return false; }
char LocalReadKey() { return 'Q'; }
void UseConnection(std::unique_ptr<Connection> c) { connection = std::move(c); }
Connection* CurrentConnection() { return connection.get(); }
void UseLocalTerminal(std::unique_ptr<LocalTerminal> t) { terminal = std::move(t); }
LocalTerminal* CurrentLocalTerminal() { return terminal.get(); }
