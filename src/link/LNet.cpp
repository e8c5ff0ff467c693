/*
 * Binds LNet to the network writer it is built with; each Write passes its bytes unchanged to that
 * writer.
 */
#include "LNet.h"

LNet::LNet(LLinkOwner& owner, platform::MessageTarget& target, LLinkWriter& writer)
    : LLink(owner, target), writer_(writer) {}

LNet::~LNet() {
    Shutdown();
}

void LNet::Write(const std::uint8_t* bytes, std::size_t count) {
    writer_.Write(bytes, count);
}
