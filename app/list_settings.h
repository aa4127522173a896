// VANTRELL.INI: the settings of the list that every node sharing it reads,
// a small file of `key = value` lines beside the list file. Hosts of old
// never write it, so without it every screen and file is as it always was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrell {
inline namespace app {

inline constexpr std::string_view kListSettingsFile = "VANTRELL.INI";

struct ListSettings {
  // The door's screens ask for and show internet addresses (`internet`).
  bool internet = false;
  // The system's FidoNet-style address, zone:net/node[.point][@domain]
  // (`address`); empty when not set.
  std::string system_address;
  // Each line that was not taken, with its number and why.
  std::vector<std::string> problems;
};

// The settings beside the named list file where it really lies (links
// followed); a missing file gives the defaults, a bad line a problem.
ListSettings ReadListSettings(std::string_view list_file);
// The settings a file's contents give (pure).
ListSettings ParseListSettings(std::string_view contents);

// Where the settings of the named list file are read from.
std::string ListSettingsPath(std::string_view list_file);

// True when the text is a FidoNet-style address: zone:net/node (zone and
// net from 1), an optional .point and an optional @domain.
bool IsNetworkAddress(std::string_view text);

// The settings the door read at start-up.
extern ListSettings DoorListSettings;

}  // namespace app
}  // namespace vantrell
