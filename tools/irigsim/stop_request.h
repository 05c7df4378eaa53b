#pragma once
// SIGINT, SIGTERM and SIGHUP ask the simulator to stop. The handlers only set a
// flag; the waits of the simulator return early and the main loop ends cleanly,
// so that the pseudo-terminal's link is removed on the way out.

void InstallStopHandlers(); // also ignores SIGPIPE: a closed pipe shows as EPIPE
bool StopRequested();
