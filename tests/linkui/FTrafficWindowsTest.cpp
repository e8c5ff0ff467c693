// The traffic window and the message list, driven offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FHidData.h"
#include "FMemo.h"
#include "MouseClick.h"

namespace f_traffic_windows_test {

namespace {

// Gathers the list's item texts in row order, so a test can compare the whole list with one
// equality.
QStringList Lines(const TfmHidData& w) {
    QStringList out;
    for (int i = 0; i < w.hbHidData->count(); ++i) out << w.hbHidData->item(i)->text();
    return out;
}

// One whole frame, logged under several prefixes, so the expected lines differ only in their
// prefix.
const BSTM kKeepAlive{0x10, 0x02, 0x00, 0x01, 0x01, 0x12, 0x10, 0x03, 0x13};

TEST(TrafficWindow, CollectsFrameLinesOnlyWhileShownAndTextLinesAlways) {
    TfmHidData w;
    EXPECT_EQ(w.windowTitle(), "Hid Data");
    EXPECT_FALSE(w.IsShowing());
    // The window is hidden, so this frame line is dropped; the two text lines that follow are
    // still kept.
    w.LogLine("COM W ", kKeepAlive);  // hidden: dropped
    w.LogText("192.168.1.255");
    w.LogText("Scan Host 1/3: 192.168.1.255, ListIndex = -1");
    w.show();
    EXPECT_TRUE(w.IsShowing());
    w.LogLine("NET W ", kKeepAlive);
    w.LogLine("USB W 00  ", kKeepAlive);
    w.LogLine("COM R ", BSTM{0x10, 0x02, 0x01, 0x00, 0x01, 0xAB});
    // Each byte shows as two uppercase hex digits and a space, after the prefix as given, so every
    // frame line ends in a space.
    EXPECT_EQ(Lines(w),
              (QStringList{"192.168.1.255", "Scan Host 1/3: 192.168.1.255, ListIndex = -1",
                           "NET W 10 02 00 01 01 12 10 03 13 ",
                           "USB W 00  10 02 00 01 01 12 10 03 13 ", "COM R 10 02 01 00 01 AB "}));
    // The newest line is selected.
    EXPECT_EQ(w.hbHidData->currentRow(), 4);
    EXPECT_TRUE(w.hbHidData->item(4)->isSelected());
    w.hide();
    // Hidden again, this frame line is dropped, so the count stays at 5.
    w.LogLine("COM W ", kKeepAlive);
    EXPECT_EQ(w.hbHidData->count(), 5);
}

TEST(TrafficWindow, ClearEmptiesTheListAndLaterLinesStartANewOne) {
    TfmHidData w;
    w.show();
    for (int i = 0; i < 50; ++i) w.LogLine("COM W ", kKeepAlive);
    ASSERT_EQ(w.hbHidData->count(), 50);
    // A real mouse click, so the button's connection to the clear is tested too.
    testsupport::MouseClick(w.bnClear);
    EXPECT_EQ(w.hbHidData->count(), 0);
    w.LogLine("COM R ", BSTM{0x00, 0xFF});
    EXPECT_EQ(Lines(w), QStringList{"COM R 00 FF "});
    EXPECT_EQ(w.hbHidData->currentRow(), 0);
}

TEST(TrafficWindow, AnEmptyFrameGivesThePrefixAlone) {
    // An empty frame adds nothing to the prefix, and an empty prefix leaves only the bytes.
    EXPECT_EQ(TrafficLine("NET RW ", BSTM{}), "NET RW ");
    EXPECT_EQ(TrafficLine("", BSTM{0x0A, 0xF0}), "0A F0 ");
}

TEST(MessageList, StartsWithItsTextAndClears) {
    TfmMemo w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Message List");
    EXPECT_EQ(w.Memo->toPlainText(), "Memo");
    w.Memo->setFocus();
    // The cursor moves to the end first, so the typed key appends "x" after "Memo".
    w.Memo->moveCursor(QTextCursor::End);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(w.Memo, &key);
    EXPECT_EQ(w.Memo->toPlainText(), "Memox");
    testsupport::MouseClick(w.bnClearMemo);
    EXPECT_TRUE(w.Memo->toPlainText().isEmpty());
}

}  // namespace

}  // namespace f_traffic_windows_test
