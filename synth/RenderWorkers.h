#pragma once
// Threads that render parts of one block together with the calling thread.
// For offline rendering only: a call waits for every part (never on the
// live engine's audio thread). Between calls the threads keep polling for a
// short while before they sleep, since the next block follows within a
// fraction of a millisecond.
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

}  // namespace zanit
