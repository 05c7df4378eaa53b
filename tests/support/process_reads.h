#pragma once
// How many bytes a process has taken in with read calls so far (/proc/PID/io,
// rchar): a program on a serial line reads on as long as the device sends, so
// a test can wait for it to have taken in more frames. 0 when it cannot be read.

#include <cstdint>
#include <sys/types.h>

uint64_t BytesReadBy(pid_t pid);
