/*
 * Builds the eleven-type band editor: 0.1 dB gain steps, typed gain limited to ±12 dB.
 */
#include "MyPEQType10.h"

namespace {
const PeqVariant kType10{ostrel::kPeqType10Texts, 10, 12, false};
}

TMyPEQType10::TMyPEQType10(QWidget* parent, int rows) : TMyPEQBase(kType10, parent, rows) {}
