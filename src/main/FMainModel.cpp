// What the parameter model needs of the main window: the curve pending bits;
// and the controls' way to the one owner of edits.
#include "FMain.h"

void TfmMain::EditSetting(std::string_view key, int channel, int step, int index) {
    EditSetting(key, channel, ostrel::settings::Value{step, {}}, index);
}

void TfmMain::EditSetting(std::string_view key, int channel, const ostrel::settings::Value& value,
                          int index) {
    if (const auto* s = ostrel::settings::Find(key, {channel, index}))
        editor->EditControl(*s, value, "window");
}

int TfmMain::SetCurvePending(int channel) {
    return curvePending.SetCurvePending(channel);
}
