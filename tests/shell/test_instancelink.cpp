// A second start hands its command line to the running Zanit: everything it
// sends arrives, and a local peer that sends anything else changes nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <atomic>
#include <thread>

#include "InstanceLink.h"

namespace zanit {
namespace {

QString TestName() { return QString("zanit-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(rand()); }

// Runs the event loop until `done` or 10 s have passed.
template <class F>
void SpinUntil(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
}

struct TReceived {
  std::vector<QStringList> Messages;
  TInstanceServer Server{[this](const QStringList& a) { Messages.push_back(a); }};
};

// A start with a whole folder of SoundFonts: far more than a socket's
// buffer holds, so it travels in many pieces.
TEST(InstanceLink, LongCommandLineArrivesWhole) {
  TReceived r;
  const QString name = TestName();
  ASSERT_TRUE(r.Server.Listen(name));
  QStringList args;
  for (int i = 0; i < 3000; ++i)
    args << QString("/home/user/SoundFonts/A rather long folder name/bank number %1 with a long name.sf2").arg(i);
  args << "/0:25";
  std::atomic<int> result{-1};
  std::thread peer([&] { result = static_cast<int>(PassToRunningInstance(name, args)); });
  SpinUntil([&] { return result >= 0 && !r.Messages.empty(); });
  peer.join();
  EXPECT_EQ(result, static_cast<int>(THandOver::Passed));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], args);
  EXPECT_EQ(PassToRunningInstance(TestName(), args), THandOver::NoneRunning);
}

QByteArray Message(const QStringList& a) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out << a;
  return data;
}

TEST(InstanceLink, PeersSendingOtherThingsChangeNothing) {
  TReceived r;
  const QString name = TestName();
  ASSERT_TRUE(r.Server.Listen(name));
  const QByteArray whole = Message({"/b/piano.sf2"});
  const QByteArray sends[] = {
      QByteArray(),                               // connects and goes
      QByteArray("\xff\xff\xff\xfe", 4),          // a count without strings
      QByteArray("\x00\x00\x00\x01\x7f\xff\xff\xfe", 8),  // a string longer than anything sent
      whole.left(whole.size() - 3),               // cut short
      QByteArray(3 << 20, '\x01'),                // megabytes of noise
  };
  for (const QByteArray& bytes : sends) {
    std::atomic<bool> gone{false};
    std::thread peer([&] {
      QLocalSocket s;
      s.connectToServer(name);
      if (s.waitForConnected(1000)) {
        s.write(bytes);
        while (s.bytesToWrite() > 0 && s.waitForBytesWritten(2000)) {
        }
        s.disconnectFromServer();
        if (s.state() != QLocalSocket::UnconnectedState) s.waitForDisconnected(2000);
      }
      gone = true;
    });
    SpinUntil([&] { return gone.load(); });
    peer.join();
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(r.Messages.empty());
  // Still listening, and a real start still gets through.
  std::atomic<int> result{-1};
  std::thread peer([&] { result = static_cast<int>(PassToRunningInstance(name, {"/b/piano.sf2", "/0:1"})); });
  SpinUntil([&] { return result >= 0 && !r.Messages.empty(); });
  peer.join();
  EXPECT_EQ(result, static_cast<int>(THandOver::Passed));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], (QStringList{"/b/piano.sf2", "/0:1"}));
}

}  // namespace
}  // namespace zanit
