#include "ui/FileDialog.h"

#include <QFileDialog>
#include <deque>

namespace orv {

namespace {

struct Seam {
  bool intercept = false;
  std::deque<QString> names;
  QStringList filters;
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

QString Intercepted(const QString& filter) {
  Seam& seam = TheSeam();
  seam.filters << filter;
  if (seam.names.empty()) return {};
  QString name = seam.names.front();
  seam.names.pop_front();
  return name;
}

}  // namespace

QString FileDialog::GetOpenFileName(QWidget* owner, const QString& filter) {
  if (TheSeam().intercept) return Intercepted(filter);
  QFileDialog dialog(owner, QString(), QString(), filter);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

QString FileDialog::GetSaveFileName(QWidget* owner, const QString& filter, const QString& default_suffix) {
  if (TheSeam().intercept) return Intercepted(filter);
  QFileDialog dialog(owner, QString(), QString(), filter);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(default_suffix);
  // Replacing an existing file is confirmed by the dialog (its default).
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

void FileDialog::Intercept(bool on) {
  TheSeam().intercept = on;
  if (!on) TheSeam().names.clear();
}

void FileDialog::QueueFileName(const QString& path) { TheSeam().names.push_back(path); }

const QStringList& FileDialog::Filters() { return TheSeam().filters; }

void FileDialog::ClearFilters() { TheSeam().filters.clear(); }

}  // namespace orv
