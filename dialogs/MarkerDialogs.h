#pragma once
// The marker and position dialogs of the document's menu: split a marker
// into events, extract position data, set neuron positions. Each works on
// the document when the user presses OK.
#include "dialogs/FieldDialog.h"
#include "io/import/plexon/PlexonOptions.h"

#include <string>

class CPar;
class CQelDoc;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class CPosGrid;
class CSplitGrid;

// "Split Marker Variable".
class CSplitDlg : public CFieldDialog {
public:
    explicit CSplitDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    int m_Marker = 0;
    int m_Field = -1;
    std::string m_MarkerName;
    std::string m_FieldName;

    void OnMarkerChanged();
    void OnFieldChanged();
    void CheckAll(int check);
    QComboBox* MarkerList() const { return m_MarkerList; }
    QComboBox* FieldList() const { return m_FieldList; }
    CSplitGrid* Grid() const { return m_Grid; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    CPar* ChosenMarker() const;
    QComboBox* m_MarkerList;
    QComboBox* m_FieldList;
    CSplitGrid* m_Grid;
};

// "Extract Position Data": from a CinePlex marker (X and Y fields) or from
// the strobed words of a marker.
class CExtractPosDataDlg : public CFieldDialog {
public:
    explicit CExtractPosDataDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    // The strobed-word rules of the Plexon readers.
    CPlexonImportOptions m_Plexon;
    int m_Choice = 0;
    int m_CinePlexMarker = 0;
    int m_StrobedMarker = 0;

    // Both show their message and return false when the marker cannot be used.
    bool ExtractFromCinePlexMarker(CPar* marker);
    bool ExtractFromStrobedEvent(CPar* marker);
    QButtonGroup* Choice() const { return m_Group; }
    QComboBox* CinePlexList() const { return m_CinePlex; }
    QComboBox* StrobedList() const { return m_Strobed; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    void UpdateEnabling();
    QButtonGroup* m_Group;
    QComboBox* m_CinePlex;
    QComboBox* m_Strobed;
};

// "Set Neuron Positions".
class CPosDlg : public CFieldDialog {
public:
    explicit CPosDlg(QWidget* parent = nullptr);
    CQelDoc* m_pDoc = nullptr;
    int m_NX = 1;
    int m_NY = 1;

    void OnFillGrid();
    void OnLoadCoordinates();
    // Reads a coordinates file into the neurons; false after "Unable to open file".
    bool LoadCoordinates(const std::string& path);
    CPosGrid* Grid() const { return m_Grid; }
    QLineEdit* CountX() const { return m_EditX; }
    QLineEdit* CountY() const { return m_EditY; }

protected:
    void OnInitDialog() override;
    bool OnOK() override;

private:
    CPosGrid* m_Grid;
    QLineEdit* m_EditX;
    QLineEdit* m_EditY;
};
