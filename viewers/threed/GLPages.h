#pragma once
// The "3D View Properties" sheet (pages "General" and "Colors") and the
// "Save Animation" dialog of the 3D viewer.

#include "viewers/threed/ThreeDView.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The range checks of "Save Animation"; empty when both values pass.
std::string CheckAviDialogValues(const std::string& frameSize, const std::string& framesPerSecond, int& size,
                                 int& fps);

class CGLGenPage : public QWidget {
    Q_OBJECT
public:
    explicit CGLGenPage(QWidget* parent = nullptr);
    void Load(const GLSheetData& d);
    // False with a message when an edit does not hold a number.
    bool Store(GLSheetData& d, std::string& error) const;

    QComboBox* m_GraphType;
    QCheckBox* m_Light;
    QCheckBox* m_DrawLines;
    QLineEdit* m_LightX;
    QLineEdit* m_LightY;
    QLineEdit* m_LightZ;
    QCheckBox* m_Smooth;
    QLineEdit* m_SmWidth;
    QLineEdit* m_ZDist;
    QLineEdit* m_ZMax;
    QLineEdit* m_ZMin;
};

class CGLColPage : public QWidget {
    Q_OBJECT
public:
    explicit CGLColPage(QWidget* parent = nullptr);
    void Load(const GLSheetData& d);
    void Store(GLSheetData& d) const;
    // A colour chosen for the control (an index of the eight); others are ignored.
    void OnColorChanged(int index, unsigned color);

    QPushButton* m_Buttons[8];
    QCheckBox* m_ColScale;
    // Runs the colour dialog; tests replace it (false: cancelled).
    std::function<bool(unsigned& color)> m_ChooseColor;

private:
    void ShowColor(int index);
    unsigned m_Colors[8] = {};
};

class CGLPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CGLPropertySheet(QWidget* parent = nullptr);
    void Load(const GLSheetData& d);
    const GLSheetData& Data() const { return m_Data; }
    void accept() override;

    QTabWidget* m_Tabs;
    CGLGenPage* m_General;
    CGLColPage* m_ColorsPage;

private:
    GLSheetData m_Data;
};

class CAVIDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAVIDialog(QWidget* parent = nullptr);
    void Load(const AviDialogData& d);
    const AviDialogData& Data() const { return m_Data; }
    void accept() override;
    void OnBrowse();

    QLineEdit* m_FileName;
    QPushButton* m_Browse;
    QLineEdit* m_FrameSize;
    QLineEdit* m_FramesPerSecond;
    std::function<std::string()> m_RunBrowseDialog;

private:
    AviDialogData m_Data;
};
