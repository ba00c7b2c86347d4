#include "widgets/Icons.h"

#include <map>

// The resources live in a static library: they are registered by hand.
static void InitQelResources() {
  static const bool done = [] {
    Q_INIT_RESOURCE(qel);
    return true;
  }();
  (void)done;
}

QIcon QelIcon(const QString& name) {
  InitQelResources();
  QIcon ours(QStringLiteral(":/icons/%1.svg").arg(name));
  return QIcon::fromTheme(name, ours);
}

QIcon QelProgramIcon() {
  InitQelResources();
  return QIcon(QStringLiteral(":/icons/velmora.svg"));
}

QString CommandIconName(int id) {
  static const std::map<int, const char*> names = {
      {57600, "document-new"},     {57601, "document-open"},     {57603, "document-save"},
      {57608, "document-print"},   {57607, "document-print"},    {32897, "viewer-1d"},
      {32778, "layout-page"},      {32779, "layout-graph"},      {57635, "edit-cut"},
      {57634, "edit-copy"},        {57637, "edit-paste"},        {57643, "edit-undo"},
      {57644, "edit-redo"},        {32966, "send-slides"},       {32970, "send-sheet"},
      {32771, "zoom-in"},          {32773, "zoom-out"},          {32786, "bring-front"},
      {32787, "send-back"},        {32812, "center-vertical"},   {32813, "center-horizontal"},
      {32831, "zoom-fit-best"},    {32774, "font-larger"},       {32777, "font-smaller"},
      {32780, "insert-text"},      {32781, "insert-line"},       {32782, "insert-rectangle"},
      {32825, "x-range-increase"}, {32826, "x-range-decrease"},  {32829, "x-shift-left"},
      {32830, "x-shift-right"},
  };
  auto it = names.find(id);
  return it == names.end() ? QString() : QString::fromLatin1(it->second);
}

QIcon CommandIcon(int id) {
  const QString name = CommandIconName(id);
  return name.isEmpty() ? QIcon() : QelIcon(name);
}
