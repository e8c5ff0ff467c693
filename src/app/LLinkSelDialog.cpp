#include "LLinkSelDialog.h"

#include <memory>

#include "FLinkSel.h"
#include "FMain.h"
#include "LVclControls.h"

namespace {

// The link window's view of the main window.
class MainLinkSelHost : public LLinkSelHost {
  public:
    explicit MainLinkSelHost(TfmMain& main) : main_(main) {}
    std::uint16_t GetLinkMask(int channel) const override { return main_.GetLinkMask(channel); }
    void SetLinkMask(int channel, int mask) override { main_.SetLinkMask(channel, mask); }
    int GetChannelFirTaps(int channel) const override { return main_.GetChannelFirTaps(channel); }
    void SetMenuLinkCaption(int master, int member) override {
        main_.SetMenuLinkCaption(master, member);
    }
    void ShowChannelInOverlays(int channel, bool visible) override {
        main_.ShowChannelInOverlays(channel, visible);
    }
    void CopyToNewMember(int master, int member) override {
        main_.CopyChannelAlone(master, member);
    }
    void AfterLinkChange() override { main_.AfterLinkChange(); }
    void ShowGainPage() override {
        if (auto* gain = main_.Find<TRzBmpButton>("rzbMenuGain")) {
            main_.rzbMenuInAClick(gain);
            gain->SetDown(true);
        }
    }
    QString LangString(std::string_view key) const override { return main_.GetLangString(key); }
    void ShowInformation(std::string_view key) override { main_.ShowInfo(key); }

  private:
    TfmMain& main_;
};

}  // namespace

namespace ostrel {

TfmLinkSel* CreateLinkSelDialog(TfmMain& main) {
    if (main.linkGrid != nullptr) return static_cast<TfmLinkSel*>(main.linkGrid);
    // Parentless, as every small window: its controls stay out of the main
    // window's name lookup. The main window owns it.
    auto* window = new TfmLinkSel(std::make_unique<MainLinkSelHost>(main));
    main.linkSelWindow.reset(window);
    main.linkGrid = window;
    if (fmLinkSel == nullptr) fmLinkSel = window;
    // The refreshes before now skipped the window: catch up with their link steps.
    window->RestoreFromModel();
    window->ApplyMasterButtons();
    window->ApplyLinkCaptions();
    return window;
}

}  // namespace ostrel
