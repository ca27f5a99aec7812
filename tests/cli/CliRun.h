#pragma once
// Runs zanit-cli through the shell, as a user would, and collects its exit
// status, stdout and stderr.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef ZANIT_CLI
#error ZANIT_CLI must name the built zanit-cli
#endif

namespace zanit::test {

struct TCliRun {
  int Status = -1;  // exit status; -1 when killed by a signal
  std::string Out, Err;
};

// `args` is shell text: quote paths with Q().
inline TCliRun RunCliFull(const std::string& args, const std::string& env = "") {
  char errPath[] = "/tmp/zanit-cli-err-XXXXXX";
  const int fd = mkstemp(errPath);
  if (fd >= 0) close(fd);
  const std::string cmd = env + " " + std::string(ZANIT_CLI) + " " + args + " 2>" + errPath;
  TCliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.Out.append(buf.data(), n);
  const int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream f(errPath);
  std::stringstream ss;
  ss << f.rdbuf();
  r.Err = ss.str();
  std::remove(errPath);
  return r;
}

inline std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace zanit::test
