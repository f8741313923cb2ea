// Mapping input files with mmap; files that cannot be mapped (pipes, special files) are read whole.
#include "batch/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace inbreed::batch {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

MappedFile::~MappedFile() { Release(); }

void MappedFile::Release() {
  if (data_ == nullptr) return;
  if (mapped_)
    munmap(const_cast<char*>(data_), size_);
  else
    std::free(const_cast<char*>(data_));
  data_ = nullptr;
  size_ = 0;
}

bool MappedFile::Open(const std::string& path, std::string& error) {
  Release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = path + " is a directory";
    return false;
  }
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    size_ = static_cast<std::size_t>(info.st_size);
    if (size_ == 0) {
      ::close(fd);
      return true;
    }
    void* address = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (address != MAP_FAILED) {
      madvise(address, size_, MADV_SEQUENTIAL);
      ::close(fd);
      data_ = static_cast<const char*>(address);
      mapped_ = true;
      return true;
    }
    size_ = 0;
  }
  // Not a mappable file: read it to the end into one growing buffer.
  std::size_t capacity = 1 << 20, size = 0;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  for (;;) {
    if (size == capacity) {
      capacity *= 2;
      buffer = static_cast<char*>(std::realloc(buffer, capacity));
    }
    const ssize_t got = ::read(fd, buffer + size, capacity - size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      std::free(buffer);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  data_ = buffer;
  size_ = size;
  return true;
}

}  // namespace inbreed::batch
