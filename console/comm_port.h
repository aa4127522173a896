// The caller's port and the sysop's keyboard as the rest of the console sees
// them. Every port operation is neutral in local mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

class Connection;
class LocalTerminal;

bool ComOpen();
void ComSetFlowControl();
bool ComCharAvail();
char ComReadChar();
bool ComCarrier();
bool ComOutputEmpty();
void ComSendChar(char c);
std::uint16_t ComSendBlock(std::string_view text);
// Writes the transmit buffer out (before blocking waits and at exit).
void ComFlush();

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
