// export: the list as the door reads it, as CSV, JSON or a web page.
#include <ostream>

#include "exchange/exchange_formats.h"
#include "session/file_replacement.h"
#include "tools/list/commands.h"
#include "tools/list/export_formats.h"

namespace vantrell {
inline namespace tools_list {

namespace {

const std::vector<OptionRow> kOptions = {
    {"format", 0, true, "csv, json or html (the tool's own), or an exchange format (below)"},
    {"output", 'o', true, "write to this file instead of standard output"},
    {"title", 0, true, "the HTML page's title, syncterm's heading comment (default \"BBS list\")"},
};

// The exported text for the named format.
std::string Exported(std::string_view format, const std::vector<BbsEntry>& entries, std::string_view title) {
  // The tool's own three names are tried first, so an exchange format registered under one of them
  // would not be reached.
  if (format == "csv") return ListAsCsv(entries);
  if (format == "json") return ListAsJson(entries);
  if (format == "html") return ListAsHtml(entries, title);
  if (const ExchangeFormat* exchange = FindExchangeFormat(format)) {
    // Exchange formats write from whole-entry objects, not from list entries, so each entry is
    // converted first, in list order.
    std::vector<EntryObject> objects;
    objects.reserve(entries.size());
    for (const BbsEntry& entry : entries) objects.push_back(EntryAsObject(entry));
    return exchange->write(objects, {std::string(title)});
  }
  throw UsageError("export: --format takes csv, json, html, " + ExchangeFormatNames() + ", not '" +
                   std::string(format) + "'");
}

}  // namespace

// Writes beside the target under the name with ".new" added, then has CommitReplacement put it in
// place. For "list.csv" the temporary is "list.csv.new", so the target's directory must be
// writable.
void WriteWholeOutput(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  File file;
  int error = file.Open(temporary, File::Mode::Create);
  // Runs only when the open succeeded; either way error holds the first failure, or 0.
  if (error == 0) error = CommitReplacement(file, temporary, path, text.data(), text.size());
  if (error != 0) {
    RemoveFile(temporary);
    throw ToolFailure{"cannot write " + path + " (error " + std::to_string(error) + ")"};
  }
}

// The format's name is judged in Exported, after the list is loaded. The complete text is built
// before any output is opened, so an unknown format throws and leaves an existing output file
// alone.
int ExportCommand(int argc, char** argv, const ToolStreams& io) {
  CommandLine line = ReadCommandLine(argc, argv, kOptions);
  if (line.help) {
    io.out << HelpText("export --format FORMAT [-o FILE]",
                       "Writes the list as the door reads it: CSV (RFC 4180) or JSON for other programs, one\n"
                       "self-contained HTML page for the web, sortable by column, or a list another BBS program\n"
                       "reads; all UTF-8.",
                       kOptions)
           << ExchangeFormatLines();
    return kExitOk;
  }
  if (!line.operands.empty()) throw UsageError("export: unexpected argument '" + line.operands.front() + "'");
  std::optional<std::string> format = line.Value("format");
  if (!format) throw UsageError("export: which format? (--format csv, json, html, " + ExchangeFormatNames() + ")");
  LoadedList list;
  LoadList(line.file, list);
  const std::string text = Exported(*format, list.reading.entries, line.Value("title").value_or("BBS list"));
  // A list with such lines is still exported, unlike in the commands that change it. The note goes
  // to the error stream, so text piped from standard output stays pure, and the exit status stays
  // normal.
  if (!list.reading.Sound())
    io.err << "vantrell-list: note: " << list.path
           << " has lines the door reads otherwise than they show; exported as the door reads them\n";
  if (std::optional<std::string> output = line.Value("output"))
    WriteWholeOutput(*output, text);
  else
    io.out << text;
  return kExitOk;
}

}  // namespace tools_list
}  // namespace vantrell
