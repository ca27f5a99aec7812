#pragma once
// Diagnostic trace lines. They go to stderr, and only while the environment
// variable ZANIT_TRACE is set; they are never shown to the user.
#include <string>

namespace zanit {

bool TraceEnabled();
// printf-style trace line; a line feed is added.
void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Plain trace line; a line feed is added.
void Info_2(const std::string& text);

}  // namespace zanit
