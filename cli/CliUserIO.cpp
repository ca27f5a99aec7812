/*
 * Lets commands run with nobody at the keyboard: messages go to stderr and questions get an answer
 * at once from Preferred and the buttons offered. Quiet silences warnings and information but not
 * errors. Error and AskRisky both add their text to Errors, so a refused risky question is
 * recorded like an error.
 */
#include "CliUserIO.h"

#include <cstdio>

namespace zanit::cli {

void TCliUserIO::Error(const std::string& text) {
  Errors.push_back(text);
  std::fprintf(stderr, "error: %s\n", text.c_str());
}

void TCliUserIO::Warning(const std::string& text) {
  if (!Quiet) std::fprintf(stderr, "warning: %s\n", text.c_str());
}

void TCliUserIO::Information(const std::string& text) {
  if (!Quiet) std::fprintf(stderr, "%s\n", text.c_str());
}

TAnswer TCliUserIO::Ask(const std::string& text, unsigned buttons) {
  // Tells whether the button bit that belongs to an answer is set in `buttons`.
  auto offered = [&](TAnswer a) {
    switch (a) {
      case TAnswer::Ok: return (buttons & btnOk) != 0;
      case TAnswer::Yes: return (buttons & btnYes) != 0;
      case TAnswer::No: return (buttons & btnNo) != 0;
      case TAnswer::Cancel: return (buttons & btnCancel) != 0;
      case TAnswer::YesToAll: return (buttons & btnYesToAll) != 0;
      case TAnswer::NoToAll: return (buttons & btnNoToAll) != 0;
      case TAnswer::Ignore: return (buttons & btnIgnore) != 0;
    }
    return false;
  };
  TAnswer a = Preferred;
  if (!offered(a)) {
    // The order matters: with Preferred at Yes and a question offering Ok and Cancel, the answer
    // is Ok. If none of the four is offered, Preferred stays the answer.
    for (TAnswer b : {TAnswer::Yes, TAnswer::Ok, TAnswer::No, TAnswer::Cancel})
      if (offered(b)) {
        a = b;
        break;
      }
  }
  // Not printed: the command reports what the answer did ("backup written
  // to ...", "replaced ...").
  (void)text;
  return a;
}

// Ignores Preferred and the buttons, so an option such as --overwrite cannot approve a risky
// question. The line is printed even when Quiet is set.
TAnswer TCliUserIO::AskRisky(const std::string& text, unsigned) {
  Errors.push_back(text);
  std::fprintf(stderr, "error: %s -> No\n", text.c_str());
  return TAnswer::No;
}

}  // namespace zanit::cli
