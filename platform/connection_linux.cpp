// STUB: the Linux connections arrive with the port work; until then none opens.
#include "platform/connection.h"

std::unique_ptr<Connection> OpenConnection(std::string_view, int, bool, std::string* error) {
  if (error != nullptr) *error = "connections not built yet";
  return nullptr;
}
