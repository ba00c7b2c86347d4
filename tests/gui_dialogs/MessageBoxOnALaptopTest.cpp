// Message boxes on a laptop's 1366 x 768 screen: a text with a long line
// that has no place to break (a path, a list of numbers run together) is
// wrapped inside a box that fits the screen, and all of it is there to read.
#include "DialogFixture.h"
#include "tests/support/EventWait.h"

#include "qtplatform/MessageBox.h"
#include "tests/support/gui/GuiAppEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>

namespace {

// The dialog tests run on a laptop's screen, 1366 x 768.
const bool g_LaptopScreen = UseOffscreenScreens(std::string(QEL_TEST_DATA_DIR) + "/screens/laptop-1366x768.json");

std::string Describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

std::string WithoutLineBreaks(std::string text)
{
    std::erase(text, '\n');
    return text;
}

// What a box shows of the text, as the user reads it.
struct ShownBox {
    std::string text;
    QRect frame;
    bool labelInside = false; // the text's label lies inside the box
    int lineRows = 0;         // pixel rows from the first line's ink to the last line's
    int rowsNeeded = 0;       // the least such rows for the text in the label's width
};

ShownBox Look(QMessageBox& box, const std::string& picture)
{
    ShownBox shown;
    shown.text = box.text().toStdString();
    shown.frame = box.frameGeometry();
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label) {
        shown.labelInside = box.rect().contains(QRect(label->mapTo(&box, QPoint(0, 0)), label->size()));
        // A text cut at the label's edge is drawn on fewer lines than its
        // width needs in the label's width.
        const QFontMetrics metrics = label->fontMetrics();
        const int width = std::max(1, label->contentsRect().width());
        int lines = 0;
        for (const QString& line : box.text().split(QLatin1Char('\n')))
            lines += std::max(1, (metrics.horizontalAdvance(line) + width - 1) / width);
        shown.rowsNeeded = (lines - 1) * metrics.lineSpacing() + 1;
        const QImage image = label->grab().toImage();
        const QRgb paper = image.pixel(0, 0);
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) + 60 < qGray(paper)) {
                    first = first < 0 ? y : first;
                    last = y;
                    break;
                }
        shown.lineRows = first < 0 ? 0 : last - first + 1;
    }
    box.grab().save(QString::fromStdString(GuiTestOutputDir() + "/" + picture + ".png"));
    return shown;
}

class MessageBoxOnALaptopTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The real boxes.
        SetMessageBoxHook({});
    }
};

TEST_F(MessageBoxOnALaptopTest, ALongLineWithoutBreaksIsWrappedInsideTheScreen)
{
    ASSERT_TRUE(g_LaptopScreen);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(room.width(), 1366);
    std::string path = "/data";
    for (int i = 0; path.size() < 1950; ++i)
        path += "/session" + std::to_string(i) + "_unit";
    path += ".plx";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a line of 2000 characters", std::string(2000, 'x')},
        {"a path in a message", "Unable to open file '" + path + "'"},
        {"numbers run together", [] {
             std::string numbers;
             for (int i = 0; numbers.size() < 1990; ++i)
                 numbers += std::to_string(i * 7919 % 1000) + ";";
             return numbers + "\nThe list has no blank.";
         }()},
        // A text of words keeps its ordinary wrapping.
        {"words", [] {
             std::string words;
             for (int i = 0; words.size() < 1900; ++i)
                 words += "word" + std::to_string(i) + " ";
             return words;
         }()},
        {"a short text", "Unable to open template 'abc'"},
    };
    int picture = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown without a loop, and in the loop of a question that waits.
        QPointer<QWidget> shown = ShowQelMessageBox(nullptr, kIconExclamation, c.text);
        auto* box = qobject_cast<QMessageBox*>(shown.data());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, kEventWaitMs));
        const ShownBox free = Look(*box, "long_line_box_" + std::to_string(picture));
        box->close();
        QApplication::processEvents();

        ShownBox waited;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!modal)
                return;
            seen = true;
            waited = Look(*modal, "long_line_question_" + std::to_string(picture));
            modal->button(QMessageBox::No)->click();
        });
        EXPECT_EQ(QelMessageBox(nullptr, int(kButtonsYesNo) | int(kIconQuestion), c.text), kAnswerNo);
        ASSERT_TRUE(seen) << "the question's box was not found";
        ++picture;

        for (const ShownBox* s : {&free, static_cast<const ShownBox*>(&waited)}) {
            EXPECT_LE(s->frame.width(), room.width()) << Describe(s->frame) << " on " << Describe(room);
            EXPECT_LE(s->frame.height(), room.height()) << Describe(s->frame) << " on " << Describe(room);
            EXPECT_TRUE(s->labelInside) << "the text runs out of its box";
            EXPECT_GE(s->lineRows, s->rowsNeeded) << "the text is drawn on fewer lines than it needs: it is cut";
            // Every character is there, in its order, and only line breaks
            // are added.
            EXPECT_EQ(WithoutLineBreaks(s->text), WithoutLineBreaks(BoxText(c.text)));
        }
    }
}

} // namespace
