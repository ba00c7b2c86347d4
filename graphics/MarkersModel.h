#pragma once
// The rows of the "Additional Events in Perievent Raster" dialog without
// widgets: which variables can be markers, how a "Markers" list opens as
// rows (old shape codes translated) and how rows are written back.

#include "graphics/MarkerPolygon.h"

#include <string>
#include <vector>

class CPar;
class IDocData;

// One row: the event's display name, the shape cell (0 "None", else marker
// shape + 1) and the colour-table indexes of border and interior.
struct CMarkerRow {
    std::string event;
    int shape = 0;
    int border = 0;
    int interior = 0;
    friend bool operator==(const CMarkerRow&, const CMarkerRow&) = default;
};

class CMarkersModel {
public:
    static constexpr int kRowCount = 100;
    // Shapes drawn by DrawMarkerPolygon.
    static constexpr int kShapeCount = 5;

    // The events: the document's reference candidates, then its interval
    // variables, by display name. A null document has none.
    explicit CMarkersModel(IDocData* doc);

    // False when no variable can be shown as a marker.
    bool HasEvents() const { return !m_Events.empty(); }
    const std::vector<std::string>& Events() const { return m_Events; }
    // The events as choice text, each followed by a line feed.
    std::string EventChoiceText() const;
    // The default colour: the colour table's last entry.
    static int DefaultColorIndex();

    // Rows at their defaults, then filled from the list when given. Entries
    // whose variable, shape or colours are unknown keep the defaults.
    void Load(const CPar* markers);
    // Empties the list and writes the rows with a shape and an event name
    // (text before the first blank) as "marker" entries; marks the list as
    // holding colours and stores the marker size.
    void Save(CPar& markers) const;

    std::vector<CMarkerRow> m_Rows;
    double m_MarkerSize = 0.0;

private:
    std::string DisplayNameOf(const std::string& name) const;
    IDocData* m_Doc;
    std::vector<std::string> m_Events;
    std::vector<std::string> m_Names;
};
