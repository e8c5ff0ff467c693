#pragma once
// The link selection window: a triangular grid in which every channel picks
// its master, the lowest channel of its link group. Row Y holds one radio
// button per channel X of its side from the first up to Y itself; the pressed
// one puts Y into X's group, the diagonal (X = Y) makes Y its own master.
// Set applies the grid (within the FIR tap budget), copies each master's
// settings onto its new members and stores the masks.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "LDialogFrame.h"
#include "LMainDialogs.h"

class QPushButton;
class QWidget;
class TRzBmpButton;

// What the link window needs of the main window.
class LLinkSelHost {
  public:
    virtual ~LLinkSelHost() = default;
    // The stored link mask of a channel 0..11.
    virtual std::uint16_t GetLinkMask(int channel) const = 0;
    // Stores one mask and sends it (0x3B) when connected.
    virtual void SetLinkMask(int channel, int mask) = 0;
    // FIR taps the channel's settings use.
    virtual int GetChannelFirTaps(int channel) const = 0;
    // The member's page button: its own name as a master, "B=A" as a member.
    virtual void SetMenuLinkCaption(int master, int member) = 0;
    // Shows or hides a channel's overview and overlay toggles.
    virtual void ShowChannelInOverlays(int channel, bool visible) = 0;
    // Copies the master's settings onto a new member of its group (and onto
    // no channel outside the group the grid gives it); no refresh.
    virtual void CopyToNewMember(int master, int member) = 0;
    // The refresh after a new selection (a re-read when connected).
    virtual void AfterLinkChange() = 0;
    // Clicks the Gain page button and leaves it down.
    virtual void ShowGainPage() = 0;
    virtual QString LangString(std::string_view key) const = 0;
    // The information box with the text of a language key, modal.
    virtual void ShowInformation(std::string_view key) = 0;
};

class TfmLinkSel : public LDialogFrame, public ostrel::LLinkGrid {
    Q_OBJECT
  public:
    explicit TfmLinkSel(std::unique_ptr<LLinkSelHost> host, QWidget* parent = nullptr);
    ~TfmLinkSel() override;

    static constexpr int kFirBudget = 4096;

    // Presses the buttons of one stored group: row j in column `master` for
    // every channel j from the master up whose bit is set in `mask`.
    void ShowLinkGroup(int master, std::uint16_t mask) override;
    // The grid from the stored masks: ShowLinkGroup for channels 0..11.
    void RestoreFromModel();
    // linkedFirTaps := the sum over the masters of their taps times the size
    // of their group in the grid.
    void CountLinkedFirTaps();
    // Masters show their toggles and plain captions; members lose their toggles.
    void ApplyMasterButtons() override;
    // Every pressed button gives its row's page button its caption.
    void ApplyLinkCaptions() override;
    void ShowModal() override { exec(); }

    // The handler of every grid button (rzbBLinkInAClick, rzbCLinkInAClick,
    // rzb2LinkOut1Click .. rzb7LinkOut1Click, rzbDLinkInDClick,
    // rzb8LinkOut8Click): keeps the rows below consistent with the press.
    void rzbLinkRowClick(TRzBmpButton* button);
    void bnSetClick();
    void bnExitClick();

    // The grid button of row `row` (channel 0..11) in column `master`
    // (channel of the same side, not above the row); null otherwise.
    TRzBmpButton* GridButton(int row, int master) const;
    // The master the grid gives a channel (the column pressed in its row).
    int PressedMaster(int row) const;

    int selectionChanged = 0;  // set by every press of a grid button
    int linkedFirTaps = 0;

    QWidget* rzgLinkSelIn = nullptr;
    QWidget* rzgLinkSelOut = nullptr;
    QPushButton* bnSet = nullptr;
    QPushButton* bnExit = nullptr;

  protected:
    void FormShow() override;

  private:
    void BuildSide(bool input);

    std::unique_ptr<LLinkSelHost> host_;
    // grid_[row][column within the side]; null above the diagonal.
    std::array<std::array<TRzBmpButton*, 8>, 12> grid_{};
};

extern TfmLinkSel* fmLinkSel;
