/*
 * Decides which user interface a call to UserIO() reaches, and supplies the stderr fallback and
 * the trace output. A quiet scope on the calling thread comes first, then that thread's override,
 * then the program-wide pointer. The first two are thread-local, so one thread's scopes do not
 * redirect another's messages.
 */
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

// Answers No even if `buttons` does not offer it, so callers must handle No in any case.
TAnswer TStderrUserIO::AskRisky(const std::string& text, unsigned) {
  std::fprintf(stderr, "question: %s\n-> No (nobody to answer it)\n", text.c_str());
  return TAnswer::No;
}

namespace {
TStderrUserIO gDefaultIO;
std::atomic<IUserIO*> gIO{&gDefaultIO};
// A depth, not a flag: nested quiet scopes end only with the outermost.
thread_local int tQuiet = 0;
thread_local IUserIO* tOverride = nullptr;

// The other question methods keep their base versions, which go through Ask, so they are answered
// Cancel too.
class TTraceOnlyIO final : public IUserIO {
 public:
  void Error(const std::string& text) override { Info("error (not shown): %s", text.c_str()); }
  void Warning(const std::string& text) override { Info("warning (not shown): %s", text.c_str()); }
  void Information(const std::string& text) override { Info("%s", text.c_str()); }
  TAnswer Ask(const std::string& text, unsigned) override {
    Info("question (not asked): %s", text.c_str());
    return TAnswer::Cancel;
  }
  void ProgressStart(const std::string&, const std::string&, int) override {}
  bool ProgressStep(int, const std::string&) override { return false; }
  void ProgressEnd() override {}
};
TTraceOnlyIO gQuietIO;
}  // namespace

IUserIO& UserIO() {
  if (tQuiet > 0) return gQuietIO;
  if (tOverride) return *tOverride;
  return *gIO.load(std::memory_order_acquire);
}

TQuietUserIO::TQuietUserIO() { ++tQuiet; }
TQuietUserIO::~TQuietUserIO() { --tQuiet; }

// Remembering the outer override lets scopes nest; `io` must outlive this object.
TThreadUserIO::TThreadUserIO(IUserIO& io) : previous_(tOverride) { tOverride = &io; }
TThreadUserIO::~TThreadUserIO() { tOverride = previous_; }

IUserIO* SetUserIO(IUserIO* io) {
  // Replacing null before the exchange keeps gIO non-null, so UserIO() can dereference it
  // unchecked.
  return gIO.exchange(io ? io : &gDefaultIO, std::memory_order_acq_rel);
}

bool TraceEnabled() {
  // Read once, at the first call; later changes to the environment have no effect.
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
