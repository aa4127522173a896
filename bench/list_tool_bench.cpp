// The list tool as the list grows: check (the reading with every line's
// faults, the form's rules and the duplicates), the HTML export and a CSV
// import's reading and checks, at 10,000 and 30,000 boards, each beside the
// smaller size's figures scaled up as linear growth would. Part of
// `make bench`.
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "bench/bench_support.h"
#include "tools/list/duplicates.h"
#include "tools/list/export_formats.h"
#include "tools/list/import_formats.h"

using namespace vantrell;

namespace {

using bench::Format;
using bench::Row;

// The best of five runs of body, in milliseconds.
double BestMs(const std::function<void()>& body) {
  double best = 1e18;
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// Written with the results, so the work is not optimised away.
volatile std::size_t kept_work = 0;

struct ToolFigures {
  double check, html, import;
};

// The three costs for a list of n boards.
ToolFigures Measure(int n) {
  std::string list;
  for (int i = 1; i <= n; ++i) list += bench::BoardLine(i);
  const std::vector<BbsEntry> entries = ParseBbsList(list, BbsTable::kMaxEntries);
  const std::string csv = ListAsCsv(entries);
  std::size_t sink = 0;
  ToolFigures f{};
  f.check = BestMs([&] {
    ListReading reading = ReadBbsListLines(list, BbsTable::kMaxEntries);
    for (const BbsEntry& entry : reading.entries) sink += EntryProblems(entry).size();
    sink += FindDuplicates(reading.entries).size();
  });
  f.html = BestMs([&] { sink += ListAsHtml(entries, "BBS list").size(); });
  f.import = BestMs([&] {
    for (const ImportRow& row : ReadCsvRows(csv).rows) sink += EntryFromRow(row).problems.size();
  });
  kept_work = sink;
  return f;
}

}  // namespace

int main() {
  const ToolFigures small = Measure(10000);
  const ToolFigures large = Measure(30000);
  Row("vantrell-list on 30000 boards: check / HTML export / CSV import",
      Format("%.1f / %.1f / %.1f ms", large.check, large.html, large.import), "grows linearly");
  Row("  reference: 10000 boards' figures times 3",
      Format("%.1f / %.1f / %.1f ms", small.check * 3, small.html * 3, small.import * 3), "");
  return 0;
}
