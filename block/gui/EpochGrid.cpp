/*
 * Shows an epoch list as rows of editable text and turns the text back into the list. CEpochTable
 * does the conversion both ways; the grid keeps the frequency Load got from it, so that Write
 * converts with the same one.
 */
#include "block/gui/EpochGrid.h"

#include <QHeaderView>

#include "block/AnalysisDialogs.h"

CEpochGrid::CEpochGrid(QWidget* parent) : QTableWidget(0, 3, parent)
{
  setHorizontalHeaderLabels({tr("Epoch"), tr("Start (sec)"), tr("End (sec)")});
  verticalHeader()->hide();
  setMinimumHeight(120);
}

void CEpochGrid::Load(const CPar& epochs, double frequency)
{
  CEpochTable table;
  table.Load(epochs, frequency);
  m_Frequency = table.m_Frequency;
  setRowCount(static_cast<int>(table.m_Rows.size()) + 10);
  for (int r = 0; r < rowCount(); ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    // Enabled alone leaves out the editable flag, so the row number cannot be typed over.
    number->setFlags(Qt::ItemIsEnabled);
    setItem(r, 0, number);
    const bool stored = r < static_cast<int>(table.m_Rows.size());
    const CEpochTable::Row row = stored ? table.m_Rows[static_cast<size_t>(r)] : CEpochTable::Row{};
    setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.start)));
    setItem(r, 2, new QTableWidgetItem(QString::fromStdString(row.end)));
  }
}

std::string CEpochGrid::Write(CPar& epochs) const
{
  CEpochTable table;
  table.m_Frequency = m_Frequency;
  for (int r = 0; r < rowCount(); ++r) {
    // A cell without an item counts as empty text, and blank rows are passed on too, so table row
    // r stays grid row r.
    auto text = [&](int c) { return item(r, c) ? item(r, c)->text().trimmed().toStdString() : std::string(); };
    table.m_Rows.push_back({text(1), text(2)});
  }
  return table.Write(epochs);
}
