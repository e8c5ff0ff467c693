/*
 * Builds the nine-type band editor: 0.1 dB gain steps, typed gain limited to ±12 dB.
 */
#include "MyPEQType8.h"

namespace {
const PeqVariant kType8{ostrel::kPeqType8Texts, 10, 12, false};
}

TMyPEQType8::TMyPEQType8(QWidget* parent) : TMyPEQBase(kType8, parent) {}
