#include "exchange/tbg_xml.h"

#include <expat.h>

#include <limits>
#include <regex>

#include "exchange/entry_values.h"

namespace vantrell {
inline namespace exchange {

namespace {

// The protocols a phonebook element is written for, as EtherTerm names them.
struct PhonebookProtocol {
  std::string_view protocol;
  std::string_view name;
};
constexpr PhonebookProtocol kProtocols[] = {{"telnet", "TELNET"}, {"ssh", "SSH"}};

// The attributes of an element in the order the Guide writes them; the
// ones after protocol carry EtherTerm's defaults, since its older reader
// needs every attribute there.
struct PhonebookAttribute {
  std::string_view name;
  std::string_view fixed;  // the value written when it is not the board's
};
constexpr PhonebookAttribute kAttributes[] = {
    {"name", ""},     {"ip", ""},       {"port", ""},               {"protocol", ""},
    {"login", ""},    {"password", ""}, {"font", "vga8x16.bmp"},    {"keyMap", "ANSI"},
};

// The name of a board's later service: the board's name and the protocol.
std::string LaterName(std::string_view board, std::string_view protocol_name) {
  return std::string(board) + " (" + std::string(protocol_name) + ")";
}

std::string_view PhonebookName(std::string_view protocol) {
  for (const PhonebookProtocol& known : kProtocols)
    if (known.protocol == protocol) return known.name;
  return {};
}

// Each & that begins no reference written as &amp;, as the Guide meant it.
std::string WithBareAmpersandsEscaped(std::string_view text) {
  static const std::regex reference(R"(^&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9A-Fa-f]+);)");
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // A reference is short: look no further than its longest form.
    std::string_view ahead = text.substr(i, 12);
    out += std::regex_search(ahead.begin(), ahead.end(), reference) ? "&" : "&amp;";
  }
  return out;
}

// What expat's callbacks fill.
struct XmlReading {
  XML_Parser parser = nullptr;
  ExchangeReading result{"board", {}, {}};
  std::vector<std::string> board_names;  // by row
  bool refused = false;
};

void StartElement(void* state, const XML_Char* name, const XML_Char** attributes) {
  auto& reading = *static_cast<XmlReading*>(state);
  if (std::string_view(name) != "BBS") return;
  std::string board, host, port, protocol;
  for (const XML_Char** a = attributes; a[0] != nullptr; a += 2) {
    const std::string key = LowerCase(a[0]);
    if (key == "name") board = Trimmed(a[1]);
    if (key == "ip") host = Trimmed(a[1]);
    if (key == "port") port = Trimmed(a[1]);
    if (key == "protocol") protocol = LowerCase(Trimmed(a[1]));
  }
  if (protocol.empty()) protocol = "telnet";
  // A later service of a board read before.
  for (std::size_t i = 0; i < reading.board_names.size(); ++i) {
    if (PhonebookName(protocol).empty() || LaterName(reading.board_names[i], PhonebookName(protocol)) != board)
      continue;
    if (reading.result.rows[i].problem.empty()) AddService(reading.result.rows[i].object, protocol, host, port);
    return;
  }
  ExchangeRow row;
  row.number = static_cast<int>(reading.result.rows.size()) + 1;
  SetText(row.object, "name", board);
  AddService(row.object, protocol, host, port);
  reading.board_names.push_back(board);
  reading.result.rows.push_back(std::move(row));
}

// A phonebook declares no document type: entities of its own could make
// a small file expand without end.
void StartDoctype(void* state, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  auto& reading = *static_cast<XmlReading*>(state);
  reading.refused = true;
  XML_StopParser(reading.parser, XML_FALSE);
}

}  // namespace

ExchangeReading ReadTbgXml(std::string_view text) {
  const std::string document = WithBareAmpersandsEscaped(text);
  XmlReading reading;
  if (document.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    reading.result.error = "too large";
    return reading.result;
  }
  reading.parser = XML_ParserCreate(nullptr);
  if (reading.parser == nullptr) {
    reading.result.error = "out of memory";
    return reading.result;
  }
  XML_SetUserData(reading.parser, &reading);
  XML_SetStartElementHandler(reading.parser, StartElement);
  XML_SetStartDoctypeDeclHandler(reading.parser, StartDoctype);
  const bool parsed =
      XML_Parse(reading.parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
  if (reading.refused) {
    reading.result.error = "holds a document type declaration, which a phonebook has not";
  } else if (!parsed) {
    reading.result.error = "not XML at line " + std::to_string(XML_GetCurrentLineNumber(reading.parser)) + ": " +
                           XML_ErrorString(XML_GetErrorCode(reading.parser));
  }
  XML_ParserFree(reading.parser);
  if (!reading.result.error.empty()) reading.result.rows.clear();
  return reading.result;
}

std::string WriteTbgXml(const std::vector<EntryObject>& entries, const ExchangeWriting&) {
  std::string out = "<?xml version=\"1.0\" ?>\n<EtherTerm>\n    <Phonebook version=\"1.0\">\n";
  for (const EntryObject& entry : entries) {
    const std::string board = TextAt(entry, "name");
    bool first = true;
    for (const ServiceEntry& service : ServiceEntries(entry)) {
      const std::string_view protocol = PhonebookName(service.protocol);
      if (protocol.empty()) continue;
      const std::string values[] = {first ? board : LaterName(board, protocol), service.address,
                                    std::to_string(service.port.value_or(DefaultPort(service.protocol))),
                                    std::string(protocol)};
      first = false;
      out += "        <BBS";
      for (std::size_t i = 0; i < std::size(kAttributes); ++i) {
        const std::string value = i < std::size(values) ? values[i] : std::string(kAttributes[i].fixed);
        out += ' ';
        out += kAttributes[i].name;
        out += "=\"";
        out += MarkupEscaped(value);
        out += '"';
      }
      out += " />\n";
    }
  }
  out += "    </Phonebook>\n</EtherTerm>\n";
  return out;
}

}  // namespace exchange
}  // namespace vantrell
