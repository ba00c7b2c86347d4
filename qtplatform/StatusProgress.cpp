/*
 * Shows a text and a progress bar in a status bar from Start to Remove, with one pair of widgets,
 * children of the bar, reused for each run.
 */
#include "qtplatform/StatusProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

CStatusProgress::CStatusProgress(QStatusBar* bar) : QObject(bar), m_Bar(bar) {
  m_Label = new QLabel(bar);
  m_Progress = new QProgressBar(bar);
  m_Progress->setTextVisible(false);
  m_Progress->setMaximumWidth(220);
  m_Progress->setMaximumHeight(14);
  m_Label->hide();
  m_Progress->hide();
}

CStatusProgress::~CStatusProgress() = default;

void CStatusProgress::Start(const QString& text, int min, int max) {
  if (!m_Bar)
    return;
  // The progress takes the message's place: a message left on the bar
  // ("Ready") would be drawn under the progress text.
  m_Bar->clearMessage();
  // A Start during a run only resets text and range; the widgets are already in the bar.
  if (!m_Active) {
    m_Bar->addWidget(m_Label);
    m_Bar->addWidget(m_Progress, 1);
  }
  m_Label->setText(text);
  m_Progress->setRange(min, max);
  // setRange keeps an old position that fits the new range, so a restart must go back to min
  // itself.
  m_Progress->setValue(min);
  m_Label->show();
  m_Progress->show();
  m_Active = true;
}

void CStatusProgress::SetPos(int pos) {
  if (!m_Active)
    return;
  // QProgressBar ignores values outside its range: in 0..100, 130 becomes 100 instead of leaving
  // the bar where it was.
  m_Progress->setValue(std::clamp(pos, m_Progress->minimum(), m_Progress->maximum()));
}

void CStatusProgress::Remove() {
  if (!m_Active || !m_Bar)
    return;
  // removeWidget hides the widget without deleting it, so the next Start must show it again.
  m_Bar->removeWidget(m_Label);
  m_Bar->removeWidget(m_Progress);
  m_Active = false;
}

int CStatusProgress::Pos() const { return m_Progress->value(); }
int CStatusProgress::Minimum() const { return m_Progress->minimum(); }
int CStatusProgress::Maximum() const { return m_Progress->maximum(); }
QString CStatusProgress::Text() const { return m_Label->text(); }
