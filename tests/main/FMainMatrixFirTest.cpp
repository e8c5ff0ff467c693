// The matrix page, the output FIR designer and the FIR coefficient files of a
// real main window, driven through its controls and checked in the model,
// the curves and the frames on a recording link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FMain.h"
#include "LMatrixLines.h"
#include "LPageTable.h"
#include "LPlot.h"
#include "LVclControls.h"
#include "MainTestLinks.h"
#include "NetLoopbackOnly.h"

namespace f_main_matrix_fir_test {

namespace {

// Replaces the message box: it records only the message key of each call and ignores the second
// argument, so tests can compare which messages were shown.
class Info : public ostrel::LInformation {
  public:
    void ShowInformation(std::string_view key, std::string_view) override {
        shown.emplace_back(key);
    }
    std::vector<std::string> shown;
};

// Command code and payload of a recorded frame (10 02 00 id len code payload 10 03 xor).
struct Packet {
    std::uint8_t code;
    BSTM payload;
};
// Frames shorter than 9 bytes have no room for a code between the header and the trailer, so they
// are skipped. The payload is everything between the code byte and the three trailer bytes.
std::vector<Packet> Packets(maintest::RecordingMedium& m) {
    std::vector<Packet> out;
    for (const BSTM& f : m.Frames())
        if (f.size() >= 9) out.push_back({f[5], BSTM(f.begin() + 6, f.end() - 3)});
    return out;
}
std::vector<Packet> OfCode(const std::vector<Packet>& all, std::uint8_t code) {
    std::vector<Packet> out;
    for (const Packet& p : all)
        if (p.code == code) out.push_back(p);
    return out;
}

// Setting the text alone does not commit the value. The Return key makes the edit parse the text
// and update its track bar or up-down.
void Type(TCurvyEdit* box, const char* text) {
    ASSERT_NE(box, nullptr);
    box->setText(text);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box, &press);
}

// The labels react on button release, so only a release is sent, at (2, 2) inside the label.
void ClickLabel(QWidget* w) {
    ASSERT_NE(w, nullptr);
    const QPointF at(2, 2);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// setCurrentIndex does not emit activated, which Qt reserves for user choices, so it is emitted by
// hand to run the window's handler.
void Choose(TRzComboBox* box, int index) {
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// The medium is declared first, so it is built before the window and destroyed after it. Frames
// sent while the window is alive are all recorded.
struct Window {
    Window() {
        w.information = &info;
        medium.Attach(w, maintest::RecordingMedium::Kind::Net);
    }
    maintest::RecordingMedium medium;
    TfmMain w;
    Info info;
};

// The directory is made once per process with mkdtemp, and the test aborts if that fails. A later
// call with the same name overwrites the earlier file.
std::string TempFile(const std::string& name, const std::string& text) {
    namespace fs = std::filesystem;
    static std::string dir = [] {
        std::string t = (fs::temp_directory_path() / "ostrel-fir-XXXXXX").string();
        if (!::mkdtemp(t.data())) std::abort();
        return t;
    }();
    const std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Writes count lines, each made of the value, a comma and CRLF, in the form of a one-column CSV.
std::string Values(int count, const char* value = "0.01") {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::string(value) + ",\r\n";
    return s;
}

}  // namespace

// ---- Matrix page ----

TEST(MatrixPage, CrossPointClickSendsTheMaskAndDrawsTheLine) {
    Window t;
    auto* b = t.w.Find<TRzBmpButton>("rzbBMatrixOut3");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->Down());
    b->click();
    EXPECT_TRUE(b->Down());
    // Out3 is output index 6. Its default route is InC (bit 2, mask 0x04), and the click adds InB
    // (bit 1), giving 0x06.
    EXPECT_EQ(t.w.unitControl->GetMixMask(6), 0x06);  // InC by default, now InB too
    auto p = OfCode(Packets(t.medium), 0x3A);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].payload, (BSTM{6, 0x06}));

