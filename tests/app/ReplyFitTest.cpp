// A processor whose replies are well framed, with the right device ID and
// code, but whose payload for one request does not fit what was asked: the
// window asks again no more than the link's retries, then ends the
// connection as a lost link ends it and says why. The progress window
// closes, the information box tells "Reply Error", the connect window comes
// back with "Link Broken", and the window answers the user again - after the
// connect's read, a preset recall and a unit-file download alike.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "FMain.h"
#include "JourneyDevice.h"
#include "LCmd.h"
#include "ProgramActions.h"
#include "ProgramRig.h"

namespace reply_fit_test {

using apptest::PresetThroughLists;
using apptest::ProgramRig;
using apptest::RunUntil;
using apptest::TypeInto;
using apptest::UserClick;
using apptest::WhenModal;

namespace {

// The device of the journeys (U02 and U05 stored, FIR data in some channels).
void JourneyDevice(ProgramRig& rig) {
    rig.Device([](devsim::DeviceSim& d) { journey::SetUpDevice(d); });
}

// The device answers `request` with what `reshape` makes of its payload.
void ReplyWith(ProgramRig& rig, std::uint8_t request, std::function<BSTM(const BSTM&)> reshape) {
    rig.Device([&](devsim::DeviceSim& d) {
        d.replyPayload = [request, reshape](std::uint8_t code, const BSTM& payload) {
            return code == request ? reshape(payload) : payload;
        };
    });
}

BSTM Empty(const BSTM&) {
    return {};
}
BSTM FirstByte(const BSTM& p) {
    return p.empty() ? BSTM{} : BSTM{p[0]};
}
BSTM OneShort(const BSTM& p) {
    BSTM shorter = p;
    if (!shorter.empty()) shorter.pop_back();
    return shorter;
}

int Count(ProgramRig& rig, std::uint8_t code) {
    int n = 0;
    for (int c : rig.RequestCodes()) n += c == code;
    return n;
}

// The end the user meets: the information box with the reason (OK), then the
// connect window with "Link Broken", which the user leaves (Demo).
class TheEnd {
  public:
    TheEnd()
        : answer_([this](QWidget* top) {
              if (top->objectName() == "fmInformation") {
                  message = top->findChild<QLabel*>("lbMessage")->text();
                  UserClick(top->findChild<QPushButton*>("btnOK"));
                  return false;
              }
              if (top->objectName() != "fmNetwork") return false;
              const QString notice = top->findChild<QLabel*>("lblScan")->text();
              if (notice != "Link Broken" || message.isEmpty()) return false;
              UserClick(top->findChild<QPushButton*>("btnExit"));
              return true;
          }) {}
    bool Done() const { return answer_.Done(); }
    QString message;

  private:
    WhenModal answer_;
};

// After the end: nothing modal is left, the progress window is gone, the
// link is closed, and the window takes a typed value again.
void ExpectTheWindowAnswers(ProgramRig& rig) {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* t : QApplication::topLevelWidgets()) {
        if (t->objectName() == "fmProcess") {
            EXPECT_FALSE(t->isVisible());
        }
    }
    EXPECT_EQ(rig.w->netLink(), nullptr);
    EXPECT_FALSE(rig.w->sequences->online);
    EXPECT_TRUE(rig.w->isEnabled());
    auto* link = rig.Widget("rzbMenuLink");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isEnabled());
    UserClick(rig.Widget("rzbMenuInA"));
    TypeInto(rig.Widget("cvdGainInA"), "-3");
    EXPECT_EQ(rig.Widget<QLineEdit>("cvdGainInA")->text(), "-3.0dB");
}

constexpr int kRetries = 3;  // the connection's resends after its first request
// A wrong answer resends nothing: each copy of the request waits for its own
// time-out (5 s on a connection, 10 s in a download) before the next goes,
// and the request is given up at its fourth wrong answer.
constexpr int kEndLimitMs = (kRetries + 1) * 10000;

struct ReadCase {
    const char* name;
    std::uint8_t request;
    BSTM (*reshape)(const BSTM&);
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplyFitRead : public testing::TestWithParam<std::tuple<ReadCase, ProgramRig::Medium>> {};

const ReadCase kReadCases[] = {
    {"PresetInUseEmpty", mcs::PresetListStart, Empty},
    {"PresetNameEmpty", mcs::ReadPresetName, Empty},
    {"UnitStatusOneShort", mcs::ReadUnitStatus, OneShort},
    {"FirBlockOneByte", mcs::ReadFirBlock, FirstByte},
    {"ParameterChunkOneByte", mcs::NextChunk, FirstByte},
};

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyFitRead,
    testing::Combine(testing::ValuesIn(kReadCases),
                     testing::Values(ProgramRig::Medium::Memory, ProgramRig::Medium::Tcp)),
    [](const testing::TestParamInfo<std::tuple<ReadCase, ProgramRig::Medium>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == ProgramRig::Medium::Memory ? "_Memory" : "_Tcp");
    });

}  // namespace

TEST_P(ReplyFitRead, TheConnectsReadEndsWithTheReasonAndTheWindowAnswers) {
    const auto& [c, medium] = GetParam();
    ProgramRig rig(medium);
    JourneyDevice(rig);
    ReplyWith(rig, c.request, c.reshape);
    TheEnd end;
    rig.PressTheLinkButtonToScan();
    ASSERT_TRUE(RunUntil([&] { return end.Done(); }, kEndLimitMs));
    EXPECT_TRUE(end.message.startsWith("Reply Error !!")) << end.message.toStdString();
    EXPECT_LE(Count(rig, c.request), 1 + kRetries);
    ExpectTheWindowAnswers(rig);
}

TEST(ReplyFit, ARecallEndsWithTheReasonAndTheWindowAnswers) {
    ProgramRig rig;
    JourneyDevice(rig);
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    const int chunksBefore = Count(rig, mcs::NextChunk);
    ReplyWith(rig, mcs::NextChunk, FirstByte);
    TheEnd end;
    PresetThroughLists(rig, "bRecall", "fmRecallPreset", 2, QString());  // U02
    ASSERT_TRUE(RunUntil([&] { return end.Done(); }, kEndLimitMs));
    EXPECT_TRUE(end.message.startsWith("Reply Error !!")) << end.message.toStdString();
    EXPECT_LE(Count(rig, mcs::NextChunk), chunksBefore + 1 + kRetries);
    ExpectTheWindowAnswers(rig);
}

TEST(ReplyFit, ADownloadEndsWithTheReasonAndTheWindowAnswers) {
    ProgramRig rig;
    JourneyDevice(rig);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unt = dir.filePath("unit.unt");
    {
        const BSTM bytes = rig.Device([](devsim::DeviceSim& d) { return journey::UnitFileOf(d); });
        QFile file(unt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
                  qint64(bytes.size()));
    }
    ASSERT_TRUE(rig.ConnectWithTheLinkButton());
    ReplyWith(rig, mcs::Download, Empty);  // the chunk taken is not told
    TheEnd end;
    apptest::FileThroughMenu(rig, "Download", unt);
    ASSERT_TRUE(RunUntil([&] { return end.Done(); }, kEndLimitMs));
    EXPECT_TRUE(end.message.startsWith("Reply Error !!")) << end.message.toStdString();
    EXPECT_LE(Count(rig, mcs::Download), 1 + kRetries);
    ExpectTheWindowAnswers(rig);
}

}  // namespace reply_fit_test
