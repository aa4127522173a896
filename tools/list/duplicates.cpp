/*
 * Finds boards that are probably the same by three kinds of key: the digits of the phone number,
 * the folded name, and each internet address with its port. An index maps a key to the first entry
 * added with it; looking up an entry gives the lowest entry number its keys lead to, with flags
 * for the keys that led there. The walk over a whole list looks each entry up before adding it, so
 * a pair joins a later entry to an earlier one and never an entry to itself.
 */
#include "tools/list/duplicates.h"

#include <algorithm>
#include <utility>

#include "app/entry_tail.h"
#include "session/cp437_text.h"

namespace vantrell {
inline namespace tools_list {

// "Night-Owl BBS" and "NIGHT OWL bbs" both fold to "nightowlbbs". Bytes from 0x80 up are kept but
// not lowercased, so accented capitals and small letters stay different.
std::string FoldedName(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      folded += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) {
      folded += c;
    }
  }
  return folded;
}

std::string NumberDigits(std::string_view number) {
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

std::string WholeName(const BbsEntry& entry) {
  if (entry.Tail.empty()) return std::string(entry.Name.view());
  std::string whole = Utf8ToCp437Lossy(TextAt(TailObject(entry), "name"));
  // The tail's name counts while the field is still its start.
  if (whole.size() > entry.Name.size() && whole.starts_with(entry.Name.view())) return whole;
  return std::string(entry.Name.view());
}

std::vector<std::string> AddressKeys(const BbsEntry& entry) {
  std::vector<std::string> keys;
  if (entry.Tail.empty()) return keys;
  for (const ServiceAddress& service : ServicesOf(TailObject(entry))) {
    if (service.protocol == "modem" || service.address.empty()) continue;
    std::string host = service.address;
    for (char& c : host)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A final dot only marks a host name as complete: "BBS.Example.org." and "bbs.example.org" on
    // port 23 both give "bbs.example.org:23".
    if (host.ends_with('.')) host.pop_back();
    keys.push_back(host + ":" + std::to_string(service.port));
  }
  return keys;
}

DuplicateMatch DuplicateIndex::Find(const BbsEntry& entry) const {
  // Empty keys are never added: an entry without a name or a number shares
  // nothing with another through it.
  auto lookup = [](const std::unordered_map<std::string, int>& keys, const std::string& key) {
    auto found = keys.find(key);
    return found == keys.end() ? 0 : found->second;
  };
  const int by_number = lookup(by_number_, NumberDigits(entry.PhoneNum.view()));
  const int by_name = lookup(by_name_, FoldedName(WholeName(entry)));
  int by_address = 0;
  for (const std::string& key : AddressKeys(entry))
    if (int found = lookup(by_address_, key); found != 0 && (by_address == 0 || found < by_address)) by_address = found;
  DuplicateMatch match;
  for (int found : {by_number, by_name, by_address})
    if (found != 0 && (match.number == 0 || found < match.number)) match.number = found;
  if (match.number == 0) return match;
  // With the number found at entry 5 and the name at entry 2, match.number is 2 and only same_name
  // is set.
  match.same_number = by_number == match.number;
  match.same_name = by_name == match.number;
  match.same_address = by_address == match.number;
  return match;
}

void DuplicateIndex::Add(const BbsEntry& entry, int number) {
  // emplace leaves a key that is already there alone, so it stays with the first entry added under
  // it.
  if (std::string digits = NumberDigits(entry.PhoneNum.view()); !digits.empty()) by_number_.emplace(digits, number);
  if (std::string folded = FoldedName(WholeName(entry)); !folded.empty()) by_name_.emplace(folded, number);
  for (std::string& key : AddressKeys(entry)) by_address_.emplace(std::move(key), number);
}

std::vector<DuplicatePair> FindDuplicates(const std::vector<BbsEntry>& entries) {
  std::vector<DuplicatePair> pairs;
  DuplicateIndex index;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    if (DuplicateMatch match = index.Find(entries[i])) pairs.push_back({number, match});
    index.Add(entries[i], number);
  }
  return pairs;
}

std::string MatchReason(const DuplicateMatch& match) {
  std::string reason = "same";
  const char* joiner = " ";
  for (auto [same, what] : {std::pair{match.same_number, "number"}, std::pair{match.same_name, "name"},
                            std::pair{match.same_address, "address"}}) {
    if (!same) continue;
    // The joiner changes after the first word: a shared number and address give "same number and
    // address".
    reason += joiner + std::string(what);
    joiner = " and ";
  }
  return reason;
}

}  // namespace tools_list
}  // namespace vantrell
