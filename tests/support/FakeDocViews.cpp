/*
 * Ties frames and views to a document and logs the calls the document makes on them.
 * FakeDocWindows creates the frame first, because the view's constructor registers with both the
 * frame and its document.
 */
#include "tests/support/FakeDocViews.h"

#include "document/QelDoc.h"

FakeDocFrame::FakeDocFrame(CQelDoc& doc, std::string name, std::vector<std::string>* log)
    : m_Doc(doc), m_Name(std::move(name)), m_Log(log)
{
}

void FakeDocFrame::Activate()
{
    ++m_Activations;
    if (m_Log)
        m_Log->push_back("activate " + m_Name);
}

void FakeDocFrame::Close()
{
    ++m_Closes;
    if (m_Log)
        m_Log->push_back("close " + m_Name);
    // Views are detached from the document but not deleted; they stay in m_Views and keep their
    // records for the test.
    for (FakeDocView* view : m_Views)
        m_Doc.RemoveView(view);
}

FakeDocView::FakeDocView(FakeDocFrame& frame, DocViewKind kind) : m_Frame(frame), m_Kind(kind)
{
    frame.m_Views.push_back(this);
    frame.m_Doc.AddView(this);
}

FakeVarListView& FakeDocWindows::OpenVarList(DocViewKind kind, const std::string& name)
{
    m_Frames.push_back(std::make_unique<FakeDocFrame>(m_Doc, name, &m_Log));
    auto view = std::make_unique<FakeVarListView>(*m_Frames.back(), kind);
    // Taken before the move, which leaves view null; m_Views knows the object only by its base
    // type.
    FakeVarListView& result = *view;
    m_Views.push_back(std::move(view));
    return result;
}

FakeDocView& FakeDocWindows::Open(DocViewKind kind, const std::string& name)
{
    m_Frames.push_back(std::make_unique<FakeDocFrame>(m_Doc, name, &m_Log));
    m_Views.push_back(std::make_unique<FakeDocView>(*m_Frames.back(), kind));
    return *m_Views.back();
}

void FakeDocAuto::OnDocumentClosed()
{
    if (m_Log)
        m_Log->push_back("released");
    // Deletes itself, so it must be created with new, as CreateDocAutoObject does.
    delete this;
}

FakeDocHost::FakeDocHost()
{
    SetDocHost(this);
}

FakeDocHost::~FakeDocHost()
{
    SetDocHost(nullptr);
}

IDocAutoObject* FakeDocHost::CreateDocAutoObject(CQelDoc*)
{
    if (!m_CreateAutoObjects)
        return nullptr;
    return new FakeDocAuto(&m_AutoLog);
}
