#include "tools/list/duplicates.h"

#include <algorithm>

namespace vantrell {
inline namespace tools_list {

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

DuplicateMatch DuplicateIndex::Find(const BbsEntry& entry) const {
  // Empty keys are never added: an entry without a name or a number shares
  // nothing with another through it.
  auto lookup = [](const std::unordered_map<std::string, int>& keys, const std::string& key) {
    auto found = keys.find(key);
    return found == keys.end() ? 0 : found->second;
  };
  const int by_number = lookup(by_number_, NumberDigits(entry.PhoneNum.view()));
  const int by_name = lookup(by_name_, FoldedName(entry.Name.view()));
  DuplicateMatch match;
  if (by_number == 0 && by_name == 0) return match;
  match.number = by_number == 0 ? by_name : by_name == 0 ? by_number : std::min(by_number, by_name);
  match.same_number = by_number == match.number;
  match.same_name = by_name == match.number;
  return match;
}

void DuplicateIndex::Add(const BbsEntry& entry, int number) {
  if (std::string digits = NumberDigits(entry.PhoneNum.view()); !digits.empty()) by_number_.emplace(digits, number);
  if (std::string folded = FoldedName(entry.Name.view()); !folded.empty()) by_name_.emplace(folded, number);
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
  if (match.same_number && match.same_name) return "same number and name";
  return match.same_number ? "same number" : "same name";
}

}  // namespace tools_list
}  // namespace vantrell
