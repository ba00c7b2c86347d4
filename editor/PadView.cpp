/*
 * Implements the editor and output panes of a script window: fonts and wrapping, line selection,
 * printing with preview, and a read-only output log. Settings come from the application's profile
 * when the first pane of a kind is built, and every pane then takes its font and wrap mode from
 * them. A chosen font goes to the pane, then to the settings and the profile, and last to the
 * application for the other views. Printing and preview share one page layout, which also reports
 * where each page starts, so the caret and the previewed page can follow each other.
 */
#include "editor/PadView.h"

#include "editor/EditorChildFrame.h"
#include "editor/QelScriptApp.h"
#include "qtplatform/SettingsProfile.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMdiArea>
#include <QPainter>
#include <QPrintDialog>
#include <QAbstractTextDocumentLayout>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTextLayout>
#include <QTimer>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace qelscript {

// One settings object for each kind of pane, handed by reference to the base constructor. Its
// m_Loaded flag keeps later panes of that kind from reading the profile again.
PadSettings CPadView::s_Settings;
PadSettings CPadOutView::s_Settings;

bool FindLine(const QString& text, int n, int& start, int& length) {
  if (n < 1)
    return false;
  int line = 1;
  int i = 0;
  while (line < n) {
    // Past the next line break: CR LF, a lone LF or a lone CR.
    while (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
      ++i;
    // The text ended before line n was reached.
    if (i >= text.size())
      return false;
    // CR LF counts as one break: this steps over the CR, the step below over the LF.
    if (text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
      ++i;
    ++i;
    ++line;
  }
  start = i;
  while (i < text.size() && text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
    ++i;
  length = i - start;
  return true;
}

// Turns LF and CR LF breaks into CR LF and ends the text with one more. "a\nb" becomes
// "a\r\nb\r\n", an empty text becomes a single break, and "a\n" gains an empty line.
std::string ToOutputLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t begin = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n')
      continue;
    size_t end = i;
    // Drops the CR of an existing CR LF, so that the break added below does not double it.
    if (i > 0 && text[i - 1] == '\r' && i - 1 >= begin)
      --end;
    out.append(text, begin, end - begin);
    out += "\r\n";
    begin = i + 1;
  }
  out.append(text, begin, std::string::npos);
  out += "\r\n";
  return out;
}

// Gives the output three tenths of the height and the editor the rest, each at least 10. 100
// splits into 70 and 30. 15 gives 10 and 10, so the sum can exceed a very small height.
void SplitHeights(int height, int& editor, int& output) {
  output = height * 3 / 10;
  if (output <= 10)
    output = 10;
  editor = height - output;
  if (editor < 10)
    editor = 10;
}

// ---- Both panes

CPadBase::CPadBase(CChildFrame* frame, PadSettings& settings, QWidget* parent)
    : QPlainTextEdit(parent), m_Frame(frame), m_Settings(settings) {
  // Settings are read before the first pane after start exists.
  if (!m_Settings.m_Loaded)
    LoadSettings();
  ApplySettings();
}

// The document separates lines with a lone LF; callers get CR LF, so "a\nb" comes back as
// "a\r\nb".
std::string CPadBase::Text() const {
  std::string text = toPlainText().toStdString();
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

namespace {
// The editor's settings; none (the defaults, nothing kept) without the
// application object.
CSettingsProfile* EditorSettings() {
  const CQelScriptApp* app = CQelScriptApp::Get();
  return app ? app->Settings() : nullptr;
}
} // namespace

void CPadBase::LoadSettings() {
  const CSettingsProfile* settings = EditorSettings();
  m_Settings.m_WordWrap = settings ? settings->GetProfileInt("Settings", "WordWrap", 0) : 0;
  LoadFont();
  m_Settings.m_Loaded = true;
}

// A stored height of 0 means that no font was chosen: the other values are not read and PaneFont
// falls back to the system font. A height other than 0 can only come from an existing profile, so
// the reads inside need no null check.
void CPadBase::LoadFont() {
  const CSettingsProfile* settings = EditorSettings();
  PadFont font;
  font.m_Height = settings ? settings->GetProfileInt("Font", "Height", 0) : 0;
  if (font.m_Height != 0) {
    font.m_Weight = settings->GetProfileInt("Font", "Weight", 0);
    // The mask keeps the low byte only, so a stored 256 reads as 0.
    font.m_Italic = settings->GetProfileInt("Font", "Italic", 0) & 0xFF;
    font.m_Underline = settings->GetProfileInt("Font", "Underline", 0) & 0xFF;
    font.m_PitchAndFamily = settings->GetProfileInt("Font", "PitchAndFamily", 0) & 0xFF;
    font.m_CharSet = settings->GetProfileInt("Font", "CharSet", 1) & 0xFF;
    font.m_FaceName =
        QString::fromStdString(settings->GetProfileString("Font", "FaceName", "System")).left(31).toStdString();
  }
  m_Settings.m_Font = font;
  // Both copies start equal. SaveFont compares them to find what has changed since the profile was
  // last read or written.
  m_Settings.m_Remembered = font;
}

// Writes only the values that differ from the remembered font; if just the height went from 12 to
// 14, only Height is written. A profile exists only with an application object, which the final
// save relies on.
void CPadBase::SaveFont() {
  CSettingsProfile* settings = EditorSettings();
  if (!settings)
    return;
  const PadFont& f = m_Settings.m_Font;
  const PadFont& r = m_Settings.m_Remembered;
  if (f.m_Height != r.m_Height)
    settings->WriteProfileInt("Font", "Height", f.m_Height);
  if (f.m_Height != 0) {
    struct {
      const char* key;
      int value, before;
    } const values[] = {{"Weight", f.m_Weight, r.m_Weight},
                        {"Italic", f.m_Italic, r.m_Italic},
                        {"Underline", f.m_Underline, r.m_Underline},
                        {"PitchAndFamily", f.m_PitchAndFamily, r.m_PitchAndFamily},
                        {"CharSet", f.m_CharSet, r.m_CharSet}};
    for (const auto& v : values)
      if (v.value != v.before)
        settings->WriteProfileInt("Font", v.key, v.value);
    if (f.m_FaceName != r.m_FaceName)
      settings->WriteProfileString("Font", "FaceName", f.m_FaceName);
  }
  // Must follow the comparisons: r refers to this same object, and updating it earlier would hide
  // every change.
  m_Settings.m_Remembered = f;
  // Kept at once, as chosen.
  CQelScriptApp::Get()->SaveSettings();
}

namespace {
// Weights as stored (100..900) to Qt's and back.
QFont FontOf(const PadFont& f) {
  QFont font(QString::fromStdString(f.m_FaceName));
  // The sign of the height is dropped: -13 and 13 both give 13 pixels. PaneFont calls this only
  // for heights other than 0.
  font.setPixelSize(std::abs(f.m_Height));
  // A weight of 0 leaves Qt's default; others are held within 100 to 900, so 1000 becomes 900.
  if (f.m_Weight > 0)
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.m_Weight, 100, 900)));
  font.setItalic(f.m_Italic != 0);
  font.setUnderline(f.m_Underline != 0);
  // Only the low two bits tell the pitch: 49 gives 1 and asks for fixed pitch, 34 gives 2 and does
  // not.
  if ((f.m_PitchAndFamily & 3) == 1)
    font.setFixedPitch(true);
  return font;
}

