// CQelView: numerical results as text files, the numerical results window
// and the 3D commands.
#include "views/graph/QelView.h"

#include "models/AppOptions.h"
#include "widgets/AppShell.h"
#include "block/Block.h"
#include "platform/Helpers.h"
#include "views/results/DataResChildFrame.h"
#include "views/results/DataResView.h"
#include "views/results/NumResultsSave.h"
#include "views/results/ResultTables.h"

namespace {

// Without a shell there are no options to ask, and titles are then included.
bool TitlesInTextFiles(IAppShell* shell) { return !shell || shell->Options().m_TextExportInclNames != 0; }

} // namespace

CDataResChildFrame* CQelView::ResultsFrame() const { return m_ResultsFrame; }

// Returns 1 only when the file was written, and 0 for every other outcome, including a missing
// block.
int CQelView::SaveNumResults(const std::string& path) {
  if (!m_Block)
    return 0;
  const NumTextResult result = WriteNumTextFile(path, ResultsTextTable(*m_Block, TitlesInTextFiles(m_Shell)));
  // Whoever asked (a script, an automation client) learns why nothing was
  // written: the saver's message names the file and the system's reason.
  if (result.m_Outcome == NumTextOutcome::OpenFailed)
    ShowMessage("%s", result.m_Message.c_str());
  else if (result.m_Outcome == NumTextOutcome::WriteFailed)
    ShowMessage("%s", NumTextWriteFailedMessage(path, result).c_str());
  return result.m_Outcome == NumTextOutcome::Written ? 1 : 0;
}

// Works like SaveNumResults, but for the summary table, and it builds its own text for a failed
// open from the path and the error number.
int CQelView::SaveNumResultsSummary(const std::string& path) {
  if (!m_Block)
    return 0;
  const NumTextResult result = WriteNumTextFile(path, SummaryTextTable(*m_Block));
  if (result.m_Outcome == NumTextOutcome::OpenFailed)
    ShowMessage("Unable to open file for saving summary of numerical results.\nfile name = '%s', error = %d",
                path.c_str(), result.m_Error);
  else if (result.m_Outcome == NumTextOutcome::WriteFailed)
    ShowMessage("%s", NumTextWriteFailedMessage(path, result).c_str());
  return result.m_Outcome == NumTextOutcome::Written ? 1 : 0;
}

// The interactive way: m_RunTextFileDialog, when set, stands in for the file question, and an
// empty path ends the command silently. The table is built only once a path is known.
void CQelView::SaveResultsAsText(bool summary) {
  if (!m_Block)
    return;
  const std::string path = m_RunTextFileDialog ? m_RunTextFileDialog() : AskNumTextPath(this, m_Shell);
  if (path.empty())
    return;
  SaveNumTextInteractive(summary ? SummaryTextTable(*m_Block) : ResultsTextTable(*m_Block, TitlesInTextFiles(m_Shell)),
                         path);
}

// A view keeps one results window: while m_ResultsFrame is set, a second request only brings that
// window forward.
void CQelView::ShowNumericalResults() {
  if (!m_Doc || !m_Block)
    return;
  if (m_ResultsFrame) {
    m_ResultsFrame->Activate();
    return;
  }
  auto* frame = new CDataResChildFrame(m_Doc, m_Block, m_Shell);
  m_ResultsFrame = frame;
  if (m_Shell)
    m_Shell->AddChildFrame(frame);
  // Both sheets are initialised before the frame is shown; activating it comes last, because that
  // calls on the current sheet.
  frame->InitialUpdate();
  frame->show();
  frame->Activate();
}

void CQelView::CloseResultsWindow() {
  // The local pointer serves the whole sequence, so the steps below don't depend on m_ResultsFrame
  // staying set while the window closes.
  CDataResChildFrame* frame = m_ResultsFrame;
  if (!frame)
    return;
  // The block goes with this window: the sheets forget it before anything draws.
  frame->ResultsView()->SetBlock(nullptr);
  frame->SummaryView()->SetBlock(nullptr);
  frame->m_pBlock = nullptr;
  frame->close();
}

// Does nothing for a block whose description offers no 3D view. An empty template path is passed
// as null, and otherwise the pointer refers to the caller's string, which is sure to live only for
// the duration of this call.
void CQelView::OpenIn3DView(const std::string& templatePath, int variations) {
  if (!m_Block || !m_Doc)
    return;
  if (!m_Block->Describe().m_Offers3DView)
    return;
  if (m_Shell)
    m_Shell->Open3DView(m_Doc, m_Block, variations, templatePath.empty() ? nullptr : &templatePath);
}
