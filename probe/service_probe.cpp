/*
 * Runs many service probes side by side in one event loop. ProbeServices builds a ProbeRun, whose
 * Run starts probes while there is room, waits on the network, and then handles lookup answers,
 * ready sockets and expired timers, in that order. A probe moves from lookup through its addresses
 * to a connection and, for telnet and ssh, to reading a greeting. However it ends, it passes
 * through Finish once, which releases its socket, its key and its place among the active probes
 * and reports the result.
 */
#include "probe/service_probe.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "probe/greeting_reader.h"
#include "probe/greeting_text.h"
#include "probe/signatures.h"

namespace vantrell {
inline namespace probe {

namespace {

// The stages run forward, except that Connecting may be entered again for another address. It is
// skipped when a connection succeeds at once, and Reading is skipped for ConnectionOnly.
enum class Stage { Waiting, LookingUp, Connecting, Reading, Done };
enum class Reading { Telnet, Ssh, ConnectionOnly };

// The longest one wait sleeps, so a clock step never strands a probe.
constexpr unsigned kLongestWaitMs = 1000;
// Reads per probe each time its socket is ready, so a fast board does not
// hold up the others.
constexpr int kReadsPerTurn = 4;

// One service's probe as it goes through its stages.
struct Probe {
  // Points into the caller's vector, which must outlive the run.
  const ProbeTarget* target = nullptr;
  Reading reading = Reading::ConnectionOnly;
  Stage stage = Stage::Waiting;
  std::string key;  // host and port: one connection at a time to each
  std::uint64_t start = 0, deadline = 0;
  std::vector<NetAddress> addresses;
  std::size_t next_address = 0;
  std::uint64_t attempt_deadline = 0;  // of the connection attempt under way
  // -1 while no socket is open; otherwise by_handle_ maps it back to this probe.
  int handle = -1;
  // The starting value is what gets reported when the addresses end without a recorded failure.
  ProbeStatus failure = ProbeStatus::TimedOut;  // the most telling failure so far
  std::string detail;
  // At most one of the two readers exists, and only while reading; a set telnet pointer is what
  // selects the telnet path.
  std::unique_ptr<TelnetGreetingReader> telnet;
  std::unique_ptr<SshIdentificationReader> ssh;
  // last_byte means nothing until data has arrived, so it is used only once text_seen is set.
  std::uint64_t connected_at = 0, last_byte = 0;
  bool text_seen = false, nudged = false, cut_off = false;
  ProbeResult result;
};

// A refusal says more than a time-out, and a time-out more than an
// unreachable address: the best of a name's addresses is what is kept.
int Weight(ProbeStatus status) {
  return status == ProbeStatus::Refused ? 3 : status == ProbeStatus::TimedOut ? 2 : 1;
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lowered;
}

// Good for one Run, since the counters and stages are not reset. It keeps references to the
// settings, the network and the callback, so these must outlive it.
class ProbeRun {
 public:
  ProbeRun(const std::vector<ProbeTarget>& targets, const ProbeSettings& settings, ProbeNetwork& network,
           const std::function<void(std::size_t, const ProbeResult&)>& done)
      : settings_(settings), network_(network), done_(done), probes_(targets.size()) {
    for (std::size_t i = 0; i < targets.size(); ++i) {
      Probe& probe = probes_[i];
      probe.target = &targets[i];
      const std::string protocol = Lowered(targets[i].protocol);
      probe.reading = protocol == "telnet" ? Reading::Telnet : protocol == "ssh" ? Reading::Ssh : Reading::ConnectionOnly;
      // The line end keeps host and port apart: without it, "bbs1" with port 23 and "bbs" with
      // port 123 would share the key "bbs123".
      probe.key = Lowered(targets[i].host) + "\n" + std::to_string(targets[i].port);
    }
  }

  std::vector<ProbeResult> Run() {
    // Zero or a negative number counts as one job; with none, no probe would start and the loop
    // would not end.
    const std::size_t jobs = static_cast<std::size_t>(std::max(1, settings_.jobs));
    std::size_t first_waiting = 0;
    std::vector<NetWatch> watches;
    std::vector<int> ready;
    std::vector<LookupAnswer> answers;
    while (finished_ < probes_.size()) {
      // Start waiting probes while there is room, each only when its host
      // and port are free.
      while (first_waiting < probes_.size() && probes_[first_waiting].stage != Stage::Waiting) ++first_waiting;
      // Probes whose key is busy are passed over, so later ones can overtake them. Start raises
      // active_, which the condition tests afresh each round.
      for (std::size_t i = first_waiting; i < probes_.size() && active_ < jobs; ++i)
        if (probes_[i].stage == Stage::Waiting && !busy_.contains(probes_[i].key)) Start(i);
      if (finished_ == probes_.size()) break;

      watches.clear();
      std::uint64_t now = network_.NowMs(), wake = now + kLongestWaitMs;
      for (const auto& [handle, index] : by_handle_) {
        const Probe& probe = probes_[index];
        watches.push_back({handle, probe.stage == Stage::Connecting});
      }
      for (std::size_t index : active_list_) wake = std::min(wake, NextTimer(probes_[index]));
      ready.clear();
      answers.clear();
      // A timer already due gives a wait of 0; the plain unsigned subtraction would wrap to a huge
      // one.
      network_.Wait(watches, static_cast<unsigned>(wake > now ? wake - now : 0), &ready, &answers);
      // Answers come before sockets, and each ready handle is then looked up again, because an
      // earlier step may have closed it.
      for (LookupAnswer& answer : answers) Looked(answer);
      for (int handle : ready)
        if (auto found = by_handle_.find(handle); found != by_handle_.end()) Ready(found->second);
      // The clock is read again, since the waiting and the work above took time.
      now = network_.NowMs();
      // When a probe finishes, its successors move down one place, so k stays: with [4, 7, 9] and
      // k = 1, the end of 7 puts 9 at position 1.
      for (std::size_t k = 0; k < active_list_.size();) {
        std::size_t index = active_list_[k];
        Timers(index, now);
        if (probes_[index].stage != Stage::Done) ++k;  // a finished probe left the list
      }
    }
    std::vector<ProbeResult> results;
    for (Probe& probe : probes_) results.push_back(std::move(probe.result));
    return results;
  }

 private:
  // The clock starts here, so time spent queueing does not count against the probe. Its index
  // serves as the lookup's id, by which Looked finds it again.
  void Start(std::size_t index) {
    Probe& probe = probes_[index];
    probe.stage = Stage::LookingUp;
    probe.start = network_.NowMs();
    probe.deadline = probe.start + settings_.timeout_ms;
    busy_.insert(probe.key);
    active_list_.push_back(index);
    ++active_;
    network_.StartLookup(index, probe.target->host, probe.target->port);
  }

  // The earliest moment something must happen to a probe without a byte.
  std::uint64_t NextTimer(const Probe& probe) const {
    std::uint64_t next = probe.deadline;
    if (probe.stage == Stage::Connecting) next = std::min(next, probe.attempt_deadline);
    if (probe.stage == Stage::Reading) {
      if (probe.text_seen) next = std::min(next, probe.last_byte + settings_.quiet_ms);
      if (probe.reading == Reading::Telnet && !probe.nudged) next = std::min(next, probe.connected_at + settings_.nudge_ms);
    }
    return next;
  }

  void Looked(LookupAnswer& answer) {
    // The id is used as an index, so one out of range is ignored.
    if (answer.id >= probes_.size()) return;
    Probe& probe = probes_[answer.id];
    if (probe.stage != Stage::LookingUp) return;  // it ran out of time already
    if (answer.outcome != LookupOutcome::Found) {
      probe.detail = answer.error;
      Finish(answer.id, answer.outcome == LookupOutcome::NoSuchHost ? ProbeStatus::NoSuchHost : ProbeStatus::Unreachable);
      return;
    }
    probe.addresses = std::move(answer.addresses);
    TryNextAddress(answer.id);
  }

  // Only records the failure; the caller goes on to the next address. Equal weight replaces, so
  // the later of two time-outs is kept, while a time-out after a refusal (2 against 3) changes
  // nothing. While detail is empty, any failure is taken.
  void Failed(Probe& probe, ConnectOutcome outcome, const std::string& detail) {
    ProbeStatus status = outcome == ConnectOutcome::Refused    ? ProbeStatus::Refused
                         : outcome == ConnectOutcome::TimedOut ? ProbeStatus::TimedOut
                                                                : ProbeStatus::Unreachable;
    if (probe.detail.empty() || Weight(status) >= Weight(probe.failure)) {
      probe.failure = status;
      probe.detail = detail;
    }
  }

  // The previous socket must be dropped before this is called, as the handle is overwritten.
  // Attempts that fail at once are recorded and the loop moves on; when addresses or time run out,
  // the weightiest failure becomes the result.
  void TryNextAddress(std::size_t index) {
    Probe& probe = probes_[index];
    while (probe.next_address < probe.addresses.size()) {
      const std::uint64_t now = network_.NowMs();
      // Also keeps the unsigned subtraction below from wrapping. With 10000 ms left and four
      // addresses, the first gets 2500 ms; if it is refused at once, the next gets a third of the
      // rest, about 3333 ms.
      if (now >= probe.deadline) break;
      // The time left is shared among the addresses still to try.
      probe.attempt_deadline = now + (probe.deadline - now) / (probe.addresses.size() - probe.next_address);
      const NetAddress& address = probe.addresses[probe.next_address++];
      probe.result.address = address.text;
      ConnectOutcome outcome = ConnectOutcome::Failed;
      std::string detail;
      int handle = network_.StartConnect(address, &outcome, &detail);
      if (handle < 0) {
        Failed(probe, outcome, detail);
        continue;
      }
      // Registered before Connected runs, because that may finish the probe at once and DropHandle
      // needs both entries.
      probe.handle = handle;
      by_handle_[handle] = index;
      if (outcome == ConnectOutcome::Connected) {
        Connected(index);
      } else {
        probe.stage = Stage::Connecting;
      }
      return;
    }
    Finish(index, probe.failure);
  }

  // Does nothing without a socket, so Finish can call it in any case. The map entry goes too, or
  // the next wait would watch a closed handle.
  void DropHandle(Probe& probe) {
    if (probe.handle < 0) return;
    by_handle_.erase(probe.handle);
    network_.Close(probe.handle);
    probe.handle = -1;
  }

  void Connected(std::size_t index) {
    Probe& probe = probes_[index];
    if (probe.reading == Reading::ConnectionOnly) {
      Finish(index, ProbeStatus::Online);
      return;
    }
    // The deadline is not extended: reading gets whatever lookup and connecting left over.
    probe.stage = Stage::Reading;
    probe.connected_at = network_.NowMs();
    if (probe.reading == Reading::Telnet) probe.telnet = std::make_unique<TelnetGreetingReader>(settings_.byte_bound);
    else probe.ssh = std::make_unique<SshIdentificationReader>();
  }

  void Ready(std::size_t index) {
    Probe& probe = probes_[index];
    if (probe.stage == Stage::Connecting) {
      std::string detail;
      ConnectOutcome outcome = network_.FinishConnect(probe.handle, &detail);
      if (outcome == ConnectOutcome::Connected) {
        Connected(index);
      } else if (outcome != ConnectOutcome::Pending) {
        // A pending outcome falls through both branches and leaves the probe waiting under its
        // attempt deadline.
        DropHandle(probe);
        Failed(probe, outcome, detail);
        TryNextAddress(index);
      }
      return;
    }
    if (probe.stage != Stage::Reading) return;
    char buffer[16 * 1024];
    for (int turn = 0; turn < kReadsPerTurn; ++turn) {
      const std::size_t room = probe.telnet ? probe.telnet->Room() : probe.ssh->Room();
      // The reader has no room left, so the greeting counts as cut off. FinishReading frees the
      // reader, which is why each call to it in this loop is followed by a return.
      if (room == 0) {
        probe.cut_off = true;
        FinishReading(index);
        return;
      }
      long got = network_.Receive(probe.handle, buffer, std::min(room, sizeof buffer));
      // Tested before the check below, so that having no data yet is not taken for the end of the
      // connection. A close or an error ends the reading with what has come so far.
      if (got == kReceiveNothing) return;
      if (got <= 0) {
        FinishReading(index);
        return;
      }
      probe.last_byte = network_.NowMs();
      const std::string_view chunk(buffer, static_cast<std::size_t>(got));
      if (probe.telnet) {
        std::string reply = probe.telnet->Receive(chunk);
        if (!reply.empty()) network_.Send(probe.handle, reply);  // a few bytes; a board that takes none gets none
        // Escape codes or blanks alone do not count as text, so they do not start the quiet
        // period; a visible character is needed.
        if (!probe.text_seen) probe.text_seen = !GreetingLines(SafeGreetingText(probe.telnet->Data()), 1).empty();
      } else {
        // For ssh any byte starts the quiet period, and the reader's true result ends the reading
        // without waiting for it.
        probe.text_seen = true;
        if (probe.ssh->Receive(chunk)) {
          FinishReading(index);
          return;
        }
      }
    }
  }

  void Timers(std::size_t index, std::uint64_t now) {
    Probe& probe = probes_[index];
    switch (probe.stage) {
      case Stage::LookingUp:
        if (now >= probe.deadline) {
          probe.detail = "no answer from the name server in time";
          Finish(index, ProbeStatus::TimedOut);
        }
        return;
      case Stage::Connecting:
        if (now >= probe.attempt_deadline || now >= probe.deadline) {
          DropHandle(probe);
          // The probe may still succeed: TryNextAddress goes on with the next address, or finishes
          // if the whole deadline has passed.
          Failed(probe, ConnectOutcome::TimedOut, "no answer to the connection");
          TryNextAddress(index);
        }
        return;
      case Stage::Reading:
        // Running out of time here is no failure: the probe ends as Online or Silent by what was
        // read. With quiet_ms at 2000 and the last byte at 5200, it ends from 7200 on.
        if (now >= probe.deadline || (probe.text_seen && now >= probe.last_byte + settings_.quiet_ms)) {
          FinishReading(index);
        } else if (probe.telnet && !probe.nudged && probe.telnet->Received() == 0 &&
                   now >= probe.connected_at + settings_.nudge_ms) {
          // The flag is never cleared, so a probe is nudged once at most.
          probe.nudged = true;
          network_.Send(probe.handle, TelnetGreetingReader::Nudge());
        }
        return;
      default:
        return;
    }
  }

  // The result of a probe that connected, from what the service sent.
  void FinishReading(std::size_t index) {
    Probe& probe = probes_[index];
    // This refers to memory inside the reader, which Finish frees, so everything drawn from it
    // must be computed before Finish is called.
    const std::string& data = probe.telnet ? probe.telnet->Data() : probe.ssh->Data();
    ProbeResult& result = probe.result;
    result.bytes = probe.telnet ? probe.telnet->Received() : data.size();
    result.cut_off = probe.cut_off || (probe.telnet ? probe.telnet->Full() : probe.ssh->Full() && !probe.ssh->Done());
    const std::string text = SafeGreetingText(data);
    result.lines = GreetingLines(text);
    // A silent service keeps its byte count and cut_off, but gets no hash and no software.
    if (result.lines.empty()) {
      Finish(index, ProbeStatus::Silent);
      return;
    }
    // Taken over the reader's data, not the cleaned text, so a change in colour codes alone
    // changes the hash too.
    result.hash = GreetingHash(data);
    Recognised recognised = probe.telnet ? RecogniseSoftware(text, TelnetSignatures())
                                         : RecogniseSoftware(SafeGreetingText(probe.ssh->Identification()), SshSignatures());
    result.software = std::move(recognised.software);
    result.version = std::move(recognised.version);
    Finish(index, ProbeStatus::Online);
  }

  // Must run once per started probe: a second call would not find the index in active_list_, and
  // erasing the end iterator is undefined.
  void Finish(std::size_t index, ProbeStatus status) {
    Probe& probe = probes_[index];
    DropHandle(probe);
    probe.stage = Stage::Done;
    probe.telnet.reset();
    probe.ssh.reset();
    probe.result.status = status;
    // Failures of earlier addresses are left out when a later one connected.
    if (status != ProbeStatus::Online && status != ProbeStatus::Silent) probe.result.detail = probe.detail;
    probe.result.elapsed_ms = network_.NowMs() - probe.start;
    busy_.erase(probe.key);
    active_list_.erase(std::find(active_list_.begin(), active_list_.end(), index));
    --active_;
    ++finished_;
    // Called last, when the probe's key and place are already free. The callback runs inside the
    // loop, so a slow one delays all the other probes.
    if (done_) done_(index, probe.result);
  }

  const ProbeSettings& settings_;
  ProbeNetwork& network_;
  const std::function<void(std::size_t, const ProbeResult&)>& done_;
  // Sized in the constructor and not resized, so references to its elements hold throughout the
  // run.
  std::vector<Probe> probes_;
  std::set<std::string> busy_;
  std::vector<std::size_t> active_list_;
  std::unordered_map<int, std::size_t> by_handle_;
  std::size_t active_ = 0, finished_ = 0;
};

}  // namespace

std::string_view StatusName(ProbeStatus status) {
  switch (status) {
    case ProbeStatus::Online:
      return "online";
    case ProbeStatus::Silent:
      return "silent";
    case ProbeStatus::Refused:
      return "refused";
    case ProbeStatus::TimedOut:
      return "timeout";
    case ProbeStatus::NoSuchHost:
      return "no-such-host";
    case ProbeStatus::Unreachable:
      return "unreachable";
  }
  // Reached only by a value outside the enumeration.
  return "unreachable";
}

std::vector<ProbeResult> ProbeServices(const std::vector<ProbeTarget>& targets, const ProbeSettings& settings,
                                       ProbeNetwork& network,
                                       const std::function<void(std::size_t, const ProbeResult&)>& done) {
  // The temporary lives until Run has returned, and so do the arguments it refers to.
  return ProbeRun(targets, settings, network, done).Run();
}

}  // namespace probe
}  // namespace vantrell
