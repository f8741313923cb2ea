// Service errors and the mapping of operating-system errors onto error numbers.
#include "services/ServiceError.h"

#include <cerrno>

namespace inbreed {

ServiceError::ServiceError(int number, std::string place)
    : std::runtime_error("Error " + std::to_string(number)), number(number), place(std::move(place)) {}

int FileErrorNumber(int osError) {
  switch (osError) {
    case ENOMEM:
      return Error::OutOfMemory;
    case EMFILE:
    case ENFILE:
      return Error::TooManyFiles;
    case EXDEV:
      return Error::RenameAcrossDisks;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case ENAMETOOLONG:
      return Error::PathFileAccessError;
    case ENOENT:
    case ENOTDIR:
      return Error::PathNotFound;
    default:
      return Error::InternalError;
  }
}

}  // namespace inbreed
