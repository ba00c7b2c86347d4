#pragma once
// The program's one icon set: the desktop theme's icon of a name when the
// theme has it, else ours (SVG files in the program's resources).
#include <QIcon>
#include <QString>

QIcon QelIcon(const QString& name);
// The program's own icon: its windows, child windows and dialogs carry it.
QIcon QelProgramIcon();
// The tool bar's picture of a command id; null for an unknown id.
QIcon CommandIcon(int id);
// The name CommandIcon looks up, empty for an unknown id.
QString CommandIconName(int id);
