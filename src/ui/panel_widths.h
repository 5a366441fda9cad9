#pragma once

#include <QList>

namespace ui {

// A panel's width as the screen was designed and the least it may shrink to.
struct PanelWidth {
  int designed;
  int minimum;
};

// Shares `available` pixels among panels side by side. When their designed
// widths fit, each keeps its own. Below, each shrinks in proportion to its
// designed width but never under its minimum: the panels held at their
// minimum leave the rest to the others, which shrink further. When even the
// minimums do not fit, they shrink in proportion too. The widths add up to
// `available` whenever it is below the designed total.
QList<int> shareWidth(int available, const QList<PanelWidth>& panels);

}  // namespace ui