    // The olive line from InB's row to Out3's row shows on the paint box.
    auto* pb = t.w.Find<QWidget>("pbMatrix");
    ASSERT_NE(pb, nullptr);
    // The line is searched in a band of seven rows around the midpoint between the InB and Out3
    // row heights, in the middle column. An olive pixel is one with red and green above 90 and
    // blue below 60.
    auto oliveAt = [&] {
        const QImage img = pb->grab().toImage();
        const int x = img.width() / 2;
        const int y = (ostrel::kMatrixInputY[1] + ostrel::kMatrixOutputY[2]) / 2;
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor c = img.pixelColor(x, y + dy);
            if (c.red() > 90 && c.green() > 90 && c.blue() < 60) return true;
        }
        return false;
    };
    EXPECT_TRUE(oliveAt());
    b->click();
    EXPECT_EQ(t.w.unitControl->GetMixMask(6), 0x04);
    EXPECT_FALSE(oliveAt());
    // Loading: the model changes, nothing is sent.
    t.w.loading = true;
    // While loading, the mask still toggles back to 0x06, but no third 0x3A frame is sent.
    b->click();
    t.w.loading = false;
    EXPECT_EQ(t.w.unitControl->GetMixMask(6), 0x06);
    EXPECT_EQ(OfCode(Packets(t.medium), 0x3A).size(), 2u);
}

TEST(MatrixPage, MixGainStepsAndTypedValues) {
    Window t;
    auto* ud = t.w.Find<TUpDown>("udMixGainCOut2");
    auto* box = t.w.Find<TCurvyEdit>("cvdCMatrixOut2");
    ASSERT_TRUE(ud && box);
    ud->stepBy(-1);
    EXPECT_EQ(box->text(), "-0.1dB");
    auto p = OfCode(Packets(t.medium), 0x41);
    ASSERT_EQ(p.size(), 1u);
    // The payload is output 5, input 2, then the model gain 279 (0x0117, little-endian), which is
    // position -1 plus 280.
    EXPECT_EQ(p[0].payload, (BSTM{5, 2, 0x17, 0x01}));
    ud->SetPosition(-200);
    ud->stepBy(-1);
    // Below -200 each step is half a decibel, so position -201 reads -20.5 dB and stores 79.
    EXPECT_EQ(box->text(), "-20.5dB");
    EXPECT_EQ(t.w.unitControl->GetMixGain(5, 2), 79);

    struct Row {
        const char* typed;
        const char* shown;
        int position;
    };
    // Typed values are clamped to -60 dB at the low end (-280) and 0 at the high end, and are
    // truncated to the shown precision (-12.34 becomes -12.3). Malformed text keeps the previous
    // value, so each such row expects the value of the row before it.
    const Row rows[] = {{"-12.34", "-12.3dB", -123},
                        {"-25.7", "-25.5dB", -211},
                        {"-25.3", "-25.0dB", -210},
                        {"-20.5", "-20.5dB", -201},
                        {"-21", "-21.0dB", -202},
                        {"-70", "-60.0dB", -280},
                        {"6", "+0.0dB", 0},
                        {"-5dB", "-5.0dB", -50},
                        {"-2.3", "-2.3dB", -23},
                        {"-5.", "-2.3dB", -23},
                        {"abc", "-2.3dB", -23},
                        {"--5", "-2.3dB", -23},
                        {"-", "-2.3dB", -23},
                        {"-25.,", "-2.3dB", -23},
                        // Blank and comma belong to the set and end the number.
                        {"-5 dB", "-5.0dB", -50},
                        {"-5,5", "-5.0dB", -50},
                        {" -7.25", "-7.2dB", -72},
                        {"-25 .3", "-7.2dB", -72},
                        {"-5x", "-7.2dB", -72}};
    // Every accepted row must leave the model gain equal to position plus 280, so -50 is stored as
    // 230.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        Type(box, r.typed);
        EXPECT_EQ(box->text(), r.shown);
        EXPECT_EQ(ud->Position(), r.position);
        EXPECT_EQ(t.w.unitControl->GetMixGain(5, 2), r.position + 280);
    }
    // Linked outputs keep their own gains and routes.
    EXPECT_EQ(t.w.unitControl->GetMixGain(4, 2), 280);
}

