#pragma once
// "Additional Events in Perievent Raster": one table row per marker
// variable (event, shape, border and interior colour), the marker size and
// whether to redraw the window afterwards. The "Markers" list is rewritten
// only on OK.
#include "graphics/MarkersModel.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <memory>

class CPar;
class CPropertyPage;
class IDocData;
class QCheckBox;
class QLineEdit;
class QTableView;

// The table over the rows of a CMarkersModel: column 0 the event's display
// name, columns 1-3 the shape and colour indexes (edit role: the index).
class CMarkersTableModel : public QAbstractTableModel {
public:
    explicit CMarkersTableModel(CMarkersModel& rows, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    CMarkersModel& m_Rows;
};

class CMarkersDlgGrid : public QDialog {
public:
    explicit CMarkersDlgGrid(QWidget* parent = nullptr);
    ~CMarkersDlgGrid() override;

    // Set by the caller before OnInitDialog.
    IDocData* m_pDoc = nullptr;
    CPar* m_pMarkers = nullptr;
    int m_OfferRedraw = 0;
    double m_MarkerSize = 0.0;
    int m_Redraw = 1;

    // Fills the grid from the document and the list; false (after the
    // message) when the document has nothing to show as markers.
    bool OnInitDialog();
    // Runs the dialog; true after OK.
    bool DoModal();
    void accept() override;

    QTableView* Grid() const { return m_Grid; }
    CMarkersModel* Rows() const { return m_Rows.get(); }
    QLineEdit* SizeEdit() const { return m_SizeEdit; }
    QCheckBox* RedrawCheck() const { return m_RedrawCheck; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void SizeColumns();
    std::unique_ptr<CMarkersModel> m_Rows;
    CMarkersTableModel* m_Model = nullptr;
    QTableView* m_Grid;
    CPropertyPage* m_Fields;
    QLineEdit* m_SizeEdit;
    QCheckBox* m_RedrawCheck;
};
