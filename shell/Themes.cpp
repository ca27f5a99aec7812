/*
 * Applies a named colour theme to the whole Qt application: the name is recorded, the Fusion style
 * is set, and the matching table entry is turned into a palette. Theme names stand in the public
 * list, the colour table and the dark list of GridTextColor, and they are matched exactly, so a
 * change to one must be carried to the others.
 */
#include "Themes.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "AppInfo.h"

namespace zanit {

// "Windows" is listed here but has no colour entry, so choosing it ends at the standard palette.
const QStringList& ThemeNames() {
  static const QStringList names = {"Amakrits",          "Aqua Graphite",  "Aqua Light Slate",    "Auric",
                                    "Cobalt XEMedia",    "Cyan Dusk",      "Lavender Classico",   "Sapphire Kamri",
                                    "Smokey Quartz Kamri", "Windows"};
  return names;
}

namespace {
struct TThemeColors {
  const char* name;
  QColor window, base, text, button, highlight;
};
const TThemeColors kThemes[] = {
    {"Amakrits", QColor(45, 45, 48), QColor(30, 30, 32), Qt::white, QColor(62, 62, 66), QColor(200, 120, 40)},
    {"Aqua Graphite", QColor(58, 62, 68), QColor(40, 44, 50), Qt::white, QColor(76, 80, 88), QColor(70, 130, 200)},
    {"Aqua Light Slate", QColor(225, 230, 236), Qt::white, Qt::black, QColor(210, 216, 224), QColor(70, 130, 200)},
    {"Auric", QColor(50, 46, 38), QColor(34, 31, 26), Qt::white, QColor(70, 64, 52), QColor(212, 170, 60)},
    {"Cobalt XEMedia", QColor(34, 48, 72), QColor(24, 34, 52), Qt::white, QColor(48, 66, 98), QColor(90, 150, 230)},
    {"Cyan Dusk", QColor(200, 220, 224), QColor(236, 246, 248), Qt::black, QColor(186, 208, 214), QColor(0, 140, 160)},
    {"Lavender Classico", QColor(226, 222, 236), QColor(246, 244, 250), Qt::black, QColor(212, 206, 228), QColor(120, 96, 170)},
    {"Sapphire Kamri", QColor(214, 222, 238), QColor(242, 246, 252), Qt::black, QColor(198, 210, 232), QColor(40, 80, 170)},
    {"Smokey Quartz Kamri", QColor(222, 218, 214), QColor(246, 244, 242), Qt::black, QColor(208, 202, 196), QColor(120, 100, 90)},
};
}  // namespace

void ApplyThemeToApplication(const QString& name) {
  // Recorded before the application check, so the name is kept even when no QApplication exists
  // and nothing can be painted.
  SetCurrentStyle(name.toStdString());
  auto* app = qobject_cast<QApplication*>(QApplication::instance());
  if (!app) return;
  // Set before the palette because the fallback at the end asks the current style for its standard
  // colours. Fusion draws from the palette, and the application takes ownership of the style
  // object.
  app->setStyle(QStyleFactory::create("Fusion"));
  for (const auto& t : kThemes) {
    if (name != t.name) continue;
    QPalette p;
    p.setColor(QPalette::Window, t.window);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.base);
    p.setColor(QPalette::AlternateBase, t.window);
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::Button, t.button);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::Highlight, t.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, t.base);
    p.setColor(QPalette::ToolTipText, t.text);
    // White text marks a dark theme, which gets the darker grey 130; light themes get 150. The
    // next two lines copy the result, so all disabled text matches.
    p.setColor(QPalette::Disabled, QPalette::Text, t.text == QColor(Qt::white) ? QColor(130, 130, 130) : QColor(150, 150, 150));
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Disabled, QPalette::Text));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, p.color(QPalette::Disabled, QPalette::Text));
    app->setPalette(p);
    return;
  }
  app->setPalette(app->style()->standardPalette());
}

QColor GridTextColor(const QString& name) {
  // Must name the themes whose text is white in kThemes. Any other name, known or not, gets black.
  static const QStringList dark = {"Amakrits", "Aqua Graphite", "Auric", "Cobalt XEMedia"};
  return dark.contains(name) ? QColor(Qt::white) : QColor(Qt::black);
}

}  // namespace zanit
