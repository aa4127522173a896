// The node's spy socket: a Unix-domain socket in the sysop's spy directory on
// which the door shows its local screen to viewers and takes their keys, and
// the small status file beside it that lists the node. The socket's file mode
// (0600, in a directory of mode 0700) is the only access control: whoever may
// open it is the door's own user.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrell {
inline namespace platform {

// One viewer's connection, as the door holds it. Neither call ever waits.
class ViewerLink {
 public:
  virtual ~ViewerLink() = default;
  // Offers bytes; how many the socket took (0 when it is full), or -1 when
  // the viewer is gone.
  virtual long Send(std::string_view bytes) = 0;
  // What the viewer has sent, at most size bytes: 0 when nothing is waiting,
  // -1 when the viewer is gone.
  virtual long Receive(char* buffer, std::size_t size) = 0;
  // Readable when the viewer has sent something or left.
  virtual int Descriptor() const = 0;
};

// The listening socket of one node. Dropping it removes the socket and the
// status file (only while they are still this door's own).
class SpyListener {
 public:
  virtual ~SpyListener() = default;
  // The next viewer waiting to connect; null when none is.
  virtual std::unique_ptr<ViewerLink> Accept() = 0;
  // Readable when a viewer is waiting to connect.
  virtual int Descriptor() const = 0;
  // Replaces the node's status file with text (mode 0600, never half written).
  virtual void PublishStatus(std::string_view text) = 0;
};

// How opening a node's socket went.
enum class SpyOpening {
  Listening,    // the socket is this door's (a stale one was replaced)
  NodeRunning,  // a live door of the same node holds it
  Failed,       // the directory or the socket could not be made; see the error
};

// Listens for viewers of node in directory, which is created with mode 0700
// when missing. A directory that is not the door user's own, or that others
// may write into, is refused, and so is a path too long for a socket.
std::unique_ptr<SpyListener> ListenForViewers(std::string_view directory, std::string_view node,
                                              SpyOpening* result, std::string* error);

// The node's name in the spy directory: its number without leading zeros
// ("001" and "1" are both node 1).
std::string SpyNodeName(std::string_view node_text);

// The names of a node's socket and status file in the spy directory.
std::string SpySocketPath(std::string_view directory, std::string_view node);
std::string SpyStatusPath(std::string_view directory, std::string_view node);

// The viewer's side: a connection to a node's socket, as a descriptor (-1 and
// the error text when it cannot be opened: not running, or not permitted).
int ConnectToSpy(std::string_view directory, std::string_view node, std::string* error);

// A node found in the spy directory: its name, its status file's text and
// whether the door that wrote it still runs (told by its process, so a
// listing never wakes a door).
struct SpyNode {
  std::string node;
  std::string status;
  bool live = false;
};
// Every node with a socket in directory, in node order; nullopt when the
// directory cannot be read (the error says why).
std::optional<std::vector<SpyNode>> ListSpyNodes(std::string_view directory, std::string* error);

}  // namespace platform
}  // namespace vantrell
