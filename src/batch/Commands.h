// The batch commands, each run from options already taken from the command line.
// Each returns the process exit status.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch/PedigreeReader.h"

namespace inbreed::batch {

enum ExitStatus : int { Success = 0, PedigreeError = 1, UsageError = 2 };

// What every command that calculates needs: the pedigree, how to read it, known inbreeding.
struct PedigreeOptions {
  std::string path;
  ReadOptions read;
  std::string baseInbreeding;  // file of animal,F lines; empty: none
  std::string output;          // empty or "-": standard output
};

int RunInbreeding(const PedigreeOptions& options);
int RunRelationship(const PedigreeOptions& options, const std::vector<std::string>& animals,
                    const std::string& pairsFile);
int RunMatrix(const PedigreeOptions& options, std::uint64_t memoryLimit);  // 0: the memory available
int RunCheck(const PedigreeOptions& options, std::size_t messagesPerProblem);
int RunImport(const PedigreeOptions& options, const std::string& name, bool overwrite);
int RunExport(const std::string& pedigreeFile, const std::string& output);

}  // namespace inbreed::batch
