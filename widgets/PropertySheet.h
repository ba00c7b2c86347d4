#pragma once
// Modal property sheets whose pages are plain field holders. A page binds
// its controls to fields (numbers, integers, texts, check boxes, choices,
// colours); the sheet copies the fields into the controls when it opens and
// reads them back, checked, when the user leaves a page or presses OK. A
// refused value shows the data-exchange message and puts the focus back in
// its field. The caller fills the fields before DoModal and reads them after
// an accepted run; Cancel leaves them as they were filled.
//
// Keys: Enter is OK, Esc is Cancel; tab order is the order the page creates
// its controls in, which pages keep to reading order.
#include "graphics/FontSpec.h"
#include "platform/DataExchange.h"
#include "platform/DrawingContext.h"
#include "qtplatform/QtDrawingContext.h"

#include <QColor>
#include <QDialog>
#include <QPushButton>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QTabWidget;

inline COLORREF FromQColor(const QColor& c) { return MakeColor(c.red(), c.green(), c.blue()); }

// A button that shows a colour and lets the user choose another. A new
// colour is reported with ColorChosen(id, colour), the button's identifier
// and the colour, which the page takes as its colour notification.
class CColorButton : public QPushButton {
    Q_OBJECT

public:
    CColorButton(int id, QWidget* parent = nullptr);
    int Id() const { return m_Id; }
    COLORREF GetColor() const { return m_Color; }
    // Shows the colour; sends no notification.
    void SetColor(COLORREF color);
    // Runs the colour chooser as a click does.
    void ChooseColor();

    // Tests replace the colour dialog: the hook gets the current colour and
    // returns false for Cancel. An empty function restores the dialog.
    using DialogHook = std::function<bool(COLORREF& color)>;
    static void SetDialogHook(DialogHook hook);

signals:
    void ColorChosen(int id, COLORREF color);

private:
    void UpdateSwatch();
    int m_Id;
    COLORREF m_Color = 0;
};

// A push button that drops down its menu.
class CMenuButton : public QPushButton {
public:
    CMenuButton(const QString& text, QWidget* parent = nullptr);
    void AttachMenu(QMenu* menu) { setMenu(menu); }
};

// Tests replace the font dialog: the hook gets the starting font and returns
// false for Cancel. An empty function restores the dialog.
using FontDialogHook = std::function<bool(QFont& font)>;
void SetFontDialogHook(FontDialogHook hook);
// The font dialog (or the hook); false when cancelled.
bool RunFontDialog(QFont& font, QWidget* parent);
// "Change Font ...": the dialog starts from the font; after OK the font takes
// the choice (bold only at weight 700, size in tenths, at least 1 point; a
// face we map keeps its stored name; the colour stays). False when cancelled.
bool ChangeFontFields(QWidget* parent, FontSpec& font);

class CPropertyPage : public QWidget {
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);
    QString Caption() const { return m_Caption; }

    // Bindings, in the order the fields are read back (reading order).
    QLineEdit* BindNumber(QLineEdit* edit, double* field, CDdxRange range = {});
    QLineEdit* BindInteger(QLineEdit* edit, int* field, CDdxRange range = {});
    QLineEdit* BindText(QLineEdit* edit, std::string* field);
    QLabel* BindText(QLabel* label, std::string* field);
    QCheckBox* BindCheck(QCheckBox* box, int* field);
    // Zero-based index, -1 for no choice.
    QComboBox* BindChoice(QComboBox* combo, int* field);
    QListWidget* BindChoice(QListWidget* list, int* field);
    // Index of the checked button of the group (buttons added with ids 0..n-1).
    QButtonGroup* BindRadio(QButtonGroup* group, int* field);
    // The field follows every colour the button reports.
    CColorButton* BindColor(CColorButton* button, COLORREF* field);

    // save false: fields to controls; true: controls to fields, stopping at
    // the first refused value (message shown, focus in its field).
    bool UpdateData(bool save);

    // Called once when the sheet opens, before the fields go to the
    // controls; pages adjust their controls to the fields here.
    virtual void OnInitDialog() {}
    // The colour notification of the page's colour buttons; bound buttons
    // already updated their field.
    virtual void OnColorChanged(int /*id*/, COLORREF /*color*/) {}
    // Leaving the page (switching tabs, OK): false keeps the user on it.
    virtual bool OnKillActive() { return UpdateData(true); }

    // OnKillActive without messages or focus changes.
    bool ValidateQuietly();
    // The message shown for the last refused value (empty when none).
    const std::string& LastMessage() const { return m_LastMessage; }

protected:
    // Shows a refused value's message and returns the focus to the widget.
    void RefuseField(QWidget* widget, const std::string& message);

private:
    enum class Kind { Number, Integer, EditText, LabelText, Check, ComboChoice, ListChoice, Radio };
    struct Binding {
        Kind kind;
        QObject* control;
        void* field;
        CDdxRange range;
    };
    bool Exchange(const Binding& b, bool save);
    QString m_Caption;
    std::vector<Binding> m_Bindings;
    std::string m_LastMessage;
    bool m_Quiet = false;
};

class CPropertySheet : public QDialog {
public:
    explicit CPropertySheet(const QString& title, QWidget* parent = nullptr);
    // The sheet owns its pages; they appear in the order added.
    void AddPage(CPropertyPage* page);
    CPropertyPage* GetPage(int i) const;
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    QTabWidget* Tabs() const { return m_Tabs; }
    QDialogButtonBox* Buttons() const { return m_Buttons; }
    // Opens the pages' controls without running the sheet (tests and
    // DoModal); a second call does nothing.
    void InitPages();
    // Runs the sheet modally; true after OK.
    bool DoModal();
    void accept() override;

private:
    void OnTabChanged(int index);
    QTabWidget* m_Tabs;
    QDialogButtonBox* m_Buttons;
    std::vector<CPropertyPage*> m_Pages;
    int m_Current = 0;
    bool m_Initialised = false;
    bool m_Switching = false;
};
