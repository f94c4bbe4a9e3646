#pragma once
// Text that came from a device, made safe for where it is printed. A device may send any
// byte: ESC, CR or BEL printed raw would rewrite the user's terminal, and a comma or a line
// break would split a CSV record.
//
// Every function reads its input as 8-bit text: valid UTF-8 passes through, every other byte
// is read as Latin-1. Control characters (C0, DEL, C1) and the invisible direction and line
// separators (U+061C, U+200E/F, U+2028..U+202E, U+2066..U+2069) never come out raw.
//
//   TerminalText("a\x1b[2Jb")   -> a\x1b[2Jb     (the four characters \ x 1 b)
//   CsvField("door, left")      -> "door, left"  (RFC 4180; escaped as TerminalText first)
//   JsonString("a\"b")          -> "a\"b"        (a JSON string literal)
//   TerminalWidth(text)         columns a terminal gives the output of TerminalText

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scanvale {

// Control characters as "\xNN" (their code, so a C1 character that came as UTF-8 or as a
// Latin-1 byte looks the same), the separators as "\uNNNN". A backslash stays as it is: the
// text is for reading, not for parsing back.
std::string TerminalText(std::string_view text);

// Terminal columns of valid UTF-8 text: East Asian wide characters take two, combining
// marks none.
std::size_t TerminalWidth(std::string_view utf8);

// One RFC 4180 field: TerminalText, then quoted (with inner quotes doubled) when it holds a
// comma, a double quote, CR or LF.
std::string CsvField(std::string_view text);

// A JSON string literal, quotes included. Control characters and separators as \uNNNN.
std::string JsonString(std::string_view text);

// Appends the code point `cp` (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp);

}  // namespace scanvale
