// The process entry: start-up, flags, the choice of mode, usage and exit codes.
#pragma once

namespace TlZykUtil {

// The exit code: 0 for success (and for help), 1 for every failure.
int TlZykUtil_Main(int argc, char** argv);

// Writes a base-library log line to the output stream.
void TlZykUtil_LogHandler(void* receiver, const char* line);

} // namespace TlZykUtil
