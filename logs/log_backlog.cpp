#include "logs/log_backlog.h"

#include "logs/log_file_append.h"

#include <algorithm>

namespace {

// Bytes one write of a catch-up takes at most, so that the time budget is
// looked at often enough.
constexpr size_t kCatchUpBatchBytes = 256 * 1024;

const std::string kNoError;
const std::u16string kNoFile;

std::optional<std::u16string_view> ViewOf(const std::optional<std::u16string>& header) {
    return header ? std::optional<std::u16string_view>(*header) : std::nullopt;
}

} // namespace

void TLogBacklog::AppendLines(const TLogFile& file, std::optional<std::u16string_view> header,
                              std::span<const std::u16string> lines) {
    if (lines.empty()) {
        return;
    }
    if (THeldBackFile* held = Find(file.Name())) {
        if (!CatchUp(*held, std::chrono::steady_clock::now() + limits_.FlushBudget)) {
            Keep(file, header, lines, nullptr); // the catch-up noted the failure
            return;
        }
        ForgetCaughtUp();
    }
    try {
        AppendLogLines(file, header, lines);
    } catch (const EInOutError& error) {
        Keep(file, header, lines, &error);
    }
}

bool TLogBacklog::Flush(bool unbounded) {
    TDeadline deadline;
    if (!unbounded) {
        deadline = std::chrono::steady_clock::now() + limits_.FlushBudget;
    }
    // Catching up forgets no file, so the places stay valid until the end.
    for (const size_t i : OldestFirst()) {
        CatchUp(held_[i], deadline);
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            break;
        }
    }
    ForgetCaughtUp();
    return lines_ == 0;
}

std::vector<TLogFileState> TLogBacklog::HeldBackFiles() const {
    std::vector<TLogFileState> states;
    for (const size_t i : OldestFirst()) {
        const THeldBackFile& held = held_[i];
        states.push_back({held.File.Name(), held.Lines.Lines(), held.Error, held.errorCode});
    }
    return states;
}

std::deque<std::u16string> TLogBacklog::WaitingFiles() const {
    std::deque<std::u16string> files;
    for (const size_t i : OldestFirst()) {
        files.push_back(held_[i].File.Name());
    }
    return files;
}

const std::string& TLogBacklog::LastError() const {
    const THeldBackFile* held = MostRecentFailure();
    return held ? held->Error : kNoError;
}

int TLogBacklog::LastErrorCode() const {
    const THeldBackFile* held = MostRecentFailure();
    return held ? held->errorCode : 0;
}

const std::u16string& TLogBacklog::LastErrorFile() const {
    const THeldBackFile* held = MostRecentFailure();
    return held ? held->File.Name() : kNoFile;
}

TLogBacklog::THeldBackFile* TLogBacklog::Find(const std::u16string& fileName) {
    for (THeldBackFile& held : held_) {
        if (held.File.Name() == fileName) {
            return &held;
        }
    }
    return nullptr;
}

const TLogBacklog::THeldBackFile* TLogBacklog::MostRecentFailure() const {
    const THeldBackFile* latest = nullptr;
    for (const THeldBackFile& held : held_) {
        if (!held.Lines.Empty() && (!latest || held.failedAt > latest->failedAt)) {
            latest = &held;
        }
    }
    return latest;
}

std::vector<size_t> TLogBacklog::OldestFirst() const {
    std::vector<size_t> order;
    for (size_t i = 0; i < held_.size(); ++i) {
        if (!held_[i].Lines.Empty()) {
            order.push_back(i);
        }
    }
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return held_[a].Lines.OldestPlace() < held_[b].Lines.OldestPlace();
    });
    return order;
}

bool TLogBacklog::CatchUp(THeldBackFile& held, const TDeadline& deadline) {
    while (!held.Lines.Empty()) {
        size_t count = 0;
        const std::string_view bytes = held.Lines.Oldest(kCatchUpBatchBytes, count);
        try {
            AppendLineBytes(held.File, ViewOf(held.header), bytes);
        } catch (const EInOutError& error) {
            Failed(held, error);
            return false;
        }
        footprint_ -= held.Lines.PopOldest(count);
        lines_ -= count;
        if (deadline && std::chrono::steady_clock::now() >= *deadline) {
            break;
        }
    }
    return held.Lines.Empty();
}

void TLogBacklog::Failed(THeldBackFile& held, const EInOutError& error) {
    held.Error = error.what();
    held.errorCode = error.ErrorCode();
    held.failedAt = ++failures_;
}

void TLogBacklog::Keep(const TLogFile& file, std::optional<std::u16string_view> header,
                       std::span<const std::u16string> lines, const EInOutError* error) {
    THeldBackFile* held = Find(file.Name());
    if (!held) {
        held = &held_.emplace_back();
        held->File = file;
        if (header) {
            held->header.emplace(*header);
        }
    }
    for (const std::u16string& line : lines) {
        footprint_ += held->Lines.Push(++places_, line);
        ++lines_;
    }
    if (error) {
        Failed(*held, *error);
    }
    DropOldestBeyondLimits();
}

void TLogBacklog::DropOldestBeyondLimits() {
    while (lines_ > limits_.MaxLines || footprint_ > limits_.MaxBytes) {
        THeldBackFile* oldest = nullptr;
        for (THeldBackFile& held : held_) {
            if (!held.Lines.Empty() &&
                (!oldest || held.Lines.OldestPlace() < oldest->Lines.OldestPlace())) {
                oldest = &held;
            }
        }
        if (!oldest) {
            break;
        }
        footprint_ -= oldest->Lines.PopOldest(1);
        --lines_;
        ++dropped_;
    }
    ForgetCaughtUp();
}

void TLogBacklog::ForgetCaughtUp() {
    std::erase_if(held_, [](const THeldBackFile& held) { return held.Lines.Empty(); });
}
