#pragma once
// Threads that render parts of one block together with the calling thread.
// For offline rendering only: a call waits for every part (never on the
// live engine's audio thread). Between calls the threads keep polling for a
// short while before they sleep, since the next block follows within a
// fraction of a millisecond.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zanit {

class TRenderWorkers {
 public:
  // `threads` counts the calling thread too (1: no extra thread).
  explicit TRenderWorkers(unsigned threads);
  ~TRenderWorkers();
  TRenderWorkers(const TRenderWorkers&) = delete;
  TRenderWorkers& operator=(const TRenderWorkers&) = delete;

  unsigned Threads() const { return static_cast<unsigned>(threads_.size()) + 1; }
  // Runs f(worker) once for every worker 0..Threads()-1, the caller being
  // worker 0, and returns when all have finished.
  template <class F>
  void Run(F& f) {
    RunRaw([](void* p, unsigned w) { (*static_cast<F*>(p))(w); }, &f);
  }

 private:
  void RunRaw(void (*fn)(void*, unsigned), void* arg);
  void Loop(unsigned worker);

  std::vector<std::thread> threads_;
  std::mutex mu_;
  std::condition_variable start_, done_;
  void (*fn_)(void*, unsigned) = nullptr;
  void* arg_ = nullptr;
  // Written under mu_, read without it while polling.
  std::atomic<uint64_t> generation_{0};
  std::atomic<unsigned> pending_{0};
  std::atomic<bool> quit_{false};
};

// Items 0..n-1 shared out among the workers of a Run: each worker starts on
// a contiguous share of its own, taken from the front, and when that is done
// takes items from the back of the others' shares. While n stays the same a
// worker gets the same items from one Run to the next, so their data stay in
// its core's cache.
class TWorkShares {
 public:
  explicit TWorkShares(unsigned workers);
  unsigned Workers() const { return workers_; }
  // Before the Run (on the calling thread).
  void Reset(size_t n);
  // The next item for `worker`; false when none is left.
  bool Next(unsigned worker, size_t& item);

 private:
  // A share's first and end items, in the low and high halves.
  struct alignas(64) TShare {
    std::atomic<uint64_t> Span{0};
  };
  std::unique_ptr<TShare[]> shares_;
  unsigned workers_;
};

}  // namespace zanit
