/*
 * Turns setting texts, version files and dates into answers by plain computation, with no state
 * kept between calls. A server address is normalised first, and the version file's address is
 * built on the result. The version file is read by lines: the first is parsed and compared with
 * the local version, the second may name the page to open. Input that does not parse raises no
 * error but ends in a fallback: the default server, an unreadable verdict, the home page or a
 * check that is due.
 */
#include "UpdateRules.h"

#include <algorithm>
#include <cstdlib>

namespace zanit {

const char kDefaultUpdateServer[] = "https://zanit.org";
const char kUpdateServerSection[] = "Options";
const char kUpdateServerKey[] = "Update server";
const char kNoUpdateText[] = "There is no update available for now. Please try again later!";
const char kServerErrorText[] = "Could not retrieve data from server";
const char kUnreadableVersionText[] = "The server's version file could not be read.";

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Days from 1 March of year 0 (proleptic Gregorian calendar).
long DaysFromCivil(long y, int m, int d) {
  // January and February count as months of the year before, so a leap day falls at the very end
  // of the shifted year.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  // Days before the month, counted from March: for 1 May, (153 * 2 + 2) / 5 = 61, the days of
  // March and April.
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

}  // namespace

std::string UpdateServerAddress(const std::string& setting) {
  std::string s = Trim(setting);
  if (s.empty()) s = kDefaultUpdateServer;
  if (s.find("://") == std::string::npos) s = "https://" + s;
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

std::string VersionFileUrl(const std::string& server) { return UpdateServerAddress(server) + "/ZanitVersion.txt"; }

std::optional<std::vector<long>> ParseVersion(const std::string& text) {
  std::vector<long> parts;
  std::string digits;
  for (size_t i = 0; i <= text.size(); ++i) {
    // A dot is supplied after the last character to close the last component, so "" and "1." both
    // fail on empty digits.
    const char c = i < text.size() ? text[i] : '.';
    if (c >= '0' && c <= '9') {
      digits += c;
      // Nine digits fit even a 32-bit long, so strtol cannot overflow below.
      if (digits.size() > 9) return std::nullopt;
    } else if (c == '.') {
      if (digits.empty()) return std::nullopt;
      parts.push_back(std::strtol(digits.c_str(), nullptr, 10));
      digits.clear();
    } else {
      return std::nullopt;
    }
  }
  return parts;
}

int CompareVersions(const std::vector<long>& a, const std::vector<long>& b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const long x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

TVersionFileResult JudgeVersionFile(const std::string& body, const std::string& local) {
  TVersionFileResult r;
  r.Remote = Trim(body.substr(0, body.find('\n')));
  const auto remote = ParseVersion(r.Remote);
  const auto mine = ParseVersion(local);
  // A local version that does not parse also leaves the verdict Unreadable, with Remote already
  // filled in.
  if (!remote || !mine) return r;
  r.Verdict = CompareVersions(*remote, *mine) > 0 ? TUpdateVerdict::Newer : TUpdateVerdict::UpToDate;
  return r;
}

std::string DownloadPageUrl(const std::string& body, const std::string& server) {
  const size_t first = body.find('\n');
  if (first != std::string::npos) {
    const size_t end = body.find('\n', first + 1);
    const std::string line = Trim(body.substr(first + 1, end == std::string::npos ? std::string::npos : end - first - 1));
    const std::string home = server + "/";
    const bool plain = std::all_of(line.begin(), line.end(), [](char c) { return c > ' ' && c < 127; });
    // The comparison includes the slash after the server; without it, a longer host name that
    // merely begins alike would match.
    if (plain && line.size() > home.size() && line.compare(0, home.size(), home) == 0) return line;
  }
  return server + "/";
}

int DayNumber(int year, int month, int day) {
  return static_cast<int>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
}

bool DailyCheckDue(const std::string& lastVisit, int today) {
  const std::string t = Trim(lastVisit);
  char* end = nullptr;
  const long last = std::strtol(t.c_str(), &end, 10);
  // A date far off (a clock set wrongly once) would stop the check for good.
  if (t.empty() || *end != '\0' || last <= 0 || last > 1000000) return true;
  // With 45000 stored, day 45001 is not due and day 45002 is.
  return today > last + 1;
}

std::string NewVersionQuestion(const std::string& remote) {
  return "There is a new version (" + remote +
         ") of Zanit available.\nDo you want to open the download page in your browser now?";
}

}  // namespace zanit
