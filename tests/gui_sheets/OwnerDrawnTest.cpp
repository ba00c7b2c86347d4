/*
 * Checks the custom-drawn combo boxes, lists, cell delegate and link control: what they draw,
 * measure and report. Several tests install a callback that records what it sees at the moment of
 * the call, because the order matters: the new choice must be in place before the owner hears of
 * it. Drawing is checked on the pixels of an image, and the list's scroll width against the font's
 * own measurements.
 */
#include "dialogs/OwnerDrawnControls.h"
#include "platform/Options.h"
#include "tests/gui_sheets/SheetFixture.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using OwnerDrawn = SheetTest;

TEST_F(OwnerDrawn, ArrowComboCloseUpReachesItsOwnerWithTheNewChoice)
{
    CArrowComboBox combo;
    combo.show();
    EXPECT_EQ(combo.count(), 4);
    std::vector<int> seen;
    // The callback reads the current index when it is called, so a notice sent before the choice
    // was taken would record the old one.
    combo.SetOwner([&](int command) {
        EXPECT_EQ(command, kMyComboCloseUpCommand);
        seen.push_back(combo.currentIndex());
    });
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    EXPECT_EQ(list->sizeHintForRow(0), 15);
    list->setCurrentIndex(list->model()->index(2, 0));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(list, &enter);
    QCoreApplication::processEvents();
    // Exactly one entry is expected, so a second notice for the same choice would fail too.
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST_F(OwnerDrawn, CellDelegateWritesTheChoiceBeforeTellingTheOwner)
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(1, 0), QStringLiteral("3"), Qt::EditRole);
    QTableView table;
    table.setModel(&model);
    // setItemDelegate does not take ownership; the table frees the delegate because it is its
    // parent.
    auto* delegate = new COwnerDrawnCellDelegate(OwnerDrawnKind::Colour, GetCoreOptions().m_ColorTable, &table);
    table.setItemDelegate(delegate);
    std::vector<std::pair<int, QString>> heard;
    // Reads the cell inside the callback: it holds "5" only if the delegate wrote the model first,
    // otherwise still "3".
    delegate->SetOwner([&](int row, int column, int index) {
        EXPECT_EQ(column, 0);
        EXPECT_EQ(index, 5);
        heard.push_back({row, model.data(model.index(row, 0), Qt::EditRole).toString()});
    });
    table.show();
    table.edit(model.index(1, 0));
    auto* combo = table.findChild<COwnerDrawnComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 20);
    // The editor starts from the cell's text, "3", as an index into the colours.
    EXPECT_EQ(combo->currentIndex(), 3);
    EXPECT_EQ(combo->ItemColour(13), 0x0000FFu);
    combo->setCurrentIndex(5);
    emit combo->activated(5);
    combo->hidePopup();
    QCoreApplication::processEvents();
    ASSERT_FALSE(heard.empty());
    // Only the first notice is compared, as it is the one that would show the old value if the
    // order were wrong.
    EXPECT_EQ(heard[0], std::make_pair(1, QStringLiteral("5")));
    SavePicture(table, "owner_drawn_cells");
}

TEST_F(OwnerDrawn, ListsAndCombosDrawTheirItems)
{
    QWidget w;
    auto* layout = new QHBoxLayout(&w);
    // The first argument selects what the list draws: 0 for line styles, 1 for arrows.
    auto* styles = new CMarkerListBox(0, &w);
    styles->FillEntries(5);
    auto* arrows = new CMarkerListBox(1, &w);
    arrows->FillEntries(4);
    arrows->setCurrentRow(2);
    EXPECT_EQ(styles->item(4)->text(), QStringLiteral("4"));
    EXPECT_EQ(styles->item(4)->data(Qt::UserRole).toInt(), 4);
    layout->addWidget(styles);
    layout->addWidget(arrows);
    auto* lineStyle = new CLineStyleComboBox(&w);
    lineStyle->setCurrentIndex(3);
    layout->addWidget(lineStyle);
    auto* shapes = new CGridMarkerComboBox(&w);
    shapes->setCurrentIndex(4);
    layout->addWidget(shapes);
    SavePicture(w, "owner_drawn_lists");

    // A selected list item is drawn on grey; the line goes across in black.
    QImage image(60, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    PaintMarkerListItem(p, image.rect(), 0, 0, true);
    // Painting has to be finished before the pixels are read.
    p.end();
    EXPECT_EQ(image.pixelColor(1, 1), QColor(128, 128, 128));
    // Column 30, row 8 is the middle of the 60 by 16 image, where the line must run.
    EXPECT_EQ(image.pixelColor(30, 8), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 8), QColor(128, 128, 128)); // 4 pixels kept clear
}

