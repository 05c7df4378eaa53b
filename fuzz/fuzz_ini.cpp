// A random settings file followed by random writes (and, through real files,
// reads) of the settings store. Checked: an untouched file turns back into
// the same bytes; a write is read back as the value (without surrounding
// blanks and one pair of quotes, cut to 2047 characters when read from the
// file); a write changes no other key and no other line; a refused write had
// a reason and changed nothing; the text survives being written and read
// again (a lone surrogate, which UTF-8 cannot hold, comes back as U+FFFD).
//
// Input: a flags byte, the file's length (two bytes, low first), the file,
// then the operations.

#include "fuzz_check.h"
#include "input_reader.h"
#include "settings/ini_document.h"
#include "settings/ini_functions.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t MaxOperations = 48;
constexpr size_t MaxFileOperations = 12;
constexpr size_t MaxProbes = 40;
// Characters that long values may take in all, per input: a few values past
// the 2047 a read delivers, few enough to keep the runs fast.
constexpr size_t MaxLongValues = 12288;

const std::array<std::u16string_view, 28> Names = {u"General",
                                                   u"general",
                                                   u" GENERAL\t",
                                                   u"Comnames",
                                                   u"Window",
                                                   u"Com port",
                                                   u"COM PORT",
                                                   u"Data Directory",
                                                   u"Log Start Minute",
                                                   u"Use UTC",
                                                   u"Go Online at Startup",
                                                   u"Go online at Startup",
                                                   u"Top",
                                                   u"Left",
                                                   u"",
                                                   u" ",
                                                   u"A",
                                                   u"a",
                                                   u"\u00C9t\u00E9",
                                                   u"\u00E9T\u00C9",
                                                   u"[x",
                                                   u";c",
                                                   u"a=b",
                                                   u"x]",
                                                   u"\u212A",
                                                   u"k",
                                                   u"s",
                                                   u"\u017F"};

const std::array<std::u16string_view, 18> Values = {
    u"1",      u"0",           u"",     u"  padded \t", u"\"quoted\"",  u"'q'",
    u"\"",     u"/data/logs/", u"a=b",  u"[General]",   u";no comment", u"\u00B0",
    u"\u20AC", u"x\ry",        u"x\ny", u"\xD800",      u"\t",          u"57"};

// Bytes 0xF0 and above stand for characters that test the encodings and the
// case rules; the others are their own Latin-1 characters.
constexpr std::array<char16_t, 16> SpecialCharacters = {
    0x0100, 0x0101, 0x20AC, 0xD800, 0xDC00, 0xFEFF, 0x2028, 0x00A0,
    0xFFFD, 0xD83D, 0xDE00, 0x0130, 0x017F, 0x212A, 0x00FF, 0x0178};

std::u16string Characters(TInputReader& in, size_t count) {
    std::u16string text;
    for (const char byte : in.Bytes(count)) {
        const auto code = static_cast<uint8_t>(byte);
        text += code >= 0xF0 ? SpecialCharacters[code - 0xF0] : static_cast<char16_t>(code);
    }
    return text;
}

std::u16string Name(TInputReader& in) {
    const uint8_t choice = in.Byte();
    return choice < 0xC0 ? std::u16string(Names[choice % Names.size()])
                         : Characters(in, choice & 0x1F);
}

// longBudget: characters that long values may still take in this input.
std::u16string Value(TInputReader& in, size_t& longBudget) {
    const uint8_t choice = in.Byte();
    if (choice < 0x60) {
        return std::u16string(Values[choice % Values.size()]);
    }
    if (choice < 0xE0) {
        return Characters(in, (choice - 0x60u) & 0x3F);
    }
    // Long values, around and beyond the 2047 characters a read delivers.
    const std::u16string pattern = Characters(in, (choice & 0x0F) + 1u);
    size_t length = (in.Byte() + 1u) * 16u;
    length = length <= longBudget ? length : pattern.size();
    longBudget -= std::min(longBudget, length);
    std::u16string value;
    while (!pattern.empty() && value.size() < length) {
        value += pattern;
    }
    return value;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}
