#include "platform/ui/qt/DesktopBrowser.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QString>
#include <QUrl>

namespace zorva::ui {

bool openInDesktopBrowser(const std::string& url) {
  if (QGuiApplication::instance() == nullptr) return false;
  const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid()) return false;
  return QDesktopServices::openUrl(address);
}

}  // namespace zorva::ui
