#include "bench/pty/log_folder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> FilesEndingIn(const fs::path& folder, std::string_view suffix) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().ends_with(suffix)) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

uint64_t TotalSize(const fs::path& folder, std::string_view suffix) {
    uint64_t total = 0;
    for (const fs::path& file : FilesEndingIn(folder, suffix)) {
        std::error_code ec;
        const uintmax_t size = fs::file_size(file, ec);
        total += ec ? 0 : size;
    }
    return total;
}

std::string JoinedContent(const fs::path& folder, std::string_view suffix) {
    std::string joined;
    for (const fs::path& file : FilesEndingIn(folder, suffix)) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        joined += content.str();
    }
    return joined;
}

std::string WithoutLine(std::string_view text, std::string_view line) {
    const std::string unwanted = std::string(line) + "\r\n";
    std::string kept;
    kept.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        const size_t next = end == std::string_view::npos ? text.size() : end + 2;
        const std::string_view current = text.substr(at, next - at);
        if (current != unwanted) {
            kept += current;
        }
        at = next;
    }
    return kept;
}

size_t CountLines(std::string_view text) {
    size_t lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string_view::npos;
         at = text.find("\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}
