#include "ui/ModalCloseFilter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#ifdef ORVANDEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace orv {

namespace {

#ifdef ORVANDEL_HAVE_XCB
uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return 0;
  const uint32_t atom = reply->atom;
  std::free(reply);
  return atom;
}
#endif

}  // namespace

ModalCloseFilter::ModalCloseFilter(QWidget* window) : window_(window) {
#ifdef ORVANDEL_HAVE_XCB
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  wm_protocols_ = InternAtom(x11->connection(), "WM_PROTOCOLS");
  wm_delete_window_ = InternAtom(x11->connection(), "WM_DELETE_WINDOW");
#endif
}

bool ModalCloseFilter::nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) {
  (void)result;
#ifdef ORVANDEL_HAVE_XCB
  if (wm_protocols_ == 0 || wm_delete_window_ == 0 || event_type != "xcb_generic_event_t" || !window_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (client->format != 32 || client->type != wm_protocols_ || client->data.data32[0] != wm_delete_window_)
    return false;
  // Unblocked, Qt delivers the request itself; only the one it would drop is taken here.
  if (!window_->isVisible() || QApplication::activeModalWidget() == nullptr ||
      QApplication::activeModalWidget() == window_.data())
    return false;
  if (static_cast<WId>(client->window) != window_->winId()) return false;
  QMetaObject::invokeMethod(
      window_.data(),
      [window = window_] {
        if (window) window->close();
      },
      Qt::QueuedConnection);
  return true;
#else
  (void)event_type;
  (void)message;
  return false;
#endif
}

}  // namespace orv
