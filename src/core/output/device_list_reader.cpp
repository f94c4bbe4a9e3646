/*
 * Turns a JSON device list into ListedDevice entries, accepting only an array of flat objects with
 * string values. ListParser walks the text once with one position; each helper consumes what it
 * matched or returns false through Fail, so a failure unwinds to Parse and Error names the line
 * reached. Store maps each decoded member onto the record or the firmware text.
 */
#include "output/device_list_reader.h"

#include <cstdint>

#include "output/text_escape.h"

namespace scanvale {

namespace {

// A reader for exactly what the list needs: an array of flat objects of string values.
class ListParser {
 public:
  explicit ListParser(std::string_view text) : text_(text) {}

  // One entry per object in text order; "[ ]" gives none, and a comma must be followed by another
  // object, so "[{},]" fails at the ']' with "expected '{'".
  bool Parse(std::vector<ListedDevice>& devices) {
    SkipBlanks();
    if (!Expect('[')) return false;
    SkipBlanks();
    if (Peek() == ']') return Finish();
    for (;;) {
      // Checked before each object: 100000 objects are accepted, the 100001st fails.
      if (devices.size() >= kMaxListedDevices) return Fail("more than 100000 devices");
      ListedDevice device;
      if (!Object(device)) return false;
      devices.push_back(std::move(device));
      SkipBlanks();
      if (Peek() == ']') return Finish();
      if (!Expect(',')) return false;
      SkipBlanks();
    }
  }

  std::string Error() const { return "line " + std::to_string(Line()) + ": " + error_; }

 private:
  // Consumes the ']' and allows only blanks after it.
  bool Finish() {
    ++pos_;
    SkipBlanks();
    return pos_ == text_.size() || Fail("text after the list");
  }

  bool Object(ListedDevice& device) {
    if (!Expect('{')) return false;
    SkipBlanks();
    if (Peek() == '}') return ++pos_, true;
    for (;;) {
      std::string key, value;
      if (!String(key)) return false;
      SkipBlanks();
      if (!Expect(':')) return false;
      SkipBlanks();
      // Numbers, literals, arrays and nested objects are refused, not skipped.
      if (Peek() != '"') return Fail("expected a text value for \"" + key + "\"");
      if (!String(value)) return false;
      Store(device, key, value);
      SkipBlanks();
      if (Peek() == '}') return ++pos_, true;
      if (!Expect(',')) return false;
      SkipBlanks();
    }
  }

  // Keeps the first 1024 bytes of "firmware", and a repeated "firmware" member overwrites the
  // earlier one; a key matching no FieldName is ignored without an error.
  static void Store(ListedDevice& device, const std::string& key, const std::string& value) {
    if (key == "firmware") {
      device.firmware = value.substr(0, 1024);
      return;
    }
    for (std::size_t f = 0; f < kFieldCount; ++f)
      if (key == FieldName(static_cast<Field>(f)))
        SetFieldByIndex(device.record, static_cast<Field>(f), value);
  }

  bool String(std::string& out) {
    if (!Expect('"')) return false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return true;
      // Raw bytes below 0x20, such as a literal line break, are refused; bytes from 0x80 up are
      // copied as they are.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character inside a text");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': if (!Unicode(out)) return false; break;
        default: return Fail(std::string("unknown escape \\") + e);
      }
    }
    return Fail("a text without its closing quote");
  }

  bool Hex4(std::uint32_t& code) {
    // pos_ never passes the end, so the subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return Fail("a short \\u escape");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return Fail("a bad \\u escape");
    }
    return true;
  }

  bool Unicode(std::string& out) {
    std::uint32_t code = 0;
    if (!Hex4(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
      pos_ += 2;
      std::uint32_t low = 0;
      if (!Hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      return Fail("a lone surrogate");
    }
    AppendUtf8(out, code);
    return true;
  }

  void SkipBlanks() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }

  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  bool Expect(char c) {
    if (Peek() == c) return ++pos_, true;
    return Fail(pos_ >= text_.size() ? std::string("the text ends early")
                                     : std::string("expected '") + c + "'");
  }

  bool Fail(std::string error) {
    // Keeps the first message, so nothing later replaces the cause that stopped reading.
    if (error_.empty()) error_ = std::move(error);
    return false;
  }

  // One plus the newlines before the stopping position, counted only when an error is reported.
  std::size_t Line() const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) line += text_[i] == '\n';
    return line;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

bool ReadDeviceList(std::string_view json, std::vector<ListedDevice>& devices, std::string& error) {
  // Emptied first and again on failure, so the caller gets the whole list or none.
  devices.clear();
  if (json.size() > kMaxDeviceListBytes) {
    error = "the list is larger than 64 MiB";
    return false;
  }
  ListParser parser(json);
  if (parser.Parse(devices)) return true;
  devices.clear();
  error = parser.Error();
  return false;
}

}  // namespace scanvale
