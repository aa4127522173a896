// STUB: the output layer arrives with the foundation's console work.
#include "console/door_output.h"

#include "console/local_screen.h"

void DoorWrite(std::uint8_t, std::uint8_t, std::uint8_t, std::string_view text) {
  for (char c : text) Local().Put(static_cast<std::uint8_t>(c));
}
void DoorWriteLn(std::uint8_t b, std::uint8_t f, std::uint8_t k, std::string_view text) {
  DoorWrite(b, f, k, text);
  DoorNewLine();
}
void DoorWriteText(std::string_view text, std::string_view, std::uint8_t b, std::uint8_t f, std::uint8_t k) {
  DoorWrite(b, f, k, text);
}
void DoorSetColor(std::uint8_t, std::uint8_t, std::uint8_t) {}
void DoorGotoXY(int row, int column) { Local().MoveTo(row, column); }
void DoorClearScreen() { Local().ClearScreen(); }
void DoorNewLine() {
  Local().Put('\r');
  Local().Put('\n');
}
void DoorEraseChar(char) {}
void DoorSendRaw(std::string_view text) { DoorWrite(0, 7, 0, text); }
Text ColorCodeToAnsi(std::string_view) { return Text(); }
void DoorLocalWrite(std::uint8_t b, std::uint8_t f, std::uint8_t k, std::string_view text) { DoorWrite(b, f, k, text); }
void DoorLocalWriteLn(std::uint8_t b, std::uint8_t f, std::uint8_t k, std::string_view text) {
  DoorWriteLn(b, f, k, text);
}
void ScrollTextArea() {}
