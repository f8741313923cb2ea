// The batch commands of inbreed: one job from the command line, without the menu.
#pragma once

#include <string_view>

namespace inbreed::batch {

// Whether `word` (the first argument) names a batch command.
bool IsBatchCommand(std::string_view word);

// Runs the command named by argv[1] with the options after it. Returns the exit status:
// 0 success, 1 a pedigree error, 2 a usage error.
int RunBatchCommand(int argc, char** argv);

}  // namespace inbreed::batch
