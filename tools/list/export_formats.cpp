/*
 * Turns the list's entries into CSV, JSON or an HTML page, each returned as one string. All three
 * walk the same column table, so its order sets the order of fields, keys and cells. A column
 * draws its value from one of three sources: an internet service, a text field or an attribute.
 * For each entry the object form is made once and shared by its internet columns, and text fields
 * are converted from code page 437 on the way out. The HTML page also carries a script that sorts
 * rows by cell position, so its headings and cells must line up.
 */
#include "tools/list/export_formats.h"

#include <nlohmann/json.hpp>

#include "exchange/entry_values.h"
#include "session/cp437_text.h"
#include "tools/list/list_columns.h"

namespace vantrell {
inline namespace tools_list {

namespace {

// A reference, not a copy, so ListColumns must return something that lives as long as the program.
const std::vector<ListColumn>& kColumns = ListColumns();

// The whole entry's object, for the tail's columns; only an entry with a
// tail has values there.
EntryObject ObjectOf(const BbsEntry& entry) {
  // Without a tail an empty object will do, which spares the conversion for entries that have no
  // internet values.
  return entry.Tail.empty() ? EntryObject::object() : EntryAsObject(entry);
}

// A column's value as UTF-8 text; attributes as Y or N.
std::string ColumnText(const BbsEntry& entry, const EntryObject& object, const ListColumn& column) {
  // The order of the tests matters: the attribute pointer is used only when the column has neither
  // an internet field nor a text field, so such a column must have it set.
  if (column.internet != nullptr) return column.internet->value(object, column.internet->protocol);
  if (column.field) return Cp437ToUtf8Text(FieldValue(entry, *column.field));
  return entry.*column.attribute ? "Y" : "N";
}

// One CSV field: quoted, with its quotes doubled.
void AppendCsvField(std::string& out, std::string_view text) {
  // Quoting every field means commas and line breaks inside need no special care. The text say
  // "hi" comes out as "say ""hi""".
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The page's look: readable on a phone and a wide screen alike.
constexpr std::string_view kStyle = R"css(
body { font-family: sans-serif; margin: 1em; color: #222; background: #fff; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid #ccc; padding: 0.3em 0.5em; text-align: left; vertical-align: top; }
th button { font: inherit; font-weight: bold; border: 0; background: none; cursor: pointer; padding: 0; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
tbody tr:nth-child(even) { background: #f4f4f4; }
)css";

// Sorting by column: a heading's button sorts by its column, again for the
// other direction; the address keeps the order (#sort=key, #sort=-key), so
// a sorted page can be linked. Equal values keep the list's order.
constexpr std::string_view kScript = R"js(
(function () {
  var table = document.getElementById("boards");
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);
  var headings = Array.prototype.slice.call(table.tHead.rows[0].cells);
  rows.forEach(function (row, i) { row.setAttribute("data-order", i); });
  function value(row, column, numeric) {
    var text = row.cells[column].textContent;
    return numeric ? (parseFloat(text) || 0) : text.toLowerCase();
  }
  function sortBy(heading, descending) {
    var column = headings.indexOf(heading);
    var numeric = heading.getAttribute("data-numeric") === "1";
    var sorted = rows.slice().sort(function (a, b) {
      var x = value(a, column, numeric), y = value(b, column, numeric);
      var order = numeric ? x - y : x.localeCompare(y);
      if (order === 0) return a.getAttribute("data-order") - b.getAttribute("data-order");
      return descending ? -order : order;
    });
    sorted.forEach(function (row) { body.appendChild(row); });
    headings.forEach(function (h) { h.removeAttribute("aria-sort"); });
    heading.setAttribute("aria-sort", descending ? "descending" : "ascending");
  }
  headings.forEach(function (heading) {
    var button = heading.querySelector("button");
    if (!button) return;
    button.addEventListener("click", function () {
      var descending = heading.getAttribute("aria-sort") === "ascending";
      sortBy(heading, descending);
      history.replaceState(null, "", "#sort=" + (descending ? "-" : "") + heading.getAttribute("data-key"));
    });
  });
  var asked = /^#sort=(-?)([a-z0-9]+)$/.exec(location.hash);
  if (asked) {
    headings.forEach(function (heading) {
      if (heading.getAttribute("data-key") === asked[2]) sortBy(heading, asked[1] === "-");
    });
  }
})();
)js";

}  // namespace

std::string HtmlEscaped(std::string_view text) { return MarkupEscaped(text); }

std::string ListAsCsv(const std::vector<BbsEntry>& entries) {
  std::string out;
  // Writes one row, asking field_of for each column's text. The heading and the entries both go
  // through it, so they cannot differ in the number or order of columns. An empty list gives the
  // heading row alone.
  auto row = [&out](auto field_of) {
    bool first = true;
    for (const ListColumn& column : kColumns) {
      // The comma goes before each field but the first, so no row ends in one.
      if (!first) out += ',';
      first = false;
      AppendCsvField(out, field_of(column));
    }
    out += "\r\n";
  };
  row([](const ListColumn& column) { return std::string(column.key); });
  for (const BbsEntry& entry : entries) {
    const EntryObject object = ObjectOf(entry);
    row([&](const ListColumn& column) { return ColumnText(entry, object, column); });
  }
  return out;
}

std::string ListAsJson(const std::vector<BbsEntry>& entries) {
  // The ordered type keeps keys in the order they are added, here the column order; the library's
  // plain json type would sort them by name.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const BbsEntry& entry : entries) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    const EntryObject whole = ObjectOf(entry);
    for (const ListColumn& column : kColumns) {
      if (column.internet != nullptr) {
        // Only what the entry has: a list of old stays as it was.
        if (std::string value = ColumnText(entry, whole, column); !value.empty())
          object[std::string(column.key)] = std::move(value);
      } else if (column.field) {
        object[std::string(column.key)] = Cp437ToUtf8Text(FieldValue(entry, *column.field));
      } else {
        // Stored as a real boolean, where ColumnText would give the string Y or N.
        object[std::string(column.key)] = entry.*column.attribute;
      }
    }
    list.push_back(std::move(object));
  }
  // The 2 indents each level by two spaces. dump throws on text that is not valid UTF-8, so every
  // string put in above must be converted first. An empty list gives [] and a line end.
  return list.dump(2) + "\n";
}

// Builds the page from top to bottom in one string. Title and entry texts pass through
// HtmlEscaped, while column keys and titles go in as they are and so must hold no markup
// characters.
std::string ListAsHtml(const std::vector<BbsEntry>& entries, std::string_view title) {
  const std::string heading = HtmlEscaped(title);
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // Nothing is fetched: the page works from a file and from any server.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
      "script-src 'unsafe-inline'\">\n<title>" +
      heading + "</title>\n<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n<h1>" + heading +
      "</h1>\n<p>" + std::to_string(entries.size()) + (entries.size() == 1 ? " board" : " boards") +
      ".</p>\n<table id=\"boards\">\n<thead><tr>";
  for (const ListColumn& column : kColumns) {
    if (column.title.empty()) continue;  // the second description shares the first's cell
    // The script reads both attributes: data-numeric picks number or text comparison, and data-key
    // goes into the address. A key must consist of lower-case letters and digits, or the script's
    // pattern will not recognise it when a sorted page is opened again.
    out += "<th data-key=\"" + std::string(column.key) + "\" data-numeric=\"" + (column.numeric ? "1" : "0") +
           "\"><button type=\"button\">" + std::string(column.title) + "</button></th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const BbsEntry& entry : entries) {
    const EntryObject object = ObjectOf(entry);
    out += "<tr>";
    for (const ListColumn& column : kColumns) {
      // Must leave out the same columns as the heading loop, which goes by an empty title. If one
      // skipped a column and the other did not, later cells would stand under the wrong heading
      // and sort by it.
      if (column.field == EntryField::Description2) continue;
      out += "<td>";
      if (column.internet != nullptr) {
        const std::string value = ColumnText(entry, object, column);
        // Only the telnet column can become a link. An empty link, as for an entry with no telnet
        // address to offer, leaves the value as plain text.
        const std::string link = column.internet->key == "telnet" ? TelnetLink(object) : std::string();
        if (link.empty())
          out += HtmlEscaped(value);
        else
          out += "<a href=\"" + HtmlEscaped(link) + "\">" + HtmlEscaped(value) + "</a>";
      } else if (column.field == EntryField::Description1) {
        out += HtmlEscaped(Cp437ToUtf8Text(entry.Description1.view()));
        // The line break is written only when there is a second description, and outside the
        // escaping, so that it stays a tag.
        if (!entry.Description2.empty()) out += "<br>" + HtmlEscaped(Cp437ToUtf8Text(entry.Description2.view()));
      } else if (column.field) {
        out += HtmlEscaped(ColumnText(entry, object, column));
      } else {
        out += entry.*column.attribute ? "yes" : "no";
      }
      out += "</td>";
    }
    out += "</tr>\n";
  }
  // The script runs as soon as it is read and looks up the table at once, so it has to follow the
  // table. Its text goes in unescaped and must never contain a closing script tag.
  out += "</tbody>\n</table>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
  return out;
}

}  // namespace tools_list
}  // namespace vantrell
