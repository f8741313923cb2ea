// The two ways the inbreeding calculation reads a yes/no answer: by its yes letter or by its no letter.
#pragma once

#include <string>

namespace inbreed {

inline bool IsYes(const std::string& answer) { return answer == "Y" || answer == "y"; }
inline bool IsNo(const std::string& answer) { return answer == "N" || answer == "n"; }

}  // namespace inbreed
