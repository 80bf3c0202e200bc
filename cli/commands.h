#pragma once
// The command line's commands. Each returns the process exit code:
// 0 done, 1 failed (one line on stderr), 2 wrong usage.
#include <string>

namespace lumivex {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int runApply(int argc, char** argv);
int runPresets(int argc, char** argv);
int runRecord(int argc, char** argv);

// Prints "lumivex: message" on stderr.
void reportError(const std::string& message);

}  // namespace lumivex
