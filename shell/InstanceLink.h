#pragma once
// One Zanit per user: a second start hands its command line to the running
// one over a local socket and ends.
#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

class QLocalSocket;

namespace zanit {

// The socket name of this user's Zanit.
QString InstanceName();

// The command line with every name of a file made absolute, as this start's
// working folder resolves it (the running Zanit has a folder of its own);
// "/bank:preset" stays as it is.
QStringList AbsoluteArguments(const QStringList& args);

enum class THandOver {
  NoneRunning,  // no Zanit of this user listens: this start goes on
  Passed,       // the running Zanit has the arguments
  Failed,       // one listens but did not take them all
};
THandOver PassToRunningInstance(const QString& name, const QStringList& args, int timeoutMs = 5000);

// The running Zanit's end: every peer's message is handed to `onArguments`.
// A peer is another process: what it sends is checked, and a message that
// is not one (or too big) is dropped with its connection.
class TInstanceServer : public QObject {
  Q_OBJECT
 public:
  explicit TInstanceServer(std::function<void(const QStringList&)> onArguments, QObject* parent = nullptr);
  bool Listen(const QString& name);
  // Messages wait while the window is not ready (the start-up load still
  // opens files) and while a modal dialog or message box is open: opening
  // files then would replace documents that it works on. They are handed
  // on in the order they came once neither holds.
  void SetReady(bool ready);

 private:
  void Accept();
  void Deliver();
  QLocalServer server_;
  std::function<void(const QStringList&)> onArguments_;
  std::deque<QStringList> pending_;
  bool ready_ = true;
  bool delivering_ = false;
  QTimer retry_;
};

}  // namespace zanit
