/*
 * Lets the user edit the 3D view's settings and the parameters of an animation file. Each dialog
 * is filled by Load, which also keeps a private copy of the data; Data() changes only through Load
 * and a successful accept(). Texts are parsed when OK is pressed, and a value that fails leaves
 * the dialog open with a message. The property sheet passes one structure through both pages in
 * turn, and each page writes just the fields it shows. Colours are kept as unsigned values with
 * red in the low byte and become QColor only for showing and choosing.
 */
#include "viewers/threed/GLPages.h"

#include "platform/Format.h"
#include "platform/Helpers.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString NumberText(double v) { return QString::fromStdString(FormatString("%.15g", v)); }

bool ReadNumber(const QLineEdit* edit, double& out)
{
    return ParseDoubleStrict(edit->text().toStdString(), out) != 0;
}

// Red sits in the low byte, then green, then blue: 0x804020 becomes red 32, green 64, blue 128.
// FromQColor is the inverse and must keep the same byte order.
QColor ToQColor(unsigned c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }

// Alpha is dropped and the top byte stays 0, so a colour with that byte clear survives a round
// trip through ToQColor unchanged.
unsigned FromQColor(const QColor& c)
{
    return static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
           (static_cast<unsigned>(c.blue()) << 16);
}

// Both limits are inclusive. A fraction is caught by comparing the value with its truncated self:
// 24.5 truncates to 24, differs and is refused. On failure only error is written and out keeps its
// old value.
bool ReadInteger(const std::string& text, int low, int high, int& out, std::string& error)
{
    double v = 0.0;
    if (!ParseDoubleStrict(text, v) || v != static_cast<double>(static_cast<long long>(v)) || v < low || v > high) {
        error = FormatString("Please enter an integer between %d and %d.", low, high);
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

} // namespace

// The frame size is checked first, so its message wins when both texts are bad. A size of "10"
// gives "Please enter an integer between 20 and 10000." If only the rate fails, size has already
// been written, so callers should use the outputs only when the result is empty.
std::string CheckAviDialogValues(const std::string& frameSize, const std::string& framesPerSecond, int& size,
                                 int& fps)
{
    std::string error;
    if (!ReadInteger(frameSize, 20, 10000, size, error))
        return error;
    if (!ReadInteger(framesPerSecond, 1, 100, fps, error))
        return error;
    return std::string();
}

// ---- General

CGLGenPage::CGLGenPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("General"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_GraphType = new QComboBox(this);
    // The position in this list is the stored graph type, the same 0 to 3 that GlDrawScene
    // switches on. Reordering or inserting entries would change the meaning of stored values.
    m_GraphType->addItems({QStringLiteral("Lines"), QStringLiteral("Walls"), QStringLiteral("Stripes"),
                           QStringLiteral("Surface")});
    form->addRow(QStringLiteral("Graph Type:"), m_GraphType);
    layout->addLayout(form);
    auto* lighting = new QGroupBox(QStringLiteral("Lighting"), this);
    auto* lightLayout = new QVBoxLayout(lighting);
    m_Light = new QCheckBox(QStringLiteral("Enable Lighting"), lighting);
    lightLayout->addWidget(m_Light);
    auto* coords = new QGroupBox(QStringLiteral("Light Coordinates"), lighting);
    auto* coordLayout = new QFormLayout(coords);
    m_LightX = new QLineEdit(coords);
    m_LightY = new QLineEdit(coords);
    m_LightZ = new QLineEdit(coords);
    coordLayout->addRow(QStringLiteral("X:"), m_LightX);
    coordLayout->addRow(QStringLiteral("Y:"), m_LightY);
    coordLayout->addRow(QStringLiteral("Z:"), m_LightZ);
    lightLayout->addWidget(coords);
    layout->addWidget(lighting);
    m_DrawLines = new QCheckBox(QStringLiteral("Draw Mesh Lines"), this);
    layout->addWidget(m_DrawLines);
    m_Smooth = new QCheckBox(QStringLiteral("Enable Gaussian Smooth"), this);
    layout->addWidget(m_Smooth);
    auto* more = new QFormLayout();
    m_SmWidth = new QLineEdit(this);
    m_ZDist = new QLineEdit(this);
    more->addRow(QStringLiteral("Smooth Radius (data points):"), m_SmWidth);
    more->addRow(QStringLiteral("Distance From Camera:"), m_ZDist);
    layout->addLayout(more);
    auto* range = new QGroupBox(QStringLiteral("Overwrite Calculated Z Range"), this);
    auto* rangeLayout = new QFormLayout(range);
    m_ZMin = new QLineEdit(range);
    m_ZMax = new QLineEdit(range);
    rangeLayout->addRow(QStringLiteral("Z Minimum:"), m_ZMin);
    rangeLayout->addRow(QStringLiteral("Z Maximum:"), m_ZMax);
    layout->addWidget(range);
}

void CGLGenPage::Load(const GLSheetData& d)
{
    // A type the list does not hold shows no selection.
    m_GraphType->setCurrentIndex(d.m_GraphType >= 0 && d.m_GraphType <= 3 ? d.m_GraphType : -1);
    m_Light->setChecked(d.m_Light != 0);
    m_DrawLines->setChecked(d.m_DrawLines != 0);
    m_LightX->setText(NumberText(d.m_LightX));
    m_LightY->setText(NumberText(d.m_LightY));
    m_LightZ->setText(NumberText(d.m_LightZ));
    m_Smooth->setChecked(d.m_Smooth != 0);
    m_SmWidth->setText(NumberText(d.m_SmWidth));
    m_ZDist->setText(NumberText(d.m_ZDist));
    m_ZMax->setText(NumberText(d.m_ZMax));
    m_ZMin->setText(NumberText(d.m_ZMin));
}

// All seven texts are parsed before d is touched, so a failure leaves d exactly as it came in.
// Fields without a control here are not written and keep what the caller put there.
bool CGLGenPage::Store(GLSheetData& d, std::string& error) const
{
    // The order here fixes the indices used below, with the maximum before the minimum: values[5]
    // goes to m_ZMax and values[6] to m_ZMin. A new edit needs its place in this array, in the
    // size of values and in the loop limit.
    const QLineEdit* edits[] = {m_LightX, m_LightY, m_LightZ, m_SmWidth, m_ZDist, m_ZMax, m_ZMin};
    double values[7] = {};
    for (int k = 0; k < 7; ++k)
        if (!ReadNumber(edits[k], values[k])) {
            error = "Please enter a number.";
            return false;
        }
    d.m_GraphType = m_GraphType->currentIndex();
    d.m_Light = m_Light->isChecked() ? 1 : 0;
    d.m_DrawLines = m_DrawLines->isChecked() ? 1 : 0;
    d.m_LightX = values[0];
    d.m_LightY = values[1];
    d.m_LightZ = values[2];
    d.m_Smooth = m_Smooth->isChecked() ? 1 : 0;
    d.m_SmWidth = values[3];
    d.m_ZDist = values[4];
    d.m_ZMax = values[5];
    d.m_ZMin = values[6];
    return true;
}

// ---- Colors

CGLColPage::CGLColPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Colors"));
    auto* layout = new QFormLayout(this);
    // A label's position is the index of its colour in m_Colors and in the sheet data, so the
    // order must not change on its own.
    const char* labels[8] = {"Background:", "Graph Lines:", "Graph Fill:", "Text:",
                             "Axes:",       "Grid:",        "Z-Scale Min Color:", "Z-Scale Max Color:"};
    for (int k = 0; k < 8; ++k) {
        m_Buttons[k] = new QPushButton(this);
        m_Buttons[k]->setFixedWidth(60);
        layout->addRow(QString::fromLatin1(labels[k]), m_Buttons[k]);
        // The index is captured by value because the loop variable is gone by the time a button is
        // clicked.
        connect(m_Buttons[k], &QPushButton::clicked, this, [this, k] {
            // Works on a copy, so cancelling leaves the stored colour and the button as they were.
            unsigned color = m_Colors[k];
            bool ok = false;
            if (m_ChooseColor) {
                ok = m_ChooseColor(color);
            } else {
                const QColor c = QColorDialog::getColor(ToQColor(color), this);
                // QColorDialog returns an invalid colour when the user cancels.
                ok = c.isValid();
                if (ok)
                    color = FromQColor(c);
            }
            if (ok)
                OnColorChanged(k, color);
        });
    }
    auto* coding = new QGroupBox(QStringLiteral("Color Coding"), this);
    auto* codingLayout = new QVBoxLayout(coding);
    m_ColScale = new QCheckBox(QStringLiteral("Enable Color Coding of Z values"), coding);
    codingLayout->addWidget(m_ColScale);
    layout->addRow(coding);
}

