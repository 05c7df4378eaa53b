#pragma once
// Writing a block of bytes to a file descriptor that may be non-blocking, waiting
// for room with poll in short slices so that a stop request is noticed.

#include "tools/irigsim/output_sink.h"

EWriteResult WriteAll(int fd, std::string_view bytes, std::optional<Deadline> deadline);
