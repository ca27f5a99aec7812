#pragma once
// Asks the update server whether a newer version exists: one asynchronous
// GET of the version file with a time limit. It never downloads or runs a
// program; when there is a newer version it tells the user and, when asked,
// opens the server's page in the browser.
#include <QObject>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

#include "UpdateRules.h"

class QNetworkAccessManager;

class QTimer;

namespace zanit {

enum class TUpdateOutcome {
  Newer,       // offered to the user
  UpToDate,    // this version is the newest
  Unreadable,  // the server answered with something that is no version
  Failed,      // no connection, an error status, an empty answer or no answer in time
};

class TUpdateCheck : public QObject {
  Q_OBJECT
 public:
  explicit TUpdateCheck(QObject* parent = nullptr);
  ~TUpdateCheck() override;

  // Starts a check of `local` against the server (the setting "Options" /
  // "Update server" unless SetServer was called). Interactive: every
  // outcome is reported; otherwise only a newer version is. A check that is
  // running already is not started again (false); an interactive request
  // makes its outcome reported in full.
  bool Start(bool interactive, const std::string& local);
  bool Running() const { return reply_ != nullptr; }

  // For tests and for a server given by hand.
  void SetServer(const QString& server) { server_ = server; }
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
  // Opens the download page; QDesktopServices by default.
  std::function<void(const QUrl&)> OpenPage;

 signals:
  void Finished(zanit::TUpdateOutcome outcome, const QString& remote);

 private:
  void OnReplyFinished();
  void Report(TUpdateOutcome outcome, const std::string& remote);
  QNetworkAccessManager* net_;
  QPointer<QNetworkReply> reply_;
  QString server_;
  std::string local_;
  std::string serverUsed_;
  std::string downloadPage_;
  bool interactive_ = false;
  int timeoutMs_ = 15000;
};

// The check the program runs (created on first use, lives with the
// application).
TUpdateCheck& ProgramUpdateCheck();
// The silent check at start-up, once it is due by "Options" / "Last visit 2"
// (which then gets today's day number).
void RunDailyUpdateCheck();

}  // namespace zanit
