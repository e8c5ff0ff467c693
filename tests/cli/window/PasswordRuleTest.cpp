// One password rule for both front ends: the window's password box and
// `ostrel`, given the same typed text, send the processor the same four bytes.
// The box is driven key by key and its OK clicked, over every character that
// a name code page holds, against what the rule must give: a letter's one
// upper-case character where the page holds it (Unicode's simple mapping, as
// QChar has it), the character as typed otherwise, in the page's bytes. Then
// the real `ostrel` at its prompt, against the simulator, with a text of each
// page whose letters the two front ends once turned apart.
#include <gtest/gtest.h>
#include <iconv.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <future>
#include <map>
#include <set>

#include "CliRig.h"
#include "FLockPassWord.h"
#include "FMain.h"
#include "LCmd.h"
#include "LLockDialogSet.h"
#include "LNameCodec.h"
#include "LPassword.h"

namespace clitest {
namespace password_rule_test {
namespace {

using ostrel::NameCodePage;
using Bytes = std::array<std::uint8_t, 4>;

constexpr NameCodePage kPages[] = {
    NameCodePage::cp874,  NameCodePage::cp932,  NameCodePage::cp936,  NameCodePage::cp949,
    NameCodePage::cp950,  NameCodePage::cp1250, NameCodePage::cp1251, NameCodePage::cp1252,
    NameCodePage::cp1253, NameCodePage::cp1254, NameCodePage::cp1255, NameCodePage::cp1256,
    NameCodePage::cp1257, NameCodePage::cp1258,
};

int Number(NameCodePage page) {
    return static_cast<int>(page);
}

std::string Utf8(char32_t code) {
    const QByteArray bytes = QString::fromUcs4(&code, 1).toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// A code page as glibc's iconv has it, apart from the program's own codec.
class PageBytes {
  public:
    explicit PageBytes(NameCodePage page)
        : cd_(iconv_open(("CP" + std::to_string(Number(page))).c_str(), "UTF-8")) {}
    ~PageBytes() { iconv_close(cd_); }
    PageBytes(const PageBytes&) = delete;
    PageBytes& operator=(const PageBytes&) = delete;
    // The bytes of a character, or none when the page does not hold it.
    std::optional<std::string> Of(const std::string& utf8) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* in = const_cast<char*>(utf8.data());
        std::size_t inLeft = utf8.size(), outLeft = sizeof out;
        char* at = out;
        if (iconv(cd_, &in, &inLeft, &at, &outLeft) == std::size_t(-1) || inLeft != 0 ||
            iconv(cd_, nullptr, nullptr, &at, &outLeft) == std::size_t(-1))
            return std::nullopt;
        return std::string(out, at);
    }

  private:
    iconv_t cd_;
};

// What the rule must make of a character typed alone: its text and bytes.
struct Expected {
    char32_t turned;
    Bytes bytes{};
};
Expected ExpectedOf(char32_t typed, PageBytes& page) {
    char32_t turned = QChar::toUpper(typed);
    std::optional<std::string> coded = page.Of(Utf8(turned));
    if (turned == typed || !coded) {
        turned = typed;
        coded = page.Of(Utf8(typed));
    }
    Expected e{turned};
    for (std::size_t i = 0; i < coded->size() && i < e.bytes.size(); ++i)
        e.bytes[i] = static_cast<std::uint8_t>((*coded)[i]);
    return e;
}

class RecordingMain : public TfmMain {
  public:
    void SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) override {
        (void)urgent;
        last = LCmd::BuildFrame(packet, frameMode);
        ++sent;
    }
    BSTM last;
    int sent = 0;
};

// The window's unlock box, typed into key by key, and OK.
class UnlockBox {
  public:
    UnlockBox() {
        fmMain = &main_;
        ostrel::CreateLockDialogs();
        fmLockPassWord->show();
    }
    ~UnlockBox() {
        ostrel::DestroyLockDialogs();
        fmMain = nullptr;
        ostrel::SetNameCodePage(NameCodePage::cp1252);
    }
    UnlockBox(const UnlockBox&) = delete;
    UnlockBox& operator=(const UnlockBox&) = delete;

