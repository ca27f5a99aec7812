#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace zanit {

namespace {

constexpr size_t kBufferSize = 1 << 20;
// Written data is handed to the disk in steps of this size while the rest
// is still being written, so that the final flush finds little left to do.
constexpr uint64_t kWritebackStep = 4 << 20;
std::atomic<bool> gKernelCopy{false};

std::string FolderOf(const std::string& path) {
  std::filesystem::path p(path);
  auto parent = p.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The process's umask, read without changing it (umask() would race with
// other threads creating files).
mode_t CurrentUmask() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// The temporary files being written, for RemoveOpenTempFiles. Fixed
// storage and atomic states: a signal handler may neither allocate nor lock.
struct TTempSlot {
  std::atomic<int> State{0};  // 0 free, 1 being filled, 2 holds a name
  char Name[PATH_MAX];
};
constexpr int kTempSlots = 32;
TTempSlot gTempSlots[kTempSlots];

int RegisterTemp(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTempSlots; ++i) {
    int expected = 0;
    if (!gTempSlots[i].State.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gTempSlots[i].Name, name.c_str(), name.size() + 1);
    gTempSlots[i].State.store(2);
    return i;
  }
  return -1;  // not listed: only a signal would leave it behind
}

void UnregisterTemp(int& slot) {
  if (slot >= 0) gTempSlots[slot].State.store(0);
  slot = -1;
}

}  // namespace

void RemoveOpenTempFiles() {
  for (auto& s : gTempSlots)
    if (s.State.load() == 2) ::unlink(s.Name);
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (::geteuid() == 0) return (st.st_mode & 0222) == 0;
  return ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

TSafeFile::~TSafeFile() { Discard(); }

bool TSafeFile::Fail(const std::string& what) {
  if (!failed_) {
    errorCode_ = errno ? errno : EIO;
    error_ = what + ": " + std::strerror(errorCode_);
  }
  failed_ = true;
  return false;
}

bool TSafeFile::Create(const std::string& target) {
  Discard();
  failed_ = false;
  error_.clear();
  errorCode_ = 0;
  if (!buf_) buf_.reset(new uint8_t[kBufferSize]);
  bufLen_ = 0;
  bufStart_ = written_ = writebackFrom_ = 0;
  noKernelCopy_ = false;
  // Hidden, in the target's folder: same file system, so the final rename is
  // atomic; unique, so two saves never share it.
  const std::string name = std::filesystem::path(target).filename().string();
  std::string tmpl = FolderOf(target) + "/." + name + ".XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return Fail("cannot create a file in " + FolderOf(target));
  fd_ = fd;
  temp_ = tmpl;
  tempSlot_ = RegisterTemp(temp_);
  // mkstemp makes the file private; give it the mode the target has, or
  // the one a newly created file would get.
  struct stat st {};
  mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd_, mode) != 0) { /* keep the private mode */ }
  return true;
}

bool TSafeFile::PWriteAll(uint64_t pos, const uint8_t* p, size_t n) {
  if (failed_ || fd_ < 0) return false;
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(pos + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write " + temp_);
    }
    done += static_cast<size_t>(r);
  }
  return true;
}

bool TSafeFile::Flush() {
  if (bufLen_ == 0) return !failed_;
  const bool ok = PWriteAll(bufStart_, buf_.get(), bufLen_);
  bufStart_ += bufLen_;
  bufLen_ = 0;
  if (ok) StartWriteback();
  return ok;
}

// Asks the disk to start writing what lies before the sequential position
// (without waiting for it). Only a hint: Finish's fsync still decides.
void TSafeFile::StartWriteback() {
  if (bufStart_ < writebackFrom_ + kWritebackStep) return;
  ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_), static_cast<off_t>(bufStart_ - writebackFrom_),
                    SYNC_FILE_RANGE_WRITE);
  writebackFrom_ = bufStart_;
}

bool TSafeFile::Hook(size_t n) {
  if (WriteHook && !WriteHook(written_, n)) {
    errno = EIO;
    return Fail("write refused");
  }
  written_ += n;
  return true;
}

