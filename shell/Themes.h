#pragma once
// The visual themes: palettes under the themes' names.
#include <QColor>
#include <QString>
#include <QStringList>

namespace zanit {

const QStringList& ThemeNames();
// Applies a theme to the whole application (unknown names: the system look).
void ApplyThemeToApplication(const QString& name);
// White for the four dark themes, black for the others.
QColor GridTextColor(const QString& name);

}  // namespace zanit
