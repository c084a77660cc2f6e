#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zr::core {

// Routines on Shift_JIS text kept as its raw bytes. Widths and positions are
// in bytes: a double-byte character counts two.

// The full-width blank "　" in Shift_JIS.
inline constexpr std::string_view kZenkakuBlank = "\x81\x40";

// Whether the byte can start a double-byte character (0x81-0x9F, 0xE0-0xFC).
bool IsLeadByte(unsigned char b);
// Whether the byte is a valid second byte (0x40-0x7E, 0x80-0xFC).
bool IsTrailByte(unsigned char b);

// Whether byte n (1-based) of the text starts a double-byte character, scanning
// from the start so that a second byte is never taken for a first one. False
// for a position outside the text.
bool IsLeadByteAt(std::string_view text, int n);

// The text with broken characters blanked, scanning from the start: a first
// byte followed by an invalid second byte becomes two blanks together with
// that byte; a first byte that ends the text becomes one blank. The length
// never changes.
std::string SanitizeSjis(std::string_view text);

// n half-width blanks; empty when n is negative or above 510.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string Spaces(int n);

// The first n bytes of the text, padded with blanks to n bytes, with a
// double-byte character cut in two (or otherwise broken) blanked.
std::string PadRightB(std::string_view text, int n);

// The last n bytes of the text, padded on the left with blanks to n bytes.
// Not sanitised: a cut character stays cut.
// Not called by the programs; kept as a shared routine for the dialogs still to come.
std::string PadLeftB(std::string_view text, int n);

// The text without blanks at either end, as a view into it. A blank is any
// byte from 0x00 to 0x20: NUL, a control character (tab, line ends ...) or
// the half-width blank. A full-width blank stays (TrimZen removes those too).
// Shift_JIS text is never split: the second byte of a double-byte character
// is 0x40 or above, never a blank.
std::string_view Trim(std::string_view text);

// The same with the blanks named: only the bytes of blanks are trimmed. They
// must lie below 0x40 (never the second byte of a double-byte character), so
// that Shift_JIS text is not split either. For callers that trim a narrower
// set than Trim; the sets they use follow.
std::string_view Trim(std::string_view text, std::string_view blanks);

// The bytes std::isspace takes in the "C" locale (numbers read from text
// columns in db).
inline constexpr std::string_view kAsciiSpaces = " \t\n\v\f\r";
// The blanks of Trim without NUL: bytes 0x01 to 0x20 (the number and date
// texts of core/numbers, where a NUL at either end stays, so that such text
// reads as no number and no date).
inline constexpr std::string_view kBlanksExceptNul =
    "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10"
    "\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F\x20";
static_assert(kBlanksExceptNul.size() == 0x20);

// Trims half-width blanks and control characters at both ends, then keeps
// removing a full-width blank at the start and one at the end (the last two
// bytes), trimming again after each, until neither end has one.
std::string TrimZen(std::string_view text);

// The text without any half-width or full-width blank (character by character,
// so the second byte of a double-byte character is never taken for a blank).
std::string RemoveBlanks(std::string_view text);

// Cuts a line at every separator after dropping everything from the first
// "//" on. parts is cleared; an empty remainder returns 0 and leaves parts
// empty; otherwise parts holds the n + 1 pieces (empty ones between adjacent
// separators included) and n, the number of separators, is returned. An empty
// separator cuts nothing.
int SplitWithComment(std::string_view text, std::string_view separator, std::vector<std::string>& parts);

}  // namespace zr::core
