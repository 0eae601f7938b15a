#include "ui/FileDialog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSettings>
#include <QStandardPaths>
#include <deque>

#include "ui/CMainFrame.h"

namespace orv {

namespace {

struct FileDialogSeam {
  bool intercept = false;
  std::deque<QString> names;
  QStringList filters;
  QStringList suggestions;
};

const char kSettingsLastSaveFolder[] = "Export/lastFolder";

// Where a save dialog opens: the folder of the last file saved, if it is still there, else
// the user's documents folder (the home folder without one).
QString SaveFolder() {
  const QString last =
      QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat).value(kSettingsLastSaveFolder).toString();
  if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
  return QDir::homePath();
}

void RememberSaveFolder(const QString& path) {
  QSettings(CMainFrame::LayoutSettingsPath(), QSettings::IniFormat)
      .setValue(kSettingsLastSaveFolder, QFileInfo(path).absolutePath());
}

FileDialogSeam& TheFileDialogSeam() {
  static FileDialogSeam seam;
  return seam;
}

QString Intercepted(const QString& filter) {
  FileDialogSeam& seam = TheFileDialogSeam();
  seam.filters << filter;
  if (seam.names.empty()) return {};
  QString name = seam.names.front();
  seam.names.pop_front();
  return name;
}

// Qt's own provider finds a file's type, and its icon, by reading the file's first bytes
// whenever the name says nothing. Some files never answer a read (/proc/kmsg as root, a
// device), and the dialog asks on the UI thread as a path is typed: the window froze. Here
// the name alone decides; a file whose name says nothing is a plain file.
class NameOnlyIconProvider : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::icon(QAbstractFileIconProvider::Folder);
    const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(mime.iconName(), QFileIconProvider::icon(QAbstractFileIconProvider::File));
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QFileIconProvider::type(info);
    if (!info.isFile()) return QCoreApplication::translate("orv::FileDialog", "Special file");
    const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  QMimeDatabase mimes_;
};

}  // namespace

QString FileDialog::GetOpenFileName(QWidget* owner, const QString& filter) {
  if (TheFileDialogSeam().intercept) return Intercepted(filter);
  // Declared first, so that it outlives the dialog, which keeps a pointer to it.
  NameOnlyIconProvider icons;
  QFileDialog dialog(owner, QString(), QString(), filter);
  dialog.setIconProvider(&icons);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString FileDialog::GetSaveFileName(QWidget* owner, const QString& filter, const QString& default_suffix,
                                    const QString& suggested_name) {
  const QString folder = SaveFolder();
  const QString suggested = suggested_name.isEmpty() ? folder : QDir(folder).filePath(suggested_name);
  if (TheFileDialogSeam().intercept) {
    TheFileDialogSeam().suggestions << suggested;
    const QString chosen = Intercepted(filter);
    if (!chosen.isEmpty()) RememberSaveFolder(chosen);
    return chosen;
  }
  // Declared first, so that it outlives the dialog, which keeps a pointer to it.
  NameOnlyIconProvider icons;
  QFileDialog dialog(owner, QString(), folder, filter);
  dialog.setIconProvider(&icons);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(default_suffix);
  if (!suggested_name.isEmpty()) dialog.selectFile(suggested);
  // Replacing an existing file is confirmed by the dialog (its default).
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().front();
  RememberSaveFolder(chosen);
  return chosen;
}

QString FileDialog::DatedName(const QString& stem, const QString& suffix) {
  return stem + QLatin1Char('-') + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('.') + suffix;
}

void FileDialog::Intercept(bool on) {
  TheFileDialogSeam().intercept = on;
  if (!on) TheFileDialogSeam().names.clear();
}

void FileDialog::QueueFileName(const QString& path) { TheFileDialogSeam().names.push_back(path); }

const QStringList& FileDialog::Filters() { return TheFileDialogSeam().filters; }

void FileDialog::ClearFilters() {
  TheFileDialogSeam().filters.clear();
  TheFileDialogSeam().suggestions.clear();
}

const QStringList& FileDialog::Suggestions() { return TheFileDialogSeam().suggestions; }

}  // namespace orv
