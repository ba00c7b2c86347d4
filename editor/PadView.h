#pragma once
#include <vector>
// The two panes of a script window: the editable script above (CPadView) and
// the read-only output below (CPadOutView). Both keep the "WordWrap" setting
// and the font of the "Font" section; each class remembers what it last read
// or wrote so that Set Font writes only what changed.

#include <QFont>
#include <QPlainTextEdit>

#include <string>

class QPrinter;

namespace qelscript {

class CChildFrame;

// A font as the settings store it.
struct PadFont {
  int m_Height = 0; // 0: no font stored
  int m_Weight = 0;
  int m_Italic = 0;
  int m_Underline = 0;
  int m_PitchAndFamily = 0;
  int m_CharSet = 1;
  std::string m_FaceName = "System";
  bool operator==(const PadFont&) const = default;
};

// What a pane class shares: the word-wrap flag and the font, as last read or written.
struct PadSettings {
  int m_WordWrap = 0;
  PadFont m_Font;
  PadFont m_Remembered;
  bool m_Loaded = false;
};

// The text of line n (1-based) of text: its start and length without the
// line break; false when there is no such line.
bool FindLine(const QString& text, int n, int& start, int& length);
// The text as AppendText adds it: every LF (with a CR before it dropped)
// becomes CR LF, and the text ends with a line break of its own.
std::string ToOutputLines(const std::string& text);
// Output and editor heights of a script window of the given height.
void SplitHeights(int height, int& editor, int& output);

class CPadBase : public QPlainTextEdit {
  Q_OBJECT
public:
  CPadBase(CChildFrame* frame, PadSettings& settings, QWidget* parent);
  CChildFrame* Frame() const { return m_Frame; }
  // The text with CR LF line breaks, as files and the output protocol see it.
  std::string Text() const;

  void LoadSettings();
  void LoadFont();
  void SaveFont();
  // Re-reads the "Font" section and applies it when a font can be made.
  void ReloadFont();
  void OnChooseFont();
  // Pages of the pane for a printer, with the header text given; the index
  // of each page's first character goes into pageStarts when given. False
  // when the printer could not start the job.
  bool PrintTo(QPrinter* printer, const QString& header, std::vector<int>* pageStarts = nullptr);
  virtual QString PrintHeader() const = 0;
  // Prints on the session's printer; a job that cannot start is reported.
  void OnFilePrint();
  // The preview opens at the page that holds the caret; leaving it at
  // another page moves the caret to that page's first character.
  void OnFilePrintPreview();

protected:
  void ApplySettings();
  void mousePressEvent(QMouseEvent* e) override;

  CChildFrame* m_Frame;
  PadSettings& m_Settings;
};

class CPadView : public CPadBase {
  Q_OBJECT
public:
  CPadView(CChildFrame* frame, QWidget* parent);
  // Selects line n (1-based) without its line break; an empty or missing
  // line leaves the selection alone.
  void SelectLine(int n);
  QString PrintHeader() const override;
  static PadSettings s_Settings;

protected:
  void focusOutEvent(QFocusEvent* e) override;
};

class CPadOutView : public CPadBase {
  Q_OBJECT
public:
  CPadOutView(CChildFrame* frame, QWidget* parent);
  void AppendText(const std::string& text);
  void ClearText();
  QString PrintHeader() const override;
  static PadSettings s_Settings;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
};

// Each pane holds at most this many characters.
constexpr int kMaxPaneCharacters = 0xFFFFF;

} // namespace qelscript