bool HasLineBreak(std::u16string_view s) {
    return std::any_of(s.begin(), s.end(), IsLineBreak);
}

std::u16string_view TrimBlanks(std::u16string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

// The value a read delivers for a written one: no surrounding blanks, one
// pair of enclosing quotes removed.
std::u16string ReadBack(std::u16string_view written) {
    std::u16string_view v = TrimBlanks(written);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::u16string(v);
}

// What a text becomes in a UTF-8 file: every surrogate without its partner
// turns into U+FFFD.
std::u16string WithoutLoneSurrogates(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
        const bool low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
        if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            out[i] = 0xFFFD;
        }
    }
    return out;
}

std::u16string Cut(std::u16string text) {
    if (text.size() > MaxIniValueLength) {
        text.resize(MaxIniValueLength);
    }
    return text;
}

// Names that may count as the same: blanks around them aside, letters in any
// case, also the Unicode letters whose case partner is in Latin-1. Wider
// than the store's own rule, so that no pair that the store may take for one
// key is checked as two.
char16_t Folded(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 0x20);
    }
    switch (c) {
    case 0x212A:
        return u'k';
    case 0x017F:
        return u's';
    case 0x0130:
    case 0x0131:
        return u'i';
    case 0x0178:
        return 0xFF;
    case 0x0100:
        return 0x0101;
    default:
        return c;
    }
}

bool MaySameName(std::u16string_view a, std::u16string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
               return Folded(x) == Folded(y);
           });
}

struct TKeyName {
    std::u16string section;
    std::u16string key;
};

// Every section and key that a file seems to hold, found roughly: the probes
// only need to cover the keys, not to parse them exactly.
void AddNamesOfFile(std::u16string_view text, std::vector<TKeyName>& probes) {
    std::u16string section;
    size_t lineBegin = 0;
    while (lineBegin < text.size() && probes.size() < MaxProbes) {
        size_t lineEnd = lineBegin;
        while (lineEnd < text.size() && !IsLineBreak(text[lineEnd])) {
            ++lineEnd;
        }
        const std::u16string_view line = TrimBlanks(text.substr(lineBegin, lineEnd - lineBegin));
        const size_t close = line.rfind(u']');
        const size_t equals = line.find(u'=');
        if (!line.empty() && line.front() == u'[' && close != std::u16string_view::npos) {
            section = line.substr(1, close > 0 ? close - 1 : 0);
        } else if (equals != std::u16string_view::npos) {
            probes.push_back({section, std::u16string(line.substr(0, equals))});
        }
        lineBegin = lineEnd + 1;
    }
}

std::vector<TKeyName> DefaultProbes() {
    std::vector<TKeyName> probes;
    for (const auto section : {u"General", u"Comnames", u"Window", u"A"}) {
        for (const auto key : {u"Com port", u"Use UTC", u"Top", u"a", u"k"}) {
            probes.push_back({section, key});
        }
    }
    return probes;
}

std::string Where(const TKeyName& name) {
    return "[" + Show(name.section) + "] " + Show(name.key);
}

// The smallest stretch in which two texts differ: [prefix, size - suffix).
struct TChange {
    std::u16string_view removed;
    std::u16string_view added;
};

TChange Change(std::u16string_view before, std::u16string_view after) {
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
        ++prefix;
    }
    size_t suffix = 0;
    const size_t room = std::min(before.size(), after.size()) - prefix;
    while (suffix < room &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return {before.substr(prefix, before.size() - prefix - suffix),
            after.substr(prefix, after.size() - prefix - suffix)};
}

// The lines of a text without their line ends (CR LF, LF or a lone CR).
std::vector<std::u16string_view> Lines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    for (size_t begin = 0; begin < text.size();) {
        size_t end = begin;
        while (end < text.size() && !IsLineBreak(text[end])) {
            ++end;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = end + (text.substr(end, 2) == u"\r\n" ? 2 : 1);
    }
    return lines;
}

