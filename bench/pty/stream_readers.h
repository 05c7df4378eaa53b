#pragma once
// The programs that take the device stream off the pseudo-terminal, and
// what each must leave behind, so that a fast but lossy reader cannot pass.

#include "bench/pty/child_program.h"
#include "bench/pty/expected_logs.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

class StreamReader {
public:
    virtual ~StreamReader() = default;
    virtual std::string Name() const = 0;
    // Starts the reader on the line; it writes into `folder` (empty, its own).
    virtual std::unique_ptr<ChildProgram> Start(const std::string& slavePath,
                                                const std::filesystem::path& folder) const = 0;
    // How far the reader's output has come, in bytes, and where it ends when
    // the whole stream has gone through.
    virtual uint64_t Progress(const std::filesystem::path& folder) const = 0;
    virtual uint64_t FinalProgress() const = 0;
    // After the run: empty when the output is complete and exact, else what is
    // wrong. `counts` says what was found.
    virtual std::string Check(const std::filesystem::path& folder, std::string& counts) const = 0;
};

// `cat DEVICE > file`: the most a pseudo-terminal carries to a reader.
std::unique_ptr<StreamReader> MakeCatReader(std::string_view stream);

// The kept-open POSIX reader built beside the bench: a write for every line, or
// one write per log for all the lines of a read.
enum class ReferenceWrites { PerLine, PerRead };
std::unique_ptr<StreamReader> MakeReferenceReader(const std::filesystem::path& executable,
                                                  ReferenceWrites writes,
                                                  const ExpectedLogs& expected);

// The whole monitor, a copy of `executable` with its own settings.
std::unique_ptr<StreamReader> MakeMonitorReader(const std::filesystem::path& executable,
                                                const ExpectedLogs& expected);
