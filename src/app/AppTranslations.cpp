#include "app/AppTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace orv {

QLocale WindowsLocale(const QString& setting) {
  QString language = setting.trimmed();
  // The desktop's first choice only: with LANGUAGE=en:ko the user reads English first.
  if (language.isEmpty()) language = QLocale::system().uiLanguages().value(0);
  return QLocale(language);
}

bool InstallTranslations(QCoreApplication& app, const QLocale& locale) {
  if (locale.language() == QLocale::English || locale.language() == QLocale::C) return false;
  // The locale alone names the files: a second UI language must not slip in.
  const QLocale only(locale.language(), locale.territory());
  auto own = std::make_unique<QTranslator>(&app);
  if (!own->load(only, QStringLiteral("orvandel"), QStringLiteral("_"), QStringLiteral(":/i18n"))) return false;
  // Qt's own texts (standard buttons, the file dialog), when the system has them.
  auto qt = std::make_unique<QTranslator>(&app);
  if (qt->load(only, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(qt.release());
  app.installTranslator(own.release());
  return true;
}

}  // namespace orv