PadFont DescriptionOf(const QFont& font) {
  PadFont f;
  // Qt reports a pixel size of -1 for a font sized in points; the measured line height is taken
  // then.
  f.m_Height = font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height();
  f.m_Weight = font.weight();
  f.m_Italic = font.italic() ? 1 : 0;
  f.m_Underline = font.underline() ? 1 : 0;
  f.m_PitchAndFamily = font.fixedPitch() ? 1 : 0;
  f.m_FaceName = font.family().left(31).toStdString();
  return f;
}

// The font of a pane: the one the user chose, else the system's fixed-width
// font, so that scripts line up as typed.
QFont PaneFont(const PadSettings& settings) {
  if (settings.m_Font.m_Height != 0)
    return FontOf(settings.m_Font);
  return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}
} // namespace

// Reads the font from the profile again, replacing the one in the settings, so a new choice must
// have been saved first. Line wrapping stays as it is.
void CPadBase::ReloadFont() {
  LoadFont();
  setFont(PaneFont(m_Settings));
  // The tab distance is in pixels and does not follow the font, so it is set again after each font
  // change: an average width of 8 gives stops every 24.
  setTabStopDistance(3 * QFontMetricsF(font()).averageCharWidth());
}

void CPadBase::ApplySettings() {
  setFont(PaneFont(m_Settings));
  setLineWrapMode(m_Settings.m_WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  // Tab stops of three average character widths.
  setTabStopDistance(3 * QFontMetricsF(font()).averageCharWidth());
}

void CPadBase::OnChooseFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font(), this, QStringLiteral("Font"));
  if (!ok)
    return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  setFont(chosen);
  setTabStopDistance(3 * QFontMetricsF(font()).averageCharWidth());
  m_Settings.m_Font = DescriptionOf(chosen);
  // Saved before the application is told, so that views reading the profile find the new font.
  SaveFont();
  if (CQelScriptApp* app = CQelScriptApp::Get())
    app->ApplyFontToOtherViews(this);
  QApplication::restoreOverrideCursor();
}

