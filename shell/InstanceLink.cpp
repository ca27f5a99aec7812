#include "InstanceLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <memory>

namespace zanit {

QString InstanceName() { return QString("zanit-%1").arg(::getuid()); }

namespace {
// Far beyond any command line; a peer that sends more is not a Zanit.
constexpr qsizetype kMaxMessageBytes = 16 << 20;

enum class TDecode { Incomplete, Done, Invalid };

quint32 BigEndian32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// The message is a QStringList as QDataStream writes it: a count, then per
// string its length in bytes (0xFFFFFFFF for a null string) and its UTF-16
// code units, big-endian. Read by hand, so that no count or length that a
// peer claims is taken on trust.
TDecode DecodeArguments(const QByteArray& b, QStringList& out) {
  out.clear();
  if (b.size() < 4) return TDecode::Incomplete;
  const quint32 n = BigEndian32(b.constData());
  if (qsizetype(n) > kMaxMessageBytes / 4) return TDecode::Invalid;
  qsizetype at = 4;
  for (quint32 i = 0; i < n; ++i) {
    if (b.size() - at < 4) return TDecode::Incomplete;
    const quint32 len = BigEndian32(b.constData() + at);
    at += 4;
    if (len == 0xFFFFFFFFu) {
      out << QString();
      continue;
    }
    if (len % 2 != 0 || qsizetype(len) > kMaxMessageBytes) return TDecode::Invalid;
    if (b.size() - at < qsizetype(len)) return TDecode::Incomplete;
    QString text(qsizetype(len / 2), Qt::Uninitialized);
    for (qsizetype k = 0; k < text.size(); ++k) {
      const auto* u = reinterpret_cast<const unsigned char*>(b.constData() + at + 2 * k);
      text[k] = QChar(char16_t(u[0] << 8 | u[1]));
    }
    at += len;
    out << text;
  }
  return at == b.size() ? TDecode::Done : TDecode::Invalid;
}
}  // namespace

QStringList AbsoluteArguments(const QStringList& args) {
  QStringList r = args;
  for (QString& a : r)
    if (!a.isEmpty() && (!a.startsWith('/') || QFileInfo::exists(a))) a = QFileInfo(a).absoluteFilePath();
  return r;
}

THandOver PassToRunningInstance(const QString& name, const QStringList& args, int timeoutMs) {
  QLocalSocket sock;
  sock.connectToServer(name);
  if (!sock.waitForConnected(500)) return THandOver::NoneRunning;
  // The name lies in a folder that every user can write to, so anyone may
  // listen under it first: only a Zanit of this user is given the files.
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(int(sock.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
    sock.abort();
    return THandOver::NoneRunning;
  }
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out << args;
  if (sock.write(data) != data.size()) return THandOver::Failed;
  // A long command line leaves in many pieces, as the running Zanit reads
  // them: all of it must be gone before this end closes.
  QElapsedTimer t;
  t.start();
  while (sock.bytesToWrite() > 0) {
    const qint64 left = timeoutMs - t.elapsed();
    if (left <= 0 || !sock.waitForBytesWritten(int(left))) return THandOver::Failed;
  }
  sock.disconnectFromServer();
  if (sock.state() != QLocalSocket::UnconnectedState) sock.waitForDisconnected(1000);
  return THandOver::Passed;
}

TInstanceServer::TInstanceServer(std::function<void(const QStringList&)> onArguments, QObject* parent)
    : QObject(parent), onArguments_(std::move(onArguments)) {
  connect(&server_, &QLocalServer::newConnection, this, &TInstanceServer::Accept);
  retry_.setInterval(200);
  connect(&retry_, &QTimer::timeout, this, &TInstanceServer::Deliver);
}

void TInstanceServer::SetReady(bool ready) {
  ready_ = ready;
  if (ready_ && !pending_.empty()) QMetaObject::invokeMethod(this, &TInstanceServer::Deliver, Qt::QueuedConnection);
}

void TInstanceServer::Deliver() {
  // Not while one is being opened either: its questions run the event loop.
  if (delivering_) return;
  while (!pending_.empty()) {
    if (!ready_ || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
      retry_.start();
      return;
    }
    const QStringList args = pending_.front();
    pending_.pop_front();
    delivering_ = true;
    onArguments_(args);
    delivering_ = false;
  }
  retry_.stop();
}

bool TInstanceServer::Listen(const QString& name) {
  QLocalServer::removeServer(name);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(name);
}

void TInstanceServer::Accept() {
  while (QLocalSocket* s = server_.nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    auto buffer = std::make_shared<QByteArray>();
    connect(s, &QLocalSocket::readyRead, this, [this, s, buffer] {
      buffer->append(s->readAll());
      QStringList args;
      const TDecode d = buffer->size() > kMaxMessageBytes ? TDecode::Invalid : DecodeArguments(*buffer, args);
      if (d == TDecode::Incomplete) return;
      buffer->clear();
      s->disconnect(this);
      s->abort();
      s->deleteLater();
      // Opening the files may ask questions: not from inside the socket's
      // own signal.
      if (d == TDecode::Done) {
        pending_.push_back(args);
        QMetaObject::invokeMethod(this, &TInstanceServer::Deliver, Qt::QueuedConnection);
      }
    });
  }
}

}  // namespace zanit
