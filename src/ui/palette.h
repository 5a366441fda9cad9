#pragma once

#include <QColor>

class QLabel;
class QWidget;

// The look of every screen in one place: colours, text sizes and how a label
// is styled. Screens and controls take their look from here and hold no
// colour or text size of their own, so that one change here shows everywhere.
namespace ui::palette {

// Colours.
constexpr QColor kHeader{0xC1, 0x21,
                         0x2F};  // the main window's header band; weekends in the calendar
constexpr QColor kBody{0xE8, 0xF5, 0xFF};   // behind the main window's panels
constexpr QColor kPanel{0xFF, 0xFF, 0xFF};  // panels, lists, the date dialog
constexpr QColor kPanelBorder{0x00, 0x00, 0x00};
constexpr QColor kText{0x1E, 0x1E, 0x1E};  // text on white and light surfaces
constexpr QColor kOnColour{
    0xFF, 0xFF, 0xFF};  // text, arrow and indicator on the header and on a coloured button
constexpr QColor kButtonText{0x20, 0x20, 0x20};  // a speed button's text, unless given another
constexpr QColor kAccent{0x1E, 0x90, 0xFF};  // the date dialog's button, the calendar's chosen day
constexpr QColor kSelection{0xCC, 0xE8, 0xFF};  // a list's chosen item
constexpr QColor kItemLine{0xE2, 0xE6, 0xEA};   // between the items of a list
constexpr QColor kLine{0xD5, 0xD9, 0xDE};       // a Line control
constexpr QColor kChevron{0x9A, 0xA1,
                          0xA9};  // a list item's arrow; a scroll handle under the mouse
constexpr QColor kScrollHandle{0xC3, 0xC9, 0xD0};
constexpr QColor kHover{0xEE, 0xF4, 0xFB};     // the calendar's header buttons under the mouse
constexpr QColor kOtherDay{0xFF, 0xD5, 0x4F};  // behind the header's date when it is not today

// Text sizes, in pixels. A list's text object of size 0 takes the list's font,
// which is the default size.
constexpr int kDefaultTextSize = 12;  // the style's default: a form's font, panel titles, counts
constexpr int kLargeTextSize = 18;    // the header's title, notices, the main window's buttons
constexpr int kCloseButtonTextSize = 48;
constexpr int kDialogButtonTextSize = 16;
constexpr int kSalespersonItemTextSize = 16;
constexpr int kClientItemTextSize = 14;
constexpr int kProductDetailTextSize = 11;

struct TextStyle {
  int pixelSize;
  bool bold;
  QColor colour;
};

constexpr TextStyle kTitle{kDefaultTextSize, true, kText};  // a panel's title
constexpr TextStyle kCaption{kDefaultTextSize, false, kText};
constexpr TextStyle kNotice{kLargeTextSize, true, kText};
constexpr TextStyle kHeaderTitle{kLargeTextSize, true, kOnColour};
constexpr TextStyle kDialogButton{kDialogButtonTextSize, true, kOnColour};
// The header's dispatch date: today's on the header's colour, another day's
// dark on kOtherDay.
constexpr TextStyle kHeaderDate{kLargeTextSize, true, kOnColour};
constexpr TextStyle kHeaderOtherDate{kLargeTextSize, true, kText};

// A label drawn in `style` that lets clicks through to what is under it. Its
// colour holds inside a button too, where a label would take the button's.
void styleLabel(QLabel* label, const TextStyle& style);

// The widget's font at this size; what else the font has stays.
void setTextSize(QWidget* widget, int pixelSize, bool bold = false);

}  // namespace ui::palette
