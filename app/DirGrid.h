#pragma once
// The floating "File Info" bar and its grid: name, size and date of the file
// selected in the files pane and, for .qel, .plx and .ddt files, header
// fields and the table of channels or variables, read without opening the
// file. "Open the File" opens it.

#include <QDockWidget>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QTableWidget>

#include <string>

class QMdiArea;
struct FileInfoCell;

class CDirGrid : public QTableWidget {
    Q_OBJECT

public:
    static constexpr int kRows = 1000;
    static constexpr int kColumns = 20;

    explicit CDirGrid(QWidget* parent = nullptr);

    // Shows a file, or clears the information when the path is empty or the
    // file cannot be read.
    void ShowFileInfo(const std::string& path, const std::string& displayName);
    void ClearInfo();
    const std::string& CurrentPath() const { return m_CurrentPath; }
    // Text of a cell, 1-based as the layout numbers them.
    QString CellText(int row, int column) const;
    void OpenCurrentFile();
    // Widens the columns so that every text shows whole, a joined cell over
    // its columns; never narrower than the first layout.
    void FitColumns();
    // The last column (0-based) that shows anything.
    int LastUsedColumn() const;
    // The last row (0-based) that shows anything.
    int LastUsedRow() const;
    // The room a text needs in a cell: its advance and the cell's margins.
    int TextWidth(const QString& text) const;

signals:
    // A file's information (or none) is shown: the bar may need more room.
    void InfoShown();

private:
    // Cells are addressed 1-based; column 0 of the layout does not exist here.
    QTableWidgetItem* Cell(int row, int column);
    void SetHeaderCell(int row, int column, const QString& text, int span, int align);
    void SetPlainCell(int row, int column, const QString& text = {}, int span = 1, int align = 0);
    void SetColoredCell(int row, int column, const QString& text, unsigned color, int span, int align);
    void ShowHint();
    void ShowOpenButton(bool shown);

    std::string m_CurrentPath;
    int m_LastDetailRow = 10;
};

class CDirBar : public QDockWidget {
    Q_OBJECT

public:
    explicit CDirBar(QWidget* parent = nullptr);
    CDirGrid* Grid() const { return m_Grid; }
    // Wide enough for every column in use (the hint line, the header fields,
    // the table of channels), high enough for the header fields and a dozen
    // rows of the table.
    QSize FittingSize() const;
    // The controls of the windows in a work area, in global coordinates:
    // their buttons, check boxes, lists, tabs and scroll bars, the sheets'
    // button and check-box cells, and the work area's own tabs.
    static QRegion ControlsOf(const QMdiArea& work);
    // Where a frame of that size goes inside area so that it covers none of
    // controls: the highest place first and the rightmost of a height, the
    // frame made smaller (not below smallest) only when it fits nowhere
    // whole; at its size where it covers least when nothing is free.
    static QRect FreeRect(const QRect& area, const QSize& frame, const QSize& smallest, const QRegion& controls);
    int m_Created = 0;

private:
    // The room the bar's title and frame take around the grid.
    QSize Decoration() const;

    CDirGrid* m_Grid;
};
