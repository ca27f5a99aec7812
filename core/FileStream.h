#pragma once
// A read-only file opened for the document's life. Reads are positional
// (pread), so the GUI, the synthesizer and the audition player can load
// sample data from the same stream at once without sharing a file position.
#include <cstdint>
#include <memory>
#include <string>

namespace zanit {

class TFileStream {
 public:
  // Opens `path` for reading; null when it cannot be opened or is not a
  // regular file (a FIFO or device is refused without waiting on it), with
  // the reason in `why` when given ("No such file or directory", ...).
  static std::shared_ptr<TFileStream> OpenRead(const std::string& path, std::string* why = nullptr);
  ~TFileStream();
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  // Reads up to `n` bytes at `pos`; returns how many were read.
  size_t ReadAt(uint64_t pos, void* buf, size_t n) const;
  // True only when all `n` bytes could be read.
  bool ReadExact(uint64_t pos, void* buf, size_t n) const { return ReadAt(pos, buf, n) == n; }
  uint64_t Size() const;
  const std::string& Path() const { return path_; }
  // The open file, for copies made by the kernel.
  int Fd() const { return fd_; }

 private:
  TFileStream(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace zanit
