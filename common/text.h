#pragma once
// Conversions between the program's in-memory texts (UTF-16, as std::u16string)
// and the 8-bit forms they take on the wire, in files and in file names.

#include <filesystem>
#include <string>
#include <string_view>

// Latin-1 is the program's 8-bit code page: byte 0xB0 is U+00B0 and back again.
// Characters above U+00FF have no byte and become '?'.
std::string ToLatin1(std::u16string_view text);
std::u16string FromLatin1(std::string_view bytes);
// The same, appending to a buffer the caller keeps (no temporary).
void AppendLatin1(std::string& out, std::u16string_view text);
void AppendFromLatin1(std::u16string& out, std::string_view bytes);

// UTF-8, for settings files and messages. FromUtf8 expects valid UTF-8
// (check with IsValidUtf8); an invalid byte is taken as its Latin-1 character.
bool IsValidUtf8(std::string_view bytes);
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

// A file-system path from a text (the file system speaks UTF-8 here).
// Equal but for the case of ASCII letters.
bool SameIgnoringAsciiCase(std::u16string_view a, std::u16string_view b);

std::filesystem::path ToPath(std::u16string_view text);
