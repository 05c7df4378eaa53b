#include "logs/log_backlog.h"

void TLogBacklog::Append(std::u16string_view fileName, std::optional<std::u16string_view> header,
                         std::u16string_view line) {
    if (!lines_.empty() && !Flush()) {
        Keep(fileName, header, line);
        return;
    }
    try {
        AppendLogLine(fileName, header, line);
        lastError_.clear();
        lastErrorFile_.clear();
    } catch (const EInOutError& error) {
        lastError_ = error.what();
        lastErrorFile_ = fileName;
        Keep(fileName, header, line);
    }
}

bool TLogBacklog::Flush(bool unbounded) {
    const auto deadline = std::chrono::steady_clock::now() + limits_.FlushBudget;
    size_t written = 0;
    while (!lines_.empty()) {
        if (!TryWrite(lines_.front())) {
            return false;
        }
        bytes_ -= Cost(lines_.front());
        lines_.pop_front();
        // Reading the clock costs more than a line's bookkeeping: look every few lines.
        if (!unbounded && ++written % 64 == 0 && std::chrono::steady_clock::now() >= deadline) {
            break;
        }
    }
    if (lines_.empty()) {
        lastError_.clear();
        lastErrorFile_.clear();
    }
    return lines_.empty();
}

std::deque<std::u16string> TLogBacklog::WaitingFiles() const {
    std::deque<std::u16string> files;
    for (const TLine& line : lines_) {
        bool known = false;
        for (const auto& file : files) {
            known = known || file == *line.fileName;
        }
        if (!known) {
            files.push_back(*line.fileName);
        }
    }
    return files;
}

bool TLogBacklog::TryWrite(const TLine& line) {
    try {
        AppendLogLine(*line.fileName,
                      line.header ? std::optional<std::u16string_view>(*line.header) : std::nullopt,
                      line.text);
        return true;
    } catch (const EInOutError& error) {
        lastError_ = error.what();
        lastErrorFile_ = *line.fileName;
        return false;
    }
}

void TLogBacklog::Keep(std::u16string_view fileName, std::optional<std::u16string_view> header,
                       std::u16string_view line) {
    TLine kept;
    // Lines come in runs for the same two files: share their names instead of
    // copying them a million times.
    for (auto it = lines_.rbegin(); it != lines_.rend() && it - lines_.rbegin() < 4; ++it) {
        if (!kept.fileName && *it->fileName == fileName) {
            kept.fileName = it->fileName;
        }
        if (header && !kept.header && it->header && *it->header == *header) {
            kept.header = it->header;
        }
    }
    if (!kept.fileName) {
        kept.fileName = std::make_shared<const std::u16string>(fileName);
    }
    if (header && !kept.header) {
        kept.header = std::make_shared<const std::u16string>(*header);
    }
    kept.text = line;
    bytes_ += Cost(kept);
    lines_.push_back(std::move(kept));
    while (lines_.size() > limits_.MaxLines || bytes_ > limits_.MaxBytes) {
        bytes_ -= Cost(lines_.front());
        lines_.pop_front();
        ++dropped_;
    }
}

size_t TLogBacklog::Cost(const TLine& line) {
    return sizeof(TLine) + line.text.size() * sizeof(char16_t);
}
