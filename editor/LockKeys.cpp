#include "editor/LockKeys.h"

#include <QGuiApplication>

#include <dlfcn.h>

#include <array>

namespace qelscript {

namespace {

// The few X11 calls needed, bound at run time: the program runs without X
// too (Wayland, offscreen), so it does not link the X library.
struct XkbCalls {
  using InternAtom = unsigned long (*)(void* display, const char* name, int onlyIfExists);
  using GetNamedIndicator = int (*)(void* display, unsigned long name, int* index, int* state, void* map,
                                    int* real);
  InternAtom m_InternAtom = nullptr;
  GetNamedIndicator m_GetNamedIndicator = nullptr;

  XkbCalls() {
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
      return;
    m_InternAtom = reinterpret_cast<InternAtom>(::dlsym(library, "XInternAtom"));
    m_GetNamedIndicator = reinterpret_cast<GetNamedIndicator>(::dlsym(library, "XkbGetNamedIndicator"));
  }
  bool Usable() const { return m_InternAtom && m_GetNamedIndicator; }
};

void* XDisplay() {
#if QT_CONFIG(xcb)
  if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
    return x11->display();
#endif
  return nullptr;
}

} // namespace

LockKeys QueryLockKeys() {
  LockKeys keys;
  void* display = XDisplay();
  if (!display)
    return keys;
  static const XkbCalls calls;
  if (!calls.Usable())
    return keys;
  const struct {
    const char* name;
    bool LockKeys::*state;
  } indicators[] = {
      {"Caps Lock", &LockKeys::m_Caps}, {"Num Lock", &LockKeys::m_Num}, {"Scroll Lock", &LockKeys::m_Scroll}};
  // The names' atoms once: the status bar asks several times a second.
  static const std::array<unsigned long, 3> atoms = [&] {
    std::array<unsigned long, 3> found{};
    for (size_t i = 0; i < found.size(); ++i)
      found[i] = calls.m_InternAtom(display, indicators[i].name, 1);
    return found;
  }();
  for (size_t i = 0; i < atoms.size(); ++i) {
    int index = 0;
    int on = 0;
    if (atoms[i] != 0 && calls.m_GetNamedIndicator(display, atoms[i], &index, &on, nullptr, nullptr)) {
      keys.m_Known = true;
      keys.*indicators[i].state = on != 0;
    }
  }
  return keys;
}

} // namespace qelscript
