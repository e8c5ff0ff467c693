#pragma once
// The processor's HID device as the USB link's medium, for every program
// that reaches it (the window, the command line): which device the link
// uses, its check-in when it is pulled out, its input reports handed to the
// link, and the output reports the link's worker writes. The programs keep
// the controller and its events; the rules live here once.
//
// - One processor at a time: the first device with the processor's vendor
//   and product IDs that the controller hands out (check-out); while one is
//   out, another of the same kind is left alone, so the link keeps its
//   device.
// - Only the removal of the device in use counts: it is checked in, and the
//   program ends its connection. Another processor pulled out was never ours.
// - Each input report carries one frame at the start of its data.
// - A write to a device that is gone is dropped: the link's time-outs report
//   the silence.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "HidController.h"
#include "LHidReport.h"
#include "LLinkOwner.h"

class LLink;

namespace ostrel {

class LHidMedium : public LLinkWriter {
  public:
    // The controller's enumeration offers each device: takes it (true) when
    // it is a processor, none is out yet, the controller hands it out, and
    // (a path given) it is the device at that path.
    bool Offer(platform::HidController& controller, const platform::HidDevicePtr& device, int index,
               std::string_view path = {});
    // A device was removed: true when it was the one in use, which is then
    // checked in.
    bool Unplugged(platform::HidController& controller, const platform::HidDevicePtr& device);
    // Checks the device in use back in (the program ends).
    void CheckIn(platform::HidController& controller);
    // Forgets the device without a check-in (its controller goes with it).
    void Forget();
    // An input report of the device in use: its frame goes to the link (when
    // there is one). Returns the frame and its traffic line.
    HidInputFrame Input(LLink* link, std::uint8_t reportId, const std::uint8_t* data,
                        std::size_t size);
    // The device in use, or null.
    platform::HidDevicePtr Device() const;

    // The link's worker: one frame as one output report.
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    // Told on the worker, with the report's traffic line, just before each
    // write (and so before the reply's line); it must not wait for the
    // event thread.
    std::function<void(std::string line)> onWrite;

  private:
    mutable std::mutex mutex_;  // device_: the worker writes through it
    platform::HidDevicePtr device_;
};

}  // namespace ostrel
