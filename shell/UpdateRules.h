#pragma once
// The update check's decisions as plain functions: where the version file
// is, what its text means against this program's version, and when the
// daily check is due. The check itself (shell/UpdateCheck.h) only fetches
// and shows.
#include <optional>
#include <string>
#include <vector>

namespace zanit {

// The server used when the setting is empty: the project's web site.
extern const char kDefaultUpdateServer[];
// Where the server address is kept ("Options" / "Update server").
extern const char kUpdateServerSection[];
extern const char kUpdateServerKey[];

// The server's base address from the setting's text: blanks trimmed, the
// default for an empty text, "https://" for a text without a scheme, no
// trailing slash.
std::string UpdateServerAddress(const std::string& setting);
// The version file on that server.
std::string VersionFileUrl(const std::string& server);

// A dotted version ("0.994", "1.0", "1.2.3") as its numbers; nothing for
// any other text (empty, a letter, an empty component, a component of more
// than nine digits).
std::optional<std::vector<long>> ParseVersion(const std::string& text);
// -1, 0 or 1 as `a` is older than, equal to or newer than `b`, component by
// component; missing components count as 0 ("1.0" equals "1").
int CompareVersions(const std::vector<long>& a, const std::vector<long>& b);

enum class TUpdateVerdict { Newer, UpToDate, Unreadable };
struct TVersionFileResult {
  TUpdateVerdict Verdict = TUpdateVerdict::Unreadable;
  std::string Remote;  // the first line, trimmed
};
// What the version file's text says against `local`: its first line (CR
// and blanks trimmed) is the newest release's version.
TVersionFileResult JudgeVersionFile(const std::string& body, const std::string& local);

// The page the browser opens for a newer version: the version file's second
// line when it is an address on the same server (so the server can point to
// its own release page, and nothing else), else the server's home page.
std::string DownloadPageUrl(const std::string& body, const std::string& server);

// The day number of a date (days since 30 December 1899).
int DayNumber(int year, int month, int day);
// Whether the silent check is due today, given the stored "Last visit 2"
// text: when it is missing or no number, or today is later than that day
// plus one.
bool DailyCheckDue(const std::string& lastVisit, int today);

// The texts of the check.
std::string NewVersionQuestion(const std::string& remote);
extern const char kNoUpdateText[];
extern const char kServerErrorText[];
extern const char kUnreadableVersionText[];

}  // namespace zanit
