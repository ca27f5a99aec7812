#include "RenderWorkers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zanit {

namespace {

// Polls before sleeping: about half a millisecond, longer than the work
// between two blocks of an offline render (events, notes, output), so that
// the next block finds the workers awake.
constexpr int kPolls = 20000;

inline void Relax() {
#if defined(__SSE2__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

TRenderWorkers::TRenderWorkers(unsigned threads) {
  for (unsigned w = 1; w < threads; ++w) threads_.emplace_back([this, w] { Loop(w); });
}

TRenderWorkers::~TRenderWorkers() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  start_.notify_all();
  for (auto& t : threads_) t.join();
}

void TRenderWorkers::RunRaw(void (*fn)(void*, unsigned), void* arg) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    fn_ = fn;
    arg_ = arg;
    pending_.store(static_cast<unsigned>(threads_.size()), std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  start_.notify_all();
  fn(arg, 0);
  for (int i = 0; i < kPolls; ++i) {
    if (pending_.load(std::memory_order_acquire) == 0) return;
    Relax();
  }
  std::unique_lock<std::mutex> lock(mu_);
  done_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
}

void TRenderWorkers::Loop(unsigned worker) {
  uint64_t seen = 0;
  for (;;) {
    for (int i = 0; i < kPolls && generation_.load(std::memory_order_acquire) == seen && !quit_; ++i) Relax();
    void (*fn)(void*, unsigned);
    void* arg;
    {
      std::unique_lock<std::mutex> lock(mu_);
      start_.wait(lock, [&] { return quit_ || generation_.load(std::memory_order_relaxed) != seen; });
      if (quit_) return;
      seen = generation_.load(std::memory_order_relaxed);
      fn = fn_;
      arg = arg_;
    }
    fn(arg, worker);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mu_);
      done_.notify_one();
    }
  }
}

}  // namespace zanit
