// vantrell-spy: lists the nodes running in the spy directory, or attaches to
// one and shows its local screen, the terminal's keys typed as the sysop's.
#include <getopt.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/spy_socket.h"
#include "platform/viewer_terminal.h"
#include "session/version.h"
#include "tools/spy/spy_view.h"

using namespace vantrell;

namespace {

constexpr int kUsageError = 64;
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
// The terminal is taken over: its own screen kept aside, the door's drawn on
// the alternate screen, and everything put back after.
constexpr char kTakeOver[] = "\x1b[?1049h\x1b[H\x1b[2J";
constexpr char kGiveBack[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

constexpr char kUsage[] =
    "usage: vantrell-spy [-d DIR] [NODE]\n"
    "Without NODE, lists the nodes running in the spy directory (node, caller,\n"
    "minutes left, since when). With NODE, shows that node's local screen and\n"
    "types this terminal's keys as the sysop's (F1-F10, Alt-D, Ctrl-C); Ctrl-]\n"
    "detaches. The directory is MX_SPY_DIR unless --spy-dir names one.\n\n"
    "  -d, --spy-dir DIR  the directory of the spy sockets\n"
    "  -h, --help         print this summary\n"
    "  -V, --version      print the program's name and version\n";

const option kOptions[] = {
    {"spy-dir", required_argument, nullptr, 'd'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// One line on standard error, and the exit code that goes with it.
int Fail(const std::string& text, int code = 1) {
  WriteStandardError("vantrell-spy: " + text + "\n");
  return code;
}

// The terminal is big enough for the node's screen.
bool BigEnough(const TerminalSize& size) { return size.rows >= kScreenRows && size.columns >= kScreenColumns; }

// Everything an attached viewer keeps.
struct Attachment {
  std::string dir;
  std::string node;
  int fd = -1;
  bool small = false;   // the terminal is below 80 x 25: the screen is not drawn
  bool has_row = false; // a row below the screen for the viewer's own line
  ClearWatch clears;
};

// Says the terminal is too small, on a cleared screen.
void ShowTooSmall(ViewerTerminal& terminal, const TerminalSize& size) {
  terminal.Write("\x1b[0m\x1b[H\x1b[2Jvantrell-spy: " + TooSmallText(size.columns, size.rows) + "\r\n");
}

// The terminal changed its size: below 80 x 25 the screen makes way for a
// note; back at full size a fresh connection brings the whole screen again.
bool Resized(ViewerTerminal& terminal, Attachment& at, std::string* error) {
  TerminalSize size = terminal.Size();
  at.has_row = size.rows > kScreenRows;
  if (!BigEnough(size)) {
    at.small = true;
    ShowTooSmall(terminal, size);
    return true;
  }
  terminal.Write("\x1b[0m\x1b[H\x1b[2J");
  CloseNode(at.fd);
  at.fd = ConnectToSpy(at.dir, at.node, error);
  at.small = false;
  return at.fd >= 0;
}

// Shows the node until the viewer detaches, the node ends or a signal comes;
// the text to say afterwards.
std::string Watch(ViewerTerminal& terminal, Attachment& at) {
  char buffer[8192];
  for (;;) {
    ViewerWake wake = terminal.Wait(at.fd);
    if (wake.ending) return "ended by a signal";
    if (wake.resized) {
      std::string error;
      if (!Resized(terminal, at, &error)) return error;
      continue;
    }
    if (wake.screen) {
      long got = ReadFromNode(at.fd, buffer, sizeof buffer);
      if (got < 0) return "node " + at.node + " ended";
      std::string_view bytes(buffer, static_cast<std::size_t>(got));
      if (!at.small) {
        terminal.Write(bytes);
        if (at.clears.Cleared(bytes) && at.has_row) terminal.Write(StatusRow(at.node, kScreenRows + 1));
      }
    }
    if (wake.keys) {
      long got = terminal.ReadKeys(buffer, sizeof buffer);
      if (got < 0) return "the terminal went away";
      TypedKeys keys = SplitAtDetach(std::string_view(buffer, static_cast<std::size_t>(got)));
      if (!at.small && !keys.forward.empty() && !WriteToNode(at.fd, keys.forward)) return "node " + at.node + " ended";
      if (keys.detach) return "detached from node " + at.node;
    }
  }
}

// Attaches to the node: the terminal raw and on its alternate screen while
// watching, as it was afterwards.
int Attach(const std::string& dir, const std::string& node) {
  std::string error;
  Attachment at;
  at.dir = dir;
  at.node = node;
  at.fd = ConnectToSpy(dir, node, &error);
  if (at.fd < 0) return Fail(error);
  std::unique_ptr<ViewerTerminal> terminal = ViewerTerminal::OpenStandard(&error);
  if (terminal == nullptr) return Fail(error);
  TerminalSize size = terminal->Size();
  if (!BigEnough(size)) return Fail(TooSmallText(size.columns, size.rows));
  at.has_row = size.rows > kScreenRows;
  if (!terminal->EnterRaw()) return Fail("the terminal cannot be put in raw mode");
  // Said on the viewer's own row; a terminal of exactly 25 rows has none, so
  // the title says it too.
  terminal->Write(std::string("\x1b]2;vantrell-spy: node ") + node + " - Ctrl-] detaches\x07" + kTakeOver);
  std::string goodbye = Watch(*terminal, at);
  terminal->Write(kGiveBack);
  terminal->Restore();
  CloseNode(at.fd);
  WriteStandardOutput("vantrell-spy: " + goodbye + "\n");
  return 0;
}

// The nodes of the spy directory, on standard output.
int List(const std::string& dir) {
  std::string error;
  std::optional<std::vector<SpyNode>> nodes = ListSpyNodes(dir, &error);
  if (!nodes) return Fail(error);
  WriteStandardOutput(NodeListing(*nodes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = GetEnv("MX_SPY_DIR").value_or("");
  opterr = 0;  // the refusal below names the option itself
  for (int option; (option = getopt_long(argc, argv, ":d:hV", kOptions, nullptr)) != -1;) {
    switch (option) {
      case 'd':
        dir = optarg;
        break;
      case 'h':
        WriteStandardOutput(kUsage);
        return 0;
      case 'V':
        WriteStandardOutput("vantrell-spy " + std::string(kVersion) + "\n");
        return 0;
      case ':':
        return Fail("option " + std::string(argv[optind - 1]) + " needs a value (vantrell-spy --help)", kUsageError);
      default:
        return Fail("unknown option " + std::string(argv[optind - 1]) + " (vantrell-spy --help)", kUsageError);
    }
  }
  if (argc - optind > 1) return Fail("one node at a time; try --help", kUsageError);
  if (dir.empty()) return Fail("no spy directory: set MX_SPY_DIR or give --spy-dir", kUsageError);
  if (optind == argc) return List(dir);
  std::string node = SpyNodeName(argv[optind]);
  if (node.empty()) return Fail("no node given", kUsageError);
  return Attach(dir, node);
}