bool TSafeFile::Write(const void* data, size_t n) {
  if (failed_ || fd_ < 0 || !Hook(n)) return false;
  const auto* p = static_cast<const uint8_t*>(data);
  if (n >= kBufferSize) {
    if (!Flush()) return false;
    if (!PWriteAll(bufStart_, p, n)) return false;
    bufStart_ += n;
    return true;
  }
  if (bufLen_ + n > kBufferSize && !Flush()) return false;
  std::memcpy(buf_.get() + bufLen_, p, n);
  bufLen_ += n;
  return true;
}

bool TSafeFile::WriteZeros(uint64_t n) {
  static const uint8_t zeros[4096] = {};
  while (n > 0) {
    const size_t k = n < sizeof zeros ? static_cast<size_t>(n) : sizeof zeros;
    if (!Write(zeros, k)) return false;
    n -= k;
  }
  return true;
}

bool TSafeFile::WriteU32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return Write(b, 4);
}

bool TSafeFile::WriteAt(uint64_t pos, const void* data, size_t n) {
  if (failed_ || fd_ < 0 || !Hook(n)) return false;
  // Bytes still in the buffer must not land after (and over) this write.
  if (pos < bufStart_ + bufLen_ && pos + n > bufStart_ && !Flush()) return false;
  return PWriteAll(pos, static_cast<const uint8_t*>(data), n);
}

bool TSafeFile::CopyRange(int srcFd, uint64_t srcPos, uint64_t dstPos, uint64_t n, uint64_t& copied) {
  copied = 0;
  // In the kernel first: the data never passes through this process.
  while (gKernelCopy.load(std::memory_order_relaxed) && !noKernelCopy_ && copied < n) {
    loff_t in = static_cast<loff_t>(srcPos + copied), outPos = static_cast<loff_t>(dstPos + copied);
    const ssize_t r = ::copy_file_range(srcFd, &in, fd_, &outPos, static_cast<size_t>(n - copied), 0);
    if (r > 0) {
      copied += static_cast<uint64_t>(r);
      continue;
    }
    if (r == 0) return true;  // the source ended
    if (errno == EINTR) continue;
    // Not supported between these files (another file system, an old
    // kernel, a special file): the buffer does it, now and later.
    if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL || errno == EBADF ||
        errno == ETXTBSY) {
      noKernelCopy_ = true;
      break;
    }
    // EIO and the like: a read error shows through the buffered path,
    // which tells reading from writing.
    break;
  }
  if (copied == n) return true;
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<uint64_t>(n - copied, kBufferSize)));
  while (copied < n) {
    const size_t k = static_cast<size_t>(std::min<uint64_t>(chunk.size(), n - copied));
    const ssize_t r = ::pread(srcFd, chunk.data(), k, static_cast<off_t>(srcPos + copied));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;  // the caller sees `copied` < n
    if (!PWriteAll(dstPos + copied, chunk.data(), static_cast<size_t>(r))) return false;
    copied += static_cast<uint64_t>(r);
  }
  return true;
}

void TSafeFile::SetKernelCopy(bool on) { gKernelCopy = on; }

bool TSafeFile::CopyFrom(int srcFd, uint64_t srcPos, uint64_t n, uint64_t& copied, const uint64_t* at) {
  copied = 0;
  if (failed_ || fd_ < 0 || !Hook(static_cast<size_t>(n))) return false;
  if (at) {
    if (*at < bufStart_ + bufLen_ && *at + n > bufStart_ && !Flush()) return false;
    return CopyRange(srcFd, srcPos, *at, n, copied);
  }
  if (!gKernelCopy.load(std::memory_order_relaxed) || noKernelCopy_) return ReadIntoBuffer(srcFd, srcPos, n, copied);
  if (!Flush()) return false;
  const bool ok = CopyRange(srcFd, srcPos, bufStart_, n, copied);
  bufStart_ += copied;
  if (ok) StartWriteback();
  return ok;
}

