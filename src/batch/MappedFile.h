// A whole input file as one read-only view of its bytes, mapped into memory rather than read
// through a stream, so that large pedigrees are read at the speed of the disk.
#pragma once

#include <string>
#include <string_view>

namespace inbreed::batch {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps the file; on failure returns false and sets `error` to a message naming the file.
  bool Open(const std::string& path, std::string& error);
  std::string_view Bytes() const { return {data_, size_}; }

 private:
  void Release();
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool mapped_ = false;
};

}  // namespace inbreed::batch
