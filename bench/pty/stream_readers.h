#pragma once
// The programs that take the device stream off the pseudo-terminal, and
// what each must leave behind, so that a fast but lossy reader cannot pass.

#include "bench/pty/child_program.h"
#include "bench/pty/expected_logs.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class StreamReader {
public:
    virtual ~StreamReader() = default;
    virtual std::string Name() const = 0;
    // How to start the reader on the line, writing into `folder` (empty, its
    // own). What the reader needs there is laid out now, so that a start that
    // is timed is the start alone.
    virtual ChildLaunch Prepare(const std::string& slavePath,
                                const std::filesystem::path& folder) const = 0;
    // How far the reader's output has come, in bytes, and where it ends when
    // the whole stream has gone through. The first byte is the first record.
    virtual uint64_t Progress(const std::filesystem::path& folder) const = 0;
    virtual uint64_t FinalProgress() const = 0;
    // After the run: empty when the output is complete and exact, else what is
    // wrong. `counts` says what was found.
    virtual std::string Check(const std::filesystem::path& folder, std::string& counts) const = 0;
};

// The programs measured, beside the bench's own reference reader.
struct ReaderPrograms {
    std::filesystem::path reference; // pty_reference_reader
    std::filesystem::path python;    // the interpreter
    std::filesystem::path script;    // naive_reader.py
    std::filesystem::path irigmon;
    std::filesystem::path irigmond;
};

// Every reader, yardsticks first, each expecting what `stream` must yield:
//   cat            `cat DEVICE > file`: the most a pseudo-terminal carries to a reader
//   reference      the kept-open POSIX reader built beside the bench: a write for
//                  every line, then one write per log for all the lines of a read
//   Python         a user's script that appends the raw lines, flushed line by line
//   irigmon        the window, a copy of the program with its own settings, offscreen
//   irigmond       the service on the same settings
std::vector<std::unique_ptr<StreamReader>>
MakeReaders(const ReaderPrograms& programs, std::string_view stream, const ExpectedLogs& expected);

// The names MakeReaders gives the readers that the goals are measured against.
inline constexpr const char* CatName = "cat";
inline constexpr const char* PythonName = "Python reader";
inline constexpr const char* MonitorName = "irigmon";
inline constexpr const char* ServiceName = "irigmond";
