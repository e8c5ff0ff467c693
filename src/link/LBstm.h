#pragma once
// BSTM: the growable byte vector of the protocol: payloads, frames, queue entries.

#include <cstdint>
#include <vector>

using BSTM = std::vector<std::uint8_t>;