    // Types the text over what the box holds; what it shows then.
    QString Type(const QString& text) {
        QLineEdit* edit = fmLockPassWord->edName;
        edit->clear();
        for (int i = 0; i < text.size(); ++i) {
            // A character beyond the basic plane is typed as one key.
            const int n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text.mid(i, n));
            QApplication::sendEvent(edit, &press);
            i += n - 1;
        }
        return edit->text();
    }
    // OK: the four bytes that went to the processor, or none when the box
    // refused what it holds (a character the page lacks, which OK would name
    // in a message box).
    std::optional<Bytes> Ok(PageBytes& page) {
        const QString shown = fmLockPassWord->edName->text();
        for (char32_t c : shown.toUcs4())
            if (!page.Of(Utf8(c))) return std::nullopt;
        const int before = main_.sent;
        fmLockPassWord->btnOK->click();
        fmLockPassWord->tmCheck.stop();
        if (main_.sent != before + 1 || main_.last.size() < 11 || main_.last[5] != mcs::PassSubmit)
            return std::nullopt;
        // 10 02 00 id len 2D mode b0 b1 b2 b3 ...
        return Bytes{main_.last[7], main_.last[8], main_.last[9], main_.last[10]};
    }

  private:
    RecordingMain main_;
};

std::string Hex(const Bytes& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X", b[0], b[1], b[2], b[3]);
    return text;
}

std::string Hex(const std::optional<Bytes>& b) {
    return b ? Hex(*b) : "(refused)";
}

std::string CodePoint(char32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

// Every character a name code page holds, typed alone into the window's box:
// the box takes it (a control character no box takes), shows the rule's
// upper case and sends the rule's bytes; the rule that ostrel uses gives the
// same.
TEST(PasswordRule, TheWindowsBoxFollowsTheRuleForEveryCharacterOfEveryPage) {
    UnlockBox box;
    int typed = 0;
    for (const NameCodePage page : kPages) {
        SCOPED_TRACE(Number(page));
        ostrel::SetNameCodePage(page);
        PageBytes bytes(page);
        int wrong = 0;
        for (char32_t c = 1; c < 0x10000 && wrong < 10; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            if (!bytes.Of(Utf8(c))) continue;
            const QString text = QString::fromUcs4(&c, 1);
            const Expected want = ExpectedOf(c, bytes);
            // The rule itself.
            ostrel::EncodedPassword rule;
            ostrel::EncodePassword(Utf8(c), page, rule);
            if (ostrel::PasswordUpperCase(c, page) != want.turned || rule.bytes != want.bytes) {
                ADD_FAILURE() << CodePoint(c) << ": the rule gives "
                              << CodePoint(ostrel::PasswordUpperCase(c, page)) << ", "
                              << Hex(rule.bytes) << "; wanted " << CodePoint(want.turned) << ", "
                              << Hex(want.bytes);
                ++wrong;
            }
            // The box.
            const QString shown = box.Type(text);
            if (QChar::category(c) == QChar::Other_Control) {
                EXPECT_TRUE(shown.isEmpty()) << CodePoint(c);
                continue;
            }
            ++typed;
            const std::optional<Bytes> sent = box.Ok(bytes);
            if (shown != QString::fromUcs4(&want.turned, 1) || sent != want.bytes) {
                ADD_FAILURE() << CodePoint(c) << " \"" << text.toStdString()
                              << "\": the box shows \"" << shown.toStdString() << "\" and sends "
                              << Hex(sent) << "; wanted \"" << Utf8(want.turned) << "\", "
                              << Hex(want.bytes);
                ++wrong;
            }
        }
    }
    // The pages hold tens of thousands of characters between them.
    EXPECT_GT(typed, 60000);
}

// A text of each page whose letters the front ends once turned apart (a
// Vietnamese letter with a dot below, the sharp s, "ŉ", Greek with dialytika
// and tonos, pinyin, the micro sign ...), typed at ostrel's prompt and into
// the window's box: the same four bytes reach the processor.
TEST(PasswordRule, OstrelAtItsPromptSendsWhatTheWindowsBoxSends) {
    struct Case {
        NameCodePage page;
        std::string typed;
    };
    const Case cases[] = {
        {NameCodePage::cp874,
         "a\xe0\xb8\x9a"
         "c1"},                                         // Thai: no case
        {NameCodePage::cp932, "\xef\xbd\x81\xd0\xb6"},  // full-width a, zhe
        {NameCodePage::cp936, "\xc7\x8e\xe2\x85\xb0"},  // pinyin a with caron, small Roman one
        {NameCodePage::cp949, "\xc5\x89\xe2\x93\x90"},  // n preceded by apostrophe, circled a
        {NameCodePage::cp950, "\xef\xbd\x9a\xcf\x89"},  // full-width z, omega
        {NameCodePage::cp1250, "\xc5\x82\xc5\x91\xc5\xa3\xc3\x9f"},  // l with stroke, o, t, sharp s
        {NameCodePage::cp1251, "\xd1\x91\xd1\x9e\xd2\x91\xd1\x8f"},  // io, short u, ghe, ya
        {NameCodePage::cp1252,
         "\xc3\x9f\xc2\xb5\xc3\xbf"
         "a"},                                                       // sharp s, micro, y diaeresis
        {NameCodePage::cp1253, "\xce\x90\xce\xb0\xc2\xb5\xcf\x82"},  // iota and upsilon with
                                                                     // both marks, micro, sigma
        {NameCodePage::cp1254, "\xc4\xb1i\xc4\x9f\xc5\x9f"},         // dotless i, i, g, s
        {NameCodePage::cp1255, "a\xd7\xa9z1"},                       // Hebrew: no case
        {NameCodePage::cp1256,
         "\xc3\xa9\xc5\x93"
         "ab"},                                                      // e acute, oe
        {NameCodePage::cp1257, "\xc4\x85\xc4\x97\xc5\xb3\xc3\x9f"},  // a, e, u with ogonek or dot
        {NameCodePage::cp1258, "\xe1\xba\xa1\xc7\xb5"},  // a with dot below, g with acute
    };
    // The window's bytes first, on this thread.
    std::map<int, std::optional<Bytes>> window;
    {
        UnlockBox box;
        for (const Case& c : cases) {
            ostrel::SetNameCodePage(c.page);
            PageBytes bytes(c.page);
            box.Type(QString::fromStdString(c.typed));
            window[Number(c.page)] = box.Ok(bytes);
        }
    }
    // Then ostrel, every page at once: each run waits for the processor.
    auto run = [](const Case& c) {
        Sim sim(Medium::Net, [](devsim::DeviceSim& d) {
            journey::SetUpDevice(d);
            d.lockState = d.lockMask = 0x01;
            d.adminPassword = {'-', '-', '-', '-'};
        });
        TempDir config;
        std::filesystem::create_directories(config.Path("Ostrel"));
        WriteText(config.Path("Ostrel/Editor.conf"),
                  "[names]\ncodePage=" + std::to_string(Number(c.page)) + "\n");
        OstrelRun r;
        r.args = Args(sim, {"info"});
        r.env = {{"XDG_CONFIG_HOME", config.Path("")}};
        r.stdinOnTerminal = true;
        r.typeAtPrompt = c.typed + "\n";
        const OstrelResult result = RunOstrelBinary(r);
        std::optional<Bytes> sent;
        for (const BSTM& f : sim.Requests())
            if (f.size() >= 11 && f[5] == mcs::PassSubmit) sent = Bytes{f[7], f[8], f[9], f[10]};
        return std::make_pair(sent, result);
    };
    std::vector<std::future<std::pair<std::optional<Bytes>, OstrelResult>>> runs;
    for (const Case& c : cases) runs.push_back(std::async(std::launch::async, run, c));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(Number(c.page)) + " \"" + c.typed + "\"");
        const auto [sent, result] = runs[i].get();
        EXPECT_TRUE(window[Number(c.page)]) << "the window's box refused it";
        EXPECT_EQ(Hex(sent), Hex(window[Number(c.page)])) << result.Describe();
        // The simulator holds another password: the processor says so.
        EXPECT_EQ(result.status, 1) << result.Describe();
    }
}

}  // namespace
}  // namespace password_rule_test
}  // namespace clitest