// The button itself is the swatch. QColor::name gives "#rrggbb", so a stored 0x0000FF, which is
// pure red, is shown as "#ff0000". Call this after each change of m_Colors, or the button shows
// the old colour.
void CGLColPage::ShowColor(int index)
{
    const QColor c = ToQColor(m_Colors[index]);
    m_Buttons[index]->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}

void CGLColPage::Load(const GLSheetData& d)
{
    for (int k = 0; k < 8; ++k) {
        m_Colors[k] = d.m_Colors[k];
        ShowColor(k);
    }
    m_ColScale->setChecked(d.m_ColScale != 0);
}

// Cannot fail, since a colour is either the loaded one or one that came through OnColorChanged.
void CGLColPage::Store(GLSheetData& d) const
{
    for (int k = 0; k < 8; ++k)
        d.m_Colors[k] = m_Colors[k];
    d.m_ColScale = m_ColScale->isChecked() ? 1 : 0;
}

void CGLColPage::OnColorChanged(int index, unsigned color)
{
    // The index goes straight into two arrays of eight, so values outside 0 to 7 must stop here.
    if (index < 0 || index >= 8)
        return;
    m_Colors[index] = color;
    ShowColor(index);
}

// ---- The sheet

CGLPropertySheet::CGLPropertySheet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("3D View Properties"));
    auto* layout = new QVBoxLayout(this);
    m_Tabs = new QTabWidget(this);
    m_General = new CGLGenPage(m_Tabs);
    m_ColorsPage = new CGLColPage(m_Tabs);
    m_Tabs->addTab(m_General, QStringLiteral("General"));
    m_Tabs->addTab(m_ColorsPage, QStringLiteral("Colors"));
    layout->addWidget(m_Tabs);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so OK runs the override below, which decides whether the dialog may
    // close.
    connect(buttons, &QDialogButtonBox::accepted, this, &CGLPropertySheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CGLPropertySheet::reject);
    layout->addWidget(buttons);
}

