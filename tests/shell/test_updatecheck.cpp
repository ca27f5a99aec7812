// The update check against a small HTTP server on loopback: a newer, equal,
// older or malformed version file, a server that is down and one that never
// answers. Nothing is ever downloaded; the page opens only on Yes.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include "ScriptedUserIO.h"
#include "UpdateCheck.h"

namespace zanit {
namespace {

using namespace zanit::test;

// Answers every request with `Response` (nothing at all when it is empty)
// and records the request lines.
class TLoopServer : public QObject {
 public:
  QTcpServer Server;
  QByteArray Response;
  QList<QByteArray> Requests;

  // No port is passed to listen, so the system picks a free one and parallel runs can't collide;
  // Address() reads it back afterwards.
  TLoopServer() {
    EXPECT_TRUE(Server.listen(QHostAddress::LocalHost));
    QObject::connect(&Server, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting connections, so the loop drains the
      // queue until it yields null.
      while (QTcpSocket* s = Server.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] {
          const QByteArray req = s->readAll();
          Requests.append(req.left(req.indexOf("\r\n")));
          if (Response.isEmpty()) return;  // keeps the connection open, silent
          s->write(Response);
          // disconnectFromHost closes only after the queued bytes have been written, so the client
          // gets the full response first.
          s->disconnectFromHost();
        });
      }
    });
  }
  QString Address() const { return QString("http://127.0.0.1:%1").arg(Server.serverPort()); }
  static QByteArray Ok(const QByteArray& body) {
    // Content-Length is taken from the body, so Ok("") is a complete 200 answer of length 0 and
    // not a broken reply.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }
};

struct TCase {
  const char* what;
  QByteArray response;  // empty: never answers
  bool down;
  TUpdateOutcome outcome;
  const char* shownKind;  // what the interactive check shows ("" nothing)
  const char* shownText;
};

// Each row runs twice, interactive and silent, with 0.994 as the running version. The outcome must
// be the same both times; what the user is shown may differ.
TEST(UpdateCheck, OutcomesAgainstALoopbackServer) {
  const TCase cases[] = {
      {"newer", TLoopServer::Ok("1.0\r\n"), false, TUpdateOutcome::Newer, "ask",
       "There is a new version (1.0) of Zanit available.\nDo you want to open the download page in your browser now?"},
      {"equal", TLoopServer::Ok("0.994\n"), false, TUpdateOutcome::UpToDate, "information", kNoUpdateText},
      {"older", TLoopServer::Ok("0.99"), false, TUpdateOutcome::UpToDate, "information", kNoUpdateText},
      {"malformed", TLoopServer::Ok("<html>moved</html>"), false, TUpdateOutcome::Unreadable, "error",
       kUnreadableVersionText},
      {"empty", TLoopServer::Ok(""), false, TUpdateOutcome::Failed, "error", kServerErrorText},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\nConnection: close\r\n\r\n0.999", false,
       TUpdateOutcome::Failed, "error", kServerErrorText},
      {"server down", {}, true, TUpdateOutcome::Failed, "error", kServerErrorText},
      {"never answers", {}, false, TUpdateOutcome::Failed, "error", kServerErrorText},
  };
  for (const TCase& c : cases) {
    for (const bool interactive : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (interactive ? " interactive" : " silent"));
      TLoopServer server;
      server.Response = c.response;
      // Read before the server may be closed: a closed QTcpServer reports port 0, and the "server
      // down" row needs the port that was just given up.
      const QString address = server.Address();
      if (c.down) server.Server.close();
      TUserIOScope ui;
      // The scripted interface answers Yes by default, which would open the page in the "newer"
      // row.
      ui.io.DefaultAnswer = TAnswer::No;
      TUpdateCheck check;
      check.SetServer(address);
      // Bounds the row that never answers. It must stay well below the 5000 ms wait further down,
      // or the spy would give up before the check does.
      check.SetTimeoutMs(500);
      int opened = 0;
      check.OpenPage = [&](const QUrl&) { ++opened; };
      // Connected before Start, so that no Finished signal can be missed.
      QSignalSpy done(&check, &TUpdateCheck::Finished);
      ASSERT_TRUE(check.Start(interactive, "0.994"));
      EXPECT_FALSE(check.Start(interactive, "0.994")) << "a second check while one runs";
      ASSERT_TRUE(done.wait(5000));
      EXPECT_EQ(done.first().at(0).value<TUpdateOutcome>(), c.outcome);
      EXPECT_FALSE(check.Running());
      // A silent run may speak up about a newer version and nothing else; failures and up-to-date
      // results stay unseen.
      const bool shows = interactive || c.outcome == TUpdateOutcome::Newer;
      ASSERT_EQ(ui.io.Shown.size(), shows ? 1u : 0u);
      if (shows) {
        EXPECT_EQ(ui.io.Shown[0].Kind, c.shownKind);
        EXPECT_EQ(ui.io.Shown[0].Text, c.shownText);
      }
      EXPECT_EQ(opened, 0) << "the page opens only on Yes";
      if (!c.down) {
        // Exactly one request also shows that the refused second Start sent nothing.
        ASSERT_EQ(server.Requests.size(), 1);
        EXPECT_EQ(server.Requests[0], "GET /ZanitVersion.txt HTTP/1.1");
      }
    }
  }
}

TEST(UpdateCheck, YesOpensTheServersPageAndNothingElse) {
  TLoopServer server;
  server.Response = TLoopServer::Ok("0.995\n");
  TUserIOScope ui;
  ui.io.DefaultAnswer = TAnswer::Yes;
  TUpdateCheck check;
  // The extra slash tests that the address is normalised: the opened page must end in one slash,
  // not two.
  check.SetServer(server.Address() + "/");
  QList<QUrl> opened;
  check.OpenPage = [&](const QUrl& u) { opened.append(u); };
  QSignalSpy done(&check, &TUpdateCheck::Finished);
  ASSERT_TRUE(check.Start(false, "0.994"));
  ASSERT_TRUE(done.wait(5000));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].toString(), server.Address() + "/");
  EXPECT_EQ(server.Requests.size(), 1) << "only the version file is fetched";
}

TEST(UpdateCheck, OversizedAnswerIsRefused) {
  TLoopServer server;
  // The body opens with a valid newer version and runs to 200004 bytes. Judging its first line
  // alone would give Newer, so Failed shows that the size decides.
  server.Response = TLoopServer::Ok("1.0\n" + QByteArray(200000, 'x'));
  TUserIOScope ui;
  TUpdateCheck check;
  check.SetServer(server.Address());
  QSignalSpy done(&check, &TUpdateCheck::Finished);
  ASSERT_TRUE(check.Start(true, "0.994"));
  ASSERT_TRUE(done.wait(5000));
  EXPECT_EQ(done.first().at(0).value<TUpdateOutcome>(), TUpdateOutcome::Failed);
}

}  // namespace
}  // namespace zanit