TEST(MatrixPage, ChannelNamesAndBlockLabels) {
    Window t;
    const char name[9] = {'M', 'a', 'i', 'n', ' ', 'L', 0, 0, 0};
    // The name is a fixed 8-byte field, and the zero padding after "Main L" goes out in the 0x3D
    // payload.
    t.w.SetChannelName(4, name);
    EXPECT_EQ(t.w.Find<QLabel>("lbMatrixChNameOut1")->text(), "Main L");
    EXPECT_EQ(t.w.Find<TRzBmpButton>("rzbMenuOut1")->toolTip(), "Main L");
    auto p = OfCode(Packets(t.medium), 0x3D);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].payload, (BSTM{4, 'M', 'a', 'i', 'n', ' ', 'L', 0, 0}));
    // Channel 12 is outside the channels, so no frame is sent.
    t.w.SetChannelName(12, name);
    EXPECT_EQ(OfCode(Packets(t.medium), 0x3D).size(), 1u);
    // A name of exactly 8 characters fills the field with no terminator, so it is read back with
    // an explicit length of 8.
    t.w.SetChannelName(0, "Kickdrum");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.w.GetChannelName(0)), 8), "Kickdrum");

    ClickLabel(t.w.Find<QLabel>("lbMatrixFirOut6"));
    EXPECT_EQ(t.w.currentPage, 9);
    // The comp label keeps the channel already chosen for the comp page, so it stays 2 after the
    // page change.
    t.w.compChannel = 2;
    ClickLabel(t.w.Find<QLabel>("lbMatrixCompInC"));
    EXPECT_EQ(t.w.currentPage, ostrel::kPageComp);
    EXPECT_EQ(t.w.compChannel, 2);
    EXPECT_EQ(t.w.Find<QLabel>("lbMatrixGateInA")->cursor().shape(), Qt::PointingHandCursor);
}

TEST(MatrixLines, ExtraHeightSpreadsTheEnds) {
    std::array<std::uint16_t, 8> masks{};
    masks[1] = 0x01;  // InA -> Out2
    // Input A's mask on output 2 produces one line. With a height of 105 against 100, the ends
    // come out at y 30 and 43, and the line's right end is at the full width of 105.
    auto lines = ostrel::MatrixLines(masks, 100, 105);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].y0, 30);
    EXPECT_EQ(lines[0].y1, 43);
    EXPECT_EQ(lines[0].x1, 105);
}

// ---- FIR coefficient files and the input bypass ----

