#include "UpdateCheck.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "Trace.h"
#include "UserIO.h"

namespace zanit {

namespace {

// A version file is one short line; anything much longer is not one.
constexpr qint64 kMaxVersionFileBytes = 4096;

}  // namespace

TUpdateCheck::TUpdateCheck(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {
  OpenPage = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

TUpdateCheck::~TUpdateCheck() {
  if (reply_) reply_->abort();
}

bool TUpdateCheck::Start(bool interactive, const std::string& local) {
  if (reply_) {
    // The silent check at start-up is still waiting: its answer is now
    // reported as the user asked for.
    interactive_ = interactive_ || interactive;
    return false;
  }
  interactive_ = interactive;
  local_ = local;
  const std::string setting = server_.isNull()
                                  ? ConfigStore().ReadString(kUpdateServerSection, kUpdateServerKey, "")
                                  : server_.toStdString();
  serverUsed_ = UpdateServerAddress(setting);
  QNetworkRequest request(QUrl(QString::fromStdString(VersionFileUrl(serverUsed_))));
  // Never from a cache: a stale answer would hide a release.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(timeoutMs_);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString("Zanit/") + QString::fromStdString(local));
  reply_ = net_->get(request);
  QNetworkReply* reply = reply_;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    if (received > kMaxVersionFileBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, &TUpdateCheck::OnReplyFinished);
  return true;
}

void TUpdateCheck::OnReplyFinished() {
  QNetworkReply* reply = reply_;
  if (!reply) return;
  reply_ = nullptr;
  reply->deleteLater();
  if (reply->error() != QNetworkReply::NoError) {
    Info("Update check: %s", reply->errorString().toStdString().c_str());
    Report(TUpdateOutcome::Failed, {});
    return;
  }
  // Whatever is much longer than a version line is not one (and an answer
  // that grows without end was cut off above).
  const QByteArray body = reply->read(kMaxVersionFileBytes + 1);
  if (body.isEmpty() || body.size() > kMaxVersionFileBytes) {
    Report(TUpdateOutcome::Failed, {});
    return;
  }
  const TVersionFileResult r = JudgeVersionFile(body.toStdString(), local_);
  downloadPage_ = DownloadPageUrl(body.toStdString(), serverUsed_);
  switch (r.Verdict) {
    case TUpdateVerdict::Newer: Report(TUpdateOutcome::Newer, r.Remote); break;
    case TUpdateVerdict::UpToDate: Report(TUpdateOutcome::UpToDate, r.Remote); break;
    case TUpdateVerdict::Unreadable: Report(TUpdateOutcome::Unreadable, r.Remote); break;
  }
}

void TUpdateCheck::Report(TUpdateOutcome outcome, const std::string& remote) {
  // Told first, so that a test (or a caller) sees the outcome even while a
  // question is open.
  emit Finished(outcome, QString::fromStdString(remote));
  switch (outcome) {
    case TUpdateOutcome::Newer:
      if (UserIO().Ask(NewVersionQuestion(remote), btnYes | btnNo) == TAnswer::Yes && OpenPage)
        OpenPage(QUrl(QString::fromStdString(downloadPage_.empty() ? serverUsed_ + "/" : downloadPage_)));
      break;
    case TUpdateOutcome::UpToDate:
      if (interactive_) UserIO().Information(kNoUpdateText);
      break;
    case TUpdateOutcome::Unreadable:
      if (interactive_) UserIO().Error(kUnreadableVersionText);
      break;
    case TUpdateOutcome::Failed:
      if (interactive_) UserIO().Error(kServerErrorText);
      break;
  }
}

TUpdateCheck& ProgramUpdateCheck() {
  static QPointer<TUpdateCheck> check;
  if (!check) check = new TUpdateCheck(QCoreApplication::instance());
  return *check;
}

void RunDailyUpdateCheck() {
  ConfigStore cs;
  const QDate d = QDate::currentDate();
  const int today = DayNumber(d.year(), d.month(), d.day());
  if (!DailyCheckDue(cs.ReadString("Options", "Last visit 2", ""), today)) return;
  cs.WriteString("Options", "Last visit 2", std::to_string(today));
  ProgramUpdateCheck().Start(false, VersionString());
}

}  // namespace zanit