// Whether after holds every line of before, in order, and at most two more
// (a section line and a key line).
bool OnlyLinesAdded(std::u16string_view before, std::u16string_view after) {
    const auto old = Lines(before);
    const auto now = Lines(after);
    size_t matched = 0;
    for (size_t i = 0; i < now.size() && matched < old.size(); ++i) {
        matched += now[i] == old[matched] ? 1 : 0;
    }
    return matched == old.size() && now.size() <= old.size() + 2;
}

// One write to the document with every check on it. Returns whether the
// store took it.
bool CheckedSet(TIniDocument& document, const TKeyName& name, std::u16string_view value,
                std::vector<TKeyName>& probes) {
    const std::u16string textBefore(document.Text());
    std::vector<std::optional<std::u16string>> before;
    for (const TKeyName& probe : probes) {
        before.push_back(document.Find(probe.section, probe.key));
    }

    const bool stored = document.Set(name.section, name.key, value);
    const std::string what = "write " + Where(name) + " = " + Show(value);
    if (!stored) {
        const std::u16string_view key = TrimBlanks(name.key);
        const bool breaksLayout = HasLineBreak(name.section) || HasLineBreak(name.key) ||
                                  HasLineBreak(value) ||
                                  key.find(u'=') != std::u16string_view::npos ||
                                  (!key.empty() && (key.front() == u';' || key.front() == u'['));
        FUZZ_CHECK(breaksLayout, "refused without reason: " + what);
        FUZZ_CHECK(document.Text() == textBefore, "a refused write changed the text: " + what);
        return false;
    }

    const std::optional<std::u16string> read = document.Find(name.section, name.key);
    FUZZ_CHECK(read && *read == ReadBack(value),
               what + " reads back as " + (read ? Show(*read) : std::string("nothing")));

    for (size_t i = 0; i < probes.size(); ++i) {
        if (MaySameName(probes[i].section, name.section) && MaySameName(probes[i].key, name.key)) {
            continue;
        }
        const std::optional<std::u16string> after = document.Find(probes[i].section, probes[i].key);
        FUZZ_CHECK(after == before[i], what + " changed " + Where(probes[i]) + " from " +
                                           (before[i] ? Show(*before[i]) : "nothing") + " to " +
                                           (after ? Show(*after) : "nothing"));
    }

    // Either one stretch within a line was replaced (the value), or lines
    // were added; no other line changed.
    const TChange change = Change(textBefore, document.Text());
    FUZZ_CHECK(!HasLineBreak(change.removed),
               what + " replaced " + Show(change.removed) + " by " + Show(change.added));
    FUZZ_CHECK(change.removed.empty() || !HasLineBreak(change.added),
               what + " replaced " + Show(change.removed) + " by " + Show(change.added));
    FUZZ_CHECK(!HasLineBreak(change.added) || OnlyLinesAdded(textBefore, document.Text()),
               what + " changed lines of " + Show(textBefore) + ": " + Show(document.Text()));

    if (probes.size() < MaxProbes) {
        probes.push_back(name);
    }
    return true;
}

// The document as the next call of the store sees it: its bytes read again.
TIniDocument CheckedReparse(const TIniDocument& document) {
    const std::string bytes = document.Bytes();
    TIniDocument again(bytes);
    FUZZ_CHECK(document.IsUtf8() || std::all_of(document.Text().begin(), document.Text().end(),
                                                [](char16_t c) { return c <= 0xFF; }),
               "a Latin-1 file holds text beyond Latin-1: " + Show(document.Text()));
    FUZZ_CHECK(again.Text() == WithoutLoneSurrogates(document.Text()),
               "text " + Show(document.Text()) + " read again as " + Show(again.Text()));
    FUZZ_CHECK(again.Bytes() == bytes, "bytes of a written file change when read again");
    return again;
}

