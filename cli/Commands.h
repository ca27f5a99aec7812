/*
 * Declares what each subcommand supplies: a function that runs it and a help text, both shaped to
 * fill one TCommand row. The dispatcher in main() matches the first argument against Name, prints
 * Usage when WantsHelp finds a help flag among the rest, and otherwise calls Run.
 */
#pragma once
// The subcommands of zanit-cli. Each takes the arguments after its name and
// returns the process exit status.
#include <string>
#include <vector>

namespace zanit::cli {

using TArgs = std::vector<std::string>;

struct TCommand {
  // Compared with strcmp, so case matters, and the first matching row wins. A name over 14
  // characters would push its summary out of the column in PrintUsage.
  const char* Name;
  const char* Summary;
  const char* Usage;  // full --help text
  int (*Run)(const TArgs& args);
};

int RunInfo(const TArgs& args);
// The extern matters for the definition too: a const array at namespace scope would otherwise have
// internal linkage and could not be linked from main.cpp.
extern const char kInfoUsage[];
int RunSave(const TArgs& args);
extern const char kSaveUsage[];
int RunMakeDemo(const TArgs& args);
extern const char kMakeDemoUsage[];
int RunRender(const TArgs& args);
extern const char kRenderUsage[];
int RunPlay(const TArgs& args);
extern const char kPlayUsage[];
int RunListen(const TArgs& args);
extern const char kListenUsage[];
int RunPurge(const TArgs& args);
int RunCopyPresets(const TArgs& args);
extern const char kCopyPresetsUsage[];
int RunRename(const TArgs& args);
extern const char kRenameUsage[];
extern const char kPurgeUsage[];
int RunCheckLinks(const TArgs& args);
extern const char kCheckLinksUsage[];
int RunSnapshot(const TArgs& args);
extern const char kSnapshotUsage[];
int RunImportWav(const TArgs& args);
extern const char kImportWavUsage[];
int RunSample(const TArgs& args);
extern const char kSampleUsage[];
int RunExportPresets(const TArgs& args);
extern const char kExportPresetsUsage[];
int RunListPresets(const TArgs& args);
extern const char kListPresetsUsage[];

int RunShow(const TArgs& args);
extern const char kShowUsage[];
int RunEdit(const TArgs& args);
extern const char kEditUsage[];
int RunExportSfz(const TArgs& args);
extern const char kExportSfzUsage[];

// True when `args` asks for help.
bool WantsHelp(const TArgs& args);

}  // namespace zanit::cli
