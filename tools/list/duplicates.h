// Probable duplicates among the list's entries: the same number once only
// its digits are compared, or the same name once case, blanks and
// punctuation are folded away.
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
};

// A later entry and the earlier one it probably doubles.
struct DuplicatePair {
  int later = 0;
  DuplicateMatch earlier;
};
// Each entry that probably doubles an earlier one, in list order.
std::vector<DuplicatePair> FindDuplicates(const std::vector<BbsEntry>& entries);
// Why two entries count as one, for a message: "same number", "same name".
std::string MatchReason(const DuplicateMatch& match);

// The name with ASCII letters in lower case and blanks and ASCII
// punctuation left out; other bytes stay as they are.
std::string FoldedName(std::string_view name);
// The digits of a number, in order.
std::string NumberDigits(std::string_view number);

}  // namespace tools_list
}  // namespace vantrell
