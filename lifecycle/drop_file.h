// Reads DOOR.SYS (three layouts) into the session.
#pragma once

#include <string_view>

void GetDorinfo(std::string_view path);