// A right click first brings its script window to the front and activates it, so the base class
// handles the press in the active window.
void CPadBase::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton && m_Frame) {
    m_Frame->raise();
    if (m_Frame->mdiArea())
      m_Frame->mdiArea()->setActiveSubWindow(m_Frame);
  }
  QPlainTextEdit::mousePressEvent(e);
}

// Prints the text with an optional header line and a numbered footer. If pageStarts is given, it
// receives one character position per page. Returns false, with pageStarts untouched, when
// painting on the printer cannot begin.
bool CPadBase::PrintTo(QPrinter* printer, const QString& header, std::vector<int>* pageStarts) {
  QPainter painter(printer);
  if (!painter.isActive())
    return false;
  const QRect page = painter.viewport();
  QFont headerFont(QStringLiteral("Arial"));
  headerFont.setPointSize(10);
  QTextDocument document;
  document.setPlainText(toPlainText());
  document.setDefaultFont(font());
  painter.setFont(headerFont);
  const int h = painter.fontMetrics().height();
  const int q = h / 4;
  int top = page.top();
  if (!header.isEmpty())
    top += h + q + q;
  // Header and footer each take one text height and two quarter gaps. With h 16 and q 4 that is 24
  // units at each end; without a header the text begins at the page top.
  const int bottom = page.bottom() - (h + 2 * q);
  // The page size makes the layout break into pages, so it must be set before the page count and
  // line positions are read.
  document.setPageSize(QSizeF(page.width(), std::max(1, bottom - top)));
  const int pages = document.pageCount();
  if (pageStarts) {
    // A page starts at the first character of the first line laid out on it.
    pageStarts->assign(static_cast<size_t>(std::max(pages, 1)), -1);
    (*pageStarts)[0] = 0;
    const double pageHeight = std::max(1, bottom - top);
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      const double blockTop = layout->blockBoundingRect(block).top();
      QTextLayout* lines = block.layout();
      for (int i = 0; lines && i < lines->lineCount(); ++i) {
        // Line positions run on through the whole document, so dividing by the page height gives
        // the page: at height 900, a line at 1850 is on page index 2.
        const int p = static_cast<int>((blockTop + lines->lineAt(i).y()) / pageHeight);
        if (p >= 0 && p < pages && (*pageStarts)[static_cast<size_t>(p)] < 0)
          (*pageStarts)[static_cast<size_t>(p)] = block.position() + lines->lineAt(i).textStart();
      }
    }
    // A page on which no line starts takes over the start before it, which keeps the list
    // ascending: 0, -1, 120 becomes 0, 0, 120.
    for (size_t p = 1; p < pageStarts->size(); ++p)
      if ((*pageStarts)[p] < 0)
        (*pageStarts)[p] = (*pageStarts)[p - 1];
  }
  for (int p = 0; p < pages; ++p) {
    if (p > 0)
      printer->newPage();
    painter.setFont(headerFont);
    if (!header.isEmpty()) {
      painter.drawText(page.left(), page.top() + painter.fontMetrics().ascent(), header);
      painter.drawLine(page.left(), page.top() + h + q, page.right(), page.top() + h + q);
    }
    painter.save();
    // Moves slice p of the document up to the text area: with top 24 and a body of 900, page index
    // 2 shifts by 24 - 1800, so document position 1800 lands at 24.
    painter.translate(page.left(), top - p * (bottom - top));
    document.drawContents(&painter, QRectF(0, p * (bottom - top), page.width(), bottom - top));
    painter.restore();
    painter.setFont(headerFont);
    painter.drawLine(page.left(), page.bottom() - h - q, page.right(), page.bottom() - h - q);
    painter.drawText(page.left(), page.bottom() - h + painter.fontMetrics().ascent(),
                     QStringLiteral("Page %1").arg(p + 1));
  }
  return true;
}

