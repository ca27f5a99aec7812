#pragma once
// A bounded queue between exactly one producing and one consuming thread,
// without locks: its storage is allocated once, at construction, so neither
// side ever allocates, frees or waits. Push fails when the queue is full.
#include <atomic>
#include <cstddef>
#include <memory>

namespace zanit {

template <class T>
class TSpscQueue {
 public:
  // Room for at least `capacity` items.
  explicit TSpscQueue(size_t capacity) {
    size_t n = 2;
    while (n < capacity + 1) n *= 2;
    mask_ = n - 1;
    items_ = std::make_unique<T[]>(n);
  }
  TSpscQueue(const TSpscQueue&) = delete;
  TSpscQueue& operator=(const TSpscQueue&) = delete;

  // Producer side.
  bool Push(const T& item) {
    const size_t tail = tail_.load(std::memory_order_relaxed);
    const size_t next = (tail + 1) & mask_;
    if (next == head_.load(std::memory_order_acquire)) return false;
    items_[tail] = item;
    tail_.store(next, std::memory_order_release);
    return true;
  }
  // Consumer side.
  bool Pop(T& item) {
    const size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    item = items_[head];
    head_.store((head + 1) & mask_, std::memory_order_release);
    return true;
  }
  bool Empty() const { return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire); }

 private:
  std::unique_ptr<T[]> items_;
  size_t mask_ = 0;
  // Apart, so the two sides do not share a cache line.
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace zanit
