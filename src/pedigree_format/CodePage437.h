// The character set of pedigree names: each byte of a name is one character of the PC's code
// page 437. The interactive display and the batch commands share this one table.
#pragma once

#include <string>
#include <string_view>

namespace inbreed {

// The code page 437 character of a code as UTF-8: the glyph the display shows, for the codes
// below 32 and 127 too (code 0 is a blank, 255 a no-break space).
std::string_view CodePage437Glyph(unsigned char code);

// A name's bytes as UTF-8 text: codes 128 to 255 become their code page 437 characters;
// codes below 128 stay as they are, control characters included, so that messages can show
// those escaped.
std::string CodePage437ToUtf8(std::string_view bytes);

// Whether every byte is below 128, so that the bytes mean the same in both character sets.
bool IsAscii(std::string_view bytes);

// UTF-8 text as code page 437 bytes: ASCII stays as it is, any other character becomes its
// code from 128 to 255. False, with `bytes` unspecified, for text that is not valid UTF-8 or
// holds a character outside those codes.
bool Utf8ToCodePage437(std::string_view text, std::string& bytes);

}  // namespace inbreed
