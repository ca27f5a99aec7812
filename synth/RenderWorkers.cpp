/*
 * A calling thread hands a function to a fixed set of threads, runs part 0 of it itself, and
 * returns once the count of unfinished threads reaches zero. A job is published under the mutex by
 * raising a generation number; each thread compares it with the last one it saw, so it runs a job
 * once. The work shares are cut before such a job and then handed out during it by
 * compare-and-swap, without the mutex.
 */
#include "RenderWorkers.h"

#include <algorithm>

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
    // Set under the same lock as the generation: a thread takes up the job only under this lock,
    // so it cannot count down before the count is in place.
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
      // A job announced while this thread was still polling is not lost: the generation already
      // differs, so the wait returns at once.
      start_.wait(lock, [&] { return quit_ || generation_.load(std::memory_order_relaxed) != seen; });
      if (quit_) return;
      seen = generation_.load(std::memory_order_relaxed);
      fn = fn_;
      arg = arg_;
    }
    fn(arg, worker);
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      // Without the lock, this notification could fall between the caller's check of the count and
      // its sleep, and the caller would never wake.
      std::lock_guard<std::mutex> lock(mu_);
      done_.notify_one();
    }
  }
}

TWorkShares::TWorkShares(unsigned workers)
    : shares_(std::make_unique<TShare[]>(std::max(1u, workers))), workers_(std::max(1u, workers)) {}

void TWorkShares::Reset(size_t n) {
  for (unsigned w = 0; w < workers_; ++w) {
    // Ten items for four workers give the bounds 0, 2, 5, 7, 10. Each bound must fit 32 bits.
    const uint64_t b = n * w / workers_, e = n * (w + 1) / workers_;
    shares_[w].Span.store(b | (e << 32), std::memory_order_relaxed);
  }
}

bool TWorkShares::Next(unsigned worker, size_t& item) {
  for (unsigned k = 0; k < workers_; ++k) {
    const unsigned w = (worker + k) % workers_;
    std::atomic<uint64_t>& span = shares_[w].Span;
    uint64_t s = span.load(std::memory_order_relaxed);
    for (;;) {
      const uint64_t b = s & 0xffffffffu, e = s >> 32;
      if (b >= e) break;
      // Its own share from the front, the others' from the back.
      const uint64_t t = k == 0 ? (b + 1) | (e << 32) : b | ((e - 1) << 32);
      // On failure s holds the current span, so the bounds are tested again before another try.
      if (span.compare_exchange_weak(s, t, std::memory_order_relaxed, std::memory_order_relaxed)) {
        item = static_cast<size_t>(k == 0 ? b : e - 1);
        return true;
      }
    }
  }
  return false;
}

}  // namespace zanit
