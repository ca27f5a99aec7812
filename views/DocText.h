#pragma once
// Texts of a document (Windows-1252) to and from the strings widgets show.
#include <QString>
#include <string>

#include "TextCodec.h"

namespace zanit {

inline QString FromDoc(const std::string& cp1252) { return QString::fromStdString(Cp1252ToUtf8(cp1252)); }
inline std::string ToDoc(const QString& s) { return Utf8ToCp1252(s.toStdString()); }

}  // namespace zanit
