#include "UserIO.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Trace.h"

namespace zanit {

void TStderrUserIO::Error(const std::string& text) { std::fprintf(stderr, "error: %s\n", text.c_str()); }
void TStderrUserIO::Warning(const std::string& text) { std::fprintf(stderr, "warning: %s\n", text.c_str()); }
void TStderrUserIO::Information(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
TAnswer TStderrUserIO::Ask(const std::string& text, unsigned buttons) {
  std::fprintf(stderr, "question: %s\n", text.c_str());
  if (buttons & btnYes) return TAnswer::Yes;
  if (buttons & btnOk) return TAnswer::Ok;
  if (buttons & btnNo) return TAnswer::No;
  return TAnswer::Cancel;
}

namespace {
TStderrUserIO gDefaultIO;
std::atomic<IUserIO*> gIO{&gDefaultIO};
}  // namespace

IUserIO& UserIO() { return *gIO.load(std::memory_order_acquire); }

IUserIO* SetUserIO(IUserIO* io) {
  return gIO.exchange(io ? io : &gDefaultIO, std::memory_order_acq_rel);
}

bool TraceEnabled() {
  static const bool on = std::getenv("ZANIT_TRACE") != nullptr;
  return on;
}

void Info(const char* fmt, ...) {
  if (!TraceEnabled()) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

void Info_2(const std::string& text) {
  if (!TraceEnabled()) return;
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace zanit