TEST(FirFiles, InputFileSendsNPacketsNameAndBypass) {
    Window t;
    const int before = t.w.firTapsInUse;
    // A bypassed input books no taps, so the expected gain in use is 300 minus the old count only
    // when the bypass is off.
    const int old = t.w.unitControl->GetInputFirBypass(1) ? 0 : t.w.unitControl->GetInputFirTaps(1);
    const std::string path = TempFile("kick.v2.csv", Values(300, "0.5"));
    t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
    auto* button = t.w.Find<QToolButton>("sbOpenFirFileInB");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_TRUE(t.info.shown.empty());
    EXPECT_EQ(t.w.firTapsInUse, before + 300 - old);
    EXPECT_EQ(t.w.inputFirTaps[1], 300);
    EXPECT_FLOAT_EQ(t.w.inputFirCoeffs[1][299], 0.5f);
    EXPECT_EQ(t.w.Find<QLabel>("lbNowFirNameInB")->text(), "kick.v2");
    EXPECT_EQ(t.w.Find<QLabel>("lbNowFirTapsInB")->text(), "300");
    EXPECT_FALSE(t.w.Find<TRzBmpButton>("rzbFirBypassInB")->Down());
    const auto all = Packets(t.medium);
    const auto n = OfCode(all, 0x4E);
    // Coefficients go 12 per 0x4E packet. Each packet starts with the input index and has the
    // total tap count in little-endian order at bytes 2 and 3.
    ASSERT_EQ(n.size(), 25u);  // ceil(300 / 12)
    for (const Packet& p : n) {
        EXPECT_EQ(p.payload[0], 1);
        EXPECT_EQ(p.payload[2] | (p.payload[3] << 8), 300);
    }
    // 24 full packets carry 288 values, so the last packet carries the remaining 12, four bytes
    // each.
    EXPECT_EQ(n.back().payload.size(), 4u + 4 * 0u + 4 * (300 - 24 * 12));
    ASSERT_EQ(OfCode(all, 0x5B).size(), 1u);
    // The file name without its last extension is sent in an 8-byte field after the input index.
    // "kick.v2" takes 7 bytes plus a zero.
    EXPECT_EQ(OfCode(all, 0x5B)[0].payload, (BSTM{1, 'k', 'i', 'c', 'k', '.', 'v', '2', 0}));
    ASSERT_EQ(OfCode(all, 0x4F).size(), 1u);
    EXPECT_EQ(OfCode(all, 0x4F)[0].payload, (BSTM{1, 0}));

    // Bypass gives the taps back; raising it books them again.
    auto* bypass = t.w.Find<TRzBmpButton>("rzbFirBypassInB");
    const int inUse = t.w.firTapsInUse;
    bypass->click();
    EXPECT_TRUE(bypass->Down());
    EXPECT_EQ(t.w.firTapsInUse, inUse - 300);
    // Raising it while the budget is full is refused: pressed again, nothing sent.
    const std::size_t sent = Packets(t.medium).size();
    // A full budget of 4096 leaves no room for the 300 taps, so the button is pressed back down.
    t.w.firTapsInUse = 4096;
    bypass->click();
    EXPECT_TRUE(bypass->Down());
    EXPECT_EQ(t.w.firTapsInUse, 4096);
    EXPECT_EQ(t.info.shown.back(), "SID_INFO_ERROR_FIR_TAPS");
    EXPECT_EQ(Packets(t.medium).size(), sent);
}

TEST(FirFiles, RefusedFilesChangeNothing) {
    Window t;
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"a header of words", "Taps\n0.5\n", "SID_INFO_ERROR_FIR_COEFF"},
        {"a value above 50", "0.5\n50.5\n", "SID_INFO_ERROR_FIR_COEFF"},
        {"a value below -50", "0.5\n-50.5\n", "SID_INFO_ERROR_FIR_COEFF"},
        {"a huge negative value", "-1e30\n", "SID_INFO_ERROR_FIR_COEFF"},
        {"-49999", "0.5,-49999\n", "SID_INFO_ERROR_FIR_COEFF"},
        {"too many for an output", Values(1025), "SID_INFO_ERROR_TAP_OVER_1024"},
        {"an empty file", "", "SID_INFO_ERROR_FIR_COEFF"},
    };
    // The output's FIR record, the budget and the coefficient arrays are checked after all cases,
    // since no refused file may touch them.
    const FIR_PARAM rec = t.w.unitControl->GetFirParam(6);
    const int inUse = t.w.firTapsInUse;
    auto* button = t.w.Find<QToolButton>("sbOpenFirFileOut3");
    ASSERT_NE(button, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same file name is overwritten for each case; the lambda takes path by reference, so
        // it sees the current one.
        const std::string path = TempFile("bad.csv", c.text);
        t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
        t.info.shown.clear();
        button->click();
        EXPECT_EQ(t.info.shown, std::vector<std::string>{c.message});
    }
    // Cancelled: nothing either.
    t.w.chooseFirFile = [] { return std::optional<std::string>(); };
    t.info.shown.clear();
    button->click();
    EXPECT_TRUE(t.info.shown.empty());
    EXPECT_EQ(t.w.unitControl->GetFirParam(6), rec);
    EXPECT_EQ(t.w.firTapsInUse, inUse);
    EXPECT_EQ(t.w.outputFirTaps[2], 512);
    EXPECT_FLOAT_EQ(t.w.outputFirCoeffs[2][0], 1.0f);
    EXPECT_TRUE(Packets(t.medium).empty());
}