// Reads straight into the write buffer: the data leaves in blocks of the
// buffer's size, however short the ranges.
bool TSafeFile::ReadIntoBuffer(int srcFd, uint64_t srcPos, uint64_t n, uint64_t& copied) {
  while (copied < n) {
    if (bufLen_ == kBufferSize && !Flush()) return false;
    const size_t k = static_cast<size_t>(std::min<uint64_t>(kBufferSize - bufLen_, n - copied));
    const ssize_t r = ::pread(srcFd, buf_.get() + bufLen_, k, static_cast<off_t>(srcPos + copied));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;  // the caller sees `copied` < n
    bufLen_ += static_cast<size_t>(r);
    copied += static_cast<uint64_t>(r);
  }
  return true;
}

bool TSafeFile::Skip(uint64_t n) {
  if (!Flush()) return false;
  bufStart_ += n;
  return true;
}

bool TSafeFile::SkipZeros(uint64_t n) {
  if (failed_ || fd_ < 0 || !Hook(static_cast<size_t>(n))) return false;
  // Into a buffer that holds data already: no flush and no hole.
  if (bufLen_ > 0 && n <= kBufferSize) {
    if (bufLen_ + n > kBufferSize && !Flush()) return false;
    std::memset(buf_.get() + bufLen_, 0, static_cast<size_t>(n));
    bufLen_ += static_cast<size_t>(n);
    return true;
  }
  return Skip(n);
}

bool TSafeFile::Finish() {
  if (fd_ < 0) return false;
  if (!Flush()) return false;
  // Positional writes past the sequential end leave no gap, but the file
  // must end where the sequential data ends.
  if (::ftruncate(fd_, static_cast<off_t>(bufStart_)) != 0) return Fail("cannot size " + temp_);
  if (::fsync(fd_) != 0) return Fail("cannot flush " + temp_);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return Fail("cannot close " + temp_);
  return true;
}

bool TSafeFile::CommitTo(const std::string& target) {
  if (failed_ || fd_ >= 0 || temp_.empty()) return false;
  if (::rename(temp_.c_str(), target.c_str()) != 0) {
    // Not a failure of the file itself: it may still go to another name.
    errorCode_ = errno;
    error_ = "cannot rename to " + target + ": " + std::strerror(errno);
    return false;
  }
  temp_.clear();
  UnregisterTemp(tempSlot_);
  SyncFolder(FolderOf(target));
  return true;
}

bool TSafeFile::CommitToNew(const std::string& target) {
  if (failed_ || fd_ >= 0 || temp_.empty()) return false;
  // A hard link fails when the name exists, so no file is ever replaced.
  if (::link(temp_.c_str(), target.c_str()) == 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
    UnregisterTemp(tempSlot_);
    SyncFolder(FolderOf(target));
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system without hard links: test, then rename.
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) return false;
  return CommitTo(target);
}

void TSafeFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  UnregisterTemp(tempSlot_);
  bufLen_ = 0;
}

bool MakeBackup(const std::string& path, const std::string& backup) {
  // Link to a temporary name first, then rename it over the old backup, so
  // an old backup is only ever replaced by a complete new one.
  TSafeFile tmp;
  if (!tmp.Create(backup)) return false;
  const std::string linkName = tmp.TempPath();
  tmp.Discard();
  if (::link(path.c_str(), linkName.c_str()) == 0) {
    if (::rename(linkName.c_str(), backup.c_str()) == 0) {
      SyncFolder(FolderOf(backup));
      return true;
    }
    ::unlink(linkName.c_str());
    return false;
  }
  // No hard links here: copy.
  TSafeFile out;
  if (!out.Create(backup)) return false;
  int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  std::vector<uint8_t> chunk(kBufferSize);
  bool ok = true;
  for (;;) {
    ssize_t r = ::read(in, chunk.data(), chunk.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) ok = false;
    if (r <= 0) break;
    if (!out.Write(chunk.data(), static_cast<size_t>(r))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ok && out.Finish() && out.CommitTo(backup);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace zanit
