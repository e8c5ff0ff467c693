/*
 * A band editor built on the base with one fixed variant's texts and steps.
 */
#include "MyPEQAllpass2Steps.h"

namespace {
const PeqVariant kAllpass2Steps{ostrel::kPeqAllpassTexts, 5, 20, true};
}

TMyPEQAllpass2Steps::TMyPEQAllpass2Steps(QWidget* parent) : TMyPEQBase(kAllpass2Steps, parent) {}