TEST(FirFiles, AFifoOrADirectoryIsRefusedWithoutWaiting) {
    Window t;
    // TempFile only reserves a path in the temporary directory. The plain file is then removed so
    // a FIFO can be made there.
    const std::string fifo = TempFile("pipe.csv", "");
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dir = fifo + ".d";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    for (const std::string& path : {fifo, dir}) {
        SCOPED_TRACE(path);
        t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
        t.info.shown.clear();
        t.w.Find<QToolButton>("sbOpenFirFileInA")->click();  // a FIFO would block in the open
        EXPECT_EQ(t.info.shown, std::vector<std::string>{"SID_INFO_ERROR_FILE"});
    }
    EXPECT_TRUE(Packets(t.medium).empty());
    std::remove(fifo.c_str());
    ::rmdir(dir.c_str());
}

TEST(FirFiles, OutputFileWithinAndOverTheBudget) {
    Window t;
    // Over the budget: refused with the resource message, nothing changed.
    const std::string path = TempFile("main.txt", Values(1024));
    t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
    const FIR_PARAM rec = t.w.unitControl->GetFirParam(4);
    ASSERT_NE(rec.mode, 0);
    // Only 1000 taps are left free, which is fewer than the file's 1024.
    t.w.firTapsInUse = 4096 - 1000;
    t.w.Find<QToolButton>("sbOpenFileOut1")->click();
    EXPECT_EQ(t.info.shown, std::vector<std::string>{"SID_INFO_ERROR_FIR_TAPS"});
    EXPECT_EQ(t.w.unitControl->GetFirParam(4), rec);
    EXPECT_TRUE(Packets(t.medium).empty());

    // Within it: type 4 with the count, 86 'N' chunks (the last with 4), the name.
    t.w.firTapsInUse = 0;
    // 1024 taps are 85 full packets of 12 plus one packet of 4. No 0x4B design frame is sent for a
    // file.
    t.w.Find<QToolButton>("sbOpenFileOut1")->click();
    const FIR_PARAM now = t.w.unitControl->GetFirParam(4);
    EXPECT_EQ(now.firType, 4);
    EXPECT_EQ(now.taps, 1024);
    EXPECT_EQ(t.w.firTapsInUse, 1024);
    const auto all = Packets(t.medium);
    const auto n = OfCode(all, 0x4E);
    ASSERT_EQ(n.size(), 86u);
    EXPECT_EQ(n.back().payload.size(), 4u + 4 * 4);
    EXPECT_EQ(OfCode(all, 0x5B).size(), 1u);
    EXPECT_TRUE(OfCode(all, 0x4B).empty());
    EXPECT_EQ(t.w.Find<QLabel>("lbNowFirNameOut1")->text(), "main");
    // The curve shows the loaded filter (0.01 x 1024 = 10.24, about +20 dB at DC).
    EXPECT_GT(t.w.plots[4]->sections[ostrel::kOutputFirSection].resp[0], 15.0);
}

// ---- Output mode and FIR designer ----

