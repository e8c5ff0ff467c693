// The central send routine and the device ID: the links themselves belong to
// the one owner of the links (links, src/sequences/LLinkKeeper.h).
#include <QLabel>

#include "FMain.h"
#include "LCmd.h"

void TfmMain::SendCmd(const LCmd& packet, bool urgent, std::uint8_t frameMode) {
    if (sendTap && !sendTap(packet)) return;
    links.SendCmd(packet, urgent, frameMode);
    NoteEdit();
}

void TfmMain::SetDeviceId(int id) {
    if (!links.SetDeviceId(id)) return;
    if (auto* label = findChild<QLabel*>("lbShowIdNumber"))
        label->setText(QStringLiteral("ID : %1").arg(id));
}
