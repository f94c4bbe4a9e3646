/*
 * Decodes text as UTF-8 where it is valid and as Latin-1 byte by byte elsewhere, then writes it
 * out for a terminal, a CSV field or a JSON string. ForEachCharacter does the decoding for every
 * public function, handing each a code point and its original bytes; the escapers replace controls
 * and separators and copy the rest, re-encoding Latin-1 bytes as UTF-8, so their output is valid
 * UTF-8.
 */
#include "output/text_escape.h"

#include <cstdint>

namespace scanvale {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of a valid UTF-8 sequence of two or more bytes starting at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  // Lead bytes C2 to F4 only: C0 and C1 would start overlong forms and F5 up lie beyond U+10FFFF;
  // continuation bytes and a sequence cut off by the end also give 0.
  const auto b = static_cast<unsigned char>(text[i]);
  std::size_t n = 0;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) n = 3;
  else if (b >= 0xF0 && b <= 0xF4) n = 4;
  else return 0;
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  const auto b1 = static_cast<unsigned char>(text[i + 1]);
  if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) ||
      (b == 0xF4 && b1 >= 0x90))
    return 0;  // overlong forms, surrogates, beyond U+10FFFF
  return n;
}

std::uint32_t DecodeUtf8(std::string_view seq) {
  const auto b0 = static_cast<unsigned char>(seq[0]);
  // Keeps the lead byte's payload bits, then adds six bits per continuation byte: C3 A9 gives
  // (0x03 << 6) | 0x29 = 0xE9.
  std::uint32_t cp = seq.size() == 2 ? (b0 & 0x1Fu) : seq.size() == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
  for (std::size_t k = 1; k < seq.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(seq[k]) & 0x3Fu);
  return cp;
}

// C0, DEL and C1; each fits in the two hex digits TerminalText writes.
bool IsControl(std::uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// Characters that draw nothing but reorder or break what a terminal shows around them.
bool IsInvisibleSeparator(std::uint32_t cp) {
  return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
  // Most significant digit first, lowercase: 0x1B with four digits gives 001b.
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// Calls emit(codePoint, bytes) for every character: a valid UTF-8 sequence, an ASCII byte,
// or a lone byte read as Latin-1 (bytes is then empty).
template <typename Emit>
void ForEachCharacter(std::string_view text, Emit&& emit) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      emit(std::uint32_t{b}, text.substr(i, 1));
      ++i;
    } else if (const std::size_t n = Utf8Length(text, i)) {
      emit(DecodeUtf8(text.substr(i, n)), text.substr(i, n));
      i += n;
    } else {
      // A lone 0x9B and the UTF-8 pair C2 9B both arrive as 0x9B, so the escapers treat them
      // alike.
      emit(std::uint32_t{b}, std::string_view{});
      ++i;
    }
  }
}

void AppendCharacter(std::string& out, std::uint32_t cp, std::string_view bytes) {
  // A Latin-1 byte is re-encoded: 0xE9 becomes C3 A9.
  if (bytes.empty()) AppendUtf8(out, cp);
  else out.append(bytes);
}

bool IsWide(std::uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
         (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
         (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
         (cp >= 0x20000 && cp <= 0x3FFFD);
}

bool IsZeroWidth(std::uint32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200B || (cp >= 0xFE00 && cp <= 0xFE0F);
}

}  // namespace

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // Picks the shortest form by range: 0x1F600 gives F0 9F 98 80.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string TerminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  ForEachCharacter(text, [&](std::uint32_t cp, std::string_view bytes) {
    if (IsControl(cp)) {
      out += "\\x";
      AppendHex(out, cp, 2);
    } else if (IsInvisibleSeparator(cp)) {
      out += "\\u";
      AppendHex(out, cp, 4);
    } else {
      AppendCharacter(out, cp, bytes);
    }
  });
  return out;
}

std::size_t TerminalWidth(std::string_view utf8) {
  std::size_t width = 0;
  ForEachCharacter(utf8, [&](std::uint32_t cp, std::string_view) {
    // Counted per decoded character, so an escape such as \x1b counts four columns.
    width += IsZeroWidth(cp) ? 0 : IsWide(cp) ? 2 : 1;
  });
  return width;
}

std::string CsvField(std::string_view text) {
  std::string safe = TerminalText(text);
  // Quoted only when one of these characters remains, with inner quotes doubled: say "hi" becomes
  // "say ""hi""" with the whole field wrapped.
  if (safe.find_first_of(",\"\r\n") == std::string::npos) return safe;
  std::string quoted = "\"";
  for (char c : safe) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  ForEachCharacter(text, [&](std::uint32_t cp, std::string_view bytes) {
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (IsControl(cp) || IsInvisibleSeparator(cp)) {
      out += "\\u";
      AppendHex(out, cp, 4);
    } else {
      AppendCharacter(out, cp, bytes);
    }
  });
  return out + "\"";
}

}  // namespace scanvale
