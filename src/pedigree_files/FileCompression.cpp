// FileCompression: not built yet; the menu's reset step comes next.
#include "frame/Routines.h"

namespace inbreed {

void FileCompression(Program&) {}

}  // namespace inbreed
