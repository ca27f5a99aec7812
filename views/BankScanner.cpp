/*
 * Runs one worker thread over a queue of jobs, each either a summary to read or a whole document
 * to open. Results travel back as queued calls, so summaries are stored and announced, and open
 * callbacks run, on the thread this object lives in. The mutex covers the job queue and the stop
 * flag; the cache and inFlight_ have no lock and rely on being used from that one thread.
 * inFlight_ rises with each request and falls when it is answered or cancelled.
 */
#include "BankScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include "Sf2Model.h"
#include "UserIO.h"

namespace zanit {

TBankScanner& TBankScanner::Instance() {
  static TBankScanner* scanner = new TBankScanner(512, QCoreApplication::instance());
  return *scanner;
}

// A size of 0 becomes 1; otherwise Store would evict the entry it had just added.
TBankScanner::TBankScanner(size_t cacheSize, QObject* parent)
    : QObject(parent), cacheSize_(cacheSize ? cacheSize : 1) {
  worker_ = std::thread([this] { Worker(); });
}

TBankScanner::~TBankScanner() {
  {
    // Waiting jobs are dropped, but one already started runs to its end before join returns.
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

std::shared_ptr<const TBankSummary> TBankScanner::Cached(const std::string& path) const {
  const auto it = cache_.find(path);
  if (it == cache_.end()) return nullptr;
  const auto& s = *it->second;
  uint64_t size = 0;
  int64_t mtime = 0;
  if (!FileStamp(path, size, mtime) || size != s->Size || mtime != s->MTime) return nullptr;
  return s;
}

void TBankScanner::Request(const std::string& path, bool urgent) {
  ++inFlight_;
  if (auto s = Cached(path)) {
    QMetaObject::invokeMethod(this, [this, s] { Deliver(s); }, Qt::QueuedConnection);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (urgent)
      jobs_.push_front({path, nullptr});
    else
      jobs_.push_back({path, nullptr});
  }
  wake_.notify_one();
}

void TBankScanner::CancelPending() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Dropped jobs will not be delivered, so they are uncounted here, or WaitIdle would run into its
  // timeout. Document opens stay queued, as their callbacks still expect an answer.
  for (auto& j : jobs_)
    if (!j.Open) --inFlight_;
  std::erase_if(jobs_, [](const TJob& j) { return !j.Open; });
}

void TBankScanner::OpenDocument(const std::string& path, TOpenDone done) {
  ++inFlight_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_front({path, std::move(done)});
  }
  wake_.notify_one();
}

void TBankScanner::Worker() {
  for (;;) {
    TJob job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
    }
    if (job.Open) {
      TFirstMessageUserIO collect;
      std::unique_ptr<TSf2Riff> doc;
      {
        TThreadUserIO scope(collect);
        try {
          doc = std::make_unique<TSf2Riff>(job.Path, false, true);
          if (doc->FileType == 255) doc.reset();
        } catch (const std::exception& e) {
          collect.Error(e.what());
          doc.reset();
        }
      }
      std::string error = doc ? std::string() : (collect.First.empty() ? "Cannot open file!" : collect.First);
      // The document pointer is move-only, so a shared holder keeps the lambda copyable; the
      // callback then takes ownership out of it.
      auto shared = std::make_shared<std::unique_ptr<TSf2Riff>>(std::move(doc));
      auto done = std::make_shared<TOpenDone>(std::move(job.Open));
      QMetaObject::invokeMethod(
          this,
          [this, shared, done, error] {
            --inFlight_;
            (*done)(std::move(*shared), error);
          },
          Qt::QueuedConnection);
    } else {
      auto s = std::make_shared<const TBankSummary>(ReadBankSummary(job.Path));
      QMetaObject::invokeMethod(this, [this, s] { Deliver(s); }, Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    --busy_;
  }
}

void TBankScanner::Store(std::shared_ptr<const TBankSummary> s) {
  const auto it = cache_.find(s->Path);
  if (it != cache_.end()) {
    order_.erase(it->second);
    cache_.erase(it);
  }
  order_.push_front(s);
  cache_[s->Path] = order_.begin();
  while (order_.size() > cacheSize_) {
    cache_.erase(order_.back()->Path);
    order_.pop_back();
  }
}

void TBankScanner::Deliver(std::shared_ptr<const TBankSummary> s) {
  --inFlight_;
  // Stored before the signal, so a slot that calls Cached() can find it.
  Store(s);
  emit Ready(QString::fromStdString(s->Path));
}

bool TBankScanner::WaitIdle(int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (inFlight_ > 0) {
    if (t.elapsed() > timeoutMs) return false;
    // Queued deliveries lower inFlight_ on this thread, so without pumping events the count would
    // not reach 0.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return true;
}

}  // namespace zanit
