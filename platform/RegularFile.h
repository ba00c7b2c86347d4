#pragma once
// A file the user names is looked at by its type before anything reads or
// writes it. A FIFO holds an open until another process opens its other end
// (for ever, when none does), a device may never end and a folder holds no
// bytes, so each is refused at once: the type is read with stat, and a file
// is opened without waiting (O_NONBLOCK) and checked again on the open
// descriptor, in case it was swapped between the two.
#include <string>

// True when `path` names something that exists and is not a regular file
// (links followed): a FIFO, a socket, a device or a folder. Never waits.
bool IsSpecialFile(const std::string& path);

// Opens `path` for reading only when it is a regular file, without waiting
// on a FIFO. -1 with errno otherwise; *notRegular (when given) tells that it
// was refused for its type.
int OpenRegularFileForReading(const std::string& path, bool* notRegular = nullptr);

// The whole message of a refusal: "Unable to <action> file <path>: it is not
// a regular file." (action "open" or "save").
std::string NotRegularFileMessage(const char* action, const std::string& path);

// The whole message of a save refused for what `path` is: "Unable to save
// file <path>: it is a folder." for a folder, else NotRegularFileMessage.
std::string SaveRefusedMessage(const std::string& path, bool folder);

// False when the system would refuse the path as too long (ENAMETOOLONG):
// PATH_MAX bytes or more (4096 on Linux, its closing zero included), or one
// name of more than NAME_MAX (255) bytes.
bool PathFitsSystemLimits(const std::string& path);
