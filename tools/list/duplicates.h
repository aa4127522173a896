// Probable duplicates among the list's entries: the same number once only
// its digits are compared, the same name once case, blanks and punctuation
// are folded away, or an internet service at the same host and port.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/bbs_list.h"

namespace vantrell {
inline namespace tools_list {

// An earlier entry that a later one probably doubles, and why.
struct DuplicateMatch {
  int number = 0;  // the earlier entry's number; 0 when there is none
  bool same_number = false;
  bool same_name = false;
  bool same_address = false;
  explicit operator bool() const { return number != 0; }
};

// The entries seen so far, by folded name and by number digits.
class DuplicateIndex {
 public:
  // The first entry added that this one probably doubles.
  DuplicateMatch Find(const BbsEntry& entry) const;
  // Adds the entry under its number (the first entry under a key stays).
  void Add(const BbsEntry& entry, int number);

 private:
  std::unordered_map<std::string, int> by_name_;
  std::unordered_map<std::string, int> by_number_;
  std::unordered_map<std::string, int> by_address_;
};

// A later entry and the earlier one it probably doubles.
struct DuplicatePair {
  int later = 0;
  DuplicateMatch earlier;
};
// Each entry that probably doubles an earlier one, in list order.
std::vector<DuplicatePair> FindDuplicates(const std::vector<BbsEntry>& entries);
// Why two entries count as one, for a message: "same number", "same name",
// "same number and name", "same address" and the like.
std::string MatchReason(const DuplicateMatch& match);

// The name with ASCII letters in lower case and blanks and ASCII
// punctuation left out; other bytes stay as they are.
std::string FoldedName(std::string_view name);
// The digits of a number, in order.
std::string NumberDigits(std::string_view number);
// The entry's whole name in code page 437: the tail's longer one while the
// field is its start, else the field.
std::string WholeName(const BbsEntry& entry);
// The entry's internet services as host:port, the host in lower case
// without a final dot; none for an entry without a tail.
std::vector<std::string> AddressKeys(const BbsEntry& entry);

}  // namespace tools_list
}  // namespace vantrell