TEST_F(OwnerDrawn, HListBoxExtentFollowsItsWidestText)
{
    CHListBox list;
    const QString longText(60, QChar('W'));
    list.AddString(longText);
    const int wide = list.GetHorizontalExtent();
    // The extent is the width of the widest text plus a margin of 15.
    EXPECT_EQ(wide, QFontMetrics(list.font()).horizontalAdvance(longText) + 15);
    list.AddString(QStringLiteral("ab"));
    EXPECT_EQ(list.GetHorizontalExtent(), wide);
    // DeleteString returns the number of items left. As the widest text is gone, the extent has to
    // shrink to that of "ab".
    EXPECT_EQ(list.DeleteString(0), 1);
    EXPECT_EQ(list.GetHorizontalExtent(), QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("ab")) + 15);
    EXPECT_EQ(list.InsertString(0, longText), 0);
    EXPECT_EQ(list.GetHorizontalExtent(), wide);
    // An index past the end removes nothing and gives -1.
    EXPECT_EQ(list.DeleteString(7), -1);
    list.ResetContent();
    // An empty list has extent 0, without the margin.
    EXPECT_EQ(list.GetHorizontalExtent(), 0);
    EXPECT_EQ(list.count(), 0);
}

TEST_F(OwnerDrawn, LinkOpensOnlyWebAndMailTargets)
{
    struct Case {
        const char* target;
        bool openable;
    };
    // A target needs an accepted scheme with something after it, so a bare web prefix is refused
    // just like a file path or a script.
    const Case cases[] = {
        {"https://example.org/help", true}, {"http://example.org", true}, {"mailto:support@example.org", true},
        {"file:///etc/passwd", false},      {"javascript:alert(1)", false}, {"/usr/bin/xterm", false},
        {"", false},                         {"https://", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CHLinkCtrl::IsOpenableLink(c.target), c.openable) << c.target;

    std::vector<std::string> opened;
    bool succeed = false;
    // Stands in for the real opener. It reads succeed by reference, so the test can switch between
    // failure and success without a new hook.
    CHLinkCtrl::SetOpenHook([&](const std::string& target) {
        opened.push_back(target);
        return succeed;
    });
    CHLinkCtrl link(QStringLiteral("Home page"));
    link.show();
    EXPECT_EQ(link.StateColour(), QColor(0, 0, 255));
    link.SetLink("file:///etc/passwd");
    QTest::mouseClick(&link, Qt::LeftButton);
    // A refused target must not even reach the opener.
    EXPECT_TRUE(opened.empty());
    link.SetLink("https://example.org");
    QTest::mouseClick(&link, Qt::LeftButton); // the opener fails: no colour change
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(link.GetState(), CHLinkCtrl::kNormal);
    succeed = true;
    QTest::mouseClick(&link, Qt::LeftButton);
    // The link counts as visited only after the opener has reported success.
    EXPECT_EQ(link.GetState(), CHLinkCtrl::kVisited);
    EXPECT_EQ(link.StateColour(), QColor(128, 0, 128));
    // The hook is shared by all links and refers to locals of this test, so it is removed before
    // they go out of scope.
    CHLinkCtrl::SetOpenHook({});
}
