// Zanit: the SoundFont editor.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "AppInfo.h"
#include "ConfigStore.h"
#include "GuiUserIO.h"
#include "InstanceLink.h"
#include "CorvatForm.h"
#include "ShellRules.h"
#include "Themes.h"
#include "UpdateCheck.h"

using namespace zanit;

namespace {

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
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Zanit");
  QApplication::setApplicationDisplayName("Zanit");
  SetExePath(QApplication::applicationDirPath().toStdString());

  const QStringList args = AbsoluteArguments(QApplication::arguments().mid(1));
  switch (PassToRunningInstance(InstanceName(), args)) {
    case THandOver::NoneRunning:
      break;
    case THandOver::Passed:
      return 0;
    case THandOver::Failed:
      std::fprintf(stderr, "zanit: the Zanit that runs did not take the files to open\n");
      return 1;
  }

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

  TInstanceServer instances([&form](const QStringList& a) { form.HandleArguments(a); });
  instances.Listen(InstanceName());
  instances.SetReady(false);

  // Open what was asked for, else the saved workspace or the last
  // SoundFont, once the window shows.
  // A file that cannot be opened is reported (after the start-up load) and
  // the start goes on as without it.
  QMetaObject::invokeMethod(&form, [&form, &instances, args] {
    std::vector<std::string> list;
    for (const QString& a : args) list.push_back(a.toStdString());
    form.LoadWorkspaceAtStart(!SortStartArguments(list).Files.empty());
    form.HandleArguments(args);
    instances.SetReady(true);
    RunDailyUpdateCheck();
  }, Qt::QueuedConnection);
  const int rc = app.exec();
  SetUserIO(nullptr);
  return rc;
}
