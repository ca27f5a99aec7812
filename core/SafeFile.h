#pragma once
// Writing over a file without ever losing it: the data goes to a uniquely
// named temporary file in the target's own folder, is flushed to disk, and
// replaces the target with one rename. Until then the target is untouched,
// and a failed or abandoned write leaves no temporary file behind.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zanit {

class TSafeFile {
 public:
  // Called before every write with the number of bytes written so far and
  // the size of this write; returning false makes the write fail. Lets
  // tests interrupt a save at any point.
  using TWriteHook = std::function<bool(uint64_t written, size_t n)>;

  TSafeFile() = default;
  ~TSafeFile();  // an uncommitted temporary file is removed
  TSafeFile(const TSafeFile&) = delete;
  TSafeFile& operator=(const TSafeFile&) = delete;

  // Creates the temporary file beside `target`. False (with `errno` text in
  // Error()) when it cannot be created.
  bool Create(const std::string& target);
  // Sequential writes through a buffer, from the current position.
  bool Write(const void* data, size_t n);
  bool WriteZeros(uint64_t n);
  bool WriteU32(uint32_t v);
  bool WriteId(const char (&id)[5]) { return Write(id, 4); }
  // Writes at a position of its own; the sequential position is unchanged.
  bool WriteAt(uint64_t pos, const void* data, size_t n);
  // Copies `n` bytes of the open file `srcFd` from `srcPos` to the current
  // position (or to `at` when given, leaving the position unchanged).
  // Sequential copies are read into the write buffer, so that many short
  // ranges leave in large blocks. `copied` tells how many bytes the source
  // gave (fewer: it ended or could not be read, and the rest is not
  // written). False only when writing failed.
  bool CopyFrom(int srcFd, uint64_t srcPos, uint64_t n, uint64_t& copied, const uint64_t* at = nullptr);
  // On: CopyFrom copies inside the kernel (copy_file_range) where the file
  // systems allow it, one call per range (for every TSafeFile of the
  // process). Off by default: for the short ranges of a bank's samples the
  // kernel's copy costs more time than buffered writes of 1 MB (measured on
  // ext4: a save of a 148 MB bank takes 0.09 s of CPU against 0.05 s).
  // Tests and benchmarks compare the two ways.
  static void SetKernelCopy(bool on);
  // Moves the sequential position forward over `n` bytes that WriteAt fills.
  bool Skip(uint64_t n);
  // Writes `n` zero bytes where the file has nothing yet, without a system
  // call: into the buffer when it holds data, else by moving on (the file
  // is new, and bytes never written read as 0).
  bool SkipZeros(uint64_t n);
  uint64_t Position() const { return bufStart_ + bufLen_; }
  // Flushes the buffer and the file's data to disk and closes it.
  bool Finish();
  // Renames the finished file over `target`. False: the target is unchanged
  // and the temporary file still exists.
  bool CommitTo(const std::string& target);
  // Like CommitTo, but fails when `target` exists (never replaces a file).
  bool CommitToNew(const std::string& target);
  // Closes and removes the temporary file.
  void Discard();

  const std::string& TempPath() const { return temp_; }
  const std::string& Error() const { return error_; }
  // The system's error number of the first failure (0: none, or a refusal
  // of the write hook).
  int ErrorCode() const { return errorCode_; }
  TWriteHook WriteHook;

 private:
  bool Flush();
  bool Hook(size_t n);
  bool PWriteAll(uint64_t pos, const uint8_t* p, size_t n);
  bool CopyRange(int srcFd, uint64_t srcPos, uint64_t dstPos, uint64_t n, uint64_t& copied);
  bool ReadIntoBuffer(int srcFd, uint64_t srcPos, uint64_t n, uint64_t& copied);
  void StartWriteback();
  bool Fail(const std::string& what);
  int fd_ = -1;
  std::string temp_;
  std::string error_;
  int errorCode_ = 0;
  std::unique_ptr<uint8_t[]> buf_;  // kBufferSize bytes, bufLen_ of them in use
  size_t bufLen_ = 0;
  uint64_t bufStart_ = 0;  // file position of buf_[0]
  uint64_t written_ = 0;   // bytes passed to Write/WriteAt so far
  bool failed_ = false;
  int tempSlot_ = -1;  // entry in the list RemoveOpenTempFiles works on
  bool noKernelCopy_ = false;  // copy_file_range refused these files once
  uint64_t writebackFrom_ = 0;  // the disk has been asked for the bytes before this
};

// Makes `backup` hold the current contents of `path`: a hard link when the
// file system allows it (the old data stays reachable after the rename that
// replaces `path`), else a copy written safely. An existing `backup` is
// replaced. False when it could not be made.
bool MakeBackup(const std::string& path, const std::string& backup);

// Flushes a folder's entries to disk (after a rename in it).
void SyncFolder(const std::string& folder);

// True when `path` is an existing file whose mode gives this user no write
// permission (mode 0444 and the like). Checked on the mode bits, so that it
// holds for the superuser too, who could write anyway.
bool IsReadOnlyFile(const std::string& path);

// Removes the temporary files of every TSafeFile that is being written.
// Async-signal-safe: for a handler of SIGINT or SIGTERM, which would
// otherwise leave them behind.
void RemoveOpenTempFiles();

}  // namespace zanit
