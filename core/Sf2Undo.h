#pragma once
// Stored undo states of a document.

namespace zanit {

struct TSf2UndoRecord {};

}  // namespace zanit