TEST(FirDesigner, ModeChangeAndDesignedLowPass) {
    Window t;
    const int inUse = t.w.firTapsInUse;
    auto* mode = t.w.Find<TRzComboBox>("rzcModeOut1");
    // The 0x4C payload is output 4 and mode 1.
    Choose(mode, 1);  // FIR
    auto all = Packets(t.medium);
    ASSERT_EQ(OfCode(all, 0x4C).size(), 1u);
    EXPECT_EQ(OfCode(all, 0x4C)[0].payload, (BSTM{4, 1}));
    EXPECT_EQ(t.w.unitControl->GetFirParam(4).mode, 1);
    // Choosing the index already shown is ignored, so the count of 0x4C frames stays at one.
    Choose(mode, 1);  // the mode already shown: nothing
    EXPECT_EQ(OfCode(Packets(t.medium), 0x4C).size(), 1u);

    // LOW PASS at 1 kHz, 512 taps.
    Choose(t.w.Find<TRzComboBox>("rzcFirTypeOut1"), 1);
    EXPECT_TRUE(t.w.Find<QPushButton>("bnFirOKOut1")->isEnabled());
    // Index 170 is 1 kHz, the same index FreqToIndex(1000) returns.
    t.w.Find<TAdvTrackBar>("isFirHighCutOut1")->SetPosition(170);
    EXPECT_EQ(t.w.Find<TCurvyEdit>("cvdFirHighCutOut1")->text(), "1.00KHz");
    t.w.Find<QPushButton>("bnFirOKOut1")->click();
    all = Packets(t.medium);
    ASSERT_EQ(OfCode(all, 0x5B).size(), 1u);
    // A designed filter carries no file name, so the name sent is the output's fixed label.
    EXPECT_EQ(OfCode(all, 0x5B)[0].payload, (BSTM{4, 'O', 'u', 't', '1', 'F', 'i', 'l', 'e'}));
    ASSERT_EQ(OfCode(all, 0x4B).size(), 1u);
    EXPECT_EQ(OfCode(all, 0x4B)[0].payload, (BSTM{4, 1, 6, 110, 0, 170, 0, 8, 0}));
    EXPECT_EQ(t.w.firTapsInUse, inUse + 512);
    EXPECT_FALSE(t.w.Find<QPushButton>("bnFirOKOut1")->isEnabled());
    // The FIR curve: flat in the pass band, far down an octave and more above the cut.
    const auto& resp = t.w.plots[4]->sections[ostrel::kOutputFirSection].resp;
    // The last grid point at or below 100 Hz and the last at or below 8 kHz are found, since the
    // grid need not hit them exactly.
    int at100 = 0, at8k = 0;
    for (int i = 0; i < ostrel::kCurvePoints; ++i) {
        if (ostrel::GridFrequency(i) <= 100) at100 = i;
        if (ostrel::GridFrequency(i) <= 8000) at8k = i;
    }
    EXPECT_NEAR(resp[at100], 0.0, 1.0);
    EXPECT_LT(resp[at8k], -30.0);

    // Into IIR + FIR: the design is dropped and its taps given back.
    Choose(mode, 2);
    const FIR_PARAM rec = t.w.unitControl->GetFirParam(4);
    EXPECT_EQ(rec.firType, 0);
    EXPECT_EQ(rec.taps, 512);
    EXPECT_EQ(t.w.firTapsInUse, inUse);
    EXPECT_EQ(t.w.Find<QLabel>("lbNowFirTapsOut1")->text(), "512");
}

TEST(FirDesigner, RefusedOkRestoresTheDesignAndCutSlidersKeepTheirOrder) {
    Window t;
    Choose(t.w.Find<TRzComboBox>("rzcModeOut3"), 1);
    Choose(t.w.Find<TRzComboBox>("rzcFirTypeOut3"), 3);  // BAND PASS
    auto* low = t.w.Find<TAdvTrackBar>("isFirLowCutOut3");
    auto* high = t.w.Find<TAdvTrackBar>("isFirHighCutOut3");
    high->SetPosition(200);
    // In band pass the low cut cannot reach the high one, so 250 is clamped to one below 200.
    low->SetPosition(250);
    EXPECT_EQ(low->Position(), 199);
    Choose(t.w.Find<TRzComboBox>("rzcFirTypeOut3"), 2);  // HIGH PASS pushes the high cut
    // In high pass, moving the low cut above the high cut pushes the high cut to one above it.
    low->SetPosition(220);
    EXPECT_EQ(high->Position(), 221);
    // Typed cut values.
    Type(t.w.Find<TCurvyEdit>("cvdFirLowCutOut3"), "0.1k");
    // "0.1k" is 100 Hz, grid index 88. "1.2.3" does not parse, so the slider stays put.
    EXPECT_EQ(low->Position(), 88);
    Type(t.w.Find<TCurvyEdit>("cvdFirLowCutOut3"), "1.2.3");
    EXPECT_EQ(low->Position(), 88);
    // Blank and comma belong to the unsigned set; a sign does not.
    Type(t.w.Find<TCurvyEdit>("cvdFirLowCutOut3"), "1 kHz");
    EXPECT_EQ(low->Position(), 170);
    // "2,5k" reads as 2 kHz (index 200). "-3k" is refused because a sign is not in the set, and
    // the edit shows the last accepted value again.
    Type(t.w.Find<TCurvyEdit>("cvdFirLowCutOut3"), "2,5k");  // the comma ends the number
    EXPECT_EQ(low->Position(), 200);
    Type(t.w.Find<TCurvyEdit>("cvdFirLowCutOut3"), "-3k");
    EXPECT_EQ(low->Position(), 200);
    EXPECT_EQ(t.w.Find<TCurvyEdit>("cvdFirLowCutOut3")->text(), "2.00KHz");

    // With the budget full, OK shows the taps message. The design falls back to type 0 in both the
    // model and the combo, and OK is disabled again.
    t.w.firTapsInUse = 4096;
    t.w.Find<QPushButton>("bnFirOKOut3")->click();
    EXPECT_EQ(t.info.shown.back(), "SID_INFO_ERROR_FIR_TAPS");
    EXPECT_EQ(t.w.unitControl->GetFirParam(6).firType, 0);
    EXPECT_EQ(t.w.Find<TRzComboBox>("rzcFirTypeOut3")->ItemIndex(), 0);
    EXPECT_FALSE(t.w.Find<QPushButton>("bnFirOKOut3")->isEnabled());
    // Only the name went out.
    const auto all = Packets(t.medium);
    // The name frame goes out before the budget check, so it is sent even though the design is
    // refused.
    EXPECT_EQ(OfCode(all, 0x5B).size(), 1u);
    EXPECT_TRUE(OfCode(all, 0x4B).empty());
}

