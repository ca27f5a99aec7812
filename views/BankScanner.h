#pragma once
// Reads banks for the browse lists and the open dialog's preview on a worker
// thread, so the GUI thread never parses a bank to fill a list. Results are
// kept in a small cache keyed by path, size and modification time, and
// announced on the GUI thread as they arrive.
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "BankSummary.h"

namespace zanit {

class TSf2Riff;

class TBankScanner : public QObject {
  Q_OBJECT
 public:
  // The program's scanner (created on first use, on the GUI thread).
  static TBankScanner& Instance();

  explicit TBankScanner(size_t cacheSize = 512, QObject* parent = nullptr);
  ~TBankScanner() override;

  // The summary when it is cached and the file has not changed since; null
  // otherwise. GUI thread.
  std::shared_ptr<const TBankSummary> Cached(const std::string& path) const;
  // Asks for a summary. A fresh cached one is announced at once (queued);
  // otherwise the worker reads it. `urgent` puts it before everything waiting.
  void Request(const std::string& path, bool urgent = false);
  // Drops every request not yet started (a folder list was left).
  void CancelPending();

  // Opens the whole document on the worker (headers only; sample data stays
  // in the file) and hands it to `done` on the GUI thread; null when it
  // could not be opened, with the reader's first message.
  using TOpenDone = std::function<void(std::unique_ptr<TSf2Riff>, const std::string& error)>;
  void OpenDocument(const std::string& path, TOpenDone done);

  // Waits until every request given so far has been answered (tests and
  // benchmarks; pumps the GUI thread's events while waiting).
  bool WaitIdle(int timeoutMs);

 signals:
  // A summary for `path` is ready (Cached() returns it now).
  void Ready(const QString& path);

 private:
  struct TJob {
    std::string Path;
    TOpenDone Open;  // set for OpenDocument
  };
  void Worker();
  void Deliver(std::shared_ptr<const TBankSummary> s);
  void Store(std::shared_ptr<const TBankSummary> s);

  size_t cacheSize_;
  // GUI-thread cache, least recently stored last.
  std::list<std::shared_ptr<const TBankSummary>> order_;
  std::unordered_map<std::string, std::list<std::shared_ptr<const TBankSummary>>::iterator> cache_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<TJob> jobs_;
  bool stop_ = false;
  int busy_ = 0;       // jobs taken by the worker, not yet delivered
  int inFlight_ = 0;   // requests not yet answered on the GUI thread
  std::thread worker_;
};

}  // namespace zanit
