#pragma once

// A view that keeps the index of the control panel's pane selected while it
// is attached (graph views in themselves, data views with their document, ...).
class IPanelView {
public:
  virtual ~IPanelView() = default;
  virtual void SetPanelIndex(int index) = 0;
};
