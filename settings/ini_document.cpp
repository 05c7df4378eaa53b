#include "settings/ini_document.h"

#include "common/text.h"

#include <algorithm>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

std::u16string_view Trim(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// ASCII and Latin-1 letters; the program's own names are all ASCII.
char16_t FoldCase(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return FoldCase(x) == FoldCase(y);
           });
}

// One line: its content is [begin, end), its line end [end, next). The line
// ends are LF, CR LF, a lone CR, or nothing at the end of the text.
struct LineSpan {
    size_t begin;
    size_t end;
    size_t next;
    bool HasLineEnd() const { return next > end; }
};

LineSpan LineFrom(std::u16string_view text, size_t begin) {
    size_t end = begin;
    while (end < text.size() && !IsLineBreak(text[end])) {
        ++end;
    }
    size_t next = end;
    if (next < text.size()) {
        const bool crlf = text[next] == u'\r' && next + 1 < text.size() && text[next + 1] == u'\n';
        next += crlf ? 2 : 1;
    }
    return {begin, end, next};
}

enum class ELineKind { Other, Section, Key };

// What one line means. For a key line, the value is [valueBegin, valueEnd) of
// the line's content, without surrounding blanks.
struct LineMeaning {
    ELineKind kind = ELineKind::Other;
    std::u16string_view name;
    size_t valueBegin = 0;
    size_t valueEnd = 0;
};

LineMeaning Classify(std::u16string_view content) {
    const std::u16string_view s = Trim(content);
    const size_t lead = s.empty() ? 0 : static_cast<size_t>(s.data() - content.data());
    LineMeaning m;
    if (s.empty() || s.front() == u';') {
        return m;
    }
    if (s.front() == u'[') {
        // The name runs to the last ']' of the line; without one the line is
        // no section and may still be a key.
        const size_t close = s.rfind(u']');
        if (close != std::u16string_view::npos && close > 0) {
            m.kind = ELineKind::Section;
            m.name = Trim(s.substr(1, close - 1));
            return m;
        }
    }
    const size_t eq = s.find(u'=');
    if (eq == std::u16string_view::npos) {
        return m;
    }
    size_t value = eq + 1;
    while (value < s.size() && IsBlank(s[value])) {
        ++value;
    }
    m.kind = ELineKind::Key;
    m.name = Trim(s.substr(0, eq));
    m.valueBegin = lead + value;
    m.valueEnd = lead + s.size();
    return m;
}

std::u16string_view Unquote(std::u16string_view v) {
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        return v.substr(1, v.size() - 2);
    }
    return v;
}

// A key must come back as the same key: no '=' inside, and no start that
// would make its line a comment or a section.
bool IsStorableKey(std::u16string_view key) {
    return key.find(u'=') == std::u16string_view::npos &&
           (key.empty() || (key.front() != u';' && key.front() != u'['));
}

bool HasLineBreak(std::u16string_view s) {
    return std::any_of(s.begin(), s.end(), IsLineBreak);
}

bool FitsLatin1(std::u16string_view s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= 0xFF; });
}

// Where a key stands: the first key line of its name in the first section of
// its name. What Find reads and Set changes.
struct KeyPlace {
    // The section's line, then each key line of it before the key: where a
    // new key goes. Empty when the file has no such section.
    std::optional<LineSpan> insertAfter;
    std::optional<LineSpan> keyLine;
    // The key's value in the text, without surrounding blanks.
    size_t valueBegin = 0;
    size_t valueEnd = 0;
};

KeyPlace Locate(std::u16string_view text, std::u16string_view section, std::u16string_view key) {
    KeyPlace place;
    for (size_t pos = 0; pos < text.size();) {
        const LineSpan line = LineFrom(text, pos);
        pos = line.next;
        const LineMeaning m = Classify(text.substr(line.begin, line.end - line.begin));
        if (m.kind == ELineKind::Section) {
            if (place.insertAfter) {
                break; // only the first matching section counts
            }
            if (SameName(m.name, section)) {
                place.insertAfter = line;
            }
        } else if (m.kind == ELineKind::Key && place.insertAfter) {
            if (SameName(m.name, key)) {
                place.keyLine = line;
                place.valueBegin = line.begin + m.valueBegin;
                place.valueEnd = line.begin + m.valueEnd;
                break;
            }
            place.insertAfter = line;
        }
    }
    return place;
}

