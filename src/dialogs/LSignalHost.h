#pragma once
// What the source selection, interface selection and test signal windows need
// of the main window. TfmMain implements it; tests may use a fake.

#include <QString>
#include <cstdint>
#include <string_view>

class LCmd;
class QLabel;

class LSignalHost {
  public:
    virtual ~LSignalHost() = default;
    // The text of a language key in the current language.
    virtual QString LangString(std::string_view key) const = 0;
    // 1..254, written into every packet.
    virtual std::uint8_t GetDeviceId() const = 0;
    // Set while the main window fills its controls from the model.
    virtual bool IsLoading() const = 0;
    // Frames the packet and hands it to the open link; silent without one.
    virtual void SendCmd(const LCmd& packet, bool urgent) = 0;
    // The model's source-sum mask (bit per channel) and its setter, which
    // sends 0x5D unless loading.
    virtual std::uint16_t GetSourceMask() const = 0;
    virtual void SetSourceMask(int channel, int selection) = 0;
    // A label of the main window by name (the interface labels of the matrix
    // page); null when there is none.
    virtual QLabel* MainLabel(const QString& name) const = 0;
};