TEST(FirDesigner, FileFilterBypassAndModeRefusal) {
    Window t;
    const std::string path = TempFile("sub.csv", Values(1000));
    t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
    // Output 2 takes a file in IIR + FIR; switched to IIR the file costs nothing.
    auto* mode = t.w.Find<TRzComboBox>("rzcModeOut2");
    const int inUse = t.w.firTapsInUse;
    t.w.Find<QToolButton>("sbOpenFirFileOut2")->click();
    EXPECT_EQ(t.w.unitControl->GetFirParam(5).firType, 4);
    EXPECT_EQ(t.w.firTapsInUse, inUse + 1000);
    // In IIR mode the file's 1000 taps are returned and its File button is disabled.
    Choose(mode, 0);
    EXPECT_EQ(t.w.firTapsInUse, inUse);
    EXPECT_FALSE(t.w.Find<QToolButton>("sbOpenFirFileOut2")->isEnabled());
    // Into FIR with too few taps free: refused, back to IIR, nothing sent.
    t.w.firTapsInUse = 4096 - 999;
    Choose(mode, 1);
    EXPECT_EQ(mode->ItemIndex(), 0);
    EXPECT_EQ(t.w.unitControl->GetFirParam(5).mode, 0);
    EXPECT_EQ(OfCode(Packets(t.medium), 0x4C).size(), 1u);  // the first switch only
    EXPECT_EQ(t.info.shown.back(), "SID_INFO_ERROR_FIR_TAPS");
    // With room it books the file's taps.
    t.w.firTapsInUse = 0;
    Choose(mode, 1);
    EXPECT_EQ(t.w.firTapsInUse, 1000);
    EXPECT_GT(t.w.plots[5]->sections[ostrel::kOutputFirSection].resp[0], 15.0);

    // The bypass button gives the taps back and sends type 0, then type 4 again.
    auto* bypass = t.w.Find<TRzBmpButton>("rzbFirBypassOut2");
    ASSERT_TRUE(bypass->isEnabled());
    ASSERT_FALSE(bypass->Down());
    // Bypassing sends type 0 and flattens the FIR curve to 0 dB.
    bypass->click();
    EXPECT_EQ(t.w.firTapsInUse, 0);
    EXPECT_NEAR(t.w.plots[5]->sections[ostrel::kOutputFirSection].resp[0], 0.0, 0.01);
    bypass->click();
    EXPECT_EQ(t.w.firTapsInUse, 1000);
    const auto fir = OfCode(Packets(t.medium), 0x4B);
    ASSERT_EQ(fir.size(), 2u);
    EXPECT_EQ(fir[0].payload[1], 0);
    EXPECT_EQ(fir[1].payload[1], 4);
    // Bytes 7 and 8 of the restored 0x4B payload carry the file's 1000 taps in little-endian
    // order.
    EXPECT_EQ(fir[1].payload[7] | (fir[1].payload[8] << 8), 1000);
}