// A folder of this process for the settings file, removed at exit.
class TScratchFolder {
public:
    TScratchFolder() {
        std::error_code ec;
        const fs::path base =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "irigmon-fuzz-ini.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            FuzzFail("mkdtemp", pattern);
        }
        path_ = pattern;
    }
    ~TScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::optional<std::string> FileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void RunInMemory(std::string_view fileBytes, TInputReader& in) {
    TIniDocument document(fileBytes);
    FUZZ_CHECK(document.Bytes() == fileBytes,
               "an untouched file changes: " + Show(std::u16string(document.Text())));
    std::vector<TKeyName> probes = DefaultProbes();
    AddNamesOfFile(document.Text(), probes);
    size_t longBudget = MaxLongValues;
    for (size_t n = 0; n < MaxOperations && !in.Empty(); ++n) {
        const uint8_t operation = in.Byte();
        if (operation % 4 == 3) {
            document = CheckedReparse(document);
            continue;
        }
        const TKeyName name{Name(in), Name(in)};
        CheckedSet(document, name, Value(in, longBudget), probes);
    }
    CheckedReparse(document);
}

// The same through the settings store on a real file, with a
// document in memory that says what the file must hold.
void RunOnFile(std::string_view fileBytes, bool noFile, TInputReader& in) {
    static const TScratchFolder folder;
    const fs::path path = folder.Path() / "fuzz.ini";
    std::error_code ec;
    fs::remove(path, ec);
    if (!noFile) {
        std::ofstream(path, std::ios::binary)
            .write(fileBytes.data(), static_cast<std::streamsize>(fileBytes.size()));
    }
    const TSettingsStore store(path);

    TIniDocument expected(noFile ? std::string_view() : fileBytes);
    std::vector<TKeyName> probes = DefaultProbes();
    AddNamesOfFile(expected.Text(), probes);
    const std::u16string missing = u"\x01missing";
    size_t longBudget = MaxLongValues;
    for (size_t n = 0; n < MaxFileOperations && !in.Empty(); ++n) {
        const uint8_t operation = in.Byte();
        if (operation % 4 == 3) {
            // Reads of a few keys, one after the other.
            for (size_t i = operation / 4 % probes.size(), k = 0; k < 4; ++k, ++i) {
                const TKeyName& probe = probes[i % probes.size()];
                const std::u16string read = store.ReadIniString(probe.section, probe.key, missing);
                const std::u16string want =
                    Cut(expected.Find(probe.section, probe.key).value_or(missing));
                FUZZ_CHECK(read == want, "read " + Where(probe) + " gave " + Show(read) +
                                             ", expected " + Show(want));
            }
            continue;
        }
        const TKeyName name{Name(in), Name(in)};
        const std::u16string value = Value(in, longBudget);
        const bool stored = CheckedSet(expected, name, value, probes);
        bool refused = false;
        try {
            store.WriteIniString(name.section, name.key, value);
        } catch (const EIniFileException&) {
            refused = true;
        }
        const std::string what = "Write " + Where(name) + " = " + Show(value);
        FUZZ_CHECK(refused == !stored, what + (refused ? " refused" : " stored"));
        const std::optional<std::string> onDisk = FileBytes(path);
        FUZZ_CHECK(onDisk.has_value() == (!noFile || stored), what + ": file presence");
        if (onDisk) {
            FUZZ_CHECK(*onDisk == expected.Bytes(), what + ": file is not as expected");
            noFile = false;
        }
        expected = CheckedReparse(expected);
        if (stored) {
            // A name with a lone surrogate is stored under another name.
            const bool sameNames = WithoutLoneSurrogates(name.section) == name.section &&
                                   WithoutLoneSurrogates(name.key) == name.key;
            const std::u16string read = store.ReadIniString(name.section, name.key, missing);
            const std::u16string want =
                sameNames ? Cut(WithoutLoneSurrogates(ReadBack(value)))
                          : Cut(expected.Find(name.section, name.key).value_or(missing));
            FUZZ_CHECK(read == want, what + " reads back as " + Show(read));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInputReader in(data, size);
    const uint8_t flags = in.Byte();
    const size_t fileLength = in.Byte() | (size_t{in.Byte()} << 8);
    const std::string fileBytes(in.Bytes(fileLength));
    if (flags & 1) {
        RunOnFile(fileBytes, (flags & 2) != 0, in);
    } else {
        RunInMemory(fileBytes, in);
    }
    return 0;
}
