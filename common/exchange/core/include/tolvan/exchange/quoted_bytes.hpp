#pragma once
// File content quoted in a one-line message, so that a NUL does not cut the message
// and no escape sequence reaches the terminal.

#include <string>
#include <string_view>

namespace tolvan::exchange {

// The bytes as printable text: valid UTF-8 letters and printable ASCII stay;
// CR, LF and TAB become \r, \n, \t; a backslash becomes \\; every other control
// byte (C0, DEL, and the C1 controls U+0080 ... U+009F) and every byte that is not
// part of valid UTF-8 becomes \xHH; a byte-order mark becomes "<byte-order mark>".
std::string escapedForMessage(std::string_view bytes);

// escapedForMessage between double quotes.
std::string quotedForMessage(std::string_view bytes);

}  // namespace tolvan::exchange
