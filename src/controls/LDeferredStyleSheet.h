#pragma once
// A style sheet that a widget takes on only when it is first laid out for
// showing or drawing. Qt parses and styles every widget's own sheet apart,
// which is costly for the hundreds of faces on pages not shown at start, and
// showing the main window polishes every widget it holds, the hidden dialogs'
// too.
//
// The sheet arrives with the widget's first resize event, which Qt sends
// before the widget is first shown or first drawn into a picture (grab,
// render), so the widget is never seen without it. A window that lays itself
// out from its widgets' sizes before it shows them (a dialog) gives them
// their sheets first (GiveWaitingStyleSheets), so its size and layout are
// those of widgets that had their sheets from the start.

#include <QString>

class QWidget;

namespace ostrel {

void SetStyleSheetWhenShown(QWidget* widget, const QString& sheet);

// Gives every sheet still waiting in `root` and its descendants now.
void GiveWaitingStyleSheets(QWidget* root);

}  // namespace ostrel