void CGLPropertySheet::Load(const GLSheetData& d)
{
    // The whole structure is kept, so members that neither page edits come back unchanged from
    // Data().
    m_Data = d;
    m_General->Load(d);
    m_ColorsPage->Load(d);
}

void CGLPropertySheet::accept()
{
    // Both pages write into a copy, and m_Data is replaced only after the General page has passed.
    // Cancel or a failed check therefore leaves Data() at its former state.
    GLSheetData d = m_Data;
    std::string error;
    if (!m_General->Store(d, error)) {
        // The faulty edit may be on the hidden tab, so its page is brought to the front before the
        // message appears.
        m_Tabs->setCurrentWidget(m_General);
        ShowMessage("%s", error.c_str());
        return;
    }
    m_ColorsPage->Store(d);
    m_Data = d;
    QDialog::accept();
}

// ---- Save Animation

CAVIDialog::CAVIDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Save Animation"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("AVI File Name:"), this));
    auto* row = new QHBoxLayout();
    m_FileName = new QLineEdit(this);
    m_Browse = new QPushButton(QStringLiteral("Browse..."), this);
    row->addWidget(m_FileName);
    row->addWidget(m_Browse);
    layout->addLayout(row);
    auto* form = new QFormLayout();
    m_FrameSize = new QLineEdit(this);
    m_FramesPerSecond = new QLineEdit(this);
    form->addRow(QStringLiteral("Frame Width and Height (pixels):"), m_FrameSize);
    form->addRow(QStringLiteral("Number of Frames per Second:"), m_FramesPerSecond);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAVIDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAVIDialog::reject);
    connect(m_Browse, &QPushButton::clicked, this, &CAVIDialog::OnBrowse);
    layout->addWidget(buttons);
}

void CAVIDialog::Load(const AviDialogData& d)
{
    m_Data = d;
    m_FileName->setText(QString::fromStdString(d.m_FileName));
    m_FrameSize->setText(QString::number(d.m_FrameSize));
    m_FramesPerSecond->setText(QString::number(d.m_FramesPerSecond));
}

// An empty path means the choice was cancelled and the name in the edit stays. If
// m_RunBrowseDialog is set, it replaces the file dialog completely.
void CAVIDialog::OnBrowse()
{
    std::string path;
    if (m_RunBrowseDialog) {
        path = m_RunBrowseDialog();
    } else {
        QFileDialog dialog(this, QString(), QString(), QStringLiteral("AVI Files (*.avi);;All Files (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Completes a name chosen without an extension, so "clip" becomes "clip.avi". Names typed
        // directly into the edit do not pass through here.
        dialog.setDefaultSuffix(QStringLiteral("avi"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().front().toStdString();
    }
    if (!path.empty())
        m_FileName->setText(QString::fromStdString(path));
}

// The numbers are parsed into locals first, so m_Data changes as a whole or not at all. The file
// name is taken over as it stands in the edit.
void CAVIDialog::accept()
{
    int size = 0;
    int fps = 0;
    const std::string error = CheckAviDialogValues(m_FrameSize->text().toStdString(),
                                                   m_FramesPerSecond->text().toStdString(), size, fps);
    if (!error.empty()) {
        ShowMessage("%s", error.c_str());
        return;
    }
    m_Data.m_FileName = m_FileName->text().toStdString();
    m_Data.m_FrameSize = size;
    m_Data.m_FramesPerSecond = fps;
    QDialog::accept();
}