TEST(FirFiles, InputFileInALinkGroupOfThree) {
    Window t;
    // With loading set, the link masks and taps change in the model without sending any frame.
    t.w.loading = true;  // set the group quietly
    t.w.unitControl->SetLinkMask(0, 0x07);
    t.w.unitControl->SetLinkMask(1, 0);
    t.w.unitControl->SetLinkMask(2, 0);
    t.w.unitControl->SetInputFirTaps(1, 512);  // the group's active filter: 512 taps
    t.w.unitControl->SetInputFirBypass(1, 0);
    t.w.loading = false;
    ASSERT_EQ(t.w.unitControl->GetLinkCount(1), 3);
    t.w.firTapsInUse = 4096;
    const std::string path = TempFile("group.csv", Values(300, "-0.5"));
    t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
    // In B's place the window shows its master A's page: A's File button.
    t.w.Find<QToolButton>("sbOpenFirFileInA")->click();
    // (300 - 512) x 3 = -636 taps: a give-back, accepted at a full budget.
    EXPECT_EQ(t.w.firTapsInUse, 4096 - 636);
    for (int j : {0, 1, 2}) {
        EXPECT_EQ(t.w.inputFirTaps[j], 300);
        EXPECT_FLOAT_EQ(t.w.inputFirCoeffs[j][0], -0.5f);
    }
    EXPECT_FLOAT_EQ(t.w.inputFirCoeffs[3][0], 1.0f);
    // Only the edited input goes to the processor.
    const auto all = Packets(t.medium);
    // All 25 coefficient packets address input 0, the input the File button belongs to, even
    // though three inputs take the new data.
    for (const Packet& p : OfCode(all, 0x4E)) EXPECT_EQ(p.payload[0], 0);
    EXPECT_EQ(OfCode(all, 0x4E).size(), 25u);
    EXPECT_EQ(OfCode(all, 0x4F).size(), 1u);
}

TEST(FirFiles, OutputFileInALinkGroupOfTwo) {
    Window t;
    t.w.loading = true;  // set the group quietly
    // Mask 0x03 on output 4 links outputs 4 and 5; output 6 stays outside the group.
    t.w.unitControl->SetLinkMask(4, 0x03);
    t.w.unitControl->SetLinkMask(5, 0);
    t.w.loading = false;
    ASSERT_EQ(t.w.unitControl->GetLinkCount(5), 2);
    t.w.firTapsInUse = 0;
    const int outsideTaps = t.w.outputFirTaps[2];
    const std::string path = TempFile("pair.csv", Values(200, "-0.25"));
    t.w.chooseFirFile = [&] { return std::optional<std::string>(path); };
    t.w.Find<QToolButton>("sbOpenFileOut1")->click();
    for (int j : {0, 1}) {
        EXPECT_EQ(t.w.outputFirTaps[j], 200);
        EXPECT_FLOAT_EQ(t.w.outputFirCoeffs[j][0], -0.25f);
        EXPECT_EQ(t.w.unitControl->GetFirParam(4 + j).taps, 200);
    }
    EXPECT_EQ(t.w.outputFirTaps[2], outsideTaps);
    EXPECT_FLOAT_EQ(t.w.outputFirCoeffs[2][0], 1.0f);
    // The edited output's name goes once per member, its coefficients once.
    const auto all = Packets(t.medium);
    const auto names = OfCode(all, 0x5B);
    ASSERT_EQ(names.size(), 2u);
    for (const Packet& p : names) EXPECT_EQ(p.payload[0], 4);
    EXPECT_EQ(names[0].payload, names[1].payload);
    for (const Packet& p : OfCode(all, 0x4E)) EXPECT_EQ(p.payload[0], 4);
    // The 200 taps take 16 full packets plus one packet of 8, and all of them address output 4
    // only.
    EXPECT_EQ(OfCode(all, 0x4E).size(), 17u);
}

}  // namespace f_main_matrix_fir_test
