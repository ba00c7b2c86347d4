/*
 * Turns command ids into icons in two steps: a table gives the id a name, and the name is looked
 * up in the desktop theme with a bundled SVG as the fallback. Both functions that build a resource
 * path register the resources first.
 */
#include "widgets/Icons.h"

#include "platform/CommandIds.h"

#include <map>

// The resources live in a static library: they are registered by hand.
static void InitQelResources() {
  // The static initialiser runs once, on the first call, however many icons are asked for. The
  // function stays outside any namespace because Q_INIT_RESOURCE does not work inside one.
  static const bool done = [] {
    Q_INIT_RESOURCE(qel);
    return true;
  }();
  (void)done;
}

QIcon QelIcon(const QString& name) {
  InitQelResources();
  // "zoom-in" becomes ":/icons/zoom-in.svg", so a new name in the command table needs a file of
  // the same name to have a fallback.
  QIcon ours(QStringLiteral(":/icons/%1.svg").arg(name));
  return QIcon::fromTheme(name, ours);
}

QIcon QelProgramIcon() {
  InitQelResources();
  return QIcon(QStringLiteral(":/icons/velmora.svg"));
}

QString CommandIconName(int id) {
  static const std::map<int, const char*> names = {
      {CommandId::kFileNew, "document-new"}, {CommandId::kFileOpen, "document-open"},
      {CommandId::kFileSave, "document-save"}, {CommandId::kFilePrintDirect, "document-print"},
      {CommandId::kFilePrintDialog, "document-print"}, {CommandId::kOpen1DViewer, "viewer-1d"},
      {CommandId::kPageLayout, "layout-page"}, {CommandId::kGraphLayout, "layout-graph"},
      {CommandId::kEditCut, "edit-cut"}, {CommandId::kEditCopy, "edit-copy"}, {CommandId::kEditPaste, "edit-paste"},
      {CommandId::kEditUndo, "edit-undo"}, {CommandId::kEditRedo, "edit-redo"},
      {CommandId::kSendToPowerPoint, "send-slides"}, {CommandId::kSendResultsToExcel, "send-sheet"},
      {CommandId::kZoomIn, "zoom-in"}, {CommandId::kZoomOut, "zoom-out"}, {CommandId::kBringToFront, "bring-front"},
      {CommandId::kSendToBack, "send-back"}, {CommandId::kCenterVertical, "center-vertical"},
      {CommandId::kCenterHorizontal, "center-horizontal"}, {CommandId::kFitToWindow, "zoom-fit-best"},
      {CommandId::kIncreaseFont, "font-larger"}, {CommandId::kDecreaseFont, "font-smaller"},
      {CommandId::kInsertText, "insert-text"}, {CommandId::kInsertLine, "insert-line"},
      {CommandId::kInsertRectangle, "insert-rectangle"}, {CommandId::kIncreaseXRange, "x-range-increase"},
      {CommandId::kDecreaseXRange, "x-range-decrease"}, {CommandId::kShiftXLeft, "x-shift-left"},
      {CommandId::kShiftXRight, "x-shift-right"},
  };
  // An id missing from the table yields an empty name, which CommandIcon turns into a null icon
  // instead of looking up a nameless file.
  auto it = names.find(id);
  return it == names.end() ? QString() : QString::fromLatin1(it->second);
}

QIcon CommandIcon(int id) {
  const QString name = CommandIconName(id);
  return name.isEmpty() ? QIcon() : QelIcon(name);
}