void CPadBase::OnFilePrint() {
  CQelScriptApp* app = CQelScriptApp::Get();
  // Owns the printer used when there is no application object. It is declared outside the
  // expression so that the reference below stays valid to the end.
  std::unique_ptr<QPrinter> own;
  QPrinter& printer = app ? app->Printer() : *(own = std::make_unique<QPrinter>());
  printer.setDocName(PrintHeader().left(31));
  // A print dialog function, if set, replaces the real dialog and decides whether to print.
  const bool confirmed = CQelScriptApp::s_PrintDialog ? CQelScriptApp::s_PrintDialog(printer)
                                                      : QPrintDialog(&printer, this).exec() == QDialog::Accepted;
  if (!confirmed)
    return;
  if (!PrintTo(&printer, PrintHeader()))
    CQelScriptApp::Message(QStringLiteral("Could not start print job."));
}

// Opens the preview on the caret's page. If another page is showing when it closes, the caret
// moves to that page's start; otherwise the caret and selection stay.
void CPadBase::OnFilePrintPreview() {
  CQelScriptApp* app = CQelScriptApp::Get();
  std::unique_ptr<QPrinter> own;
  QPrinter& printer = app ? app->Printer() : *(own = std::make_unique<QPrinter>());
  QPrintPreviewDialog preview(&printer, this);
  auto* pages = preview.findChild<QPrintPreviewWidget*>();
  std::vector<int> starts;
  int caretPage = -1;
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter* p) {
    PrintTo(p, PrintHeader(), &starts);
    // The preview may ask for painting again, for example after a change of page setup. The starts
    // are refilled each time, but the caret's page is chosen only once, so the user is not sent
    // back to it.
    if (caretPage >= 0 || !pages)
      return;
    // The caret's page: the last one that starts at or before the caret.
    const int caret = textCursor().position();
    caretPage = 0;
    // With starts 0, 500, 1100 and the caret at 700, this stops at index 1, which the preview
    // numbers as page 2.
    while (caretPage + 1 < static_cast<int>(starts.size()) && starts[static_cast<size_t>(caretPage) + 1] <= caret)
      ++caretPage;
    // The preview takes its pages after this returns.
    QTimer::singleShot(0, pages, [pages, page = caretPage + 1] { pages->setCurrentPage(page); });
  });
  preview.exec();
  if (!pages || caretPage < 0)
    return;
  const int shown = pages->currentPage() - 1;
  if (shown == caretPage || shown < 0 || shown >= static_cast<int>(starts.size()))
    return;
  QTextCursor cursor = textCursor();
  // The character count includes the final block's separator, so the last valid caret position is
  // one less.
  cursor.setPosition(std::min(starts[static_cast<size_t>(shown)], document()->characterCount() - 1));
  setTextCursor(cursor);
  ensureCursorVisible();
}

// ---- Editor pane

