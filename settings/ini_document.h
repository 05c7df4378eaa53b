#pragma once
// The settings file as text in memory: made from the file's bytes, looked up
// and changed, and turned back into bytes. No file is touched here.
//
// Layout, as the Windows profile functions read it: "[Section]" lines, each
// followed by "Key=Value" lines. Names match without regard to case; blanks
// and tabs around names and values do not count; lines starting with ';' are
// comments; the first matching section and, in it, the first matching key win.
// Every byte that a change does not need to touch comes back unchanged.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A key in its section, as Find takes them.
struct TIniName {
    std::u16string_view Section;
    std::u16string_view Key;
};

// What one pass over the text found for a list of names.
struct TIniLookup {
    // One per name: what Find gives for it.
    std::vector<std::optional<std::u16string>> Values;
    // One per name: whether the text has a section of its section's name.
    std::vector<bool> SectionFound;
};

class TIniDocument {
public:
    // Takes any bytes. Valid UTF-8 (a leading BOM is set aside and kept) is
    // read as UTF-8; anything else byte by byte as Latin-1.
    explicit TIniDocument(std::string_view bytes = {});

    // The value of Key in Section, without surrounding blanks and without one
    // pair of enclosing quotes ("..." or '...'), as the profile functions
    // deliver it; nothing when the section or the key is missing.
    std::optional<std::u16string> Find(std::u16string_view Section, std::u16string_view Key) const;
    // Find for every name, in one pass over the text: for the loads that
    // read many keys of a large file.
    TIniLookup FindAll(std::span<const TIniName> names) const;

    // Stores Value under Key in Section: replaces the value of the first
    // matching key (its spelling in the file is kept), else adds a key line
    // after the section's last key, else appends the section. Returns false,
    // changing nothing, when the names or the value would break the layout
    // (a line break anywhere, or a key that could not be read back).
    bool Set(std::u16string_view Section, std::u16string_view Key, std::u16string_view Value);

    // The file's bytes, in the encoding it came in: UTF-8 for a new file, and
    // UTF-8 once a Latin-1 file was given text that Latin-1 cannot hold.
    std::string Bytes() const;

    std::u16string_view Text() const { return text_; }
    bool IsUtf8() const { return utf8_; }

private:
    std::u16string text_;
    bool utf8_ = true;
    bool bom_ = false;
};
