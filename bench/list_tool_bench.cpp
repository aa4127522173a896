// The list tool as the list grows: check (the reading with every line's
// faults, the form's rules and the duplicates), the HTML export and a CSV
// import's reading and checks, at 10,000 and 30,000 boards, each beside the
// smaller size's figures scaled up as linear growth would. Part of
// `make bench`.
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <chrono>
#include <functional>
#include <string>

#include "app/bbs_list.h"
#include "app/entry_rules.h"
#include "bench/bench_support.h"
#include "exchange/exchange_formats.h"
#include "tools/list/duplicates.h"
#include "tools/list/export_formats.h"
#include "tools/list/import_formats.h"
#include "exchange/entry_import.h"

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
    std::istringstream in(csv);
    ReadCsvRows(in, [&](ImportRow& row) { sink += EntryFromRow(row).problems.size(); });
  });
  kept_work = sink;
  return f;
}

// Peak memory of the real tool importing a file into an empty list, in MiB.
double ImportPeakMiB(const std::string& dir, const std::string& format, const std::string& file) {
  std::ofstream(dir + "/VANTRELL.DAT", std::ios::trunc);
  rusage usage = bench::RunProgram(
      {VANTRELL_LIST_BINARY, "-f", dir + "/VANTRELL.DAT", "import", "--format", format, file});
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A million rows of boards, all different, as CSV and as JSON; and JSON
// nested ten million deep.
void WriteLargeInputs(const std::string& dir) {
  constexpr int kRows = 1'000'000;
  std::ofstream csv(dir + "/rows.csv", std::ios::binary);
  std::ofstream json(dir + "/rows.json", std::ios::binary);
  csv << "name,number,speed,software,location,sysop,pay,cdrom,networks,description1,description2\r\n";
  json << "[";
  for (int i = 0; i < kRows; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%03d-%03d-%04d", 200 + i / 10'000'000 % 800, i / 10'000 % 1000, i % 10'000);
    const std::string name = "Board " + std::to_string(i);
    csv << name << "," << number << ",14400,Harborlight,\"Fairhaven, MA\",Margo Tellier,N,Y,N,Coastal weather,\r\n";
    json << (i == 0 ? "" : ",") << "{\"name\":\"" << name << "\",\"number\":\"" << number
         << "\",\"speed\":14400,\"software\":\"Harborlight\",\"location\":\"Fairhaven, MA\","
            "\"sysop\":\"Margo Tellier\",\"pay\":false,\"cdrom\":true,\"networks\":false,"
            "\"description1\":\"Coastal weather\"}";
  }
  json << "]";
  std::ofstream deep(dir + "/deep.json", std::ios::binary);
  deep << std::string(10'000'000, '[') << std::string(10'000'000, ']');
}

// A bbslist.csv of n boards as the Telnet BBS Guide writes it.
std::string GuideCsv(int n) {
  std::string csv = "bbsName, bbsSysop, newLogin, TelnetAddress, bbsPort, sshPort, WebAddress, location, Modem, software\n";
  for (int i = 1; i <= n; ++i) {
    const std::string id = std::to_string(i);
    csv += "Board " + id + ",Sysop " + id + ",NEW,bbs" + id + ".example.org," + std::to_string(2000 + i % 5000) +
           (i % 10 == 0 ? ",22" : ",") + ",http://bbs" + id + ".example.org,\"Town " + id + ", ST, USA\",,\"Mystic\"\n";
  }
  return csv;
}

// Imports of the Guide's file (reading and the form's checks) and the
// export of syncterm.lst from boards with telnet and SSH addresses.
struct ExchangeFigures {
  double guide_import, syncterm_export, syncterm_writer;
  std::size_t syncterm_bytes;
};
ExchangeFigures MeasureExchange(int import_rows, int export_boards) {
  const ExchangeFormat& guide = *FindExchangeFormat("tbg-csv");
  const ExchangeFormat& syncterm = *FindExchangeFormat("syncterm");
  const std::string csv = GuideCsv(import_rows);
  std::size_t sink = 0;
  ExchangeFigures f{};
  f.guide_import = BestMs([&] {
    for (const ExchangeRow& row : guide.read(csv).rows) sink += EntryForImport(row.object).problems.size();
  });
  // The list as the export finds it: each board's line with its tail.
  std::string list;
  for (const ExchangeRow& row : guide.read(GuideCsv(export_boards)).rows) list += FormatBbsLine(EntryForImport(row.object).entry);
  const std::vector<BbsEntry> entries = ParseBbsList(list, BbsTable::kMaxEntries);
  f.syncterm_export = BestMs([&] {
    std::vector<EntryObject> objects;
    objects.reserve(entries.size());
    for (const BbsEntry& entry : entries) objects.push_back(EntryAsObject(entry));
    f.syncterm_bytes = syncterm.write(objects, {"BBS list"}).size();
  });
  std::vector<EntryObject> objects;
  for (const BbsEntry& entry : entries) objects.push_back(EntryAsObject(entry));
  f.syncterm_writer = BestMs([&] { sink += syncterm.write(objects, {"BBS list"}).size(); });
  kept_work = sink + f.syncterm_bytes;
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
  const ExchangeFigures exchange = MeasureExchange(1000, 30000);
  Row("Import of a 1,000-board bbslist.csv: reading and checks", Format("%.1f ms", exchange.guide_import),
      "milliseconds");
  Row("Export of syncterm.lst at 30,000 boards", Format("%.1f ms (%.0f KiB)", exchange.syncterm_export,
                                                       static_cast<double>(exchange.syncterm_bytes) / 1024),
      "milliseconds");
  Row("  of which the writer alone (entries read)", Format("%.1f ms", exchange.syncterm_writer), "");

  char scratch[] = "/tmp/vantrell-bench-import-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return 1;
  const std::string dir = scratch;
  WriteLargeInputs(dir);
  Row("vantrell-list import of 1,000,000 rows, peak memory: CSV / JSON",
      Format("%.1f / %.1f MiB", ImportPeakMiB(dir, "csv", dir + "/rows.csv"),
             ImportPeakMiB(dir, "json", dir + "/rows.json")),
      "bounded by the list's 32767 boards, not the input");
  Row("  JSON nested ten million deep, peak memory", Format("%.1f MiB", ImportPeakMiB(dir, "json", dir + "/deep.json")),
      "refused at 64 levels");
  std::filesystem::remove_all(dir);
  return 0;
}
