// Zanit: the SoundFont editor.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <clocale>
#include <cstring>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "GuiUserIO.h"
#include "CorvatForm.h"
#include "ShellRules.h"
#include "Themes.h"
#include "UpdateCheck.h"

using namespace zanit;

namespace {

// The user id gives each user a separate instance: user 1000 gets "zanit-1000". Connecting,
// removing a stale socket and listening must all use this same name.
QString InstanceName() { return QString("zanit-%1").arg(::getuid()); }

// Hands the arguments to a running Zanit; true when one took them.
bool PassToRunningInstance(const QStringList& args) {
  QLocalSocket sock;
  sock.connectToServer(InstanceName());
  if (!sock.waitForConnected(500)) return false;
  QByteArray data;
  // The list is written in QDataStream's default format, which the newConnection handler in main
  // reads back; a change on one side needs the same on the other.
  QDataStream out(&data, QIODevice::WriteOnly);
  out << args;
  sock.write(data);
  // No event loop is running yet, so the write is carried forward by blocking here, for at most a
  // second.
  sock.waitForBytesWritten(1000);
  sock.disconnectFromServer();
  return true;
}

// --help and --version answer on stdout and exit, before any window, audio
// or display is touched.
void AnswerHelpOrVersion(int argc, char** argv) {
  bool wanted = false;
  for (int i = 1; i < argc; ++i)
    for (const char* o : {"--help", "-h", "--help-all", "--version", "-v"}) wanted = wanted || !std::strcmp(argv[i], o);
  if (!wanted) return;
  // A core application needs no display. It is created only after the early return above, because
  // main makes its own QApplication and two must not exist at once.
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName("zanit");
  QCoreApplication::setApplicationVersion(QString::fromStdString(VersionString()));
  QCommandLineParser parser;
  parser.setApplicationDescription("Zanit, a SoundFont 2 editor with a built-in synthesizer.");
  parser.addHelpOption();
  parser.addVersionOption();
  // The brackets look unbalanced because the usage line joins both syntax texts into "[file
  // [/bank:preset]]".
  parser.addPositionalArgument("file", "A SoundFont (.sf2) or snapshot (.snap) to open.", "[file");
  parser.addPositionalArgument("/bank:preset", "The preset to select in it.", "[/bank:preset]]");
  parser.process(core);  // prints and exits
}

}  // namespace

int main(int argc, char** argv) {
  AnswerHelpOrVersion(argc, argv);
  Info_2("Application.Initialize...");
  QApplication app(argc, argv);
  // Must follow the QApplication, which on Unix sets the locale from the environment; with a
  // decimal comma there, C functions would misread "0.5".
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Zanit");
  QApplication::setApplicationDisplayName("Zanit");
  SetExePath(QApplication::applicationDirPath().toStdString());

  QStringList args = QApplication::arguments().mid(1);
  // Existing files become absolute paths, since a running instance may have another working
  // directory: started in /music, "piano.sf2" becomes "/music/piano.sf2". A "/0:5" that is no
  // existing path stays as it is.
  for (QString& a : args)
    if (!a.startsWith('/') || QFileInfo::exists(a)) a = QFileInfo(a).exists() ? QFileInfo(a).absoluteFilePath() : a;
  if (PassToRunningInstance(args)) return 0;

  const TConfigLocation loc = LocateConfigStore(ExePath(), DefaultDataFolder());
  SetConfigLocation(loc);
  Info("INIFILE = %s", loc.ConfigName.c_str());
  RegistryStore reg;
  reg.WriteString("Software\\Zanit", "Path", ExePath());
  Info("ExePath = %s", ExePath().c_str());
  Info("ParamCount=%d", static_cast<int>(args.size()));
  ApplyThemeToApplication(QString::fromStdString(reg.ReadString("Software\\Zanit\\Window", "Style", "Smokey Quartz Kamri")));

  TGuiUserIO gui;
  SetUserIO(&gui);

  TCorvatForm form;
  form.RestoreSettings();
  form.show();

  QLocalServer server;
  // A crashed instance can leave its socket file behind, which would make listen fail. No running
  // instance answered above, so the name can be cleared.
  QLocalServer::removeServer(InstanceName());
  server.setSocketOptions(QLocalServer::UserAccessOption);
  server.listen(InstanceName());
  QObject::connect(&server, &QLocalServer::newConnection, &form, [&] {
    QLocalSocket* s = server.nextPendingConnection();
    // The socket deletes itself on disconnection; otherwise it would stay until the server object
    // goes.
    QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    QObject::connect(s, &QLocalSocket::readyRead, &form, [s, &form] {
      QDataStream in(s->readAll());
      QStringList a;
      in >> a;
      if (in.status() == QDataStream::Ok) form.HandleArguments(a);
    });
  });

  // Open what was asked for, else the saved workspace or the last
  // SoundFont, once the window shows.
  // A file that cannot be opened is reported (after the start-up load) and
  // the start goes on as without it.
  QMetaObject::invokeMethod(&form, [&form, args] {
    // Runs from the event loop, after exec has started, which is why `args` is captured by value.
    std::vector<std::string> list;
    for (const QString& a : args) list.push_back(a.toStdString());
    // The flag is true when the arguments name no file.
    form.LoadWorkspaceAtStart(!SortStartArguments(list).Files.empty());
    form.HandleArguments(args);
    RunDailyUpdateCheck();
  }, Qt::QueuedConnection);
  const int rc = app.exec();
  // `gui` is a local of main, so the global pointer to it is cleared before it goes out of scope.
  SetUserIO(nullptr);
  return rc;
}
