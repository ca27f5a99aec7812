#include "RenderWorkers.h"

namespace zanit {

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
    pending_ = static_cast<unsigned>(threads_.size());
    ++generation_;
  }
  start_.notify_all();
  fn(arg, 0);
  std::unique_lock<std::mutex> lock(mu_);
  done_.wait(lock, [this] { return pending_ == 0; });
}

void TRenderWorkers::Loop(unsigned worker) {
  uint64_t seen = 0;
  for (;;) {
    void (*fn)(void*, unsigned);
    void* arg;
    {
      std::unique_lock<std::mutex> lock(mu_);
      start_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
      fn = fn_;
      arg = arg_;
    }
    fn(arg, worker);
    std::lock_guard<std::mutex> lock(mu_);
    if (--pending_ == 0) done_.notify_one();
  }
}

}  // namespace zanit
