// The menu's routine 1: inbreeding and relationships of one pedigree file after another.
#pragma once

namespace inbreed {

struct Program;

// Returns when the menu's reset step is next.
void CalculateInbreeding(Program& program);

}  // namespace inbreed
