#pragma once

// A view that handles commands of the tool bar and the menus. The main frame
// sends each command to the active view and asks it which are enabled.
class ICommandTarget {
public:
  virtual ~ICommandTarget() = default;
  virtual bool IsCommandEnabled(int id) const = 0;
  virtual void OnCommand(int id) = 0;
};
