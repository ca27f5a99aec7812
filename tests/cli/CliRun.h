#pragma once
// Running zanit-cli from a test as a user would, and quoting paths for it.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace zanit::test {

struct TRun {
  int Status;
  std::string Out;  // standard output
};

// `args` go to the shell as they stand; stderr is dropped.
inline TRun RunCli(const std::string& args) {
  const std::string cmd = std::string(ZANIT_CLI) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  TRun r{-1, {}};
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.Out.append(buf.data(), n);
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace zanit::test
