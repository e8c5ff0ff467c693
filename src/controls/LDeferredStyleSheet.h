#pragma once
// A style sheet that a widget takes on only when it is first laid out for
// showing or drawing. Qt parses and styles every widget's own sheet apart,
// which is costly for the hundreds of faces on pages not shown at start.
//
// The sheet arrives with the widget's first resize event, which Qt sends
// before the widget is first shown or first drawn into a picture (grab,
// render), so the widget is never seen without it.

#include <QString>

class QWidget;

namespace ostrel {

void SetStyleSheetWhenShown(QWidget* widget, const QString& sheet);

}  // namespace ostrel
