#pragma once
// The language of the windows: the desktop's (the first of QLocale::system()'s UI
// languages, from LANGUAGE, LC_ALL, LC_MESSAGES or LANG) unless the setting "language"
// (section [General] of the settings file) names one: "en", "ko"; empty or absent for
// the desktop's. English is the texts' own language and needs no translation. Called by the
// application object on the UI thread before the main window is made.

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace orv {

// The settings key of the windows' language ([General] language=... in the file).
inline constexpr char kLanguageSetting[] = "language";

// The language the windows use for `setting` (the value of kLanguageSetting).
QLocale WindowsLocale(const QString& setting);

// Installs into `app` the windows' translation for `locale` (built in, :/i18n) and, when the
// system has it, Qt's own for its dialogs' buttons; the translators belong to `app`.
// Returns true when the windows' translation was installed (false for English and for a
// language without one: the windows then stay English).
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);

}  // namespace orv