CPadView::CPadView(CChildFrame* frame, QWidget* parent) : CPadBase(frame, s_Settings, parent) {
  // 0 means no limit on lines. A positive limit would also switch off the undo history, which the
  // length check below uses to take back an edit that is too long.
  document()->setMaximumBlockCount(0);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (document()->characterCount() > kMaxPaneCharacters + 1)
      undo();
  });
}

void CPadView::SelectLine(int n) {
  int start = 0, length = 0;
  if (!FindLine(toPlainText(), n, start, length) || length == 0)
    return;
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  cursor.setPosition(start);
  cursor.setPosition(start + length, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
}

// Without a frame the header is empty, and PrintTo then reserves no room for it.
QString CPadView::PrintHeader() const { return m_Frame ? m_Frame->Doc().GetTitle() : QString(); }

void CPadView::focusOutEvent(QFocusEvent* e) {
  // The selection stays visible while the focus is elsewhere (an error line).
  const QTextCursor keep = textCursor();
  QPlainTextEdit::focusOutEvent(e);
  QPalette p = palette();
  // Qt paints an unfocused selection in the Inactive colours, so these are set to the Active ones.
  p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(p);
  setTextCursor(keep);
}

// ---- Output pane

CPadOutView::CPadOutView(CChildFrame* frame, QWidget* parent) : CPadBase(frame, s_Settings, parent) {
  // Comes before the flags because setReadOnly resets them, which would drop selecting by
  // keyboard.
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Output is read, selected and copied: it takes the focus like the editor.
  setFocusPolicy(Qt::StrongFocus);
}

// Each call ends with a line break, so the next text starts on its own line: "a" and then "b" show
// as two lines. The view then scrolls to the end.
void CPadOutView::AppendText(const std::string& text) {
  // Appended at the end, never the whole pane rewritten: long outputs stay fast.
  const std::string lines = ToOutputLines(text);
  QString added = QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size()));
  // The document needs only the LF to begin a new line.
  added.remove(QLatin1Char('\r'));
  // A cursor of its own inserts the text, so a selection the user has made is not replaced by it.
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(added);
  // The oldest output goes when the pane is full.
  const int excess = document()->characterCount() - 1 - kMaxPaneCharacters;
  // Counts characters, not lines: five over the limit removes the first five, even if that cuts a
  // line in the middle.
  if (excess > 0) {
    QTextCursor head(document());
    head.setPosition(excess, QTextCursor::KeepAnchor);
    head.removeSelectedText();
  }
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CPadOutView::ClearText() { clear(); }

QString CPadOutView::PrintHeader() const {
  return m_Frame ? QStringLiteral("%1 Output").arg(m_Frame->Doc().GetTitle()) : QString();
}

void CPadOutView::keyPressEvent(QKeyEvent* e) {
  // Only selecting and copying work here: typing and deleting do nothing.
  if (e->matches(QKeySequence::Copy) || (e->key() == Qt::Key_Insert && e->modifiers() == Qt::ControlModifier)) {
    copy();
    return;
  }
  // These go to the base class, which extends the selection. Other keys, plain arrows among them,
  // end at the accept below and are not passed on to the parent widget.
  static const QKeySequence::StandardKey selecting[] = {
      QKeySequence::SelectAll,           QKeySequence::SelectNextChar,      QKeySequence::SelectPreviousChar,
      QKeySequence::SelectNextWord,      QKeySequence::SelectPreviousWord,  QKeySequence::SelectNextLine,
      QKeySequence::SelectPreviousLine,  QKeySequence::SelectStartOfLine,   QKeySequence::SelectEndOfLine,
      QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::SelectNextPage,
      QKeySequence::SelectPreviousPage};
  for (QKeySequence::StandardKey key : selecting)
    if (e->matches(key)) {
      QPlainTextEdit::keyPressEvent(e);
      return;
    }
  e->accept();
}

// Composed text arrives here and not as key presses, so it is swallowed separately.
void CPadOutView::inputMethodEvent(QInputMethodEvent* e) { e->accept(); }

} // namespace qelscript
