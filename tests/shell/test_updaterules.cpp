// The update check's decisions without a network: version texts compared
// component by component, the server address, the version file's first
// line and the day the silent check is due.
#include <gtest/gtest.h>

#include "UpdateRules.h"

namespace zanit {
namespace {

TEST(UpdateRules, VersionsCompareComponentByComponent) {
  const struct {
    const char *a, *b;
    // Sign of the comparison of a with b: 1 when a is newer, 0 when equal, -1 when older. Missing
    // components count as 0, so "1" equals "1.0.0".
    int want;
  } cases[] = {
      {"0.995", "0.994", 1},  {"0.994", "0.994", 0},  {"0.993", "0.994", -1},
      {"1.0", "0.994", 1},    // not "10" against 994
      {"1", "1.0.0", 0},      {"1.10", "1.9", 1},     {"2.0.1", "2.0", 1},
      {"0.1000", "0.999", 1}, {"007", "7", 0},
  };
  for (auto& c : cases) {
    const auto a = ParseVersion(c.a), b = ParseVersion(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    EXPECT_EQ(CompareVersions(*a, *b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, so each row covers both directions.
    EXPECT_EQ(CompareVersions(*b, *a), -c.want) << c.b << " vs " << c.a;
  }
  // Every component needs at least one digit and nothing but digits; even a leading space is
  // refused here. The ten-digit component is refused for its length.
  for (const char* bad : {"", ".", "1.", ".1", "1..2", "v1.0", "1.0-beta", "abc", " 1.0", "1.1234567890", "<html>"})
    EXPECT_FALSE(ParseVersion(bad)) << bad;
}

// The running version is 0.994. Blanks around the first line are dropped, but an empty first line
// is not skipped: "\n0.995\n" is unreadable although a newer version follows. "0.9" is older
// because 9 is less than 994.
TEST(UpdateRules, VersionFileFirstLineDecides) {
  const struct {
    const char* body;
    TUpdateVerdict want;
    const char* remote;
  } cases[] = {
      {"0.995", TUpdateVerdict::Newer, "0.995"},
      {"0.995\r\nrelease notes\r\n", TUpdateVerdict::Newer, "0.995"},
      {"  1.0  \n", TUpdateVerdict::Newer, "1.0"},
      {"0.994\n", TUpdateVerdict::UpToDate, "0.994"},
      {"0.9\n", TUpdateVerdict::UpToDate, "0.9"},
      {"", TUpdateVerdict::Unreadable, ""},
      {"\n0.995\n", TUpdateVerdict::Unreadable, ""},
      {"<!DOCTYPE html>", TUpdateVerdict::Unreadable, "<!DOCTYPE html>"},
  };
  for (auto& c : cases) {
    const TVersionFileResult r = JudgeVersionFile(c.body, "0.994");
    EXPECT_EQ(r.Verdict, c.want) << c.body;
    EXPECT_EQ(r.Remote, c.remote) << c.body;
  }
  EXPECT_EQ(NewVersionQuestion("1.0").rfind("There is a new version (1.0) of Zanit available.\n", 0), 0u);
}

// The second line names the page, and it counts only below the server's own address with the same
// scheme. Otherwise the result falls back to the server address plus a slash, as it does when the
// line is missing or holds a space.
TEST(UpdateRules, DownloadPageOnlyOnTheSameServer) {
  const std::string server = "https://example.org/zanit";
  const struct {
    std::string body, page;
  } cases[] = {
      {"1.1\nhttps://example.org/zanit/releases/1.1\n", "https://example.org/zanit/releases/1.1"},
      {"1.1\r\n https://example.org/zanit/get \r\n", "https://example.org/zanit/get"},
      {"1.1\n", "https://example.org/zanit/"},
      {"1.1", "https://example.org/zanit/"},
      {"1.1\nhttps://example.org.evil.test/zanit/x\n", "https://example.org/zanit/"},
      {"1.1\nhttp://example.org/zanit/x\n", "https://example.org/zanit/"},
      {"1.1\nfile:///etc/passwd\n", "https://example.org/zanit/"},
      {"1.1\nhttps://example.org/zanit/a b\n", "https://example.org/zanit/"},
  };
  for (auto& c : cases) EXPECT_EQ(DownloadPageUrl(c.body, server), c.page) << c.body;
}

TEST(UpdateRules, ServerAddressDefaultsToHttps) {
  EXPECT_EQ(VersionFileUrl(""), std::string(kDefaultUpdateServer) + "/ZanitVersion.txt");
  // Outer blanks and the trailing slash go, and https is added when no scheme is given. An
  // explicit http, as in the next case, is kept.
  EXPECT_EQ(UpdateServerAddress("  example.org/zanit/ "), "https://example.org/zanit");
  EXPECT_EQ(UpdateServerAddress("http://127.0.0.1:8080/"), "http://127.0.0.1:8080");
  EXPECT_EQ(std::string(kDefaultUpdateServer).rfind("https://", 0), 0u);
}

TEST(UpdateRules, DailyCheckDueAfterAFullDay) {
  const int june10 = DayNumber(2024, 6, 10);
  EXPECT_EQ(DayNumber(1899, 12, 30), 0);
  EXPECT_EQ(DayNumber(1900, 1, 1), 2);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);  // a leap year
  const std::string last = std::to_string(june10);
  // Just the day is stored, not the hour. A check at 23:59 and another at 00:01 are one day number
  // apart but two minutes in time, so a full day is certain only from a difference of 2.
  EXPECT_FALSE(DailyCheckDue(last, june10));
  EXPECT_FALSE(DailyCheckDue(last, june10 + 1));
  EXPECT_TRUE(DailyCheckDue(last, june10 + 2));  // 10 June, then 12 June
  // Text that is no usable day number counts as no earlier check, so the check is due. The last
  // entry exceeds 64 bits.
  for (const char* text : {"", "0", "x", "45000x", "-5", "99999999999999999999"})
    EXPECT_TRUE(DailyCheckDue(text, june10)) << text;
}

}  // namespace
}  // namespace zanit
