#pragma once
// The parameter elements of the 1D and 3D viewers, as the parameter grid
// drives them: the grid's buttons and choices reach the element here.

class IGridViewerElement {
public:
    virtual ~IGridViewerElement() = default;
    virtual int IsAnimationMode() const { return 0; }
    virtual void OnParameterCommand(int index) = 0;
    virtual void SetClickTarget(int /*choice*/) {}
    virtual void SetChoiceFlag(int /*flag*/) {}
    virtual void SetKeepViewFlag(int /*flag*/) {}
};
