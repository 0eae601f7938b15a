#include "ui/DesktopServices.h"

#include <QDesktopServices>
#include <QProcess>

namespace orv {

namespace {

DesktopServices::Opener& TheOpener() {
  static DesktopServices::Opener opener;
  return opener;
}

DesktopServices::AppQuery& TheQuery() {
  static DesktopServices::AppQuery query;
  return query;
}

constexpr int kQueryTimeoutMs = 5000;

}  // namespace

bool DesktopServices::OpenUrl(const QUrl& url) {
  if (TheOpener()) return TheOpener()(url);
  return QDesktopServices::openUrl(url);
}

QString DesktopServices::DefaultApplication(const QString& mime_type) {
  if (TheQuery()) return TheQuery()(mime_type);
  // An argument vector, never a shell line: the type is passed as one argument.
  QProcess process;
  process.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime_type});
  if (!process.waitForFinished(kQueryTimeoutMs)) {
    process.kill();
    process.waitForFinished(1000);
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void DesktopServices::SetOpener(Opener opener) { TheOpener() = std::move(opener); }

void DesktopServices::SetAppQuery(AppQuery query) { TheQuery() = std::move(query); }

}  // namespace orv
