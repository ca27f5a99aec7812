// A second start hands its command line to the running Zanit: everything it
// sends arrives, and a local peer that sends anything else changes nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "InstanceLink.h"
#include "ShellRules.h"
#include "Sf2Builder.h"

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

// A file double-clicked while a dialog is open, or while the start-up load
// still opens the workspace, must not replace the document under it: the
// files are opened once the window is free again.
TEST(InstanceLink, FilesWaitWhileTheWindowIsBusy) {
  TReceived r;
  const QString name = TestName();
  ASSERT_TRUE(r.Server.Listen(name));
  auto handOver = [&](const QStringList& args) {
    std::atomic<int> result{-1};
    std::thread peer([&] { result = static_cast<int>(PassToRunningInstance(name, args)); });
    SpinUntil([&] { return result >= 0; });
    peer.join();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result.load();
  };
  QDialog dialog;
  size_t duringDialog = 99;
  QTimer::singleShot(0, &dialog, [&] {
    EXPECT_EQ(handOver({"/b/one.sf2"}), static_cast<int>(THandOver::Passed));
    duringDialog = r.Messages.size();
    dialog.accept();
  });
  dialog.exec();
  EXPECT_EQ(duringDialog, 0u);
  SpinUntil([&] { return !r.Messages.empty(); });
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0], QStringList{"/b/one.sf2"});

  r.Server.SetReady(false);
  EXPECT_EQ(handOver({"/b/two.sf2"}), static_cast<int>(THandOver::Passed));
  EXPECT_EQ(handOver({"/b/three.sf2"}), static_cast<int>(THandOver::Passed));
  EXPECT_EQ(r.Messages.size(), 1u);
  r.Server.SetReady(true);
  SpinUntil([&] { return r.Messages.size() == 3; });
  ASSERT_EQ(r.Messages.size(), 3u);
  EXPECT_EQ(r.Messages[1], QStringList{"/b/two.sf2"});
  EXPECT_EQ(r.Messages[2], QStringList{"/b/three.sf2"});
}

// The socket's name is in a folder every user can write to: another user
// who listens there first must not be handed the files, nor stop Zanit.
TEST(InstanceLink, AnotherUsersSocketGetsNothing) {
  if (::getuid() != 0) GTEST_SKIP() << "needs to run a listener as another user";
  const std::string path = "/tmp/zanit-squat-" + std::to_string(::getpid());
  ::unlink(path.c_str());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As "nobody": listen, and tell by the exit code whether anything came.
    ::alarm(10);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::chmod(path.c_str(), 0777) != 0 ||
        ::listen(fd, 1) != 0)
      ::_exit(4);
    const int c = ::accept(fd, nullptr, nullptr);
    char buf[256];
    ssize_t got = 0, n;
    while ((n = ::read(c, buf, sizeof buf)) > 0) got += n;
    ::_exit(got > 0 ? 1 : 0);
  }
  for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) QThread::msleep(10);
  QThread::msleep(50);
  EXPECT_EQ(PassToRunningInstance(QString::fromStdString(path), {"/home/u/private/bank.sf2"}), THandOver::NoneRunning);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::unlink(path.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's listener was sent the command line";
}

// The running Zanit works in a folder of its own: a name given relative to
// the second start's folder must not open a file of the same name there.
TEST(InstanceLink, FilesAreNamedWhereTheUserTypedThem) {
  namespace fs = std::filesystem;
  test::TTempDir typed, running;
  std::ofstream(typed / "here.sf2") << "x";
  std::ofstream(running / "gone.sf2") << "x";
  const fs::path before = fs::current_path();
  fs::current_path(typed.Path());
  const QStringList sent = AbsoluteArguments({"gone.sf2", "./here.sf2", "/0:25", ""});
  fs::current_path(running.Path());
  std::vector<std::string> list;
  for (const QString& a : sent) list.push_back(a.toStdString());
  const TStartArguments got = SortStartArguments(list);
  fs::current_path(before);
  EXPECT_EQ(got.Files, std::vector<std::string>{(typed / "here.sf2").string()});
  ASSERT_EQ(got.Refused.size(), 1u);
  EXPECT_EQ(got.Refused[0].first, (typed / "gone.sf2").string());
  EXPECT_TRUE(got.GotoPreset);
  EXPECT_EQ(got.Preset, 25);
}

}  // namespace
}  // namespace zanit
