// Temporary entry point for the batch branch: runs a batch command. The program's own main
// replaces this file when the branches meet.
#include "batch/BatchCommands.h"

int main(int argc, char** argv) {
  if (argc > 1 && inbreed::batch::IsBatchCommand(argv[1])) return inbreed::batch::RunBatchCommand(argc, argv);
  return 2;
}