// New lines follow the file: LF when its lines end in LF only, else CR LF
// (the Windows form, also for a new file).
std::u16string_view NewLineFor(std::u16string_view text) {
    bool lf = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            if (i > 0 && text[i - 1] == u'\r') {
                return u"\r\n";
            }
            lf = true;
        }
    }
    return lf ? u"\n" : u"\r\n";
}

} // namespace

TIniDocument::TIniDocument(std::string_view bytes) {
    if (bytes.starts_with(Utf8Bom) && IsValidUtf8(bytes.substr(Utf8Bom.size()))) {
        bom_ = true;
        text_ = FromUtf8(bytes.substr(Utf8Bom.size()));
    } else if (IsValidUtf8(bytes)) {
        text_ = FromUtf8(bytes);
    } else {
        utf8_ = false;
        text_ = FromLatin1(bytes);
    }
}

std::optional<std::u16string> TIniDocument::Find(std::u16string_view Section,
                                                 std::u16string_view Key) const {
    const std::u16string_view text = text_;
    const KeyPlace place = Locate(text, Trim(Section), Trim(Key));
    if (!place.keyLine) {
        return std::nullopt;
    }
    return std::u16string(
        Unquote(text.substr(place.valueBegin, place.valueEnd - place.valueBegin)));
}

TIniLookup TIniDocument::FindAll(std::span<const TIniName> names) const {
    const std::u16string_view text = text_;
    TIniLookup found;
    found.Values.resize(names.size());
    found.SectionFound.resize(names.size(), false);
    // Whether the line being read lies in the first section of the name's
    // section, the only one that counts.
    std::vector<bool> inSection(names.size(), false);
    for (size_t pos = 0; pos < text.size();) {
        const LineSpan line = LineFrom(text, pos);
        pos = line.next;
        const std::u16string_view content = text.substr(line.begin, line.end - line.begin);
        const LineMeaning m = Classify(content);
        for (size_t i = 0; i < names.size(); ++i) {
            if (m.kind == ELineKind::Section) {
                const bool first =
                    SameName(m.name, Trim(names[i].Section)) && !found.SectionFound[i];
                inSection[i] = first;
                found.SectionFound[i] = found.SectionFound[i] || first;
            } else if (m.kind == ELineKind::Key && inSection[i] && !found.Values[i] &&
                       SameName(m.name, Trim(names[i].Key))) {
                found.Values[i] = std::u16string(
                    Unquote(content.substr(m.valueBegin, m.valueEnd - m.valueBegin)));
            }
        }
    }
    return found;
}

bool TIniDocument::Set(std::u16string_view Section, std::u16string_view Key,
                       std::u16string_view Value) {
    const std::u16string_view section = Trim(Section);
    const std::u16string_view key = Trim(Key);
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(Value) || !IsStorableKey(key)) {
        return false;
    }
    const std::u16string_view text = text_;
    const KeyPlace place = Locate(text, section, key);
    std::u16string updated;
    if (place.keyLine) {
        // Keep everything up to the value, and the line end.
        updated.append(text.substr(0, place.valueBegin));
        updated.append(Value);
        updated.append(text.substr(place.keyLine->end));
    } else {
        const std::u16string_view newLine = NewLineFor(text);
        std::u16string added;
        const std::optional<LineSpan>& after = place.insertAfter;
        const bool openLine =
            after ? !after->HasLineEnd() : !text.empty() && !IsLineBreak(text.back());
        if (openLine) {
            added.append(newLine);
        }
        if (!after) {
            added.append(u"[").append(section).append(u"]").append(newLine);
        }
        added.append(key).append(u"=").append(Value).append(newLine);
        const size_t at = after ? after->next : text.size();
        updated.reserve(text.size() + added.size());
        updated.append(text.substr(0, at)).append(added).append(text.substr(at));
    }
    text_ = std::move(updated);

    if (!utf8_) {
        // A Latin-1 file becomes UTF-8 when it must hold a character beyond
        // Latin-1, and also when its bytes would now pass for UTF-8 (which the
        // next read would take them for, changing the meaning of other lines).
        utf8_ = !FitsLatin1(text_) || IsValidUtf8(ToLatin1(text_));
    }
    return true;
}

std::string TIniDocument::Bytes() const {
    if (!utf8_) {
        return ToLatin1(text_);
    }
    return bom_ ? std::string(Utf8Bom) + ToUtf8(text_) : ToUtf8(text_);
}
